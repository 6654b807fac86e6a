#pragma once
// The words of the table of cancelled C-face calls that its cards, its child processes and its
// checks all speak: the families and the moments of a cancel, a row and the transport it runs on,
// the times a row keeps to and the scan test card every row drives.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "ZeltoSwitch.h"

namespace cancelrows {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A late reply goes out this long after its request came; a call waiting for one is cancelled
// this long after its thread entered it.
constexpr milliseconds kLate{1000};
constexpr milliseconds kCancelAfter{250};
// What a cancelled thread may take beyond the moment its cancel should act: the rest of the call,
// on a busy machine (a sanitized build runs the driver several times slower). A cancel that the
// driver let act nowhere, or a wait slice of a minute, still takes far longer. kLittle, and
// kNormalTime below, stretch by ZELTO_TEST_TIME_SCALE (support/TimeScale.h) on a machine slower still.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr milliseconds kLittle{5000};
constexpr int kSlowdown = 3;
#else
constexpr milliseconds kLittle{2000};
constexpr int kSlowdown = 1;
#endif
// The scan wait lets a cancel act between the transport's polls of a card's answer, at most this
// far apart (its slices of a Tarlo card's wait last up to a minute).
constexpr milliseconds kPollGap{1000};
// Later calls take far less; a connection left in disorder costs a whole reply time-out.
constexpr milliseconds kNormalTime{5000 * kSlowdown};

// Every row drives the scan test card: R1->C1 closes bit 0 of its first coil word, R2->C2 bit 3
// of its third.
constexpr const char* kModel = "SCN-2X2";
constexpr std::size_t kCoilWords = 3;
constexpr std::uint32_t kR1C1Bit = 1u << 0;
constexpr std::uint32_t kR2C2Bit = 1u << 3;

constexpr std::int64_t kFirstQueuedError = 1001;
constexpr int kQueuedErrors = 10;

inline const std::string kDdsNode = "127.0.173.1";
inline const std::string kDdsCard = "slot1_2";

enum class Family { Init, Close, Reset, SelfTest, ErrorQuery, Identity, Attribute, Path, ScanWait };
enum class When { AtEntry, DuringReply };

struct Row {
    std::string name;
    Family family;
    When when;
    ViInt32 maxTime = -1; // of the scan wait
};

enum class Transport { Simulated, Tarlo, ObjectProtocol, Dds };

// A row on the card of one transport.
struct Case {
    Transport transport;
    Row row;

    std::string name() const {
        switch (transport) {
        case Transport::Simulated:
            return "simulated session: " + row.name;
        case Transport::Tarlo:
            return "Tarlo card: " + row.name;
        case Transport::ObjectProtocol:
            return "object-protocol card: " + row.name;
        case Transport::Dds:
            return "DDS node: " + row.name;
        }
        return row.name;
    }
};

} // namespace cancelrows
