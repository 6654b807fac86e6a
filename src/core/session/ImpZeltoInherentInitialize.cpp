// The session start-up: options, the device link, the connection to the cards, the device checks
// and the product's own start-up, in this order.
#include <algorithm>
#include <vector>

#include "core/frame/MethodFrame.h"
#include "core/options/OptionStringParser.h"
#include "core/session/ImpZeltoInherent.h"
#include "dds/DDSClientManager.h"
#include "dds/DDSException.h"
#include "dds/StreamManager.h"
#include "link/device/ClientManager.h"
#include "link/device/HTTPClientManager.h"
#include "link/device/NetworkHelpers.h"
#include "link/device/ResourceString.h"
#include "link/errors/ZeltoSwitchErrorCodes.h"

namespace {

constexpr ErrorCode kInternal = E_ZELTOSWITCH_INTERNAL;
constexpr ErrorCode kConflict = E_ZELTOSWITCH_CONFIGURATION_CONFLICT;
constexpr ErrorCode kAlreadyInitialized = errorCode(0x80047061);

} // namespace

// The whole start-up runs in runInitialize. The frame gets no guard, because the guards test flags
// such as connected, which is still false at this point.
std::int32_t ImpZeltoInherent::Initialize(const std::string& resourceName, bool idQuery, bool reset,
                                          const std::string& optionString) {
    // No call line first: the log file may only be opened by the option string.
    static constexpr frame::MethodSpec kSpec{"", frame::kNoGuard};
    return frame::run(*this, kSpec, {}, [&] { runInitialize(resourceName, idQuery, reset, optionString); });
}

// The connected flag is set as the very last step, so any exception leaves the session
// uninitialised and Initialize can be called again. Exceptions are passed on to the frame.
void ImpZeltoInherent::runInitialize(const std::string& resourceName, bool idQuery, bool reset,
                                     const std::string& optionString) {
    // A second call on a connected session ends here, before the options, the error queue or the
    // link are touched.
    if (state.connected) frame::raise(errorManager_, kAlreadyInitialized);
    RegisterClassErrorMessages();
    errorManager_.clearErrors();
    options.IoResourceDescriptor = resourceName;

    // Taken before parsing, because the parser is handed both loggers and may open their files. A
    // log that was already open has to survive a failure.
    const bool callLogWasOpen = functionLogger_.isOpen();
    const bool selfTestLogWasOpen = selfTestLogger_.isOpen();
    try {
        ParseOptionString(optionString);
        // Must precede createDeviceLink, which picks the kind of link from DDSControl.
        checkOptionConflicts();
        streamManager->preferPCIe = options.PreferPCIeConnection;
        if (!clientManager) createDeviceLink();
        clientManager->reset();
        // Only the HTTP link has this switch. For a DDS link the cast yields null and the Cache
        // option is not applied.
        if (auto* http = dynamic_cast<HTTPClientManager*>(clientManager.get()))
            http->setCaching(options.Cache);

        // An option string that fails to parse or holds a conflict throws before this point, so
        // such a call leaves none of these log entries.
        functionLogger_.logStringParam("resourceName", resourceName);
        functionLogger_.logBoolParam("idQuery", idQuery);
        functionLogger_.logBoolParam("reset", reset);
        functionLogger_.logStringParam("optionString", optionString);
        functionLogger_.logFunctionCall("ImpZeltoInherent::Initialize");

        connectDevices(resourceName, reset);
    } catch (...) {
        // A failed start-up gives back the log files it opened, so that the next Initialize may
        // name them again.
        closeLogsOpenedSince(callLogWasOpen, selfTestLogWasOpen);
        throw;
    }
    state.connected = true;
}

// Most targets are written directly by the parser, but the two slot lists are gathered in local
// vectors and copied into the session's deques when the scope ends.
void ImpZeltoInherent::ParseOptionString(const std::string& optionString) {
    std::vector<std::string> lists;
    std::vector<std::int32_t> mainframes;
    OptionStringParser parser(errorManager_, OptionTargets{options, lists, slotMap, functionLogger_,
                                                           selfTestLogger_, *this, &mainframes});
    // What the parser took before a failure stays, as for every other option.
    struct StoreLists {
        std::vector<std::string>& from;
        std::deque<std::string>& to;
        std::vector<std::int32_t>& fromMainframes;
        std::deque<std::int32_t>& toMainframes;
        ~StoreLists() {
            // Runs on normal return and during unwinding alike. It replaces the earlier lists
            // instead of adding to them, so a string that names no slots leaves both empty.
            to.assign(from.begin(), from.end());
            toMainframes.assign(fromMainframes.begin(), fromMainframes.end());
        }
    } store{lists, slotLists, mainframes, slotListMainframes};
    parser.ParseOptionString(optionString);
}

