/*
 * Builds and closes the instrument session and qualifies capability names with a slot number. The
 * constructor wires the error object, logs and stream manager together, while Close takes them
 * down in a fixed order inside a method frame and clears the connected flag last.
 */
#include "core/session/ImpZeltoInherent.h"

#include <cctype>
#include <mutex>

#include "core/frame/MethodFrame.h"
#include "core/options/OptionValues.h"
#include "dds/StreamManager.h"
#include "link/device/ClientManager.h"
#include "platform/ThreadCancellation.h"

// errorManager_ is built first and gets the address of a logger that does not exist yet, so its
// constructor may only store it. clientManager is still empty here, which hands the stream manager
// a null link.
ImpZeltoInherent::ImpZeltoInherent(OwnedModel model)
    : errorManager_(&functionLogger_), functionLogger_(errorManager_), selfTestLogger_(errorManager_),
      state(std::move(model)) {
    options.Reset();
    options.DriverSetup.clear();
    options.IoResourceDescriptor.clear();
    streamManager = std::make_unique<StreamManager>(&errorManager_, clientManager.get());
}

ImpZeltoInherent::~ImpZeltoInherent() = default;

std::int32_t ImpZeltoInherent::Initialize(const std::string& resourceName, bool idQuery, bool reset) {
    return Initialize(resourceName, idQuery, reset, std::string());
}

std::int32_t ImpZeltoInherent::Close() {
    static constexpr frame::MethodSpec kSpec{"ImpZeltoInherent::Close", frame::kConnected};
    return frame::run(*this, kSpec, {}, [&] {
        try {
            CloseDevice();
        } catch (...) {
            // A cancelled thread's unwinding must not be swallowed; it leaves before the steps
            // below, so connected stays set.
            if (unwindingCancelledThread()) throw;
            // The session is closed whatever the devices made of their shut-down.
        }
        functionLogger_.closeFile();
        selfTestLogger_.closeFile();
        clientManager->closeTarloClient();
        clientManager->reset();
        state.connected = false;
    });
}

std::int32_t ImpZeltoInherent::get_Initialized(bool& val) {
    return frame::runBare(*this, "ImpZeltoInherent::get_Initialized", {}, [&] { val = state.connected; });
}

bool ImpZeltoInherent::ParseBool(const std::string& value) const {
    return options::ParseBool(errorManager_, value);
}

// With a single card in slot 3, " 1 " becomes "3!1", while "2!1" is only trimmed. A card path
// without a table record yields the prefix "0!".
std::string ImpZeltoInherent::QualifyName(const std::string& name) {
    const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    std::size_t first = 0;
    std::size_t last = name.size();
    while (first < last && isSpace(name[first]))
        ++first;
    while (last > first && isSpace(name[last - 1]))
        --last;
    std::string trimmed = name.substr(first, last - first);
    if (trimmed.empty() || trimmed.find('!') != std::string::npos) return trimmed;
    // The COM layer asks outside any framed call: the card list must not change meanwhile.
    const std::lock_guard<std::recursive_mutex> lock(sessionLock_);
    if (!clientManager || clientManager->cardPaths.size() != 1) return trimmed;
    const auto record = clientManager->cardTable.find(clientManager->cardPaths.front());
    return instrumentNamePrefix(record == clientManager->cardTable.end() ? 0 : record->second.slotNumber) +
           trimmed;
}

std::string instrumentNamePrefix(std::int32_t n) {
    return std::to_string(n) + "!";
}
