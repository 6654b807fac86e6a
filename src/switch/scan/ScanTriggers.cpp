// The scan triggers: stored, then sent at once to every card, Tarlo cards numbering the eight
// backplane lines from 1000 and object-protocol cards from 1100 whichever name the caller used.
#include "core/frame/MethodFrame.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/driver/TarloStatusExchange.h"
#include "switch/model/ImpSwitchState.h"
#include "switch/parts/ImpSwitchScan.h"
#include "switch/scan/ScanDelay.h"
#include "switch/scan/ScanModules.h"

namespace {

// Stores the trigger input, the advanced output and the scan delay, and passes them to the cards.
// The two property setters send their one line at once, while ConfigureTrigger stores three values
// and sends them together through sendTriggerConfiguration, which Initiate also calls when
// triggersToSend is set. On each route linesOf first turns the caller's number into the one each
// kind of card expects; Tarlo cards then get a command and the others get keys written.
#define SCAN(name) "ImpSwitchScan::" name

constexpr unsigned kReadGuards = frame::kConnected | frame::kRelayModeOff;
constexpr unsigned kWriteGuards = kReadGuards | frame::kNotScanning;
constexpr std::uint32_t kTriggerLine = 0x7FFF0017;
// Selector 3 goes with the name InitIn and selector 4 with PrimaryOut; the two must stay paired in
// both sending functions.
constexpr std::int32_t kSelectorInput = 3;
constexpr std::int32_t kSelectorAdvancedOutput = 4;
constexpr ErrorCode kDelayTooLarge = errorCode(0x80018003);

// One trigger line in both numberings, so that a loop over mixed cards converts once and picks per
// card.
struct TriggerLines {
    std::int32_t tarlo;
    std::int32_t object;
};

// With an offset of 100, both 1003 and 1103 give tarlo 1003 and object 1103. A value in neither
// range, such as 5, passes unchanged to both. Each test reads value and not the other result, so
// their order does not matter.
TriggerLines linesOf(std::int32_t value, std::int32_t offset) {
    TriggerLines lines{value, value};
    if (value >= 1000 + offset && value <= 1007 + offset) lines.tarlo = value - offset;
    if (value >= 1000 && value <= 1007) lines.object = value + offset;
    return lines;
}

// The keys of one trigger under a prefix ("trigger/" or "scan/trigger/").
void putTrigger(const ScanModules& cards, const ModuleEntry& module, const std::string& prefix,
                const char* name, std::int32_t line) {
    // A key is built as prefix, name, "/line", for example "trigger/InitIn/line". Setting a line
    // also writes false to the "/active" key beside it.
    cards.put(module, prefix + name + "/line", jboe::Object(line));
    cards.put(module, prefix + name + "/active", jboe::Object(false));
}

// One trigger's line to every card at once: Tarlo cards by command, the others under "trigger/".
void sendTrigger(ImpSwitchScan& scan, std::int32_t selector, const char* name, std::int32_t value) {
    const TriggerLines lines = linesOf(value, scan.triggerLineOffset);
    const ScanModules cards = scanModulesOf(scan.core);
    for (const ModuleEntry& module : cards.modules) {
        cards.onCard(module, [&] {
            if (module.transport == kTransportTarlo)
                scan.sendTriggerLines(module.tarloNode, selector, lines.tarlo);
            else
                putTrigger(cards, module, "trigger/", name, lines.object);
        });
    }
}

} // namespace

void ImpSwitchScan::sendTriggerLines(int node, std::int32_t selector, std::int32_t line) {
    const ScanModules cards = scanModulesOf(core);
    // The format has three items, so the exchange needs a place for the third; its content is
    // never read. Failure is reported through cards.check instead.
    std::uint8_t unused = 0;
    cards.check(
        tarloStatusExchange(cards.tarlo(), node, kTriggerLine, "%4 %4 %1", &selector, &line, &unused));
}

