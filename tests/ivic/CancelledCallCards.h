#pragma once
// The cards a row of the cancelled-call table runs on: a simulated session, a Tarlo card, an
// object-protocol card and a DDS node, each the scan test card, seen through one interface that
// lets a row make a reply late and read back what the card answered, heard and did.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ZeltoSwitch.h"
#include "dds/DdsNodeProcess.h"
#include "emulator/ErrorQueueCard.h"
#include "emulator/ScanCard.h"
#include "emulator/TarloEmulator.h"
#include "emulator/TarloFiles.h"
#include "ivic/CancelledCallTable.h"
#include "switch/path/EmulatedSwitchCard.h"

namespace cancelrows {

// Answers that change from one request to the next, so that an answer meant for an earlier request
// shows. Shared with the card's hooks, which run on the emulator's thread.
struct InTurn {
    std::shared_ptr<std::atomic<int>> served = std::make_shared<std::atomic<int>>(0);
    int next() const { return *served + 1; }
};

// The card a row runs on, as the row sees it.
class Card {
public:
    virtual ~Card() = default;
    virtual std::string resource() const = 0;
    virtual std::string options() const = 0;
    // Requests and connections the card has had, where the row can see them.
    virtual std::optional<std::size_t> heard() const { return std::nullopt; }
    // Connections the driver holds to the card now, where the row can see them.
    virtual std::optional<int> connectionsOpen() const { return std::nullopt; }
    // Marks the card's own log where the row cannot see what the card heard (a DDS node's).
    virtual void mark(const std::string&) {}
    // The card's reply to the family's request goes out `after` the request.
    virtual void answerLate(Family, milliseconds = kLate) {}
    virtual void answerAtOnce() {}
    // Readies a session just opened on the card.
    virtual void opened(ViSession) {}
    // What the card answers the next revision query and debounce read with, where it changes.
    virtual std::optional<std::string> nextRevision() const { return std::nullopt; }
    virtual std::optional<bool> nextDebounced() const { return std::nullopt; }
    // The card's error queue holds entries of consecutive codes (else error_query finds none).
    virtual bool queuesErrors() const { return false; }
    virtual std::optional<std::vector<std::uint32_t>> coils() const { return std::nullopt; }
    virtual std::optional<bool> scanning() const { return std::nullopt; }
    // A simulated scan ends as it starts.
    virtual bool scansUntilAborted() const { return true; }
    // The driver polls the card until its self-test ends: a cancel acts between two polls, so the
    // cancelled call gives no result (a Tarlo card answers the self-test in one exchange).
    virtual bool pollsSelfTest() const { return false; }
    // A card that serves one request at a time goes on with a wait for the end of its scan that a
    // cancelled call left, as it would after a wait the driver gave up at its time-out; the row lets
    // it end before the next calls.
    virtual void waitOutAbandonedScanWait(Clock::time_point) {}
};

// A simulated session has no card whose reply could be late: its rows are the cancels at entry.
class SimulatedCard : public Card {
public:
    SimulatedCard();
    std::string resource() const override { return "sim"; }
    std::string options() const override { return "Simulate=true, DriverSetup=Slots=(3=scan)"; }
    bool scansUntilAborted() const override { return false; }
};

// A Tarlo host with the scan test card at slot 3.
class TarloCard : public Card {
public:
    explicit TarloCard(std::string address);
    bool start() { return host_.start(); }

    std::string resource() const override { return "TCPIP0::" + address_ + "::INSTR"; }
    std::string options() const override { return ""; }
    std::optional<std::size_t> heard() const override {
        return host_.log().size() + static_cast<std::size_t>(host_.connectionsAccepted());
    }
    std::optional<int> connectionsOpen() const override { return host_.connectionsOpen(); }
    void answerLate(Family family, milliseconds after) override;
    void answerAtOnce() override;
    std::optional<std::string> nextRevision() const override;
    std::optional<bool> nextDebounced() const override;
    std::optional<std::vector<std::uint32_t>> coils() const override { return card_->coils.words(); }
    std::optional<bool> scanning() const override { return scan_->scanning(); }

private:
    // The (slot, command) whose reply comes late for each family. The card holds a scan wait by
    // itself, for the time it was given, and Tarlo cards have no error queue that the driver reads.
    static const std::map<Family, std::pair<int, std::uint32_t>>& lateCommands();

    std::string address_;
    emulator::TarloEmulator host_;
    emulator::TarloFiles files_;
    std::unique_ptr<pathtest::TarloSwitchCard> card_;
    std::unique_ptr<emulator::ScanCard> scan_;
    InTurn revisions_;
    InTurn debounces_;
};

// An object-protocol card, slot1_1 of an HTTP host.
class ObjectCard : public Card {
public:
    bool pollsSelfTest() const override { return true; }
    ObjectCard();

    std::string resource() const override { return "TCPIP0::" + server_.host() + "::INSTR"; }
    std::string options() const override { return "Cache=false"; }
    std::optional<std::size_t> heard() const override {
        return server_.requests().size() + static_cast<std::size_t>(server_.connections());
    }
    std::optional<int> connectionsOpen() const override { return server_.connectionsOpen(); }
    void answerLate(Family family, milliseconds after) override;
    void answerAtOnce() override { server_.clearScripts(); }
    std::optional<std::string> nextRevision() const override;
    std::optional<bool> nextDebounced() const override;
    bool queuesErrors() const override { return true; }
    std::optional<std::vector<std::uint32_t>> coils() const override { return card_.coils.words(); }
    std::optional<bool> scanning() const override { return scan_.scanning(); }

private:
    // The request (method, object path) whose reply comes late for each family. Closing a session
    // sends an object-protocol card nothing, and the card holds a scan wait by itself.
    static const std::map<Family, std::pair<std::string, std::string>>& lateTargets();

    emulator::HttpEmulator server_;
    pathtest::HttpSwitchCard card_;
    emulator::ScanCard scan_;
    ErrorQueueCard queue_;
    InTurn revisions_;
    InTurn debounces_;
};

// The scan test card of a DDS node that a parent process started and shares between its rows. The
// row's child talks to the node only by commands it sends, whose answers the parent gathers, so
// what the node heard is checked there, between the row's marks.
class DdsCard : public Card {
public:
    bool pollsSelfTest() const override { return true; }
    // The node's own wait lasts at most the emulator's longest, 3 s.
    void waitOutAbandonedScanWait(Clock::time_point sent) override;
    explicit DdsCard(const emulator::DdsEmulatorProcess& node) : node_(node) {}

    std::string resource() const override { return "TCPIP0::" + kDdsNode + "::INSTR"; }
    std::string options() const override;
    void mark(const std::string& text) override;
    void answerLate(Family family, milliseconds after) override;
    void answerAtOnce() override;
    // A row before may have left entries behind: the queue is emptied and filled afresh for the
    // row's first session, the one whose error queries count.
    void opened(ViSession vi) override;
    bool queuesErrors() const override { return true; }

private:
    // The key whose reply comes late for each family; the node holds a scan wait by itself, and
    // closing a session sends it nothing.
    static const std::map<Family, std::string>& lateKeys();
    // Returns once the node has carried out the commands sent before, so that the next request
    // meets them.
    void settle() const;

    const emulator::DdsEmulatorProcess& node_;
    ddstest::ShortWaits waits_;
    bool filled_ = false;
};

} // namespace cancelrows
