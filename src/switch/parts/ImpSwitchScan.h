#pragma once
// The scan capability: the scan settings, the parsed scan list and whether a scan may still be
// running on the cards (one this driver started, or one an open without reset found). Built with
// the driver object; the setters only store, the trigger setters and the run control talk to the
// cards. Bodies: this folder (state and the running-scan query) and src/switch/scan/ (settings,
// triggers, run control, compile and start, what the cards hold across resets, opens and refusals).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/capabilities/PropertyBinding.h"
#include "link/errors/ErrorCode.h"
#include "switch/model/ModuleEntry.h"
#include "switch/parts/LibSwitchScan.h"
#include "switch/parts/ScanEntry.h"
#include "switch/scan/CardScans.h"
#include "switch/scan/ScanQuestion.h"

class CoilStateBits;
struct EmergencyStopTimes;
struct ScanModules;
class FirstCardFailure;
class ImpZeltoInherent;
struct TarloClient;

// ZeltoSwitchScanModeEnum.
enum : std::int32_t { kScanModeBreakBeforeMake = 0, kScanModeBreakAfterMake = 1, kScanModeNone = 2 };
// The trigger inputs and advanced outputs the scan part itself looks at or the reset restores.
enum : std::int32_t { kTriggerInputImmediate = 1, kTriggerInputSwTrigFunc = 3, kAdvancedOutputNone = 0 };

class ImpSwitchScan : public LibSwitchScan {
public:
    explicit ImpSwitchScan(ImpZeltoInherent* core);
    ~ImpSwitchScan() override;

    std::int32_t Abort() override;
    std::int32_t ConfigureList(const std::string& list, std::int32_t mode) override;
    std::int32_t Initiate() override;
    std::int32_t SendSoftwareTrigger() override;
    std::int32_t WaitForScanComplete(std::int32_t maxTimeMilliSeconds) override;
    std::int32_t ConfigureTrigger(double ScanDelay, std::int32_t TriggerInput,
                                  std::int32_t AdvancedOutput) override;
    std::int32_t get_Continuous(bool& val) override;
    std::int32_t put_Continuous(bool val) override;
    std::int32_t get_Delay(double& val) override;
    std::int32_t put_Delay(double val) override;
    std::int32_t get_IsScanning(bool& val) override;
    std::int32_t get_List(std::string& val) override;
    std::int32_t put_List(const std::string& val) override;
    std::int32_t get_Mode(std::int32_t& val) override;
    std::int32_t put_Mode(std::int32_t val) override;
    // The stored value while connected; 0x8004701D otherwise. No mode guard.
    std::int32_t get_NumberOfColumns(std::int32_t& val) override;
    std::int32_t get_NumberOfRows(std::int32_t& val) override;
    std::int32_t get_Repeat(std::int32_t& val) override;
    std::int32_t put_Repeat(std::int32_t val) override;
    std::int32_t get_Input(std::int32_t& val) override;
    std::int32_t put_Input(std::int32_t val) override;
    std::int32_t get_AdvancedOutput(std::int32_t& val) override;
    std::int32_t put_AdvancedOutput(std::int32_t val) override;

    // Non-zero while a module reports a running scan: bit k for module k (modulo 32). While no scan
    // is known to run it asks only the cards an open without reset could not learn it from (with
    // the open's bound), and nothing once there are none. While one may run it asks every card, a
    // card not known or once silent within the open's bound, one silent a second time not at all.
    // The poll that finds every scan ended takes over what the cards hold, as an abort does.
    // No frame, no log line; a card failure is raised naming the card (CardFailure) and keeps the
    // running flag.
    std::int32_t QueryIsScanning();
    // Stops the scan on every card and clears their scan memory; the relays stay as the scan left
    // them. Raises the first card failure, naming the card.
    void stopCards();
    // The emergency stop's: every card that scans, cannot say whether it does, or gives no answer
    // is stopped and cleared, whatever the others answer; the question ends by `times.question`,
    // every stop by `times.stops`, each card waited for no longer than its turn. Each card's failure
    // goes to `failures`.
    void stopEveryCard(FirstCardFailure& failures, const EmergencyStopTimes& times);
    // A routing call's change of the commanded image, before it is kept: raises 0x80042006, naming
    // the card, when it closes a relay on a card whose scan the session does not know to be stopped,
    // or on a card an external connection wires to one, and the model holds two sources or more.
    // Nothing is asked; nothing when every card is known stopped.
    void refuseClosingBesideUnknownScans(const std::vector<CoilStateBits>& before,
                                         const std::vector<CoilStateBits>& after) const;
    // Releases every parsed step and the routes kept for an abort; the list text stays.
    void clearScanEntries();
    // A read of the relays may not stand for the coils the scan leaves: the scan may still run.
    bool scanMayRun() const { return initiated && !scanEnded; }
    // Before the cards' own reset: stops every card's scan, so that none stays armed whatever the
    // card's reset does with it. A card that refuses is left to its reset.
    void stopScansForReset();
    // An open without reset: the cards may still run a list (a program that left mid-scan) and
    // hold trigger settings other than the attributes'. The cards are asked within one bound for
    // them all; the open never fails for the question.
    void adoptCards();
    // After an abort, a refused start or an end the poll found: the commanded image read back from
    // the cards, and of the paths of `before` and of the list, those the cards hold kept as paths,
    // the closed legs of the others as legs DisconnectAll opens.
    void takeOverFromCards(const RoutesBefore& before);
    // The trigger input, advanced output and delay to every card, as ConfigureTrigger sends them.
    void sendTriggerConfiguration();
    // One trigger line to a Tarlo module (selector 3 input, 4 advanced output); raises the failure.
    void sendTriggerLines(int node, std::int32_t selector, std::int32_t line);

