// A COM client of the driver, built as a client is built: compiled against the public headers of
// include/ alone and linked to libZeltoSwitch.so, whose exported symbols are all it uses. It makes
// the driver object by class id, drives a simulated card through the COM interfaces, reads a
// failure's text through the COM error information and a SAFEARRAY of relay states, and opens an
// IVI-C session from C++.
#include <cstdio>
#include <string>
#include <type_traits>

#include "ZeltoCom/Activation.h"
#include "ZeltoCom/Apartment.h"
#include "ZeltoCom/ComPtr.h"
#include "ZeltoCom/ErrorInfo.h"
#include "ZeltoSwitch.h"
#include "ZeltoSwitchInterfaces.h"

// The driver's sources are not on this program's include path.
#if __has_include("platform/Bstr.h") || __has_include("ivic/selector/RepCapSelectorParser.h")
#error "the client sees the driver's sources: it must compile against include/ alone"
#endif

namespace {

int failures = 0;

#define CHECK(cond)                                                                                          \
    do {                                                                                                     \
        if (!(cond)) {                                                                                       \
            ++failures;                                                                                      \
            std::fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond);                          \
        }                                                                                                    \
    } while (0)

// A BSTR the client owns.
class Text {
public:
    explicit Text(const char16_t* text = nullptr) : bstr(text ? SysAllocString(text) : nullptr) {}
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    ~Text() { SysFreeString(bstr); }
    BSTR* out() {
        SysFreeString(bstr);
        bstr = nullptr;
        return &bstr;
    }
    // The text as ASCII (what this driver answers with here).
    std::string ascii() const {
        std::string s;
        for (UINT i = 0; i < SysStringLen(bstr); ++i)
            s.push_back(static_cast<char>(bstr[i]));
        return s;
    }
    BSTR bstr;
};

// The description of the calling thread's COM error information, consumed.
std::string lastErrorText() {
    CComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, &info) != S_OK || !info) return "";
    Text description;
    if (FAILED(info->GetDescription(description.out()))) return "";
    return description.ascii();
}

void comClient() {
    CHECK(CoInitializeEx(nullptr, COINIT_MULTITHREADED) == S_OK);
    CComPtr<IZeltoSwitch> driver;
    CHECK(CoCreateInstance(CLSID_ZeltoSwitch, nullptr, CLSCTX_INPROC_SERVER, IZeltoSwitch::iid,
                           reinterpret_cast<void**>(&driver)) == S_OK);
    if (!driver) return;
    CComPtr<IIviDriver> inherent;
    CHECK(driver.QueryInterface(&inherent) == S_OK && inherent);

    // A simulated four-channel multiplexer in slot 1, its definition found through "ZeltoLibs".
    Text resource(u"sim"), options(u"Simulate=true, DriverSetup=slots=(1=mux)");
    CHECK(driver->Initialize(resource.bstr, VARIANT_FALSE, VARIANT_FALSE, options.bstr) == S_OK);
    VARIANT_BOOL initialized = VARIANT_FALSE;
    CHECK(driver->get_Initialized(&initialized) == S_OK && initialized == VARIANT_TRUE);

    CComPtr<IZeltoSwitchPath> path;
    CHECK(driver->get_Path(&path) == S_OK && path);
    if (path) {
        Text com(u"COM"), ch1(u"CH1"), legs;
        CHECK(path->Connect(com.bstr, ch1.bstr) == S_OK);
        CHECK(path->GetPath(com.bstr, ch1.bstr, legs.out()) == S_OK);
        CHECK(legs.ascii() == "1!COM->1!CH1");
        ZeltoSwitchPathCapabilityEnum capability{};
        CHECK(path->CanConnect(com.bstr, ch1.bstr, &capability) == S_OK);
        CHECK(capability == ZeltoSwitchPathExists);
        CHECK(path->Disconnect(com.bstr, ch1.bstr) == S_OK);
        // A failure: its HRESULT, and the driver's text in the COM error information.
        CHECK(FAILED(path->Connect(ch1.bstr, ch1.bstr)));
        CHECK(lastErrorText().rfind("ZeltoSwitch: ", 0) == 0);
    }

    CComPtr<IZeltoSwitchInstrumentSpecific> specific;
    CHECK(driver->get_InstrumentSpecific(&specific) == S_OK && specific);
    if (specific) {
        Text name(u"K1,K2");
        SAFEARRAY* states = nullptr;
        CHECK(specific->GetRelayStates(name.bstr, &states) == S_OK && states != nullptr);
        if (states) {
            VARTYPE vt = VT_EMPTY;
            LONG low = -1, high = -1;
            CHECK(SafeArrayGetVartype(states, &vt) == S_OK && vt == VT_I4);
            CHECK(SafeArrayGetDim(states) == 1);
            CHECK(SafeArrayGetLBound(states, 1, &low) == S_OK && low == 0);
            CHECK(SafeArrayGetUBound(states, 1, &high) == S_OK && high == 1);
            for (LONG index = 0; index <= high; ++index) {
                LONG state = 0;
                CHECK(SafeArrayGetElement(states, &index, &state) == S_OK);
                CHECK(state == ZeltoSwitchRelayStateClosed || state == ZeltoSwitchRelayStateCommandedOpen ||
                      state == ZeltoSwitchRelayStateCommandedClosed ||
                      state == ZeltoSwitchRelayStateIndeterminate);
            }
            CHECK(SafeArrayDestroy(states) == S_OK);
        }
    }

    CHECK(driver->Close() == S_OK);
    inherent.Release();
    driver.Release();
    CoUninitialize();
}

// The IVI-C functions from C++, through a table of function pointers typed from the IVI prototypes.
using InitWithOptionsFunction = ViStatus (*)(ViRsrc, ViBoolean, ViBoolean, ViConstString, ViSession*);
static_assert(std::is_same_v<decltype(&ZeltoSwitch_InitWithOptions), InitWithOptionsFunction>);

void cClient() {
    const InitWithOptionsFunction open = ZeltoSwitch_InitWithOptions;
    ViChar resource[] = "sim";
    ViSession vi = VI_NULL;
    CHECK(open(resource, VI_FALSE, VI_FALSE, "Simulate=true, DriverSetup=slots=(1=mux)", &vi) == VI_SUCCESS);
    ViChar legs[64] = "";
    CHECK(ZeltoSwitch_Connect(vi, "COM", "CH2") == VI_SUCCESS);
    CHECK(ZeltoSwitch_GetPath(vi, "COM", "CH2", sizeof legs, legs) == VI_SUCCESS);
    CHECK(std::string(legs) == "1!COM->1!CH2");
    CHECK(ZeltoSwitch_close(vi) == VI_SUCCESS);
}

} // namespace

int main() {
    comClient();
    cClient();
    if (failures == 0) std::printf("COM client: all checks passed\n");
    return failures == 0 ? 0 : 1;
}
