// The card emulator's faults, which let a station try the roads of a card that never says whether
// it scans or never answers a software trigger, that cannot say whether it scans (refuses the
// question), or that refuses an abort, the clear of its scan memory, a scan start, a coil write or a
// software trigger: a fault acts on the one card and
// the one request it names, the card answers every other request, and the other cards answer all.
// On both forms, set in-process through the card's spec and from the card-emulator program's
// command line; the requests go on the wire as the driver's link sends them.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "emulator/CardRefusal.h"
#include "emulator/EmulatorProcess.h"
#include "emulator/HttpEmulator.h"
#include "emulator/ScanCard.h"
#include "emulator/SessionCard.h"
#include "emulator/TarloEmulator.h"
#include "link/http/Client.h"
#include "link/tarlo/TarloBudget.h"
#include "link/tarlo/TarloEmulatorSupport.h"
#include "link/tarlo/TarloTransport.h"
#include "switch/loading/TestDefinitions.h"

namespace {

using namespace std::chrono_literals;

enum class CardRequest { ScanningQuestion, Abort, Start, CoilWrite, Trigger, Clear };
enum class Outcome { Answered, Refused, Unanswered, Failed };

constexpr CardRequest kRequests[] = {CardRequest::ScanningQuestion, CardRequest::Abort, CardRequest::Start,
                                     CardRequest::CoilWrite, CardRequest::Trigger, CardRequest::Clear};

const char* nameOf(CardRequest request) {
    constexpr const char* kNames[] = {"scanning question", "abort", "start", "coil write",
                                      "software trigger", "clear"};
    return kNames[static_cast<int>(request)];
}

const char* nameOf(Outcome outcome) {
    constexpr const char* kNames[] = {"answered", "refused", "unanswered", "failed otherwise"};
    return kNames[static_cast<int>(outcome)];
}

void PrintTo(Outcome outcome, std::ostream* out) {
    *out << nameOf(outcome);
}

// Far longer than a card on loopback takes to answer, even on a busy machine, so that only a dropped
// request runs out.
constexpr int kAnswerWithinMs = 1000;

// One fault of a card: the request it acts on, its command-line option and its spec field.
struct Fault {
    const char* name;
    CardRequest request;
    const char* refusal; // the --refuse value; null: the request is dropped