    PropertyBinding<ImpSwitchScan, bool> Continuous;
    PropertyBinding<ImpSwitchScan, double> Delay;
    PropertyBinding<ImpSwitchScan, bool> IsScanning;
    PropertyBinding<ImpSwitchScan, std::string> List;
    PropertyBinding<ImpSwitchScan, std::int32_t> Mode;
    PropertyBinding<ImpSwitchScan, std::int32_t> NumberOfColumns;
    PropertyBinding<ImpSwitchScan, std::int32_t> NumberOfRows;
    PropertyBinding<ImpSwitchScan, std::int32_t> Repeat;
    PropertyBinding<ImpSwitchScan, std::int32_t> Input;
    PropertyBinding<ImpSwitchScan, std::int32_t> AdvancedOutput;

    ImpZeltoInherent* core;
    bool continuous = false;
    double delay = 0.0; // milliseconds
    std::string list;
    std::int32_t mode = kScanModeNone;
    std::int32_t repeat = 0; // passes; -1 continuous
    bool initiated = false;
    // Every card's scan was seen ended since the last start (a completed wait, an abort): relay
    // reads feed the commanded image again, while `initiated` waits for the next poll.
    bool scanEnded = false;
    // This session's abort took over what the cards hold since the last start: the poll that then
    // finds every scan ended has nothing left to take over and only reads the coils back.
    bool takenOver = false;
    // What the session knows of each card's scan, and so how each is asked.
    CardScans cardScans;
    // Written by the module definition loader; the first card's values stand.
    std::int32_t numberOfColumns = -1;
    std::int32_t numberOfRows = -1;
    std::vector<ScanEntry> scanEntries;
    // What the routing model held before the last Initiate, so that an abort can tell what of it
    // the cards still hold.
    RoutesBefore pathsBeforeScan;
    std::int32_t input = kTriggerInputImmediate;
    std::int32_t advancedOutput = kAdvancedOutputNone;
    // Tarlo cards number the eight backplane trigger lines from 1000, object-protocol cards from 1100.
    const std::int32_t triggerLineOffset = 100;
    // The "switch/scan/" group of every card, set at start-up.
    std::int32_t scanGroup = -1;
    // A reset restored the trigger settings in the driver alone: the cards may still hold others,
    // so the next Initiate sends them first.
    bool triggersToSend = false;

private:
    // Parses into a temporary, so a list that fails keeps the previous entries.
    std::vector<ScanEntry> parse(const std::string& text);
    // Whether the module runs a scan, asked with the link's own time-out: a card that answers that
    // it cannot say (a Tarlo status, an HTTP status of its own) says CannotSay; one that cannot be
    // reached, or answers with a value that is no flag, fails, naming the card.
    ScanAnswer askScanning(const ScanModules& cards, const ModuleEntry& module);
    // The failures of an ask within the bound that no card's refusal explains, raised naming the card.
    void raiseWhatNoCardSaid(const ScanModules& cards, const ScanAnswers& answers);
    // Asks the cards that gave the open no answer once more, within the open's bound; one that scans
    // makes every guard ask the cards. The mask of the cards found scanning.
    std::uint32_t askUnansweredCards();
    // Asks these cards within the open's bound, or the shorter limit given, and keeps what they say;
    // one that scans makes every guard ask the cards.
    ScanAnswers askWithinBound(const std::vector<std::size_t>& positions,
                               std::chrono::milliseconds limit = kScanQuestionTime);
    // Stops the card at position k, which owes a stop it refused: the abort and the clear again. One
    // that still takes neither is raised naming the card, with 0x80042006.
    void stopOwedCard(const ScanModules& cards, std::size_t k);
    // The poll found every card's scan ended: the commanded image and the paths follow the cards
    // again, with what other sessions changed since the end.
    void followCardsAgain();
    // A failed start that reached the cards: they hold what they played until they were stopped.
    void takeOverAfterRefusedStart(const RoutesBefore& before);
};

// The reply to the scan-clear command: a negative receive result as it came, else the status, or
// 0xBAAD002C for an unexpected item count.
std::int32_t readScanClearReply(TarloClient* client, int node);
// The scan-clear exchange with one Tarlo module: 0, or its failure as readScanClearReply gives it.
std::int32_t clearTarloScan(TarloClient* client, int node);
