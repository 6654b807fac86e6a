/*
 * Feeds small XML documents to the card reader and checks the DcfCard that comes back, or that the
 * reader refuses the document with one fixed error. Most tests wrap a fragment with root() and
 * pass it to readCardText; the library test calls the parse and definition steps itself to add a
 * second document to an existing card. The cases pin down defaults for absent values, exact
 * spelling of keywords, number ranges, and which of several duplicates wins. Definitions reach the
 * card only when something refers to them, so tests of definitions must also supply the reference.
 */
#include <gtest/gtest.h>

#include <tinyxml.h>

#include <pthread.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "link/errors/InternalException.h"
#include "link/errors/ZeltoSwitchErrorCodes.h"
#include "switch/model/DcfTestSupport.h"
#include "switch/model/DocumentDepth.h"

namespace {

using dcftest::readCardText;
using dcftest::root;

// Checks the code and the whole message, including its trailing space. Only InternalException is
// caught, so another exception type escapes and fails the test, and a document that reads without
// error is reported with its text.
void expectMalformed(const std::string& xml) {
    try {
        readCardText(xml);
        ADD_FAILURE() << "read without error: " << xml;
    } catch (const InternalException& e) {
        EXPECT_EQ(e.code, E_ZELTOSWITCH_DCF_MALFORMED) << xml;
        EXPECT_EQ(e.message, "Device configuration file malformed. ") << xml;
    }
}

// Puts one throw into the smallest relay that can hold it. The at() calls throw if the reader
// dropped the relay, connection or throw, so a lost element fails the test instead of reading past
// a vector.
DcfThrow onlyThrow(const std::string& throwXml) {
    DcfCard card =
        readCardText(root("<relays><relay><connection>" + throwXml + "</connection></relay></relays>"));
    return card.module.relays.at(0).connections.at(0).throws.at(0);
}

// Besides the values written in the document, this pins down defaults for what it leaves out:
// throws are mutually exclusive, and the reset coil and the board number are -1. Both throws of K1
// use coil 0 and differ only in channel and activeHigh.
TEST(DcfReaderTest, ExampleDocument) {
    DcfCard card = readCardText(R"(<?xml version="1.0"?>
<!-- comments before the root are skipped -->
<orvSwitch>
  <system><manufacturer>Sample maker</manufacturer><model>Sample model</model>
          <numColumns>1</numColumns><numRows>2</numRows></system>
  <channels>
    <channel channelDefinitionID="sig" isConfiguration="false">COM</channel>
    <channel channelDefinitionID="sig" isConfiguration="false">A</channel>
    <channel channelDefinitionID="sig" isConfiguration="false">B</channel>
  </channels>
  <relays>
    <relay name="K1"><connection><common>COM</common>
      <throw bitOffset="0" type="NO">A</throw><throw bitOffset="0" activeHigh="false" type="NO">B</throw>
    </connection></relay>
  </relays>
  <parallelios>
    <parallelio name="P0" type="soft" invertOutput="true"><bitOffset>8</bitOffset><bitOffset>9</bitOffset></parallelio>
  </parallelios>
  <channelDefinitions>
    <channelDefinition id="sig"><dcVoltageMax>100</dcVoltageMax><bandwidth>1e9</bandwidth></channelDefinition>
  </channelDefinitions>
</orvSwitch>)");
    const DcfModule& m = card.module;
    EXPECT_FALSE(card.isTemplate);
    EXPECT_EQ(m.system.manufacturer, "Sample maker");
    EXPECT_EQ(m.system.model, "Sample model");
    EXPECT_EQ(m.system.numColumns, 1);
    EXPECT_EQ(m.system.numRows, 2);
    ASSERT_EQ(m.channels.size(), 3u);
    EXPECT_EQ(m.channels[2].name, "B");
    EXPECT_EQ(m.channels[2].channelDefinitionID, "sig");
    EXPECT_FALSE(m.channels[2].isConfiguration);
    ASSERT_EQ(m.relays.size(), 1u);
    const DcfRelay& k1 = m.relays[0];
    EXPECT_EQ(k1.name, "K1");
    EXPECT_TRUE(k1.throwsAreMutuallyExclusive);
    EXPECT_EQ(k1.latchingResetBitOffset, -1);
    ASSERT_EQ(k1.connections.size(), 1u);
    EXPECT_EQ(k1.connections[0].common, "COM");
    ASSERT_EQ(k1.connections[0].throws.size(), 2u);
    EXPECT_EQ(k1.connections[0].throws[1].channel, "B");
    EXPECT_EQ(k1.connections[0].throws[1].bitOffset, 0);
    EXPECT_FALSE(k1.connections[0].throws[1].activeHigh);
    EXPECT_EQ(k1.connections[0].throws[1].type, kThrowNormallyOpen);
    ASSERT_EQ(m.parallelIOs.size(), 1u);
    EXPECT_EQ(m.parallelIOs[0].type, kParallelIOSoft);
    EXPECT_TRUE(m.parallelIOs[0].invertOutput);
    EXPECT_EQ(m.parallelIOs[0].bitOffsets, (std::vector<std::int32_t>{8, 9}));
    EXPECT_EQ(m.parallelIOs[0].boardNumber, -1);
    // Comparing with a default record that has just these two fields set also shows that the
    // reader left the other characteristics at their defaults.
    ChannelDefinition sig;
    sig.dcVoltageMax = 100;
    sig.bandwidth = 1e9;
    ASSERT_EQ(card.definitions.channelDefinitions.count("sig"), 1u);
    EXPECT_EQ(card.definitions.channelDefinitions.at("sig"), sig);
}

// The first element must be the root and its name is case-sensitive, so orvswitch is refused and
// so is a valid root that follows another element. The type attribute is just as strict, but
// Template with a capital merely means no template.
TEST(DcfReaderTest, DocumentsThatDoNotReadAreMalformed) {
    for (const char* xml : {"", "   ", "<!-- only a comment -->", "<orvswitch/>", "<ORVSWITCH></ORVSWITCH>",
                            "<other/><orvSwitch/>", "<orvSwitch><relays></orvSwitch>", "not xml at all"})
        expectMalformed(xml);
    // Inputs that once made the XML parser loop for ever or read past its buffer.
    for (const char* name : {"malformed/unclosed-tag.dcf", "malformed/utf8-lead-at-end.dcf"}) {
        std::ifstream in(dcftest::dataPath(name));
        // An empty document is malformed too, so a file that failed to open could pass the next
        // check for the wrong reason.
        ASSERT_TRUE(in) << name;
        EXPECT_THROW(dcftest::readCardStream(in), InternalException) << name;
    }
    EXPECT_NO_THROW(readCardText("<?xml version=\"1.0\"?><!-- c --><orvSwitch/>"));
    EXPECT_TRUE(readCardText("<orvSwitch type=\"template\"/>").isTemplate);
    EXPECT_FALSE(readCardText("<orvSwitch type=\"Template\"/>").isTemplate);
}

// A root holding `levels` nested elements inside its "system" element.
std::string nested(std::size_t levels, const std::string& open = "<n>", const std::string& close = "</n>") {
    // The model comes after all the nested elements are closed, so reading back M proves that the
    // parser got through them and returned to the system level.
    std::string text = "<orvSwitch><system>";
    for (std::size_t i = 0; i < levels; ++i)
        text += open;
    for (std::size_t i = 0; i < levels; ++i)
        text += close;
    return text + "<model>M</model></system></orvSwitch>";
}

// With kMaxElementDepth - 2 nested elements the depth is exactly the bound and the document reads;
// one more element is refused. Both sides are tested so that the limit can't drift by one.
TEST(DcfReaderTest, NestingDeeperThanTheBoundIsRefusedBeforeParsing) {
    // The root and "system" take two levels of the bound.
    EXPECT_EQ(readCardText(nested(dcf::kMaxElementDepth - 2)).module.system.model, "M");
    expectMalformed(nested(dcf::kMaxElementDepth - 1));
    // Deep enough to overflow the parser's stack, and refused before the parser sees it. The
    // bound only catches the parser's own slow climb (many seconds at 30000 levels); it is wide
    // enough for sanitizer builds on a loaded machine.
    const auto start = std::chrono::steady_clock::now();
    expectMalformed(nested(40000));
    expectMalformed(nested(1000000, "<n a='x'>", "</n>"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));

    // What cannot open an element does not count: self-closing tags, comments, sections,
    // declarations and quoted "/>" or ">" inside attribute values.
    const std::string flat[] = {
        nested(dcf::kMaxElementDepth - 2, "<n a='/>' b=\">\"><e/><!-- <x> --><![CDATA[<y>]]><?p <z>?>"),
    };
    // These documents already sit exactly at the bound, so counting even one of the extras as an
    // open level would make them fail.
    for (const std::string& xml : flat)
        EXPECT_EQ(readCardText(xml).module.system.model, "M");
}

// Runs the call on a thread with a stack of the given size, as a test program's worker may have.
void onStackOf(std::size_t bytes, void (*call)()) {
    // A thread's stack size is fixed when it is created, so it has to be set in the attributes
    // first. The call travels through the void* argument as a plain function pointer, which is why
    // callers can pass only lambdas without captures.
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, bytes);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void* c) -> void* {
                      reinterpret_cast<void (*)()>(c)();
                      return nullptr;
                  },
                  reinterpret_cast<void*>(call)),
              0);
    pthread_attr_destroy(&attributes);
    // Waiting here keeps the failures recorded by the thread inside the running test.
    pthread_join(thread, nullptr);
}

