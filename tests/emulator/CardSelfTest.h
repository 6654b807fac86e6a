#pragma once
// The built-in self-test of an emulated session card, as a card runs it: it passes, or fails with
// a text of its own. Over the object protocol the card reports "status" 3 (not started) until a
// write of "common/self_test/init"; the test then finishes at once ("in_progress" false) with status
// 0 or 1 (failed), its message and its report. A Tarlo card answers the start command 0x7FFF0010
// (status, test result, failure text) and the report command 0x10030 at its slot.
#include <optional>
#include <string>

#include "emulator/HttpCard.h"
#include "emulator/TarloEmulator.h"

namespace emulator {

struct CardSelfTest {
    std::optional<std::string> failure; // set: the test fails and says this
};

void serveCardSelfTest(HttpCard& card, const CardSelfTest& test);
void serveCardSelfTest(TarloEmulator& host, int slot, const CardSelfTest& test);

} // namespace emulator
