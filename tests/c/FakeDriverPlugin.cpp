// Linked into the C test program (and preloaded by the Python client's test) in place of the COM
// driver class: every driver object the library creates is the fake. The C program itself sees
// only the public header.
#include "FakeDriver.h"

namespace {

// Lives, and keeps the class filed, until the process ends.
const ivic::test::DriverClassRegistration registration([] {
    return static_cast<IUnknown*>(static_cast<IIviDriver*>(new ivic::test::FakeDriver));
});

} // namespace
