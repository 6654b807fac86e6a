/*
 * The tests cover session handles, each with a data value, an error record and a lock that its
 * holder may take repeatedly, along with the rule for copying text into a caller's buffer. A
 * session goes from New through use to Dispose, after which every call on its handle reports an
 * invalid session. The error record also exists for VI_NULL, one per thread. The threaded tests
 * check that a lock keeps others out and that disposal releases those who wait, with a time limit
 * so that a stuck thread fails the test.
 */
#include "platform/IviSession.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/IviStringOut.h"
#include "support/BoundedThreads.h"

namespace {

constexpr ViStatus kInvalid = ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE;

// A 10-character text through every kind of buffer size.
struct CopyCase {
    // A negative size means no limit: the whole text is copied, and the caller answers for the
    // room.
    ViInt32 size;
    bool nullBuffer;
    // Zero when the whole text fitted, otherwise the bytes it needs with its NUL: 11 for the ten
    // characters used here.
    ViInt32 result;
    const char* written; // what the buffer holds afterwards ("untouched" when nothing is written)
};

class StringOut : public ::testing::TestWithParam<CopyCase> {};

// A short buffer gets as much as fits and is still terminated: size 5 takes "0123" and a NUL, size
// 1 just the NUL. Size 0 or a null buffer writes nothing and reports the size needed, even when
// the stated size of 20 would be enough.
TEST_P(StringOut, FollowsTheBufferRule) {
    const CopyCase& c = GetParam();
    char buffer[32] = "untouched";
    EXPECT_EQ(ivi::copyStringOut("0123456789", c.size, c.nullBuffer ? nullptr : buffer), c.result);
    EXPECT_STREQ(buffer, c.written);
}

INSTANTIATE_TEST_SUITE_P(Sizes, StringOut,
                         ::testing::Values(CopyCase{0, false, 11, "untouched"},
                                           CopyCase{5, false, 11, "0123"},
                                           CopyCase{10, false, 11, "012345678"},
                                           CopyCase{11, false, 0, "0123456789"},
                                           CopyCase{-1, false, 0, "0123456789"},
                                           CopyCase{20, true, 11, "untouched"}, CopyCase{1, false, 11, ""}));

TEST(StringOutEmpty, EmptyTextNeedsOneByte) {
    char buffer[4] = "xyz";
    // Even empty text needs room for its NUL, so size 0 asks for 1 byte and leaves the buffer
    // alone.
    EXPECT_EQ(ivi::copyStringOut("", 0, buffer), 1);
    EXPECT_STREQ(buffer, "xyz");
    EXPECT_EQ(ivi::copyStringOut("", 1, buffer), 0);
    EXPECT_STREQ(buffer, "");
}

TEST(IviSession, DataErrorRecordAndDisposal) {
    ViSession vi = VI_NULL;
    ASSERT_EQ(IviSession_New(&vi), VI_SUCCESS);
    ASSERT_NE(vi, VI_NULL);
    // A non-zero start shows that the 0 read below comes from the new session.
    ViUInt32 data = 99;
    EXPECT_EQ(IviSession_GetDataPtr(vi, &data), VI_SUCCESS);
    EXPECT_EQ(data, 0u);
    EXPECT_EQ(IviSession_SetDataPtr(vi, 42), VI_SUCCESS);
    EXPECT_EQ(IviSession_GetDataPtr(vi, &data), VI_SUCCESS);
    EXPECT_EQ(data, 42u);

    EXPECT_EQ(IviSession_SetError(vi, static_cast<ViStatus>(0xBFFA2015), "ZeltoSwitch: no"), VI_SUCCESS);
    ViStatus code = 0;
    char text[64];
    // The text has 15 characters, so 16 bytes with the NUL. Asking for the size leaves the record
    // in place for the real read that follows.
    EXPECT_EQ(IviSession_GetError(vi, 0, &code, nullptr), 16);
    EXPECT_EQ(IviSession_GetError(vi, sizeof text, &code, text), VI_SUCCESS);
    EXPECT_EQ(code, static_cast<ViStatus>(0xBFFA2015));
    EXPECT_STREQ(text, "ZeltoSwitch: no");
    // The full read above emptied the record, so it is filled again to give ClearError something
    // to clear.
    EXPECT_EQ(IviSession_SetError(vi, static_cast<ViStatus>(0xBFFA2015), "ZeltoSwitch: no"), VI_SUCCESS);
    EXPECT_EQ(IviSession_ClearError(vi), VI_SUCCESS);
    EXPECT_EQ(IviSession_GetError(vi, sizeof text, &code, text), VI_SUCCESS);
    EXPECT_EQ(code, 0);
    EXPECT_STREQ(text, "");

    EXPECT_EQ(IviSession_Dispose(vi), VI_SUCCESS);
    EXPECT_EQ(IviSession_Dispose(vi), kInvalid);
    EXPECT_EQ(IviSession_GetDataPtr(vi, &data), kInvalid);
    EXPECT_EQ(IviSession_SetError(vi, 1, "x"), kInvalid);
    EXPECT_EQ(IviSession_Lock(vi, nullptr), kInvalid);
}

// Once disposed, a handle is unknown to every function, whatever the lock flag says, on the thread
// whose look-up last found the session as on any other.
TEST(IviSession, ADisposedHandleIsUnknownOnEveryThreadWhateverTheFlag) {
    ViSession vi = VI_NULL;
    ASSERT_EQ(IviSession_New(&vi), VI_SUCCESS);
    ViBoolean has = VI_FALSE;
    ASSERT_EQ(IviSession_Lock(vi, &has), VI_SUCCESS); // this thread's look-up holds the session now
    ASSERT_EQ(IviSession_Dispose(vi), VI_SUCCESS);

    struct Call {
        const char* name;
        ViStatus (*call)(ViSession);
    };
    // On a live session, Lock with a true flag and Unlock with a false one do nothing and succeed.
    // They are listed here because the handle must be checked before that shortcut is taken.
    static const Call calls[] = {
        {"Lock, flag true",
         [](ViSession s) {
             ViBoolean f = VI_TRUE;
             return IviSession_Lock(s, &f);
         }},
        {"Lock, flag false",
         [](ViSession s) {
             ViBoolean f = VI_FALSE;
             return IviSession_Lock(s, &f);
         }},
        {"Lock, no flag", [](ViSession s) { return IviSession_Lock(s, nullptr); }},
        {"Unlock, flag true",
         [](ViSession s) {
             ViBoolean f = VI_TRUE;
             return IviSession_Unlock(s, &f);
         }},
        {"Unlock, flag false",
         [](ViSession s) {
             ViBoolean f = VI_FALSE;
             return IviSession_Unlock(s, &f);
         }},
        {"Unlock, no flag", [](ViSession s) { return IviSession_Unlock(s, nullptr); }},
        {"SetDataPtr", [](ViSession s) { return IviSession_SetDataPtr(s, 7); }},
        {"GetDataPtr",
         [](ViSession s) {
             ViUInt32 d = 0;
             return IviSession_GetDataPtr(s, &d);
         }},
        {"SetError", [](ViSession s) { return IviSession_SetError(s, 1, "x"); }},
        {"GetError",
         [](ViSession s) {
             ViStatus c = 0;
             char t[8];
             return IviSession_GetError(s, sizeof t, &c, t);
         }},
        {"ClearError", [](ViSession s) { return IviSession_ClearError(s); }},
        {"Dispose", [](ViSession s) { return IviSession_Dispose(s); }},
    };
    // The table is static, so the lambda needs to capture only the handle.
    const auto everyCall = [vi](const char* where) {
        for (const Call& c : calls)
            EXPECT_EQ(c.call(vi), kInvalid) << c.name << ", " << where;
    };
    everyCall("on the thread that held it");
    std::thread other(everyCall, "on another thread");
    other.join();
    // The third pass shows that look-ups from another thread have not made the handle known again
    // on this one.
    everyCall("on the thread that held it, again");
}

TEST(IviSession, NullHandleHasAnErrorRecordButNoData) {
    ViUInt32 data = 0;
    EXPECT_EQ(IviSession_GetDataPtr(VI_NULL, &data), kInvalid);
    // A null description is accepted and reads back as empty text.
    EXPECT_EQ(IviSession_SetError(VI_NULL, static_cast<ViStatus>(0xBFFA0058), nullptr), VI_SUCCESS);
    ViStatus code = 0;
    char text[8] = "x";
    EXPECT_EQ(IviSession_GetError(VI_NULL, sizeof text, &code, text), VI_SUCCESS);
    EXPECT_EQ(code, static_cast<ViStatus>(0xBFFA0058));
    EXPECT_STREQ(text, "");
    EXPECT_EQ(IviSession_ClearError(VI_NULL), VI_SUCCESS);
}

// The record keeps the first error since it was last read or cleared (a warning gives way to an
// error); a read of the text clears it, a question for its size does not.
TEST(IviSession, RecordHoldsTheFirstErrorUntilItsTextIsRead) {
    ViSession vi = VI_NULL;
    ASSERT_EQ(IviSession_New(&vi), VI_SUCCESS);
    // Returns status, code and text together so that one comparison covers a whole read. The code
    // and the text start with values that no case expects, so outputs left unwritten are noticed.
    const auto read = [](ViSession s, ViInt32 size) {
        ViStatus code = 12345;
        char text[32] = "x";
        const ViStatus status = IviSession_GetError(s, size, &code, size == 0 ? nullptr : text);
        return std::tuple{status, code, std::string(size == 0 ? "" : text)};
    };
    // The same rules must hold for a real session and for VI_NULL. The record is cleared first
    // because VI_NULL's belongs to the thread and may still hold an earlier test's error.
    for (const ViSession s : {vi, ViSession{VI_NULL}}) {
        ASSERT_EQ(IviSession_ClearError(s), VI_SUCCESS);
        EXPECT_EQ(IviSession_SetError(s, 0x3FFA2002, "warned"), VI_SUCCESS);
        // Errors have the top bit set and are negative as a ViStatus, warnings are positive. This
        // error displaces the warning; the second error and the later warning then leave it in
        // place.
        EXPECT_EQ(IviSession_SetError(s, static_cast<ViStatus>(0xBFFA2015), "first"), VI_SUCCESS);
        EXPECT_EQ(IviSession_SetError(s, static_cast<ViStatus>(0xBFFA0066), "second"), VI_SUCCESS);
        EXPECT_EQ(IviSession_SetError(s, 0x3FFA2001, "later warning"), VI_SUCCESS);
        // "first" needs 6 bytes with its NUL. The same answer twice shows that a size query does
        // not use up the record.
        EXPECT_EQ(read(s, 0), std::tuple(ViStatus{6}, static_cast<ViStatus>(0xBFFA2015), std::string()));
        EXPECT_EQ(read(s, 0), std::tuple(ViStatus{6}, static_cast<ViStatus>(0xBFFA2015), std::string()));
        // A cut-off read counts as a read: size 3 delivers "fi" and a NUL, still reports 6, and
        // the next read finds the record empty. A caller that wants the whole text must ask for
        // the size first.
        EXPECT_EQ(read(s, 3), std::tuple(ViStatus{6}, static_cast<ViStatus>(0xBFFA2015), std::string("fi")));
        EXPECT_EQ(read(s, 32), std::tuple(VI_SUCCESS, VI_SUCCESS, std::string()));

        // With the record empty again, a new error is accepted.
        EXPECT_EQ(IviSession_SetError(s, static_cast<ViStatus>(0xBFFA0066), "after the read"), VI_SUCCESS);
        EXPECT_EQ(read(s, -1),
                  std::tuple(VI_SUCCESS, static_cast<ViStatus>(0xBFFA0066), std::string("after the read")));
        EXPECT_EQ(read(s, -1), std::tuple(VI_SUCCESS, VI_SUCCESS, std::string()));

        EXPECT_EQ(IviSession_SetError(s, 0x3FFA2002, "only a warning"), VI_SUCCESS);
        // A warning does not displace an earlier warning, so the first one is read below.
        EXPECT_EQ(IviSession_SetError(s, 0x3FFA2001, "another"), VI_SUCCESS);
        EXPECT_EQ(read(s, 32), std::tuple(VI_SUCCESS, ViStatus{0x3FFA2002}, std::string("only a warning")));
        EXPECT_EQ(IviSession_SetError(s, static_cast<ViStatus>(0xBFFA2015), "cleared"), VI_SUCCESS);
        EXPECT_EQ(IviSession_ClearError(s), VI_SUCCESS);
        EXPECT_EQ(IviSession_SetError(s, static_cast<ViStatus>(0xBFFA0066), "after the clear"), VI_SUCCESS);
        EXPECT_EQ(read(s, 32),
                  std::tuple(VI_SUCCESS, static_cast<ViStatus>(0xBFFA0066), std::string("after the clear")));
    }
    ASSERT_EQ(IviSession_Dispose(vi), VI_SUCCESS);
    // A read that fails leaves no stale code or text in the caller's outputs.
    EXPECT_EQ(read(vi, 32), std::tuple(kInvalid, VI_SUCCESS, std::string()));
    // For size 0 the helper reports empty text by itself, so the code is what counts here: it must
    // be 0 rather than the 12345 it started with.
    EXPECT_EQ(read(vi, 0), std::tuple(kInvalid, VI_SUCCESS, std::string()));
}

// VI_NULL's record belongs to the calling thread, as the IVI session services keep it.
TEST(IviSession, NullHandleRecordIsPerThread) {
    ASSERT_EQ(IviSession_ClearError(VI_NULL), VI_SUCCESS);
    ASSERT_EQ(IviSession_SetError(VI_NULL, static_cast<ViStatus>(0xBFFA1190), "here"), VI_SUCCESS);
    // This thread finds an empty record although "here" is already stored, and what it stores
    // itself must not show up in the thread that started it.
    std::thread other([] {
        ViStatus code = 12345;
        char text[8] = "x";
        EXPECT_EQ(IviSession_GetError(VI_NULL, sizeof text, &code, text), VI_SUCCESS);
        EXPECT_EQ(code, 0);
        EXPECT_STREQ(text, "");
        EXPECT_EQ(IviSession_SetError(VI_NULL, static_cast<ViStatus>(0xBFFA0058), "there"), VI_SUCCESS);
    });
    other.join();
    ViStatus code = 0;
    char text[8] = "";
    EXPECT_EQ(IviSession_GetError(VI_NULL, sizeof text, &code, text), VI_SUCCESS);
    EXPECT_EQ(code, static_cast<ViStatus>(0xBFFA1190));
    EXPECT_STREQ(text, "here");
}

// The holder's depth goes to 1, then 2, and stays at 2 for the third call because the flag is
// already true. Two real unlocks are therefore needed before the other thread can enter.
TEST(IviSession, LockIsReentrantAndExcludesOtherThreads) {
    ViSession vi = VI_NULL;
    ASSERT_EQ(IviSession_New(&vi), VI_SUCCESS);
    ViBoolean has = VI_FALSE;
    ASSERT_EQ(IviSession_Lock(vi, &has), VI_SUCCESS);
    EXPECT_EQ(has, VI_TRUE);
    ASSERT_EQ(IviSession_Lock(vi, nullptr), VI_SUCCESS); // again on this thread
    ASSERT_EQ(IviSession_Lock(vi, &has), VI_SUCCESS);    // flag set: takes nothing

    std::atomic<bool> entered{false};
    std::thread other([&] {
        // An unlock by a thread that does not hold the lock is refused and must not shorten the
        // holder's lock.
        EXPECT_EQ(IviSession_Unlock(vi, nullptr), ZELTOSWITCH_ERROR_CANNOT_RECOVER); // not the holder
        IviSession_Lock(vi, nullptr);
        entered = true;
        IviSession_Unlock(vi, nullptr);
    });
    // Gives the other thread time to reach the lock. If it starts late, the checks below still
    // pass, so the delay cannot cause a false failure.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(entered);
    EXPECT_EQ(IviSession_Unlock(vi, nullptr), VI_SUCCESS);
    // One of the two levels is still held, so the other thread must still be waiting.
    EXPECT_FALSE(entered);
    EXPECT_EQ(IviSession_Unlock(vi, &has), VI_SUCCESS);
    // The flag now says that the caller no longer holds the lock, which makes the next unlock with
    // it a no-op, even if the other thread has the lock by then.
    EXPECT_EQ(has, VI_FALSE);
    EXPECT_EQ(IviSession_Unlock(vi, &has), VI_SUCCESS); // flag clear: releases nothing
    other.join();
    EXPECT_TRUE(entered);
    EXPECT_EQ(IviSession_Dispose(vi), VI_SUCCESS);
}

// The holder disposes the session while others wait for its lock: every waiter wakes to the
// invalid handle, and nothing is left to unlock.
TEST(IviSession, DisposalEndsTheHoldersLockAndWakesEveryWaiter) {
    ViSession vi = VI_NULL;
    ASSERT_EQ(IviSession_New(&vi), VI_SUCCESS);
    ViBoolean has = VI_FALSE;
    ASSERT_EQ(IviSession_Lock(vi, &has), VI_SUCCESS);
    // The lock is now two levels deep, and a single Dispose has to end both.
    ASSERT_EQ(IviSession_Lock(vi, nullptr), VI_SUCCESS);
    std::atomic<int> returned{0}, invalid{0};
    testsupport::BoundedThreads waiters;
    for (int i = 0; i < 4; ++i)
        waiters.start([&] {
            if (IviSession_Lock(vi, nullptr) == kInvalid) ++invalid;
            ++returned;
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(returned.load(), 0) << "the lock is held";
    EXPECT_EQ(IviSession_Dispose(vi), VI_SUCCESS);
    // Joining with a limit turns a waiter that never wakes into a failed test instead of a hung
    // run. The counter below is final only once all four have been joined.
    ASSERT_TRUE(waiters.joinWithin(std::chrono::seconds(10))) << "a waiter is still blocked";
    EXPECT_EQ(invalid.load(), 4);
    // The flag is still true from the first Lock, yet the answer is the invalid handle, as there
    // is no lock left to give back.
    EXPECT_EQ(IviSession_Unlock(vi, &has), kInvalid);
    EXPECT_EQ(IviSession_Unlock(vi, nullptr), kInvalid);
}

// Threads lock and unlock one session while another thread disposes it: a thread that found the
// session just before it went neither takes its lock afterwards nor keeps anyone waiting.
TEST(IviSession, LockRacingADisposalNeverStrandsAThread) {
    constexpr int kThreads = 8, kRounds = 100;
    for (int round = 0; round < kRounds; ++round) {
        // A new session each round, since one handle can be disposed successfully only once.
        ViSession vi = VI_NULL;
        ASSERT_EQ(IviSession_New(&vi), VI_SUCCESS);
        std::atomic<int> started{0}, unexpected{0};
        testsupport::BoundedThreads users;
        for (int t = 0; t < kThreads; ++t)
            users.start([&] {
                ++started;
                for (;;) {
                    const ViStatus locked = IviSession_Lock(vi, nullptr);
                    // The invalid handle is the only way out of the loop, so a thread that never
                    // learns of the disposal is caught by the time limit below.
                    if (locked == kInvalid) return;
                    if (locked != VI_SUCCESS) ++unexpected;
                    ViUInt32 data = 0;
                    IviSession_GetDataPtr(vi, &data);
                    const ViStatus unlocked = IviSession_Unlock(vi, nullptr);
                    // Disposal may fall between this thread's Lock and its Unlock, so an invalid
                    // handle is a proper answer here; any other failure is counted.
                    if (unlocked != VI_SUCCESS && unlocked != kInvalid) ++unexpected;
                }
            });
        // Waits until every thread is running, so that the disposal meets real use of the session.
        while (started.load() < kThreads)
            std::this_thread::yield();
        // Shifts the disposal by 0 to 15 yields depending on the round, so that it meets the
        // threads at different points of their loop.
        for (int spin = 0; spin < round % 16; ++spin)
            std::this_thread::yield();
        ASSERT_EQ(IviSession_Dispose(vi), VI_SUCCESS);
        ASSERT_TRUE(users.joinWithin(std::chrono::seconds(10)))
            << "a thread is still blocked in round " << round;
        EXPECT_EQ(unexpected.load(), 0);
    }
}

} // namespace
