/*
 * Starts the self-test on the cards of one address group and gathers what they answer into a
 * single status or one text keyed by slot. Starting does not wait for the end, so a caller follows
 * progress through GetStatus or IsRunning. All operations address the cards through selfTestGroup,
 * which must be set before the first call. The framed operations return an error code, while
 * IsRunning runs without a frame and lets link failures out as exceptions.
 */
#include "switch/parts/ImpSwitchSelfTest.h"

#include "core/frame/MethodFrame.h"
#include "core/identity/SlotMap.h"
#include "link/device/ClientManager.h"
#include "link/errors/ZeltoSwitchErrorCodes.h"
#include "link/http/TransferExceptions.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/parts/ObjectCardFeature.h"

namespace {

using frame::kConnected;

// One member per card of the group, named by its slot number. A card whose text is no string
// makes the cards disagree about what they are.
std::string perCardText(ImpZeltoInherent* core, std::int32_t group, const ObjectList& texts) {
    ClientManager& link = *switchOf(core).clientManager;
    // Texts and paths are matched by position: texts[i] must come from the card at paths[i], so
    // callers have to collect the texts in the group's own order.
    const PathList paths = link.getAddressGroup(group);
    SlotMap map;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        try {
            // The bounds-checked at() throws when there are more texts than paths, so that
            // mismatch ends in the same error as a text of the wrong type.
            const std::int32_t slot = link.cardTable[link.findCardPath(paths.at(i))].slotNumber;
            // A text that is no valid UTF-8 gets no member.
            map.setText(slot, texts[i].asStringRef());
        } catch (...) {
            frame::raise(core->errorManager(), E_ZELTOSWITCH_VIRTUAL_INSTRUMENT_NOT_CONSISTENT);
        }
    }
    return map.text();
}

// The order of the tests decides the result: statuses 0, 4 and 1 give Failed (1), because failures
// are looked for before warnings. Success needs every card, so 0 and 3 together give NotStarted.
std::int32_t combined(const ObjectList& statuses) {
    const auto count = [&](std::int32_t s) {
        std::size_t n = 0;
        for (const jboe::Object& status : statuses)
            n += status == jboe::Object(s);
        return n;
    };
    if (count(ZeltoSwitchSelfTestStatusRunning) > 0) return ZeltoSwitchSelfTestStatusRunning;
    if (count(ZeltoSwitchSelfTestStatusFailed) > 0) return ZeltoSwitchSelfTestStatusFailed;
    if (count(ZeltoSwitchSelfTestStatusWarning) > 0) return ZeltoSwitchSelfTestStatusWarning;
    if (count(ZeltoSwitchSelfTestStatusSuccess) == statuses.size()) return ZeltoSwitchSelfTestStatusSuccess;
    return ZeltoSwitchSelfTestStatusNotStarted;
}

} // namespace

ImpSwitchSelfTest::ImpSwitchSelfTest(ImpZeltoInherent* core)
    : Report{this, &ImpSwitchSelfTest::reportOf, nullptr}, core(core) {}

std::int32_t ImpSwitchSelfTest::Initiate() {
    static constexpr frame::MethodSpec kSpec =
        frame::methodForm("ImpSwitchSelfTest::Initiate", "Initiate", kConnected);
    return frame::run(*core, kSpec, {},
                      [&] { objectCardsOf(core).putGroupKeyAll(selfTestGroup, "init", jboe::Object()); });
}

std::int32_t ImpSwitchSelfTest::GetStatus(std::int32_t* status, std::string* message) {
    static constexpr frame::MethodSpec kSpec =
        frame::methodForm("ImpSwitchSelfTest::GetStatus", "GetStatus", kConnected);
    return frame::run(*core, kSpec, {}, [&] {
        ClientManager& link = objectCardsOf(core);
        ObjectList statuses;
        ObjectList messages;
        // Both lists are read before either output is written, so a read that throws leaves status
        // and message as the caller passed them.
        link.getGroupKey(selfTestGroup, "status", statuses);
        link.getGroupKey(selfTestGroup, "message", messages);
        *status = combined(statuses);
        *message = perCardText(core, selfTestGroup, messages);
    });
}

std::int32_t ImpSwitchSelfTest::get_Report(std::string* report) {
    static constexpr frame::MethodSpec kSpec =
        frame::propertyForm("ImpSwitchSelfTest::get_Report", "Report", kConnected);
    return frame::run(*core, kSpec, {}, [&] {
        ClientManager& link = objectCardsOf(core);
        // Every card is read before anything is built: one failing card gives no partial report.
        ObjectList reports;
        // Reading in address-group order keeps each report at the position perCardText uses to
        // find its slot.
        for (const std::string& path : link.getAddressGroup(selfTestGroup)) {
            jboe::Object value;
            link.getValue(path + "report", value);
            reports.push_back(std::move(value));
        }
        *report = perCardText(core, selfTestGroup, reports);
    });
}

bool ImpSwitchSelfTest::IsRunning() {
    ClientManager* link = switchOf(core).clientManager.get();
    // Without a client or object-protocol cards the answer is false and nothing is sent.
    if (link == nullptr || link->objectCards.empty()) return false;
    ObjectList statuses;
    try {
        link->getGroupKey(selfTestGroup, "status", statuses);
    } catch (const jboe::CheckTransfer&) {
        // Handlers are tried from the top: placed first, this one passes the exception on before a
        // later handler could turn it into false.
        throw;
    } catch (const jboe::EmptyTransfer&) {
        return false;
    } catch (const jboe::BadTransfer& e) {
        // A card without the self-test object is not running one.
        if (e.codes().count(404) != 0) return false;
        throw;
    }
    // One running card is enough: statuses 0 and 2 give true at the second.
    for (const jboe::Object& status : statuses)
        if (status == jboe::Object(std::int32_t{ZeltoSwitchSelfTestStatusRunning})) return true;
    return false;
}
