// The two open functions have the IVI prototypes (issue 47, item 6): a caller's table of function
// pointers typed from them compiles, and a resource name in a writable buffer is only read.
#include <cstring>
#include <type_traits>

#include "IvicFixture.h"

namespace ivic::test {
namespace {

using InitFunction = ViStatus (*)(ViRsrc, ViBoolean, ViBoolean, ViSession*);
using InitWithOptionsFunction = ViStatus (*)(ViRsrc, ViBoolean, ViBoolean, ViConstString, ViSession*);
static_assert(std::is_same_v<decltype(&ZeltoSwitch_init), InitFunction>);
static_assert(std::is_same_v<decltype(&ZeltoSwitch_InitWithOptions), InitWithOptionsFunction>);

struct OpenTable {
    InitFunction init;
    InitWithOptionsFunction initWithOptions;
};

TEST_F(IvicSession, OpenFunctionsHaveTheIviPrototypes) {
    const OpenTable table{ZeltoSwitch_init, ZeltoSwitch_InitWithOptions};
    ViChar resource[] = "SIM";
    EXPECT_EQ(table.init(resource, VI_FALSE, VI_FALSE, nullptr), ZELTOSWITCH_ERROR_NULL_POINTER);
    ASSERT_EQ(table.initWithOptions(resource, VI_FALSE, VI_FALSE, "Simulate=true", &vi), VI_SUCCESS);
    EXPECT_STREQ(resource, "SIM");
    EXPECT_EQ(last->resource, "SIM");
}

} // namespace
} // namespace ivic::test
