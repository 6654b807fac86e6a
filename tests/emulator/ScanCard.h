#pragma once
// The scan side of an emulated card: it takes a scan-word stream (Tarlo blocks or one
// object-protocol array), decodes it into steps, checks the tag sequence, and runs it when started,
// driving each step's coil words onto the card's CoilCard relays (their odometers count). It plays
// the stream as a switch plays a scan list: each advance runs the steps up to and including the
// next one with the sep flag (the end of a list entry; the make and release steps of a break mode
// run within it), then asserts the advanced output, when one is set, and holds there. Immediate
// scans advance through to their end at once, software-triggered ones one entry per trigger, others
// wait for an abort; once no step left waits for a trigger, the scan runs to its end. Tests read
// the decoded steps, the coil images in the order the steps left them and at each advance, and can
// make commands fail.
#include <cstdint>
#include <memory>
#include <vector>

#include "emulator/CardRefusal.h"
#include "emulator/CoilCard.h"
#include "emulator/HttpCard.h"
#include "emulator/TarloEmulator.h"

namespace emulator {

// The Tarlo commands of a card's scan side, and the status of a wait whose slice ran out.
namespace scan_command {
inline constexpr std::uint32_t kReset = 0x7FFF000F;
inline constexpr std::uint32_t kScanBlock = 0x7FFF0012;
inline constexpr std::uint32_t kClear = 0x7FFF0013;
inline constexpr std::uint32_t kAbort = 0x7FFF0015;
inline constexpr std::uint32_t kSoftwareTrigger = 0x7FFF0016;
inline constexpr std::uint32_t kTriggerLine = 0x7FFF0017;
inline constexpr std::uint32_t kScanning = 0x7FFF001A;
inline constexpr std::uint32_t kWait = 0x7FFF001C;
inline constexpr std::uint32_t kStart = 0x7FFF001E;
inline constexpr std::int32_t kSliceSpent = static_cast<std::int32_t>(0x80008004);
} // namespace scan_command

struct ScanStep {
    bool last = false, sep = false, slash = false, semi = false;
    std::uint32_t first = 0;          // first coil word of the change
    std::vector<std::uint32_t> words; // the change; empty for a step without change

    bool operator==(const ScanStep&) const = default;
};

class ScanCard {
public:
    explicit ScanCard(CoilCard coils);

    // Answers the scan commands at that slot / the scan keys under "switch/" of the card, and the
    // card's reset (the Tarlo reset command / "common/reset"), which stops and clears its scan.
    void serve(TarloEmulator& emulator, int slot);
    void serve(HttpCard& card);

    // The stream received since the last clear, and its steps (runs expanded).
    std::vector<std::uint32_t> stream() const;
    std::vector<ScanStep> steps() const;
    // The stream broke the tag sequence or ended inside a change.
    bool streamFaulty() const;
    // The card's coil words after every step of its last scan, in order.
    std::vector<std::vector<std::uint32_t>> applied() const;
    // The card's coil words at each advance of its last scan, where it held for the next trigger.
    std::vector<std::vector<std::uint32_t>> advances() const;
    // Advances that asserted the advanced output (a line other than 0 was set), since the card began.
    int advancedOutputs() const;
    bool scanning() const;
    int starts() const;
    // Blocks received over Tarlo.
    int blocks() const;
    // The input line last set (Tarlo numbering or object-protocol numbering, as received).
    std::int32_t inputLine() const;
    // The start command's items (repeat, delay seconds, delay nanoseconds, trigger mask).
    std::vector<std::int32_t> lastStart() const;

    // Replies to this Tarlo command carry the status (0 again: normal).
    void setStatus(std::uint32_t command, std::int32_t status);
    // Plays a card that never answers whether it scans: the question (the Tarlo scanning query,
    // "switch/scan/scanning") stays unanswered and its connection open; every other request is
    // answered.
    void setDropsScanningQuestion(bool drops);
    // Plays a card that refuses the abort of its scan / the start of a scan (the Tarlo commands,
    // "switch/scan/abort" / "switch/scan/initiate"), as CardRefusal.h says: its scan goes on as it was.
    void setRefusesAbort(bool refuses);
    void setRefusesStart(bool refuses);
    // Plays a card that does not take a software trigger (the Tarlo command,
    // "switch/scan/send_soft_trigger"): left unanswered, its connection open, or refused as
    // CardRefusal.h says. Either way the card stays at the entry it holds; it answers every other
    // request.
    void setDropsTrigger(bool drops);
    void setRefusesTrigger(bool refuses);
    // Plays an object-protocol card whose start runs the list again after its last entry, as a
    // Tarlo card told to run it continuously does (its start carries no pass count).
    void setRunsListAgain(bool again);
    // The same for the clear of its scan memory ("switch/scan/clear"): its list stays, and runs on.
    void setRefusesClear(bool refuses);
    // Plays a card that cannot say whether it scans: the question is refused (Tarlo: the status,
    // HTTP: 500), whatever its scan does.
    void setRefusesScanningQuestion(bool refuses);
    // Says the card scans (or not) without a stream, as a card another scan left running would.
    void setScanning(bool scanning);
    // Plays a firmware whose reset leaves its scan as it was (running or waiting for a trigger).
    void setResetKeepsScan(bool keeps);
    // Keeps the card scanning after its steps ran (as a continuous scan would).
    void setKeepScanning(bool keep);
    // A wait for the end of the scan holds its connection, as a card does, and nothing else on
    // that connection is answered before it; the other connections are served meanwhile. It ends
    // early, with status 0 and the unspent time (over HTTP: 200), once the scan ends (an abort or
    // clear from another connection, the last trigger, or setScanning(false)).
    // Plays a card that holds a Tarlo wait for the whole slice it was given, however long, as real
    // cards do. Off (the default), a wait lasts at most 3 s (over HTTP always).
    void setInOrderWaits(bool inOrder);

private:
    struct State;
    // The card refuses the request: the object protocol's flag, and the Tarlo command's status.
    void refuse(bool State::*flag, std::uint32_t command, bool refuses);

    std::shared_ptr<State> state_;
};

} // namespace emulator
