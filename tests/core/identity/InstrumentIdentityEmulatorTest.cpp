/*
 * Runs the identity queries against emulated cards and compares the exact text, or the failure,
 * that comes back. A test scripts its cards first, opens the session on them and then asks through
 * identity(), which builds a new reader on the shared session for each call. Results asked of
 * cards are written as an object with one member per slot, while Tarlo and simulated texts taken
 * from the definitions come as a list such as "(3)MTX-2X3, (5)MUX-2W4". Tarlo tests also read the
 * emulator's request log, cleared after open so that only the query's own requests are left in it.
 */
#include <gtest/gtest.h>

#include "core/identity/CardSessionSupport.h"
#include "core/identity/InstrumentIdentity.h"
#include "emulator/IdentityCard.h"
#include "link/errors/InternalException.h"
#include "link/errors/ZeltoException.h"
#include "link/jboe/BadAccess.h"
#include "link/tarlo/TarloStatus.h"

namespace {

using emulator::ObjectIdentity;

// Expected when a version, vendor, model or plain hardware revision is not a text. A wrong serial
// number or a wrong component inside a revision object leaves as jboe::BadConversion instead.
constexpr ErrorCode kInconsistent = errorCode(0x80044050);

class InstrumentIdentityEmulatorTest : public CardSession {
protected:
    InstrumentIdentity identity() { return InstrumentIdentity(session); }

    // Object-protocol cards in mainframe 1, slots 3 and 5.
    void openTwoObjectCards(const ObjectIdentity& slot3, const ObjectIdentity& slot5) {
        // Mainframe and slot make the member name in the results: slot1_3 is reported as 1 * 100 +
        // 3 = 103, slot1_5 as 105.
        emulator::setIdentity(http.addCard("slot1_3"), slot3);
        emulator::setIdentity(http.addCard("slot1_5"), slot5);
        open(objectResource());
    }
    // Counts the requests of one code over all slots since the log was last cleared. Call
    // startTarlo first, as the emulator pointer is null until then.
    int tarloRequests(std::uint32_t code) const {
        int n = 0;
        for (const auto& request : tarlo->log())
            n += request.code == code;
        return n;
    }

    // Gives the code of an InternalException, or 0 when the call returns normally. Exceptions of
    // another type pass through, so a conversion failure is not mistaken for an inconsistency.
    ErrorCode internalCode(const std::function<void()>& call) {
        try {
            call();
        } catch (const InternalException& e) {
            EXPECT_FALSE(e.message.empty());
            return e.code;
        }
        return 0;
    }