// A scan that skipped from the head to the next ?> would find none in these documents and miss all
// the nesting. Each head is therefore tried at the bound, one level past it and far beyond it.
TEST(DcfReaderTest, AHeadDoesNotHideTheNesting) {
    // The parser ends either head at its first '>', so what follows counts in full.
    for (const char* head : {"<?p>", "<?xml version=\"1.0\">"}) {
        SCOPED_TRACE(head);
        EXPECT_EQ(readCardText(head + nested(dcf::kMaxElementDepth - 2)).module.system.model, "M");
        expectMalformed(head + nested(dcf::kMaxElementDepth - 1));
        expectMalformed(head + nested(40000));
    }
    // A worker thread's small stack overflows at far fewer levels.
    onStackOf(256 * 1024, [] { expectMalformed("<?p>" + nested(2000)); });
}

TEST(DcfReaderTest, BooleanSpellings) {
    // Only the exact lower-case words count. isConfiguration is true unless the value is false, so
    // False and an empty value leave it true; the other three are false unless the value is true,
    // so TRUE, yes, 1 and a leading space leave them false.
    struct Case {
        const char* attributes;
        bool isConfiguration, isScanConfiguration, isSource, neverIsInUse;
    } cases[] = {
        {"", true, false, false, false},
        {R"(isConfiguration="false" isScanConfiguration="true" isSource="true" neverIsInUse="true")", false,
         true, true, true},
        {R"(isConfiguration="False" isScanConfiguration="TRUE" isSource="yes" neverIsInUse="1")", true, false,
         false, false},
        {R"(isConfiguration="" isSource=" true")", true, false, false, false},
    };
    for (const auto& c : cases) {
        // The text X  Y also checks that a channel name is only the first word of the element's
        // text.
        DcfCard card = readCardText(
            root(std::string("<channels><channel ") + c.attributes + "> X  Y</channel></channels>"));
        const DcfChannel& ch = card.module.channels.at(0);
        EXPECT_EQ(ch.name, "X") << c.attributes;
        EXPECT_EQ(ch.isConfiguration, c.isConfiguration) << c.attributes;
        EXPECT_EQ(ch.isScanConfiguration, c.isScanConfiguration) << c.attributes;
        EXPECT_EQ(ch.isSource, c.isSource) << c.attributes;
        EXPECT_EQ(ch.neverIsInUse, c.neverIsInUse) << c.attributes;
    }
}

