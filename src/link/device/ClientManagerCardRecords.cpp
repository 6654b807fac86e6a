// Card records: the slot number of each connected card (mainframe number * 100 + slot), read from
// its card name or Tarlo slot text and the position of its address in the session's address list.
#include <algorithm>
#include <limits>
#include <vector>

#include "link/device/ClientManager.h"
#include "link/device/DeviceLinkCore.h"
#include "link/device/NetworkHelpers.h"
#include "link/device/SlotText.h"

namespace {

struct SlotReading {
    std::int32_t mainframe = 0;
    std::int32_t slot = 0;
};

std::string nameOf(const std::map<std::string, std::string>& names, const std::string& path) {
    const auto it = names.find(path);
    return it == names.end() ? std::string() : it->second;
}

// Numbers of a name of the form <mainframe>_<slot>, with or without "slot" in front.
SlotReading readPair(const std::string& name) {
    const std::size_t at = name.find("slot");
    const std::size_t start = at == std::string::npos ? 0 : at + 4;
    const std::size_t underscore = name.find('_', start);
    SlotReading reading;
    if (underscore == std::string::npos) {
        reading.slot = leadingNumber(std::string_view(name).substr(start));
        return reading;
    }
    reading.mainframe = leadingNumber(std::string_view(name).substr(start, underscore - start));
    reading.slot = leadingNumber(std::string_view(name).substr(underscore + 1));
    return reading;
}

std::int32_t digitsValue(const std::string& name) {
    const std::string digits = allDigits(name);
    return digits.empty() ? 0 : leadingNumber(digits);
}

} // namespace

void ClientManager::buildCardRecords() {
    const auto addressCount = static_cast<std::int32_t>(addresses.size());
    // A simulated card sits in the mainframe its slot list was given for, as a real card of that
    // slot number would: "slots=(201=x)" makes card 201, not card 1 of the first mainframe.
    const std::deque<std::int32_t> mainframes =
        simulate && core != nullptr ? core->deviceLinkSlotListMainframes() : std::deque<std::int32_t>{};
    const auto mainframeOf = [&](const std::string& path, std::int32_t address) {
        const std::string host = hostOfAddress(path);
        if (host.rfind(kSimulatedHost, 0) != 0) return address;
        const auto list =
            static_cast<std::size_t>(leadingNumber(std::string_view(host).substr(kSimulatedHost.size())));
        return list < mainframes.size() ? mainframes[list] : address;
    };
    std::int32_t running = 1;
    std::vector<SlotReading> readings(cardPaths.size());
    std::vector<std::int32_t> addressOf(cardPaths.size(), 0);
    // Cards numbered past the last address, whatever their host: no mainframe of theirs moves.
    std::vector<bool> pastTheLast(cardPaths.size(), false);

    for (std::size_t i = 0; i < cardPaths.size(); ++i) {
        const std::string& path = cardPaths[i];
        // The address is matched whole: 10.0.0.7 and 10.0.0.71 are different mainframes.
        const auto address = static_cast<std::int32_t>(addressIndex(path.substr(0, path.find('/'))));
        addressOf[i] = address;

        const bool isTarlo = tarloCards.count(path) != 0;
        const std::string name =
            objectCards.count(path) != 0 ? nameOf(objectCards, path) : nameOf(tarloCards, path);
        const bool isInst = holds(name, "inst");

        SlotReading& reading = readings[i];
        if (!holds(name, "_") && !holds(name, "slot")) {
            reading.slot = digitsValue(name);
            if (isTarlo) {
                reading.mainframe = mainframeOf(path, address);
            } else if (isInst) {
                reading.slot += 1;
                reading.mainframe = address;
            }
        } else if (!holds(name, "_")) {
            reading = readPair(name);
        } else {
            reading = readPair(name);
            reading.mainframe += address;
        }
        if (reading.slot == 0 && !isInst) {
            reading.slot = running++;
            reading.mainframe = addressCount;
            pastTheLast[i] = true;
        }
    }

    // A later address never reuses a mainframe number of an earlier one, whichever protocol either
    // speaks and in whatever order their cards were found: each address's mainframes are moved on,
    // all by one step, past the highest number the addresses before it gave. A simulated card keeps
    // the mainframe its slot list names.
    if (!simulate) {
        std::int32_t highest = -1; // of the addresses before the one numbered
        for (std::int32_t address = 0; address < addressCount; ++address) {
            std::int32_t lowest = std::numeric_limits<std::int32_t>::max();
            std::int32_t top = -1;
            for (std::size_t i = 0; i < readings.size(); ++i) {
                if (addressOf[i] != address || pastTheLast[i]) continue;
                lowest = std::min(lowest, readings[i].mainframe);
                top = std::max(top, readings[i].mainframe);
            }
            if (top < 0) continue;
            const std::int32_t shift = lowest <= highest ? highest + 1 - lowest : 0;
            for (std::size_t i = 0; i < readings.size(); ++i)
                if (addressOf[i] == address && !pastTheLast[i]) readings[i].mainframe += shift;
            highest = top + shift;
        }
    }

    for (std::size_t i = 0; i < cardPaths.size(); ++i) {
        const std::string& path = cardPaths[i];
        const SlotReading& reading = readings[i];
        const auto slotNumber =
            static_cast<std::int32_t>(std::int64_t{reading.mainframe} * 100 + reading.slot);
        cardTable.try_emplace(path, CardRecord{path, slotNumber, static_cast<std::int32_t>(i),
                                               reading.mainframe, reading.slot});
        cardsBySlot.try_emplace(slotNumber, path);
    }
}

bool ClientManager::cardsShareANumber() const {
    return cardsBySlot.size() != cardTable.size();
}