    std::vector<std::string> options(int slot) const {
        if (!refusal)
            return {request == CardRequest::Trigger ? "--drop-trigger" : "--drop-scanning-question",
                    std::to_string(slot)};
        return {"--refuse", std::to_string(slot) + "=" + refusal};
    }
    void setOn(emulator::SessionCardSpec& spec) const {
        spec.dropsScanningQuestion = request == CardRequest::ScanningQuestion && !refusal;
        spec.refuses.question = request == CardRequest::ScanningQuestion && refusal;
        spec.dropsTrigger = request == CardRequest::Trigger && !refusal;
        spec.refuses.abort = request == CardRequest::Abort;
        spec.refuses.clear = request == CardRequest::Clear;
        spec.refuses.start = request == CardRequest::Start;
        spec.refuses.coils = request == CardRequest::CoilWrite;
        spec.refuses.trigger = request == CardRequest::Trigger && refusal;
    }
    // What the card makes of the request.
    Outcome outcome(bool faultyCard, CardRequest asked) const {
        if (!faultyCard || asked != request) return Outcome::Answered;
        return refusal ? Outcome::Refused : Outcome::Unanswered;
    }
};

constexpr Fault kFaults[] = {{"DroppedScanningQuestion", CardRequest::ScanningQuestion, nullptr},
                             {"RefusedAbort", CardRequest::Abort, "abort"},
                             {"RefusedStart", CardRequest::Start, "start"},
                             {"RefusedCoilWrite", CardRequest::CoilWrite, "coils"},
                             {"DroppedTrigger", CardRequest::Trigger, nullptr},
                             {"RefusedTrigger", CardRequest::Trigger, "trigger"},
                             {"RefusedClear", CardRequest::Clear, "clear"},
                             {"RefusedScanningQuestion", CardRequest::ScanningQuestion, "question"}};

// One request to a Tarlo node and its reply, awaited for kAnswerWithinMs.
Outcome tarloExchange(TarloClient* client, int node, CardRequest request) {
    using namespace emulator::scan_command;
    constexpr std::uint32_t kWriteCoils = 0x1002A;
    client->budget = tarloBudgetOfMs(kAnswerWithinMs);
    std::int32_t status = 0;
    int sent = 0;
    std::uint32_t code = 0;
    switch (request) {
    case CardRequest::ScanningQuestion:
        sent = tarloSendCommand(client, node, code = kScanning, "");
        break;
    case CardRequest::Abort:
        sent = tarloSendCommand(client, node, code = kAbort, "");
        break;
    case CardRequest::Trigger:
        sent = tarloSendCommand(client, node, code = kSoftwareTrigger, "");
        break;
    case CardRequest::Clear:
        sent = tarloSendCommand(client, node, code = kClear, "");
        break;
    case CardRequest::Start: {
        std::int32_t repeat = 0, seconds = 0, nanos = 0;
        std::uint32_t mask = 0;
        sent = tarloSendCommand(client, node, code = kStart, "%4 %4 %4 %4", &repeat, &seconds, &nanos, &mask);
        break;
    }
    case CardRequest::CoilWrite: {
        std::uint8_t all = 0xFF;
        std::int32_t first = 0, count = 1;
        std::uint32_t word = 1;
        std::uint32_t* words = &word;
        sent = tarloSendCommand(client, node, code = kWriteCoils, "%1 %4 %a4", &all, &first, &count, &words);
        break;
    }
    }
    if (sent < 0 || tarloFlush(client) < 0) return Outcome::Failed;
    std::uint8_t scanning = 0;
    const int received = request == CardRequest::ScanningQuestion
                             ? tarloReceiveReply(client, &node, ~code, "%4 %1", &status, &scanning)
                             : tarloReceiveReply(client, &node, ~code, "%4", &status);
    if (received == TARLO_TIMEOUT) return Outcome::Unanswered;
    if (received < 0) return Outcome::Failed;
    if (status == emulator::kCardRefusal) return Outcome::Refused;
    return status == 0 ? Outcome::Answered : Outcome::Failed;
}

// A request to the card at `slot` of a Tarlo host, on a client of its own that reaches `otherSlot`
// over the same connection: a request left unanswered leaves the connection open, serving the
// other card (else it counts as failed).
Outcome askTarlo(const std::string& address, int slot, int otherSlot, CardRequest request) {
    TarloNodes nodes({address + " " + std::to_string(slot), address + " " + std::to_string(otherSlot)});
    if (nodes.create() != 0 || nodes.ok.size() != 2) return Outcome::Failed;
    const Outcome outcome = tarloExchange(nodes.client, 0, request);
    if (outcome == Outcome::Unanswered &&
        tarloExchange(nodes.client, 1, CardRequest::ScanningQuestion) != Outcome::Answered)
        return Outcome::Failed;
    return outcome;
}

// A request to an object-protocol card at its base path ("host:port/card/NAME/"), awaited for
// kAnswerWithinMs.
Outcome askHttp(const std::string& cardPath, CardRequest request) {
    constexpr int kTimedOut = 28; // libcurl's CURLE_OPERATION_TIMEDOUT
    jboe::Client client;
    client.setTransferTimeout(kAnswerWithinMs);
    try {
        switch (request) {
        case CardRequest::ScanningQuestion: {
            jboe::Client::Objects results;
            client.get({cardPath + "switch/scan/scanning"}, results);
            break;
        }
        case CardRequest::Abort:
            client.put({cardPath + "switch/scan/abort"}, {jboe::Object()});
            break;
        case CardRequest::Clear:
            client.put({cardPath + "switch/scan/clear"}, {jboe::Object()});
            break;
        case CardRequest::Start:
            client.put({cardPath + "switch/scan/initiate"}, {jboe::Object()});
            break;
        case CardRequest::Trigger:
            client.put({cardPath + "switch/scan/send_soft_trigger"}, {jboe::Object()});
            break;
        case CardRequest::CoilWrite: {
            jboe::Object words;
            words.resize(1);
            words[0] = jboe::Object(1);
            client.put({cardPath + "switch/coil_states"}, {words});
            break;
        }
        }
    } catch (const jboe::BadTransfer& e) {
        if (e.codes().count(emulator::kCardRefusalHttp)) return Outcome::Refused;
        return e.codes().count(kTimedOut) ? Outcome::Unanswered : Outcome::Failed;
    }
    return Outcome::Answered;
}

// The two cards of a form: slots 1 and 2 of one Tarlo host, or 101 and 102 of one HTTP server;
// the second card plays the fault.
struct Form {
    const char* name;
    bool tarlo;
    int address; // the Tarlo host's is 127.0.72.(address + the test's own offset)
};

void PrintTo(const Form& form, std::ostream* out) {
    *out << form.name;
}

int slotOf(const Form& form, int card) {
    return (form.tarlo ? 0 : 100) + card;
}

// Where the two cards of a form are reached: the Tarlo host's address, or the HTTP server's
// "host:port".
struct CardsAt {
    Form form;
    std::string tarloAddress;
    std::string httpHost;
};

// A request to card 1 or 2.
Outcome ask(const CardsAt& cards, int card, CardRequest request) {
    const int slot = slotOf(cards.form, card);
    if (cards.form.tarlo) return askTarlo(cards.tarloAddress, slot, slotOf(cards.form, 3 - card), request);
    return askHttp(cards.httpHost + "/card/" + emulator::objectCardName(slot) + "/", request);
}

// Every request to both cards, each answered as the fault says.
void expectOutcomes(const CardsAt& cards, const Fault& fault) {
    for (int card : {1, 2})
        for (CardRequest request : kRequests)
            EXPECT_EQ(ask(cards, card, request), fault.outcome(card == 2, request))
                << "slot " << slotOf(cards.form, card) << ", " << nameOf(request);
}

// The cards made in-process, their faults set through the spec.
class SessionCardFaultsEmulatorTest : public ::testing::TestWithParam<Form> {
protected:
    // New cards in place of the earlier ones, the second with the fault.
    CardsAt serve(const Fault& fault, int offset) {
        tarloCards.reset();
        host.reset();
        objectCards.clear();
        http.reset();
        const Form& form = GetParam();
        const std::string definition = loadingtest::testDefinition("mux.dcf");
        emulator::SessionCardSpec good(slotOf(form, 1), definition), faulty(slotOf(form, 2), definition);
        fault.setOn(faulty);
        if (!form.tarlo) {
            http = std::make_unique<emulator::HttpEmulator>();
            for (const auto* spec : {&good, &faulty})
                objectCards.emplace_back(*http, *spec);
            return {form, "", http->host()};
        }
        const std::string address = "127.0.72." + std::to_string(form.address + offset);
        host = std::make_unique<emulator::TarloEmulator>(address);
        tarloCards = std::make_unique<emulator::TarloSessionCards>(*host);
        for (const auto* spec : {&good, &faulty})
            tarloCards->add(*spec);
        EXPECT_TRUE(host->start()) << address;
        return {form, address, ""};
    }
    emulator::ScanCard& scan(int card) {
        return tarloCards ? tarloCards->scan(slotOf(GetParam(), card)) : objectCards.at(card - 1).scan();
    }
    emulator::CoilCard& coils(int card) {
        return tarloCards ? tarloCards->coils(slotOf(GetParam(), card)) : objectCards.at(card - 1).coils();
    }