TEST(DcfReaderTest, ThrowValues) {
    // An absent offset reads as -1. Decimal values may have spaces around them and a plus sign,
    // negative ones are kept as written, and 65536 is the largest accepted. The type must be NC in
    // capitals, so nc gives a normally open throw. A comment inside the text doesn't end the name:
    // A and B around it join to AB, whereas a space ends it, as in B  C.
    struct Case {
        const char* xml;
        const char* channel;
        std::int32_t bit, complement;
        bool activeHigh, readBack, inverted;
        std::int32_t type;
    } cases[] = {
        {"<throw>A</throw>", "A", -1, -1, true, false, false, kThrowNormallyOpen},
        {R"(<throw bitOffset=" 12 " complementOffset="+7" type="NC">  B  C </throw>)", "B", 12, 7, true,
         false, false, kThrowNormallyClosed},
        {R"(<throw complementOffset="0" type="nc" activeHigh="False">OC</throw>)", "OC", -1, 0, true, false,
         false, kThrowNormallyOpen},
        {R"(<throw bitOffset="65536" activeHigh="false" readBackAvailable="true" readBackInverted="true"/>)",
         "", 65536, -1, false, true, true, kThrowNormallyOpen},
        {R"(<throw bitOffset="-5">A<!-- split -->B</throw>)", "AB", -5, -1, true, false, false,
         kThrowNormallyOpen},
    };
    for (const auto& c : cases) {
        DcfThrow t = onlyThrow(c.xml);
        EXPECT_EQ(t.channel, c.channel) << c.xml;
        EXPECT_EQ(t.bitOffset, c.bit) << c.xml;
        EXPECT_EQ(t.complementOffset, c.complement) << c.xml;
        EXPECT_EQ(t.activeHigh, c.activeHigh) << c.xml;
        EXPECT_EQ(t.readBackAvailable, c.readBack) << c.xml;
        EXPECT_EQ(t.readBackInverted, c.inverted) << c.xml;
        EXPECT_EQ(t.type, c.type) << c.xml;
    }
}

