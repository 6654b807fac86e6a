#pragma once
// An emergency stop beside a waiting thread, as a station's program makes one: one thread waits for
// a scan that waits for its trigger (with no limit, and with 20 s), and another calls Disable,
// AbortScan or a reset on the same session. Each stop reaches the card at once: it returns within
// a second, and so does the wait, with the answer of a wait whose scan an abort ended, while a call
// that is no stop still waits for the session. One table over the stops and the two waits, run on an emulated
// HTTP card and a Tarlo card that holds its waits in order, for each face (the C functions, the COM
// interfaces) through a Face of its own.
#include <cstdint>
#include <ostream>
#include <string>

namespace emulator {
class HttpEmulator;
class TarloEmulator;
} // namespace emulator

namespace stopwait {

// The card emulator (the Tarlo host, else the HTTP server) has received a wait for the end of a
// scan.
bool waitArrived(const emulator::TarloEmulator* host, const emulator::HttpEmulator* http);

enum class Stop { Disable, Abort, Reset, ResetWithDefaults };

// What the table asks of a face; statuses are the face's own (ViStatus, HRESULT), 0 for success.
class Face {
public:
    virtual ~Face() = default;
    virtual std::int32_t open(const std::string& resource) = 0;
    // A break-before-make list on the software trigger, started: the card waits for the trigger.
    virtual std::int32_t startTriggeredScan(const std::string& list) = 0;
    virtual std::int32_t wait(std::int32_t maxTimeMilliseconds) = 0;
    virtual std::int32_t stop(Stop stop) = 0;
    // A call that is no stop (IsScanning): it waits for the session as before.
    virtual std::int32_t query() = 0;
    virtual void close() = 0;
    // The text of the thread's last failure, for messages.
    virtual std::string lastError() = 0;
};

struct Form {
    const char* name;
    bool tarlo;
    const char* address; // the Tarlo host's, one of the test program's own
};

inline void PrintTo(const Form& form, std::ostream* out) {
    *out << form.name;
}

// Runs every stop beside every wait on a fresh card of the form, made from the 2 x 3 matrix's
// module definition (tests/data/matrix.dcf); failures are the test's.
void runStopsBesideWaits(const Form& form, const std::string& matrixDefinition, Face& face);

} // namespace stopwait