    // Each server goes after the cards it serves.
    std::unique_ptr<emulator::HttpEmulator> http;
    std::deque<emulator::ObjectSessionCard> objectCards;
    std::unique_ptr<emulator::TarloEmulator> host;
    std::unique_ptr<emulator::TarloSessionCards> tarloCards;
};

TEST_P(SessionCardFaultsEmulatorTest, EachFaultActsOnItsCardAndRequestAlone) {
    for (std::size_t k = 0; k < std::size(kFaults); ++k) {
        const Fault& fault = kFaults[k];
        SCOPED_TRACE(fault.name);
        expectOutcomes(serve(fault, static_cast<int>(k)), fault);
        if (!http) continue;
        // The connection of a question never answered goes with its client, as every other does.
        const auto until = std::chrono::steady_clock::now() + 2s;
        while (http->connectionsOpen() > 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(5ms);
        EXPECT_EQ(http->connectionsOpen(), 0);
    }
}

// A refused request leaves the card as it was; the same request to the other card takes effect.
TEST_P(SessionCardFaultsEmulatorTest, ARefusedRequestChangesNothingOnTheCard) {
    for (std::size_t k = 1; k < std::size(kFaults); ++k) {
        const Fault& fault = kFaults[k];
        SCOPED_TRACE(fault.name);
        // What a trigger a card does not take leaves is the driver's tests' (ScanTriggerFaults).
        if (fault.request == CardRequest::Trigger) continue;
        const CardsAt cards = serve(fault, 10 + static_cast<int>(k));
        for (int card : {1, 2}) {
            SCOPED_TRACE("card " + std::to_string(card));
            const bool refuses = card == 2;
            // A card another program left scanning, which an abort stops.
            scan(card).setScanning(true);
            EXPECT_EQ(ask(cards, card, fault.request), fault.outcome(refuses, fault.request));
            switch (fault.request) {
            case CardRequest::Abort:
            case CardRequest::Clear:
                EXPECT_EQ(scan(card).scanning(), refuses);
                break;
            case CardRequest::ScanningQuestion:
                EXPECT_TRUE(scan(card).scanning()) << "a question changes nothing";
                break;
            case CardRequest::Start:
                EXPECT_EQ(scan(card).starts(), refuses ? 0 : 1);
                break;
            default:
                EXPECT_EQ(coils(card).words().at(0), refuses ? 0u : 1u);
                EXPECT_EQ(coils(card).writes().size(), refuses ? 0u : 1u);
                break;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, SessionCardFaultsEmulatorTest,
                         ::testing::Values(Form{"ObjectProtocol", false, 0}, Form{"Tarlo", true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The program, told the fault on its command line.
class CardEmulatorFaultsTest : public ::testing::TestWithParam<Form> {};

TEST_P(CardEmulatorFaultsTest, EachFaultOfTheCommandLineActsOnItsCardAndRequestAlone) {
    const Form& form = GetParam();
    for (std::size_t k = 0; k < std::size(kFaults); ++k) {
        const Fault& fault = kFaults[k];
        SCOPED_TRACE(fault.name);
        const std::string address =
            "127.0.72." + std::to_string(100 + form.address + static_cast<int>(k) * 2);
        std::vector<std::string> arguments{"--address", address};
        if (form.tarlo) arguments.insert(arguments.begin(), "--tarlo");
        const std::vector<std::string> options = fault.options(slotOf(form, 2));
        arguments.insert(arguments.end(), options.begin(), options.end());
        for (int card : {1, 2})
            arguments.push_back(std::to_string(slotOf(form, card)) + "=" + loadingtest::dataPath("mux.dcf"));
        emulator::EmulatorProcess program(ZELTO_CARD_EMULATOR, arguments, true);
        const std::string prefix = "resource: TCPIP0::";
        std::string host = program.waitForLine(prefix, 0, 10s);
        ASSERT_FALSE(host.empty()) << "the program printed no resource";
        host = host.substr(prefix.size(), host.rfind("::INSTR") - prefix.size());
        expectOutcomes({form, address, host}, fault);
        const int status = program.stop();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, CardEmulatorFaultsTest,
                         ::testing::Values(Form{"ObjectProtocol", false, 0}, Form{"Tarlo", true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
