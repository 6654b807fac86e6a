/*
 * Reads files from an emulated card through utils::iflashstream and checks both what the stream
 * returns and which commands it sent for it. The fixture starts a card, serves a TarloFiles store
 * on it and connects a client; a test adds files, opens a stream on the client and reads. The
 * card's log shows the commands, where code 6 opens, 7 reads and 9 closes a file, and the store
 * can be told to fail or overrun reads and to refuse a close.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "emulator/TarloEmulator.h"
#include "emulator/TarloFiles.h"
#include "link/tarlo/TarloClient.h"
#include "link/utils/IFlashStream.h"

namespace {

using emulator::TarloEmulator;
using emulator::TarloFiles;

// A card at 127.0.7.N whose files are served at the host's own node, and a client on that node.
class FlashStreamEmulatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Static, because a new fixture object is made for each test: every test gets a card
        // address of its own within the run.
        static int next = 20;
        address = "127.0.7." + std::to_string(next++);
        card = std::make_unique<TarloEmulator>(address);
        ASSERT_TRUE(card->start());
        files.serve(*card);
        TarloNodeList input, ok, failed;
        tarloNewNode(&input, (address + " 7117 0").c_str());
        ASSERT_EQ(tarloClientCreate(&client, 0, &input, &ok, &failed), 0);
        ASSERT_TRUE(failed.empty());
    }
    // Streams are locals of the test bodies and so are gone by now; their destructors still need
    // the client to close the file.
    void TearDown() override { tarloClientClose(client); }

    static std::string readAll(std::istream& in) {
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    int commandsOf(std::uint32_t code) const {
        int n = 0;
        for (const auto& request : card->log())
            n += request.code == code;
        return n;
    }

    std::string address;
    // Declared before card and so destroyed after it: the card serves its requests from this
    // store.
    TarloFiles files;
    std::unique_ptr<TarloEmulator> card;
    // Null from the start, since TearDown runs even when an assertion in SetUp fails before the
    // client is made.
    TarloClient* client = nullptr;
};

TEST_F(FlashStreamEmulatorTest, OpenSendsSlotWithinMainframeNameAndMode) {
    files.addFile(5, "module.dcf", "<x/>");
    // 205 stands for slot 5: the hundreds are dropped, as 103 reaches the file in slot 3 below.
    utils::iflashstream in(client, 0, 205, "module.dcf");
    ASSERT_TRUE(in.is_open());
    const auto log = card->log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].code, 6u);
    EXPECT_EQ(log[0].slot, 0);
    // Slot 5 as four bytes, then name and mode, each with its count first: 11 is the ten
    // characters of "module.dcf" and the NUL, 2 is "r" and its NUL. The single log entry also
    // shows that opening reads nothing yet.
    const std::vector<std::uint8_t> expected = {0,   0,   0,   5,   0,   0, 0, 11, 'm', 'o', 'd', 'u', 'l',
                                                'e', '.', 'd', 'c', 'f', 0, 0, 0,  0,   2,   'r', 0};
    EXPECT_EQ(log[0].payload, expected);
    EXPECT_EQ(readAll(in), "<x/>");
}

TEST_F(FlashStreamEmulatorTest, LargeFileArrivesInBlocksThenEndOfFile) {
    std::string content(20000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>('a' + i % 26);
    files.addFile(3, "big.dcf", content);
    utils::iflashstream in(client, 0, 103, "big.dcf");
    ASSERT_TRUE(in.is_open());
    EXPECT_EQ(readAll(in), content);
    // 8192 + 8192 + 3616 = 20000. The short third block does not end the file; the fourth read,
    // which brings 0 bytes, does.
    EXPECT_EQ(files.readSizes(), (std::vector<std::size_t>{8192, 8192, 3616, 0}));
    EXPECT_EQ(in.rdbuf()->sgetc(), std::char_traits<char>::eof()) << "end of file stays";
    in.close();
    // readAll works on the stream buffer directly and sets no state bits, so a failure seen here
    // could only come from opening or closing.
    EXPECT_FALSE(in.fail());
    EXPECT_FALSE(files.isOpen());
}

TEST_F(FlashStreamEmulatorTest, FaultyReadsEndTheFileAtOnce) {
    files.addFile(3, "a.dcf", std::string(10000, 'x'));
    {
        utils::iflashstream in(client, 0, 3, "a.dcf");
        // Set after the stream is open, so that only the reads fail.
        files.failReadsWith(-1);
        EXPECT_EQ(readAll(in), "");
    }
    files.failReadsWith(0);
    {
        // A block longer than asked for is refused by the stack and ends the file.
        utils::iflashstream in(client, 0, 3, "a.dcf");
        files.setOverrun(1);
        EXPECT_EQ(readAll(in), "");
    }
    EXPECT_FALSE(files.isOpen()) << "destroying an open stream closes the file";
}

TEST_F(FlashStreamEmulatorTest, RefusedOpenLeavesTheStreamClosed) {
    files.addFile(3, "a.dcf", "data");
    // Slot 4 has no file at all, and slot 3 has one of another name.
    for (int slot : {4, 3}) {
        utils::iflashstream in(client, 0, slot, slot == 4 ? "a.dcf" : "b.dcf");
        EXPECT_FALSE(in.is_open());
        EXPECT_TRUE(in.fail());
        EXPECT_EQ(in.rdbuf()->sgetc(), std::char_traits<char>::eof());
    }
    EXPECT_EQ(commandsOf(7), 0);
    EXPECT_EQ(commandsOf(9), 0) << "a file that never opened is not closed";
}

TEST_F(FlashStreamEmulatorTest, NothingIsReadAfterACloseTheCardRefused) {
    // More than one block of 8192: after the first get(), bytes are left both in the buffer and on
    // the card, and neither may be delivered after the close.
    files.addFile(3, "a.dcf", std::string(9000, 'y'));
    utils::iflashstream in(client, 0, 3, "a.dcf");
    ASSERT_EQ(in.get(), 'y');
    files.setCloseStatus(-1);
    EXPECT_EQ(in.rdbuf()->close(), nullptr);
    EXPECT_FALSE(in.is_open());
    EXPECT_EQ(in.rdbuf()->sgetc(), std::char_traits<char>::eof()) << "the buffered block is gone too";
    EXPECT_EQ(commandsOf(7), 1);
}

TEST_F(FlashStreamEmulatorTest, TheStreamCannotBeWritten) {
    files.addFile(3, "a.dcf", "data");
    utils::iflashstream in(client, 0, 3, "a.dcf");
    EXPECT_EQ(in.rdbuf()->sputc('z'), std::char_traits<char>::eof());
    EXPECT_EQ(readAll(in), "data");
}

TEST(FlashStreamTest, SimulatedCardOpensAnEmptyFile) {
    TarloNodeList input, ok, failed;
    TarloClient* client = nullptr;
    // The node list is empty: a simulated client needs no card to connect to.
    ASSERT_EQ(tarloClientCreate(&client, 0x31, &input, &ok, &failed), 0);
    {
        utils::iflashstream in(client, 0, 3, "module.dcf");
        EXPECT_TRUE(in.is_open());
        EXPECT_EQ(in.get(), std::char_traits<char>::eof());
        in.close();
        EXPECT_FALSE(in.is_open());
    }
    tarloClientClose(client);
}

} // namespace
