#pragma once
// How an emulated card refuses a request it is told to refuse, on each form: over Tarlo a reply with
// a non-zero status, over the object protocol the status 500, as cards refuse what they cannot carry
// out. The card does nothing of what it refuses.
#include <cstdint>

namespace emulator {

// The status of a Tarlo reply to a refused command ("Board index is invalid.").
inline constexpr std::int32_t kCardRefusal = static_cast<std::int32_t>(0x80018018);
// The HTTP status of an object-protocol card's refusal.
inline constexpr int kCardRefusalHttp = 500;

// The requests a card refuses.
struct CardRefusals {
    bool abort = false;    // the abort of its scan
    bool clear = false;    // the clear of its scan memory
    bool start = false;    // the start of a scan
    bool coils = false;    // a write of its coil words
    bool question = false; // the question whether it scans: a card that cannot say
    bool trigger = false;  // a software trigger of its scan
};

} // namespace emulator