// The first match decides the error: with DDSControl, PreferPCIeConnection and Simulate all true,
// the caller reads about PreferPCIeConnection. DDSData is refused whatever the other options say.
void ImpZeltoInherent::checkOptionConflicts() {
    if (options.DDSControl && options.PreferPCIeConnection)
        throw InternalException(kConflict, errorManager_.formatMessage(kConflict, "DDSControl", "True",
                                                                       "PreferPCIeConnection", "True"));
    if (options.DDSControl && options.Simulate)
        throw InternalException(
            kConflict, errorManager_.formatMessage(kConflict, "DDSControl", "True", "Simulate", "True"));
    if (options.DDSData)
        throw InternalException(kInternal,
                                errorManager_.formatMessage(kInternal, "DDSData is currently not supported"));
}

void ImpZeltoInherent::createDeviceLink() {
    if (options.DDSControl) {
        // The address found is written back to the options, and the DDS link also takes this text
        // as its own node id.
        if (options.DDSNetworkInterface.empty()) options.DDSNetworkInterface = getLocalIpAddress();
        // The library has one trace verbosity for both of the session's debug levels.
        clientManager =
            createDDSClientManager(this, options.DDSNetworkInterface, options.DDSDomainId,
                                   std::max(options.DDSDebugLevel, options.DDSTransportDebugLevel));
    } else {
        clientManager = std::make_unique<HTTPClientManager>();
    }
    // The HTTP link is built without the core and gets it here; the DDS link already received it
    // in its constructor.
    clientManager->core = this;
}

// Connecting comes first because the later steps walk the addresses and card paths that it fills
// in.
void ImpZeltoInherent::connectDevices(const std::string& resourceName, bool reset) {
    try {
        clientManager->simulate = options.Simulate;
        clientManager->connect(splitResourceList(resourceName));
        DiscoverPlatformPaths();
    } catch (const DDSTimeoutException&) {
        // A timeout gets this fixed text, while the general handler below passes on the text of
        // the exception.
        throw InternalException(kInternal,
                                errorManager_.formatMessage(kInternal, "DDS not available on device"));
    } catch (const DDSException& e) {
        // A node that failed or garbled the reset handshake: its text must reach the caller as a
        // driver error, not as an exception the frame does not know.
        throw InternalException(kInternal, errorManager_.formatMessage(kInternal, e.what()));
    }
    // Asked outside the try block, so an HTTP failure other than 404 leaves with its own type. The
    // devices are asked even when DataReaderEnabled is off.
    const std::int32_t ddsEnabled = CountDdsEnabledDevices();
    // The card count stands last because it sends a read to each card, which is spared when an
    // earlier condition fails. With one device enabled and one of three cards answering 404, the
    // counts are 1 and 1 and the start-up fails.
    if (options.DataReaderEnabled && RequiresDdsData() && ddsEnabled != 0 &&
        CountDevicesWithoutDdsStream() != 0)
        throw InternalException(
            kInternal,
            errorManager_.formatMessage(
                kInternal, "DDS data required on device, but DriverSetup does not contain this option"));
    // Zero or a negative value keeps the timeout the link already has.
    if (options.LurakTimeout > 0) clientManager->setTarloTimeoutMs(options.LurakTimeout);
    InitializeDevice(reset);
}

void ImpZeltoInherent::closeLogsOpenedSince(bool callLogWasOpen, bool selfTestLogWasOpen) {
    // If the call log was open before and the option string opened only the self-test log, only
    // the latter is closed.
    if (!callLogWasOpen && functionLogger_.isOpen()) functionLogger_.closeFile();
    if (!selfTestLogWasOpen && selfTestLogger_.isOpen()) selfTestLogger_.closeFile();
}
