// Linked into the C test program in place of the COM driver class: every driver object the
// library creates is the fake. The C program itself sees only the public header.
#include "FakeDriver.h"
#include "ivic/bridge/ComRuntime.h"

namespace {

const bool installed = [] {
    ivic::com::setDriverFactory([](IUnknown** object) {
        *object = static_cast<IIviDriver*>(new ivic::test::FakeDriver);
        return S_OK;
    });
    return true;
}();

} // namespace
