#pragma once
// A switch driver session on one emulated test card, over the object protocol or over Tarlo, with
// what the card's own parallel ports received.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "emulator/TarloPayload.h"
#include "switch/loading/TestDefinitions.h"
#include "switch/path/EmulatedSwitchCard.h"
#include "switch/path/PathSessionSupport.h"

namespace partstest {

enum class Transport { ObjectProtocol, Tarlo };

inline std::string transportName(const ::testing::TestParamInfo<Transport>& info) {
    return info.param == Transport::Tarlo ? "Tarlo" : "ObjectProtocol";
}

// One value a port was given, in the order the card took them.
struct PortWrite {
    bool mask; // output-enable mask, else data
    std::int32_t value;
    bool operator==(const PortWrite&) const = default;
};

class CardSessionFixture : public ::testing::TestWithParam<Transport> {
protected:
    // tarloAddress: the test's own loopback address for the Tarlo host.
    CardSessionFixture(std::string file, std::string model, std::string tarloAddress)
        : file_(std::move(file)), model_(std::move(model)), tarloAddress_(std::move(tarloAddress)) {}

    void SetUp() override { openCard(""); }

    void openCard(const std::string& options) {
        const std::string definition = loadingtest::testDefinition(file_);
        std::string resource;
        if (GetParam() == Transport::ObjectProtocol) {
            http = std::make_unique<emulator::HttpEmulator>("127.0.0.1");
            httpCard = std::make_unique<pathtest::HttpSwitchCard>(*http, "slot1_2", definition, model_);
            resource = "TCPIP0::" + http->host() + "::INSTR";
        } else {
            host = std::make_unique<emulator::TarloEmulator>(tarloAddress_);
            files.serve(*host);
            tarloCard = std::make_unique<pathtest::TarloSwitchCard>(*host, files, 3, definition, model_);
            ASSERT_TRUE(host->start());
            resource = "TCPIP0::" + tarloAddress_ + "::INSTR";
        }
        const Outcome opened = session.open(resource, options);
        ASSERT_EQ(opened.code, 0) << opened.text;
        coils().clearWrites();
        clearLogs();
    }

    bool tarlo() const { return GetParam() == Transport::Tarlo; }
    emulator::CoilCard& coils() { return httpCard ? httpCard->coils : tarloCard->coils; }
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

    std::unique_ptr<emulator::HttpEmulator> http;
    std::unique_ptr<pathtest::HttpSwitchCard> httpCard;
    std::unique_ptr<emulator::TarloEmulator> host;
    emulator::TarloFiles files;
    std::unique_ptr<pathtest::TarloSwitchCard> tarloCard;
    pathtest::PathSession session; // closed before the cards go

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
