// The first program again, through the driver's COM interfaces: the driver object made by its class
// id, a simulated session with two cards (a multiplexer in slot 1, a 2 x 3 matrix in slot 2), two
// paths connected and read back, a refused call and its text from the COM error information, then a
// second driver object in relay mode that closes and opens one relay, and a call once it is closed.
//
// Build it against the installed library (the COM headers need C++20):
//   c++ -std=c++20 com_session.cpp $(pkg-config --cflags --libs zeltoswitch) -o com_session
// (for a prefix other than /usr or /usr/local: PKG_CONFIG_PATH=<prefix>/lib/pkgconfig).
// Run it on the sample card definitions; a simulated card's definition file is found in the
// folder that ZeltoLibs names:
//   ZeltoLibs=/usr/local/share/ZeltoSwitch/cards ./com_session
// (for a prefix the loader does not search: LD_LIBRARY_PATH=<prefix>/lib as well).
#include <cstdio>
#include <cstdlib>
#include <string>

#include <ZeltoCom/Activation.h>
#include <ZeltoCom/Apartment.h>
#include <ZeltoCom/ComPtr.h>
#include <ZeltoCom/ErrorInfo.h>
#include <ZeltoSwitchInterfaces.h>

namespace {

const char* const kResource = "TCPIP0::127.0.0.1::INSTR";
const char* const kPathMode = "Simulate=true, DriverSetup=Slots=(1=mux,2=matrix)";
// Single relays are worked in the relay mode only, which turns the path interface off.
const char* const kRelayMode = "Simulate=true, DriverSetup=Slots=(1=mux,2=matrix), IndividualRelayMode=true";

// A BSTR this program owns. BSTRs are UTF-16; the texts here are ASCII.
class Text {
public:
    Text() = default;
    explicit Text(const std::string& text) {
        std::u16string wide(text.begin(), text.end());
        bstr = SysAllocString(wide.c_str());
    }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    ~Text() { SysFreeString(bstr); }
    BSTR* out() {
        SysFreeString(bstr);
        bstr = nullptr;
        return &bstr;
    }
    std::string str() const {
        std::string s;
        for (UINT i = 0; i < SysStringLen(bstr); ++i)
            s.push_back(static_cast<char>(bstr[i]));
        return s;
    }
    BSTR bstr = nullptr;
};

// The failed call's text, from the calling thread's COM error information, which GetErrorInfo
// hands over once.
std::string errorText() {
    CComPtr<IErrorInfo> info;
    Text description;
    if (GetErrorInfo(0, &info) != S_OK || !info || FAILED(info->GetDescription(description.out()))) return "";
    return description.str();
}

// True when the call succeeded; otherwise prints the HRESULT and the driver's text.
bool ok(const char* what, HRESULT hr) {
    if (SUCCEEDED(hr)) return true;
    std::printf("%s failed: 0x%08X %s\n", what, static_cast<unsigned>(hr), errorText().c_str());
    return false;
}

// Each option string here names its DriverSetup: an Initialize whose string has none takes the
// DriverSetup of the object's earlier Initialize, if that one was refused (a Close forgets it).
CComPtr<IZeltoSwitch> open(const char* options) {
    CComPtr<IZeltoSwitch> driver;
    if (!ok("Making the driver object",
            CoCreateInstance(CLSID_ZeltoSwitch, nullptr, CLSCTX_INPROC_SERVER, IZeltoSwitch::iid,
                             reinterpret_cast<void**>(&driver))))
        return nullptr;
    Text resource(kResource), optionString(options);
    if (!ok("Opening the session",
            driver->Initialize(resource.bstr, VARIANT_FALSE, VARIANT_TRUE, optionString.bstr)))
        return nullptr;
    std::printf("session: %s\n", options);
    return driver;
}

bool pathMode() {
    CComPtr<IZeltoSwitch> driver = open(kPathMode);
    if (!driver) return false;
    CComPtr<IIviDriverIdentity> identity;
    Text model;
    if (ok("Reading the model", driver->get_Identity(&identity)) &&
        ok("Reading the model", identity->get_InstrumentModel(model.out())))
        std::printf("model: %s\n", model.str().c_str());

    CComPtr<IZeltoSwitchPath> path;
    bool done = ok("Getting the path interface", driver->get_Path(&path));
    // On more than one card a channel name carries its slot: "2!R1" is row R1 of the card in slot 2.
    const char* const paths[2][2] = {{"1!COM", "1!CH2"}, {"2!R1", "2!C3"}};
    for (int i = 0; i < 2 && done; ++i) {
        Text one(paths[i][0]), two(paths[i][1]), legs;
        done = ok("Connecting", path->Connect(one.bstr, two.bstr)) &&
               ok("Reading the path", path->GetPath(one.bstr, two.bstr, legs.out()));
        if (done) std::printf("path: %s\n", legs.str().c_str());
    }

    // A relay method in the path mode is refused: its HRESULT, and the driver's text in the COM
    // error information.
    CComPtr<IZeltoSwitchInstrumentSpecific> specific;
    Text relay("1!K1");
    if (done && ok("Getting the relay interface", driver->get_InstrumentSpecific(&specific))) {
        const HRESULT hr = specific->CloseRelays(relay.bstr);
        if (FAILED(hr)) {
            std::printf("refused as expected: 0x%08X %s\n", static_cast<unsigned>(hr), errorText().c_str());
        } else {
            std::printf("CloseRelays was not refused in the path mode\n");
            done = false;
        }
    }
    if (path) done = ok("Disconnecting", path->DisconnectAll()) && done;
    return ok("Closing the session", driver->Close()) && done;
}

const char* stateName(ZeltoSwitchRelayStateEnum state) {
    switch (state) {
    case ZeltoSwitchRelayStateClosed:
        return "closed";
    case ZeltoSwitchRelayStateCommandedOpen:
        return "commanded open";
    case ZeltoSwitchRelayStateCommandedClosed:
        return "commanded closed";
    default:
        return "indeterminate";
    }
}

bool relayMode() {
    CComPtr<IZeltoSwitch> driver = open(kRelayMode);
    if (!driver) return false;
    CComPtr<IZeltoSwitchInstrumentSpecific> specific;
    Text relay("1!K1");
    ZeltoSwitchRelayStateEnum state{};
    bool done = ok("Getting the relay interface", driver->get_InstrumentSpecific(&specific)) &&
                ok("Closing relay 1!K1", specific->CloseRelays(relay.bstr)) &&
                ok("Reading relay 1!K1", specific->GetRelayState(relay.bstr, &state));
    if (done) std::printf("relay 1!K1: %s\n", stateName(state));
    done = done && ok("Opening relay 1!K1", specific->OpenRelays(relay.bstr)) &&
           ok("Reading relay 1!K1", specific->GetRelayState(relay.bstr, &state));
    if (done) std::printf("relay 1!K1: %s\n", stateName(state));
    done = ok("Closing the session", driver->Close()) && done;
    if (!specific) return false;

    // The object is closed: its methods are refused until it is initialized again.
    const HRESULT hr = specific->CloseRelays(relay.bstr);
    if (SUCCEEDED(hr)) {
        std::printf("CloseRelays was not refused after the close\n");
        return false;
    }
    std::printf("after close: 0x%08X %s\n", static_cast<unsigned>(hr), errorText().c_str());
    return done;
}

} // namespace

int main() {
    if (std::getenv("ZeltoLibs") == nullptr) {
        std::fprintf(stderr,
                     "ZeltoLibs is not set: set it to the folder that holds the card definitions mux.dcf "
                     "and matrix.dcf,\ne.g. ZeltoLibs=/usr/local/share/ZeltoSwitch/cards\n");
        return 2;
    }
    if (!ok("Entering the COM apartment", CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 1;
    const bool done = pathMode() && relayMode();
    CoUninitialize();
    std::printf(done ? "COM session: done\n" : "COM session: failed\n");
    return done ? 0 : 1;
}