    // Keyed by plain slot, which fits a session with a single Tarlo mainframe. The object-card
    // test passes these texts too and still expects the cards' own vendor and model.
    const SlotTexts definitions{{3, "MTX-2X3"}, {5, "MUX-2W4"}};
};

TEST_F(InstrumentIdentityEmulatorTest, ObjectCardsGiveOneMemberPerSlot) {
    ObjectIdentity a;
    a.version = "A";
    a.vendor = "Maker";
    a.model = "TOV-2615";
    ObjectIdentity b;
    b.version = "B";
    b.vendor = "Maker";
    b.model = "TOV-2616";
    openTwoObjectCards(a, b);

    EXPECT_EQ(identity().firmwareRevision(), R"({"103": "A", "105": "B"})");
    // The same text on both cards still gives two members.
    EXPECT_EQ(identity().manufacturer(definitions, "Vendor"), R"({"103": "Maker", "105": "Maker"})");
    EXPECT_EQ(identity().model(definitions, {}), R"({"103": "TOV-2615", "105": "TOV-2616"})");
}

TEST_F(InstrumentIdentityEmulatorTest, ResultOfTheWrongKindMakesTheCardsInconsistent) {
    // Pairs one spoiled field with the query that has to notice it.
    struct Case {
        const char* name;
        std::function<void(ObjectIdentity&)> spoil;
        std::function<void(InstrumentIdentity&)> read;
    };
    const Case cases[] = {
        {"version", [](ObjectIdentity& i) { i.version = 7; },
         [](InstrumentIdentity& i) { i.firmwareRevision(); }},
        {"vendor", [](ObjectIdentity& i) { i.vendor = true; },
         [](InstrumentIdentity& i) { i.manufacturer({}, "V"); }},
        {"model", [](ObjectIdentity& i) { i.model = 1.5; }, [](InstrumentIdentity& i) { i.model({}, {}); }},
        {"hardware number", [](ObjectIdentity& i) { i.hardwareRevision = 3; },
         [](InstrumentIdentity& i) { i.hardwareRevisions(); }},
    };
    ObjectIdentity good;
    ObjectIdentity bad;
    // All four fields are spoiled on the one card in slot 5, so a single session serves every row.
    // Slot 3 keeps the emulator's default identity.
    for (const Case& c : cases)
        c.spoil(bad);
    openTwoObjectCards(good, bad);
    for (const Case& c : cases) {
        // A named reader is needed because read takes a non-const reference, which the temporary
        // from identity() cannot bind to.
        InstrumentIdentity reader = identity();
        EXPECT_EQ(internalCode([&] { c.read(reader); }), kInconsistent) << c.name;
    }
}

TEST_F(InstrumentIdentityEmulatorTest, HardwareRevisionObjectBecomesANestedObject) {
    ObjectIdentity a;
    a.hardwareRevision = "R1";
    ObjectIdentity b;
    jboe::Object revision;
    // Put in as fpga, then board, but expected as board, then fpga: the order of insertion must
    // not show in the result.
    revision["fpga"] = "F2";
    revision["board"] = "B1";
    b.hardwareRevision = revision;
    openTwoObjectCards(a, b);
    EXPECT_EQ(identity().hardwareRevisions(), R"({"103": "R1", "105": {"board": "B1", "fpga": "F2"}})");
}

// A revision component that is no text is the card's own fault, not a disagreement between cards.
TEST_F(InstrumentIdentityEmulatorTest, HardwareRevisionComponentOfTheWrongKindLeavesAsConversionFailure) {
    // One component is a proper text and only board is a number, so a single wrong component is
    // enough to fail the whole query.
    ObjectIdentity bad;
    jboe::Object revision;
    revision["fpga"] = "F2";
    revision["board"] = 2;
    bad.hardwareRevision = revision;
    openTwoObjectCards({}, bad);
    EXPECT_THROW(identity().hardwareRevisions(), jboe::BadConversion);
}

TEST_F(InstrumentIdentityEmulatorTest, SerialNumbersAreJoinedInGroupOrderKeepingEmptyOnes) {
    // The middle card has an empty serial number. It must still hold its place, giving "S1,,S3"
    // and not "S1,S3", or a reader could no longer match numbers to cards by position.
    for (const auto& [name, serial] : {std::pair{"slot1_3", "S1"}, {"slot1_4", ""}, {"slot1_5", "S3"}}) {
        ObjectIdentity i;
        i.serial = serial;
        emulator::setIdentity(http.addCard(name), i);
    }
    open(objectResource());
    EXPECT_EQ(identity().serialNumbers(), "S1,,S3");
}

// Unlike version, vendor and model, a serial number of the wrong kind is not turned into the
// inconsistency code.
TEST_F(InstrumentIdentityEmulatorTest, SerialNumberOfTheWrongKindLeavesAsConversionFailure) {
    ObjectIdentity bad;
    bad.serial = 12;
    openTwoObjectCards({}, bad);
    EXPECT_THROW(identity().serialNumbers(), jboe::BadConversion);
}

TEST_F(InstrumentIdentityEmulatorTest, TarloCardsTakeManufacturerAndModelFromTheDefinitions) {
    auto& host = startTarlo("127.0.18.10", {3, 5});
    // The revision is scripted at slot 0, the host's own node, and not at slots 3 and 5 where the
    // cards sit.
    emulator::answerFirmwareRevision(host, 0, "FW-7");
    open("TCPIP0::127.0.18.10::INSTR");
    // Drops the requests made while connecting, so the empty-log check below speaks of the
    // identity queries alone.
    tarlo->clearLog();

    EXPECT_EQ(identity().manufacturer({{3, "Test maker"}, {5, "Test maker"}}, "Vendor"),
              "(3)Test maker, (5)Test maker");
    EXPECT_EQ(identity().model(definitions, {}), "(3)MTX-2X3, (5)MUX-2W4");
    EXPECT_TRUE(tarlo->log().empty()) << "no identity command for the definitions' texts";

    // Every card of the host gets the host's revision, asked at the host's own node.
    EXPECT_EQ(identity().firmwareRevision(), R"({"3": "FW-7", "5": "FW-7"})");
    // One request per card, although both go to the same node: the first answer is not reused for
    // the second card.
    EXPECT_EQ(tarloRequests(0x1), 2);
    for (const auto& request : tarlo->log())
        EXPECT_EQ(request.slot, 0);
    // The hardware revision is not asked of Tarlo cards.
    EXPECT_EQ(identity().hardwareRevisions(),
              R"({"3": "Cannot query from instrument", "5": "Cannot query from instrument"})");
}

TEST_F(InstrumentIdentityEmulatorTest, MixedSessionCombinesBothProtocols) {
    ObjectIdentity object;
    object.vendor = "Card maker";
    object.model = "TOV-2601";
    object.serial = "S1";
    emulator::setIdentity(http.addCard("slot1_2"), object);
    auto& host = startTarlo("127.0.18.11", {4, 6});
    // std::nullopt leaves the model out of this card's answer, which makes the query fall back to
    // the text given for 204.
    emulator::answerModuleIdentity(host, 4, 0, "T4", std::nullopt);
    emulator::answerModuleIdentity(host, 6, 0, "T6", "ORV-4112-MTX8X8");
    // The bar joins two resources in one session. The HTTP host is mainframe 1, so its slot 2 is
    // 102; the Tarlo host becomes mainframe 2, so slots 4 and 6 are 204 and 206.
    open(http.host() + " | TCPIP0::127.0.18.11::INSTR");

    // The Tarlo mainframe comes after the HTTP one: its cards are numbered on from it.
    EXPECT_EQ(identity().manufacturer({}, "Orv"), R"({"102": "Card maker", "204": "Orv", "206": "Orv"})");
    // A Tarlo card that names no model is reported with its definition's.
    EXPECT_EQ(identity().model({}, {{204, "MTX-2X3"}}),
              R"({"102": "TOV-2601", "204": "MTX-2X3", "206": "ORV-4112-MTX8X8"})");
    // Both protocols feed one plain list in card order 102, 204, 206, without slot numbers.
    EXPECT_EQ(identity().serialNumbers(), "S1,T4,T6");
}

TEST_F(InstrumentIdentityEmulatorTest, EveryTarloCardIsAskedAndTheLastFailureIsRaised) {
    auto& host = startTarlo("127.0.18.12", {3, 4, 5, 6});
    emulator::answerModuleIdentity(host, 3, 0, "T3", "M3");
    // The first of two failures. Its code must not be the one raised, since slot 5 fails after it
    // with another.
    emulator::answerModuleIdentity(host, 4, errorCode(0x80044451), "T4", "M4");
    host.setHook(5, 0x7FFF0005, [](const emulator::TarloRequest&) {
        return emulator::TarloReply::status(0); // a status alone: the arrays are missing
    });
    emulator::answerModuleIdentity(host, 6, 0, "T6", "M6");
    open("TCPIP0::127.0.18.12::INSTR");
    tarlo->clearLog();

    const Outcome outcome = outcomeOf([&] { identity().serialNumbers(); });
    // The later card that answers well does not hide the failure before it.
    EXPECT_EQ(outcome.code, TARLO_BAD_FRAME);
    EXPECT_EQ(outcome.text, "Failed to decode received network data.");
    // Four requests for slots 3 to 6 show that neither the failure at slot 4 nor the one at slot 5
    // ends the loop early.
    EXPECT_EQ(tarloRequests(0x7FFF0005), 4);
}

TEST_F(InstrumentIdentityEmulatorTest, SimulatedSession) {
    // No emulator card is scripted here; the slots option alone gives the session its card in slot
    // 1.
    open("127.0.0.1", "Simulate=true, DriverSetup=slots=(1)");
    // While simulating, these three queries give one fixed sentence and not an object with a
    // member per slot.
    for (const std::string& text :
         {identity().firmwareRevision(), identity().serialNumbers(), identity().hardwareRevisions()})
        EXPECT_EQ(text, "Not available while simulating");
    EXPECT_EQ(identity().model({{1, "SIM-MATRIX"}}, {}), "(1)SIM-MATRIX");
    EXPECT_EQ(identity().manufacturer({{1, "Test maker"}}, "Vendor"), "(1)Test maker");
    // With no definition for the slot, the result is an empty string, without even a "(1)" entry.
    EXPECT_EQ(identity().model({}, {}), "");
}

} // namespace
