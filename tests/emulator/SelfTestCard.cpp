/*
 * Installs canned self-test replies on emulated cards. The object-protocol form keeps a countdown
 * that a write of init sets and the progress reads use up, and returns counters the test can
 * watch; the Tarlo form answers from fixed values.
 */
#include "emulator/SelfTestCard.h"

#include "emulator/TarloPayload.h"

namespace emulator {

std::shared_ptr<SelfTestCounts> scriptSelfTest(HttpCard& card, const ObjectSelfTest& script) {
    auto counts = std::make_shared<SelfTestCounts>();
    auto busyLeft = std::make_shared<int>(0); // touched only by the hooks, under the card's lock
    card.onPut("common/self_test/init", [=](HttpCard&, const HttpRequest&) {
        // Leaves before the counter, so a refused init does not show up as a start.
        if (script.unsupported) return HttpReply::empty(404);
        ++counts->starts;
        *busyLeft = script.busyReads;
        return HttpReply::empty(200);
    });
    card.onGet("common/self_test/in_progress", [=](HttpCard&, const HttpRequest&) {
        ++counts->polls;
        // The flag is taken before the countdown drops: with busyReads 2, the reads after init
        // answer true, true, then false.
        const bool busy = script.neverFinishes || *busyLeft > 0;
        if (*busyLeft > 0) --*busyLeft;
        return HttpReply::changing(script.inProgress.value_or(busy));
    });
    card.setValue("common/self_test/status", script.status);
    card.setValue("common/self_test/message", script.message);
    card.setValue("common/self_test/report", script.report);
    return counts;
}

void scriptSelfTest(TarloEmulator& host, int slot, const TarloSelfTest& script) {
    host.setHook(slot, 0x7FFF0010, [=](const TarloRequest&) {
        return TarloReply{TarloPayload()
                              .i32(script.startStatus)
                              .i32(script.testResult)
                              .bytesArray(script.failureText.value_or("")),
                          true, false};
    });
    // The copy capture holds the script itself, so the hook does not depend on the caller's
    // object.
    host.setHook(slot, 0x10030, [=](const TarloRequest&) {
        return TarloReply{TarloPayload().i32(script.reportStatus).bytesArray(script.report), true, false};
    });
}

} // namespace emulator
