#pragma once
// Emulated cards of both protocols behind one device link, with the module list and coil images
// the coil transfer and the relay operations work on. Tarlo cards sit in slots of one host at the
// fixture's own loopback address; the Tarlo client is made once the cards are added.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/frame/CardFailure.h"
#include "emulator/CoilCard.h"
#include "emulator/HttpEmulator.h"
#include "emulator/TarloEmulator.h"
#include "link/device/HTTPClientManager.h"
#include "link/errors/ErrorManager.h"
#include "link/errors/InternalException.h"
#include "link/errors/ZeltoException.h"
#include "link/tarlo/TarloClient.h"
#include "switch/coils/CoilContext.h"

// The Tarlo commands of coils, debounce and odometers, as the cards number them.
namespace coil_commands {
constexpr std::uint32_t kWriteCoils = 0x1002A;
constexpr std::uint32_t kReadCoils = 0x1002B;
constexpr std::uint32_t kWaitDebounce = 0x10004;
constexpr std::uint32_t kReadOdometers = 0x1002E;
constexpr std::uint32_t kWriteOdometer = 0x1002F;
} // namespace coil_commands

class CoilCardsFixture : public ::testing::Test {
protected:
    explicit CoilCardsFixture(const char* tarloAddress) : host(tarloAddress) {}

    // A card of `words` coil words; its open image has that many words, as the model builds it.
    emulator::CoilCard& addObjectCard(const std::string& name, std::size_t words, std::int32_t slot = 0) {
        auto& card = server.addCard(name);
        cards.push_back(std::make_unique<emulator::CoilCard>(words));
        cards.back()->serve(card);
        addModule(server.cardPath(name) + "switch/", kTransportObjectProtocol, slot, words);
        link.cardPaths.push_back(server.cardPath(name));
        return *cards.back();
    }
    emulator::CoilCard& addTarloCard(int tarloSlot, std::size_t words, std::int32_t slot = 0) {
        host.setIdentify(tarloSlot, 0, 1);
        cards.push_back(std::make_unique<emulator::CoilCard>(words));
        cards.back()->serve(host, tarloSlot);
        tarloSlots.push_back(tarloSlot);
        addModule("tarlo" + std::to_string(tarloSlot) + "/switch/", kTransportTarlo, slot, words);
        modules.back().tarloNode = static_cast<std::int32_t>(tarloSlots.size()) - 1;
        link.cardPaths.push_back("tarlo" + std::to_string(tarloSlot) + "/");
        return *cards.back();
    }
    // Starts the Tarlo host and connects a node to each Tarlo card, in the order they were added.
    void connectTarlo() {
        ASSERT_TRUE(host.start());
        TarloNodeList input, ok, failed;
        for (int s : tarloSlots)
            tarloNewNode(&input, (host.address() + " " + std::to_string(s)).c_str());
        ASSERT_EQ(tarloClientCreate(&link.tarloClient, 0, &input, &ok, &failed), 0);
        ASSERT_TRUE(failed.empty());
    }

    CoilContext context() { return CoilContext{link, errors, modules, images, simulate}; }
    CoilStateBits& commanded(std::size_t m) {
        return coilStateAt(images.commanded, static_cast<std::int32_t>(m));
    }

    // The requests of one command the Tarlo host received, in order.
    std::vector<emulator::TarloRequest> tarloRequests(std::uint32_t code) const {
        std::vector<emulator::TarloRequest> seen;
        for (const auto& r : host.log())
            if (r.code == code) seen.push_back(r);
        return seen;
    }
    std::vector<emulator::HttpLoggedRequest> httpRequests(const std::string& method,
                                                          const std::string& suffix) const {
        std::vector<emulator::HttpLoggedRequest> seen;
        for (const auto& r : server.requests())
            if (r.method == method && r.target.size() >= suffix.size() &&
                r.target.compare(r.target.size() - suffix.size(), suffix.size(), suffix) == 0)
                seen.push_back(r);
        return seen;
    }

    // The code and text a call raised, inside or outward; {0, ""} when it returned.
    template <typename Call> InternalException errorOf(Call call) {
        try {
            call();
        } catch (const InternalException& e) {
            return e;
        } catch (const Wardek::ZeltoException& e) {
            return {e.code(), e.text()};
        } catch (const CardFailure& card) {
            return errorOfCard(card);
        }
        return {0, ""};
    }
    // As a method's frame gives it: the card's failure, its text after the card's name.
    static InternalException errorOfCard(const CardFailure& card) {
        try {
            std::rethrow_exception(card.failure);
        } catch (const InternalException& e) {
            return {e.code, cardNamed(card.slot) + e.message};
        } catch (const Wardek::ZeltoException& e) {
            return {e.code(), cardNamed(card.slot) + e.text()};
        }
    }

    emulator::HttpEmulator server;
    emulator::TarloEmulator host;
    HTTPClientManager link;
    ErrorManager errors;
    std::deque<ModuleEntry> modules;
    RelayStateImages images;
    bool simulate = false;
    std::vector<std::unique_ptr<emulator::CoilCard>> cards;
    std::vector<int> tarloSlots;

private:
    void addModule(const std::string& path, std::int32_t transport, std::int32_t slot, std::size_t words) {
        ModuleEntry m;
        m.path = path;
        m.moduleIndex = static_cast<std::int32_t>(modules.size());
        m.slot = slot;
        m.transport = transport;
        m.tarloNode = m.moduleIndex;
        modules.push_back(m);
        CoilStateBits& open = coilStateAt(images.open, m.moduleIndex);
        for (std::size_t i = 0; i < words; ++i)
            open.SetWord(static_cast<std::int32_t>(i), 0);
        coilStateAt(images.commanded, m.moduleIndex);
    }
};
