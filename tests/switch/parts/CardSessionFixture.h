#pragma once
// A switch driver session on one emulated test card, over the object protocol or over Tarlo, with
// what the card's own parallel ports received.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "emulator/TarloPayload.h"
#include "switch/loading/TestDefinitions.h"
#include "switch/path/EmulatedSwitchSession.h"

namespace partstest {

using pathtest::Transport;
using pathtest::transportName;

// One value a port was given, in the order the card took them.
struct PortWrite {
    bool mask; // output-enable mask, else data
    std::int32_t value;
    bool operator==(const PortWrite&) const = default;
};

class CardSessionFixture : public pathtest::EmulatedSwitchSession {
protected:
    // tarloAddress: the test's own loopback address for the Tarlo host.
    CardSessionFixture(std::string file, std::string model, std::string tarloAddress)
        : file_(std::move(file)), model_(std::move(model)), tarloAddress_(std::move(tarloAddress)) {}

    void SetUp() override { openCard(""); }

    void openCard(const std::string& options) {
        EmulatedSwitchSession::openCard(loadingtest::testDefinition(file_), model_, tarloAddress_, 3, options);
        if (HasFatalFailure()) return;
        clearLogs();
    }

    bool tarlo() const { return GetParam() == Transport::Tarlo; }
    void clearLogs() {
        if (http) http->clearLog();
        if (host) host->clearLog();
    }

    // What the card's port of that board holds.
    std::int32_t portOutput(std::int32_t board) { return portValue(board, "output"); }
    std::int32_t portMask(std::int32_t board) { return portValue(board, "output_mask"); }
    void setPortInput(std::int32_t board, std::int32_t value) {
        if (tarlo())
            coils().setPortInput(board, value);
        else
            httpCard->card.setValue(portKey(board, "input"), jboe::Object(value));
    }
    // The data and mask writes to the port since the logs were cleared. Over the object protocol
    // the two keys of one masked write travel concurrently, so each kind keeps its own order.
    std::vector<PortWrite> portWrites(bool mask) {
        std::vector<PortWrite> seen;
        if (tarlo()) {
            for (const auto& r : host->log()) {
                if (r.code != (mask ? 0x1001Cu : 0x1001Au)) continue;
                emulator::TarloPayloadReader in(r.payload);
                in.i32();
                seen.push_back({mask, in.i32()});
            }
        } else {
            const std::string suffix = mask ? "/output_mask" : "/output";
            for (const auto& r : http->requests())
                if (r.method == "PUT" && r.target.size() >= suffix.size() &&
                    r.target.compare(r.target.size() - suffix.size(), suffix.size(), suffix) == 0 && r.body)
                    seen.push_back({mask, r.body->asInt()});
        }
        return seen;
    }

private:
    static std::string portKey(std::int32_t board, const char* key) {
        return "switch/parallel_io/" + std::to_string(board) + "/" + key;
    }
    std::int32_t portValue(std::int32_t board, const char* key) {
        if (tarlo()) {
            const emulator::CardPort port = coils().port(board);
            return std::string(key) == "output" ? port.output : port.outputEnableMask;
        }
        const auto value = httpCard->card.value(portKey(board, key));
        return value ? value->asInt() : 0;
    }

    std::string file_;
    std::string model_;
    std::string tarloAddress_;
};

} // namespace partstest