TEST(DcfReaderTest, HexValues) {
    // These attributes are hexadecimal with or without the 0x prefix, so 1f and 0x1F are both 31.
    // Values that need all 32 bits wrap into the signed type: ffffffff becomes -1 and 80000000
    // becomes INT32_MIN. A minus sign and surrounding spaces are accepted as well.
    struct Case {
        const char* value;
        bool present;
        std::int32_t expected;
    } cases[] = {
        {"0x1F", true, 31},
        {"1f", true, 31},
        {"-1", true, -1},
        {"ffffffff", true, -1},
        {"0X80000000", true, INT32_MIN},
        {" 7 ", true, 7},
    };
    for (const auto& c : cases) {
        // The same text goes into a remap key and an error mask, so both are held to one way of
        // reading hex.
        DcfCard card = readCardText(root(std::string(R"(<portRemaps><portRemap from=")") + c.value +
                                         R"(" to="2"/></portRemaps><parallelios><parallelio errorMask=")" +
                                         c.value + R"("/></parallelios>)"));
        if (c.present) {
            ASSERT_EQ(card.module.portRemaps.size(), 1u) << c.value;
            EXPECT_EQ(card.module.portRemaps.begin()->first, c.expected) << c.value;
        } else {
            EXPECT_TRUE(card.module.portRemaps.empty()) << c.value;
        }
        EXPECT_EQ(card.module.parallelIOs.at(0).errorMask, c.expected) << c.value;
    }
}

TEST(DcfReaderTest, NumbersOutOfBoundsMakeTheFileMalformed) {
    // Coil offsets may not exceed 65536 and a mask bit may not exceed 31, wherever they appear,
    // including in a relay inside an attenuator. One bad number refuses the whole file, not just
    // its element.
    const char* bad[] = {
        R"(<relays><relay><connection><throw bitOffset="65537">A</throw></connection></relay></relays>)",
        R"(<relays><relay><connection><throw complementOffset="99999999999">A</throw></connection></relay></relays>)",
        R"(<relays><relay><latchingReset bitOffset="1000000"/></relay></relays>)",
        R"(<parallelios><parallelio><bitOffset>65537</bitOffset></parallelio></parallelios>)",
        R"(<attenuators><attenuator><maskBit physicalBitOffset="70000">0</maskBit></attenuator></attenuators>)",
        R"(<attenuators><attenuator><maskBit physicalBitOffset="1">32</maskBit></attenuator></attenuators>)",
        R"(<attenuators><attenuator><relay><connection><throw bitOffset="65537">A</throw></connection></relay></attenuator></attenuators>)",
    };
    for (const char* xml : bad)
        expectMalformed(root(xml));

    DcfCard card = readCardText(root(R"(<attenuators><attenuator>
        <maskBit physicalBitOffset="4">-1</maskBit><maskBit physicalBitOffset="65536">31</maskBit>
        </attenuator></attenuators><parallelios><parallelio><bitOffset>-9</bitOffset></parallelio></parallelios>)"));
    // The list grows to the highest mask bit plus one, 31 + 1 = 32 entries, and unused ones hold
    // -1. Mask bit -1 is dropped without an error, so coil 4 gets no entry and bits[0] stays -1.
    const auto& bits = card.module.attenuators.at(0).physicalBits;
    ASSERT_EQ(bits.size(), 32u);
    EXPECT_EQ(bits[31], 65536);
    EXPECT_EQ(bits[0], -1);
    EXPECT_EQ(card.module.parallelIOs.at(0).bitOffsets, (std::vector<std::int32_t>{-9}));
}

TEST(DcfReaderTest, NumbersThatDoNotReadWholeMakeTheFileMalformed) {
    // Read as its prefix, each of these would name another coil, mask or size than the file says.
    const std::string throwWith = R"(<relays><relay><connection><throw )";
    const std::string throwEnd = R"(>A</throw></connection></relay></relays>)";
    // Offsets, board numbers and sizes are decimal, so 0x10 is refused there although masks and
    // keys accept it. An attribute that is present but empty is an error, whereas an absent one
    // takes its default or skips the element. The mask 100000000 has nine hex digits and needs 33
    // bits.
    const std::string bad[] = {
        throwWith + R"(bitOffset="1e9")" + throwEnd,
        throwWith + R"(bitOffset="abc")" + throwEnd,
        throwWith + R"(bitOffset="")" + throwEnd,
        throwWith + R"(bitOffset=" 12abc")" + throwEnd,
        throwWith + R"(complementOffset="0x10")" + throwEnd,
        R"(<relays><relay><latchingReset bitOffset="3.5"/></relay></relays>)",
        R"(<parallelios><parallelio errorMask="12xyz"/></parallelios>)",
        R"(<parallelios><parallelio errorSetValue="zz"/></parallelios>)",
        R"(<parallelios><parallelio errorClearValue=""/></parallelios>)",
        R"(<parallelios><parallelio errorMask="100000000"/></parallelios>)",
        R"(<parallelios><parallelio><bitOffset>abc</bitOffset></parallelio></parallelios>)",
        R"(<parallelios><parallelio><boardNumber>1x</boardNumber></parallelio></parallelios>)",
        R"(<portRemaps><portRemap from="1g" to="2"/></portRemaps>)",
        R"(<relayDefinitionRemaps><relayDefinitionRemap relayDefinitionID="d" key=""/></relayDefinitionRemaps>)",
        R"(<system><numColumns>abc</numColumns></system>)",
        R"(<system><numRows></numRows></system>)",
        R"(<attenuators><attenuator><maskBit physicalBitOffset="1">1e1</maskBit></attenuator></attenuators>)",
        R"(<attenuators><attenuator><maskBit physicalBitOffset="1x">1</maskBit></attenuator></attenuators>)",
    };
    for (const std::string& xml : bad)
        expectMalformed(root(xml));

    // Definitions are read only when referenced: a channel and an attenuator refer to them.
    const std::string refs = R"(<channels><channel channelDefinitionID="c">X</channel></channels>)"
                             R"(<attenuators><attenuator attenuatorDefinitionID="a"/></attenuators>)";
    // Each entry has one bad value: text after a number, a fraction where a whole number is
    // needed, or an empty setting. Without the references in front these definitions would never
    // be read, and the bad values would go unnoticed.
    const std::string badDefinitions[] = {
        R"(<channelDefinitions><channelDefinition id="c"><bandwidth>1e9x</bandwidth></channelDefinition></channelDefinitions>)",
        R"(<channelDefinitions><channelDefinition id="c"><wireMode>2.5</wireMode></channelDefinition></channelDefinitions>)",
        R"(<attenuatorDefinitions><attenuatorDefinition id="a"><dbSetting value="0x1"></dbSetting></attenuatorDefinition></attenuatorDefinitions>)",
        R"(<attenuatorDefinitions><attenuatorDefinition id="a"><dbSetting value="1">10 dB</dbSetting></attenuatorDefinition></attenuatorDefinitions>)",
        R"(<attenuatorDefinitions><attenuatorDefinition id="a"><linearSetting step="abc"/></attenuatorDefinition></attenuatorDefinitions>)",
        R"(<attenuatorDefinitions><attenuatorDefinition id="a"><linearSetting width="3.5"/></attenuatorDefinition></attenuatorDefinitions>)",
        // 2^width - 1 must fit the 32-bit relay code.
        R"(<attenuatorDefinitions><attenuatorDefinition id="a"><linearSetting width="32"/></attenuatorDefinition></attenuatorDefinitions>)",
        R"(<attenuatorDefinitions><attenuatorDefinition id="a"><linearSetting width="-1"/></attenuatorDefinition></attenuatorDefinitions>)",
    };
    for (const std::string& xml : badDefinitions)
        expectMalformed(root(refs + xml));

    // The accepted side of the same rules: spaces around a number, a sign and an exponent are fine
    // for step and offset. Width 31 is the largest, since 2^31 - 1 is the highest signed 32-bit
    // value.
    DcfCard card = readCardText(root(refs + R"(<attenuatorDefinitions><attenuatorDefinition id="a">
        <linearSetting step=" 1.5 " offset="-2e-1" width="31"/></attenuatorDefinition></attenuatorDefinitions>)"));
    const DcfAttenuatorDefinition& linear = card.definitions.attenuatorDefinitions.at("a");
    EXPECT_EQ(linear.step, 1.5);
    EXPECT_EQ(linear.offset, -0.2);
    EXPECT_EQ(linear.width, 31);
}

TEST(DcfReaderTest, RelayElements) {
    // Relays are collected in document order from four places: relay and passiveDevice elements
    // under relays, those under passiveDevices, and relays inside an attenuator. Elements with
    // other names are skipped together with their content, so the connection inside unknown isn't
    // counted and K1 has two.
    DcfCard card = readCardText(root(R"(
      <relays>
        <relay name="K1" class="internal" relayDefinitionID="myTRANSFERrelay">
          <throwsAreMutuallyExclusive>false</throwsAreMutuallyExclusive>
          <latchingReset bitOffset="30" automaticReset="true"/>
          <connection><common>X</common><common> C  D</common><throw>A</throw><other>B</other><throw>B</throw></connection>
          <unknown><connection/></unknown>
          <connection/>
        </relay>
        <passiveDevice name="P1"><throwsAreMutuallyExclusive>False</throwsAreMutuallyExclusive></passiveDevice>
        <something name="ignored"/>
      </relays>
      <passiveDevices><relay name="K2" relayDefinitionID="spdt"><latchingReset/></relay></passiveDevices>
      <attenuators><attenuator name="ATT"><relay name="KA"/><maskBit>1</maskBit></attenuator></attenuators>)"));
    const auto& relays = card.module.relays;
    ASSERT_EQ(relays.size(), 4u);
    EXPECT_EQ(relays[0].name, "K1");
    EXPECT_EQ(relays[0].relayClass, "internal");
    // The flag comes from the relayDefinitionID, which here holds TRANSFER in the middle of a
    // longer name; spdt below doesn't set it.
    EXPECT_TRUE(relays[0].isTransfer);
    EXPECT_FALSE(relays[0].throwsAreMutuallyExclusive);
    EXPECT_EQ(relays[0].latchingResetBitOffset, 30);
    EXPECT_TRUE(relays[0].automaticReset);
    ASSERT_EQ(relays[0].connections.size(), 2u);
    // The last common wins, and only its first word is used: X is replaced by C, and D is cut off.
    EXPECT_EQ(relays[0].connections[0].common, "C");
    ASSERT_EQ(relays[0].connections[0].throws.size(), 2u);
    EXPECT_EQ(relays[0].connections[0].throws[1].channel, "B");
    EXPECT_TRUE(relays[0].connections[1].throws.empty());
    EXPECT_EQ(relays[1].name, "P1");
    EXPECT_TRUE(relays[1].throwsAreMutuallyExclusive);
    EXPECT_EQ(relays[2].name, "K2");
    EXPECT_FALSE(relays[2].isTransfer);
    EXPECT_EQ(relays[2].latchingResetBitOffset, -1);
    EXPECT_EQ(relays[3].name, "KA"); // a relay inside an attenuator joins the relay list
    ASSERT_EQ(card.module.attenuators.size(), 1u);
    EXPECT_TRUE(card.module.attenuators[0].physicalBits.empty()); // maskBit without its coil is skipped
}

TEST(DcfReaderTest, MultiWireChannels) {
    // A subname without a type is skipped alone, but one with an unknown type, such as h1 in lower
    // case, drops its whole channel. Members stay in document order, so B on wire L2 comes before
    // A on H1. A channel without a name is kept with an empty one.
    DcfCard card = readCardText(root(R"(<multiWireChannels>
        <multiWireChannel name="M1" isCurrentChannel="true">
          <subname type="L2">B</subname><subname>skipped</subname><other type="H1">x</other><subname type="H1"> A </subname>
        </multiWireChannel>
        <multiWireChannel name="M2"><subname type="H1">A</subname><subname type="h1">B</subname></multiWireChannel>
        <multiWireChannel><subname type="L4">Z</subname></multiWireChannel>
      </multiWireChannels>)"));
    const auto& mw = card.module.multiWireChannels;
    ASSERT_EQ(mw.size(), 2u); // M2 names an unknown wire and is dropped
    EXPECT_EQ(mw[0].name, "M1");
    EXPECT_TRUE(mw[0].isCurrentChannel);
    ASSERT_EQ(mw[0].members.size(), 2u);
    EXPECT_EQ(mw[0].members[0].name, "B");
    // Wire types count H1, L1, H2, L2 and so on from 0, so pair n gives 2 * (n - 1) for H and one
    // more for L: L2 is 3 and L4 is 7.
    EXPECT_EQ(mw[0].members[0].wireType, 3);
    EXPECT_EQ(mw[0].members[1].name, "A");
    EXPECT_EQ(mw[0].members[1].wireType, 0);
    EXPECT_EQ(mw[1].name, "");
    EXPECT_FALSE(mw[1].isCurrentChannel);
    EXPECT_EQ(mw[1].members.at(0).wireType, 7);
}

TEST(DcfReaderTest, SystemLibrariesAndRemaps) {
    // Sections may repeat, and this document shows what then happens to each kind of value.
    // Library names form a sorted set compared by character code, so B comes before a, the second
    // b disappears and the nameless one is dropped. Remaps that lack one of their two values are
    // dropped too.
    DcfCard card = readCardText(root(R"(
      <system><manufacturer> Maker  one </manufacturer><model>M1</model><numColumns>4</numColumns><numRows>8</numRows></system>
      <libraries><library name="b"/><library name="a"/><library name="b"/><library/><library name="B"/></libraries>
      <system><model>M2</model></system>
      <relayDefinitionRemaps>
        <relayDefinitionRemap key="0x10" relayDefinitionID="first"/>
        <relayDefinitionRemap key="10" relayDefinitionID="second"/>
        <relayDefinitionRemap key="0x11"/>
        <relayDefinitionRemap relayDefinitionID="noKey"/>
      </relayDefinitionRemaps>
      <portRemaps><portRemap from="3" to="5"/><portRemap from="3" to="6"/><portRemap from="4"/></portRemaps>)"));
    const DcfModule& m = card.module;
    EXPECT_EQ(m.system.manufacturer, "Maker one"); // TinyXML condenses white space in text
    EXPECT_EQ(m.system.model, "M2");
    // The second system element has no sizes and sets both back to -1, while the manufacturer from
    // the first one stays because the second doesn't name another.
    EXPECT_EQ(m.system.numColumns, -1);
    EXPECT_EQ(m.system.numRows, -1);
    EXPECT_EQ(std::vector<std::string>(m.libraries.begin(), m.libraries.end()),
              (std::vector<std::string>{"B", "a", "b"}));
    // Keys 0x10 and 10 are the same hex number, so the later id replaces the first. The replaced
    // id still stays among the references, so its definition would be loaded if the document had
    // one.
    EXPECT_EQ(m.relayDefinitionRemaps, (std::map<std::int32_t, std::string>{{0x10, "second"}}));
    EXPECT_EQ(card.references.relayDefinitions, (std::set<std::string>{"first", "second"}));
    EXPECT_EQ(m.portRemaps, (std::map<std::int32_t, std::int32_t>{{3, 6}}));
}

TEST(DcfReaderTest, ParallelIOAndAttenuatorElements) {
    // The type hard must be in lower case; Hard falls back to soft. Two linearSetting elements add
    // up, as the second sets only the offset and leaves step and width alone, while a dbSetting
    // without a value is skipped.
    DcfCard card = readCardText(root(R"(
      <parallelios>
        <parallelio name="H" type="hard" readBackAvailable="true" readBackInverted="true" errorSetValue="0x1"
                    errorClearValue="2"><bitOffset>3</bitOffset><boardNumber>2</boardNumber></parallelio>
        <parallelio type="Hard"/>
      </parallelios>
      <attenuators><attenuator name="A" attenuatorDefinitionID="ad" invertOutput="true">
        <maskBit physicalBitOffset="7">3</maskBit>
      </attenuator><attenuator name="B"><maskBit physicalBitOffset="7">1</maskBit><maskBit physicalBitOffset="9">1</maskBit></attenuator></attenuators>
      <attenuatorDefinitions>
        <attenuatorDefinition id="ad">
          <linearSetting step="0.25" width="4"/>
          <linearSetting offset="0"/>
          <dbSetting value="0x3">2.5</dbSetting><dbSetting>1</dbSetting>
          <dbSetting value="0">0</dbSetting>
        </attenuatorDefinition>
        <attenuatorDefinition id="unreferenced"/>
      </attenuatorDefinitions>)"));
    const auto& ports = card.module.parallelIOs;
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0].type, kParallelIOHard);
    EXPECT_TRUE(ports[0].readBackAvailable);
    EXPECT_TRUE(ports[0].readBackInverted);
    EXPECT_EQ(ports[0].errorSetValue, 1);
    EXPECT_EQ(ports[0].errorClearValue, 2);
    EXPECT_EQ(ports[0].errorMask, 0);
    EXPECT_EQ(ports[0].bitOffsets, (std::vector<std::int32_t>{3}));
    EXPECT_EQ(ports[0].boardNumber, 2);
    EXPECT_EQ(ports[1].type, kParallelIOSoft);
    const auto& atts = card.module.attenuators;
    // Mask bit 3 puts coil 7 at index 3, with -1 filling the gap before it. In the second
    // attenuator both entries name mask bit 1, and the later coil 9 replaces 7.
    EXPECT_EQ(atts[0].physicalBits, (std::vector<std::int32_t>{-1, -1, -1, 7}));
    EXPECT_TRUE(atts[0].invertOutput);
    EXPECT_EQ(atts[1].physicalBits, (std::vector<std::int32_t>{-1, 9}));
    EXPECT_EQ(atts[1].attenuatorDefinitionID, "");
    // An attenuator without a definition id adds no reference, so the set holds no empty string.
    EXPECT_EQ(card.references.attenuatorDefinitions, (std::set<std::string>{"ad"}));
    ASSERT_EQ(card.definitions.attenuatorDefinitions.size(), 1u);
    const DcfAttenuatorDefinition& ad = card.definitions.attenuatorDefinitions.at("ad");
    EXPECT_EQ(ad.step, 0.25);
    EXPECT_EQ(ad.offset, 0.0);
    EXPECT_EQ(ad.width, 4);
    ASSERT_EQ(ad.settings.size(), 2u);
    EXPECT_EQ(ad.settings[0].db, 2.5);
    EXPECT_EQ(ad.settings[0].mask, 3);
    EXPECT_EQ(ad.settings[1].db, 0.0);
    EXPECT_EQ(ad.settings[1].mask, 0);
}

// Parses a document and runs the definition pass alone, as for a library.
void readLibrary(const std::string& xml, DcfCard& card) {
    // The parsed document is local and gone on return, so what the library adds must live in the
    // card. The card has to come from readCardText first, because its references decide which
    // library definitions are taken.
    TiXmlDocument document;
    std::istringstream in(xml);
    parseDefinitionDocument(document, in);
    readLibraryDefinition(document, card);
}

TEST(DcfReaderTest, DefinitionsAreLoadedWhenReferencedFirstOneStays) {
    // References can chain: the remap asks for rd, rd holds a channel, and that channel asks for
    // byRelayDef. The channel definitions stand first in the document, before anything that refers
    // to them, so their position must not matter. Of two definitions with the same id the first
    // one stays, the opposite of the remaps, where the last one wins.
    DcfCard card = readCardText(root(R"(
      <channelDefinitions>
        <channelDefinition id="only"><bandwidth>3</bandwidth><unknown>9</unknown></channelDefinition>
        <channelDefinition id="twice"><dcVoltageMax>1</dcVoltageMax></channelDefinition>
        <channelDefinition id="twice"><dcVoltageMax>2</dcVoltageMax></channelDefinition>
        <channelDefinition id="byRelayDef"><dcVoltageMax>3</dcVoltageMax></channelDefinition>
        <channelDefinition id="byLibraryOnly"><dcVoltageMax>4</dcVoltageMax></channelDefinition>
        <channelDefinition id="nobody"/>
      </channelDefinitions>
      <channels><channel channelDefinitionID="only">A</channel><channel channelDefinitionID="twice">B</channel></channels>
      <relayDefinitionRemaps><relayDefinitionRemap key="1" relayDefinitionID="rd"/>
                             <relayDefinitionRemap key="2" relayDefinitionID="libRd"/></relayDefinitionRemaps>
      <relayDefinitions>
        <relayDefinition id="rd"><channel channelDefinitionID="byRelayDef">C</channel><relay name="K"/><other/></relayDefinition>
        <relayDefinition id="rd"><relay name="second"/></relayDefinition>
        <relayDefinition id="unreferenced"><relay name="U"/></relayDefinition>
      </relayDefinitions>)"));
    const auto& defs = card.definitions;
    ChannelDefinition only;
    only.bandwidth = 3;
    EXPECT_EQ(defs.channelDefinitions.at("only"), only);
    EXPECT_EQ(defs.channelDefinitions.at("twice").dcVoltageMax, 1);
    EXPECT_EQ(defs.channelDefinitions.at("byRelayDef").dcVoltageMax, 3);
    EXPECT_EQ(defs.channelDefinitions.count("nobody"), 0u);
    ASSERT_EQ(defs.relayDefinitions.size(), 1u);
    const DcfRelayDefinition& rd = defs.relayDefinitions.at("rd");
    ASSERT_EQ(rd.relays.size(), 1u);
    EXPECT_EQ(rd.relays[0].name, "K");
    ASSERT_EQ(rd.channels.size(), 1u);
    EXPECT_EQ(rd.channels[0].name, "C");

    // Libraries add what the main document refers to but did not define; the main document wins.
    readLibrary(root(R"(
      <relayDefinitions>
        <relayDefinition id="libRd"><channel channelDefinitionID="byLibraryOnly">L</channel></relayDefinition>
        <relayDefinition id="rd"><relay name="fromLibrary"/></relayDefinition>
      </relayDefinitions>
      <channelDefinitions><channelDefinition id="twice"><dcVoltageMax>9</dcVoltageMax></channelDefinition></channelDefinitions>
      <libraries><library name="nested"/></libraries>)"),
                card);
    EXPECT_EQ(card.definitions.relayDefinitions.count("libRd"), 1u);
    EXPECT_EQ(card.definitions.relayDefinitions.at("rd").relays[0].name, "K");
    EXPECT_EQ(card.definitions.channelDefinitions.at("twice").dcVoltageMax, 1);
    // The main document's pass is over: a channel definition only a library refers to stays unloaded.
    EXPECT_EQ(card.definitions.channelDefinitions.count("byLibraryOnly"), 0u);
    // The library's own list of libraries isn't added to the card, so one library can't pull in
    // another.
    EXPECT_TRUE(card.module.libraries.empty());

    // A library must have the same root element as a card.
    EXPECT_THROW(readLibrary("<library/>", card), InternalException);
}

TEST(DcfReaderTest, TestCardsRead) {
    // Reads the card files that other tests build models from, so a broken file shows up here as a
    // reading error and not as a puzzling mismatch in a model.
    for (const char* name : {"mux.dcf", "matrix.dcf", "attenpio.dcf", "template.dcf"}) {
        DcfCard card = dcftest::readCardFile(name);
        EXPECT_FALSE(card.module.system.model.empty()) << name;
        EXPECT_EQ(card.isTemplate, std::string(name) == "template.dcf") << name;
    }
    // A template has to bring its relay definitions along, and the channel definition tc must be
    // loaded with them for the built channels to find their characteristics.
    DcfCard tpl = dcftest::readCardFile("template.dcf");
    EXPECT_EQ(tpl.definitions.relayDefinitions.size(), 2u);
    EXPECT_EQ(tpl.definitions.channelDefinitions.count("tc"), 1u);
}

} // namespace