std::int32_t ImpSwitchScan::get_Input(std::int32_t& val) {
    static constexpr auto kSpec = frame::propertyForm(SCAN("get_Input"), "Input", kReadGuards);
    return frame::run(*core, kSpec, {}, [&] { val = input; });
}

std::int32_t ImpSwitchScan::put_Input(std::int32_t val) {
    static constexpr auto kSpec = frame::propertyForm(SCAN("put_Input"), "Input", kWriteGuards);
    return frame::run(*core, kSpec, {{"val", val}}, [&] {
        // Stored as the caller gave it, before conversion, so get_Input returns the caller's own
        // numbering.
        input = val;
        sendTrigger(*this, kSelectorInput, "InitIn", input);
    });
}

std::int32_t ImpSwitchScan::get_AdvancedOutput(std::int32_t& val) {
    static constexpr auto kSpec =
        frame::propertyForm(SCAN("get_AdvancedOutput"), "AdvancedOutput", kReadGuards);
    return frame::run(*core, kSpec, {}, [&] { val = advancedOutput; });
}

std::int32_t ImpSwitchScan::put_AdvancedOutput(std::int32_t val) {
    static constexpr auto kSpec =
        frame::propertyForm(SCAN("put_AdvancedOutput"), "AdvancedOutput", kWriteGuards);
    return frame::run(*core, kSpec, {{"val", val}}, [&] {
        advancedOutput = val;
        sendTrigger(*this, kSelectorAdvancedOutput, "PrimaryOut", advancedOutput);
    });
}

std::int32_t ImpSwitchScan::ConfigureTrigger(double ScanDelay, std::int32_t TriggerInput,
                                             std::int32_t AdvancedOutput) {
    static constexpr auto kSpec =
        frame::methodForm(SCAN("ConfigureTrigger"), "ConfigureTrigger", kWriteGuards);
    return frame::run(
        *core, kSpec,
        {{"ScanDelay", ScanDelay}, {"TriggerInput", TriggerInput}, {"AdvancedOutputVal", AdvancedOutput}},
        [&] {
            // Checked ahead of the three assignments: a refused delay changes neither the delay
            // nor the two lines, and nothing is sent.
            if (!scanDelayFits(ScanDelay)) frame::raise(core->errorManager(), kDelayTooLarge);
            delay = ScanDelay;
            input = TriggerInput;
            advancedOutput = AdvancedOutput;
            sendTriggerConfiguration();
        });
}

// Sends the stored values to each card in module order. It has no guards of its own, so callers
// run it inside their own frame::run.
void ImpSwitchScan::sendTriggerConfiguration() {
    const TriggerLines in = linesOf(input, triggerLineOffset);
    const TriggerLines out = linesOf(advancedOutput, triggerLineOffset);
    const ScanDelayParts parts = splitScanDelay(delay);
    const ScanModules cards = scanModulesOf(core);
    for (const ModuleEntry& module : cards.modules) {
        cards.onCard(module, [&] {
            if (module.transport == kTransportTarlo) {
                // A Tarlo card gets its delay with the start.
                sendTriggerLines(module.tarloNode, kSelectorInput, in.tarlo);
                sendTriggerLines(module.tarloNode, kSelectorAdvancedOutput, out.tarlo);
                // Leaves the lambda for this card; the loop goes on with the next module.
                return;
            }
            cards.put(module, "scan/delay_sec", jboe::Object(parts.seconds));
            cards.put(module, "scan/delay_nsec", jboe::Object(parts.nanoseconds));
            // The scan's lines go under "scan/trigger/", whereas the single setters write under
            // "trigger/".
            putTrigger(cards, module, "scan/trigger/", "InitIn", in.object);
            putTrigger(cards, module, "scan/trigger/", "PrimaryOut", out.object);
        });
    }
    // Cleared last, so an exception that leaves the loop keeps a pending configuration pending and
    // the next Initiate sends it again.
    triggersToSend = false;
}
