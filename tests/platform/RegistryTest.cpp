/*
 * Checks the registry calls by what later calls read back, first on keys, values, handles and the
 * merged classes view, then on a store kept as hive files in a folder. The base fixture resets the
 * folder setting around a test, and the derived one points it at a temporary folder that forked
 * children share with the parent. A child reports through its exit status alone, as a failed
 * assertion in it would not reach the parent, which waits with a deadline and then reads the store
 * itself. The fork tests depend on their order: descriptors are marked and pipes opened before the
 * fork that has to inherit them.
 */
#include "platform/Registry.h"
#include "platform/HResult.h"
#include "platform/Registrar.h"
#include "support/FreshProcess.h"
#include "support/RegistryDump.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {
using Lines = std::vector<std::string>;

// Both hooks make the same call, so that a test neither starts with the folder an earlier one
// chose nor passes its own on.
class RegistryFixture : public testing::Test {
protected:
    void SetUp() override { registryUseFolder(""); }
    void TearDown() override { registryUseFolder(""); }
};

TEST_F(RegistryFixture, NamesIgnoreCaseButKeepIt) {
    ASSERT_TRUE(writeRegistryText(HKEY_LOCAL_MACHINE, "Software\\Zelto\\MixedCase", "ValueName", "one"));
    EXPECT_EQ(readRegistryText(HKEY_LOCAL_MACHINE, "SOFTWARE\\zelto\\mixedcase", "VALUENAME"), "one");
    // Key and value are both spelled differently here, yet the write has to land on the existing
    // entries: the dump shows one value, now "two", under the names given first.
    ASSERT_TRUE(writeRegistryText(HKEY_LOCAL_MACHINE, "software\\ZELTO\\MIXEDCASE", "valuename", "two"));
    EXPECT_EQ(dumpRegistryKey(HKEY_LOCAL_MACHINE, "Software\\Zelto"),
              (Lines{"Software\\Zelto", "Software\\Zelto\\MixedCase",
                     "Software\\Zelto\\MixedCase @ValueName = two"}))
        << "the first spelling stays";
}

TEST_F(RegistryFixture, QueryFollowsTheBufferRules) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Zelto", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    // The terminator counts: C:\IVI has 6 characters, so 7 bytes are stored, and 7 is the size
    // both queries below must report.
    const char text[] = "C:\\IVI";
    ASSERT_EQ(RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text),
              ERROR_SUCCESS);
    const DWORD number = 600;
    ASSERT_EQ(RegSetValueExA(key, "Context", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4),
              ERROR_SUCCESS);

    DWORD type = 0, size = 0;
    // Without a data buffer the call only reports the type and the size needed.
    ASSERT_EQ(RegQueryValueExA(key, "", nullptr, &type, nullptr, &size), ERROR_SUCCESS)
        << "empty name is the default";
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, sizeof text);
    // Three bytes cannot hold the 7 stored. The call fails but still puts the full length into
    // size, so that a caller can allocate that much and ask again.
    char small[3];
    size = sizeof small;
    EXPECT_EQ(RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, sizeof text);
    DWORD readNumber = 0;
    // size is input as well as output, and the failed call left 7 in it. Unless it is set back to
    // 4, the next call is told of more room than readNumber has.
    size = sizeof readNumber;
    ASSERT_EQ(RegQueryValueExA(key, "context", nullptr, &type, reinterpret_cast<BYTE*>(&readNumber), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(readNumber, 600u);
    EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    // The value was created as "Context". That the second delete, in the original spelling, finds
    // nothing shows that this one removed it.
    ASSERT_EQ(RegDeleteValueA(key, "CONTEXT"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(key, "Context"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);

    // The access asked for at the open decides what a handle may do: the key took writes through
    // the first handle, and refuses one through this handle.
    HKEY readOnly = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Zelto", 0, KEY_READ, &readOnly), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(readOnly, "x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4),
              ERROR_ACCESS_DENIED);
    RegCloseKey(readOnly);
    // Starts non-null so that the last check proves the failed open cleared it; a handle that
    // began as null would pass even if it were left untouched.
    HKEY none = reinterpret_cast<HKEY>(0x1);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Nothing", 0, KEY_READ, &none),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(none, nullptr);
}

// The view merges Software\Classes of both hives. Zelto.Both reads "machine" while only the
// machine has it and "user" once the user has it too, while a name found in one hive alone shows
// through unchanged.
TEST_F(RegistryFixture, ClassesViewPutsTheUserOverTheMachine) {
    ASSERT_TRUE(writeRegistryText(HKEY_LOCAL_MACHINE, "Software\\Classes\\Zelto.Both", "", "machine"));
    ASSERT_TRUE(writeRegistryText(HKEY_LOCAL_MACHINE, "Software\\Classes\\Zelto.Machine", "", "machine"));
    EXPECT_EQ(readRegistryText(HKEY_CLASSES_ROOT, "Zelto.Both", ""), "machine");
    ASSERT_TRUE(writeRegistryText(HKEY_CURRENT_USER, "Software\\Classes\\Zelto.Both", "", "user"));
    ASSERT_TRUE(writeRegistryText(HKEY_CURRENT_USER, "Software\\Classes\\Zelto.User", "", "user"));
    EXPECT_EQ(readRegistryText(HKEY_CLASSES_ROOT, "zelto.both", ""), "user");
    EXPECT_EQ(readRegistryText(HKEY_CLASSES_ROOT, "Zelto.Machine", ""), "machine");

    Lines names;
    // The loop has no bound of its own: with three names, indexes 0 to 2 succeed and index 3 ends
    // it.
    for (DWORD i = 0;; ++i) {
        char name[64];
        // Holds the buffer's size going in and the name's length coming out, so each round needs
        // it set afresh.
        DWORD length = sizeof name;
        const LSTATUS status =
            RegEnumKeyExA(HKEY_CLASSES_ROOT, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) break;
        // Another error ends the test here; otherwise the loop could go on forever.
        ASSERT_EQ(status, ERROR_SUCCESS);
        names.push_back(name);
    }
    EXPECT_EQ(names, (Lines{"Zelto.Both", "Zelto.Machine", "Zelto.User"})) << "each name once, ordered";

    // A new key written through the view goes to the machine; an existing user key stays the user's.
    ASSERT_TRUE(writeRegistryText(HKEY_CLASSES_ROOT, "Zelto.New", "", "new"));
    // Read from the hive itself, since the view would show the value whichever hive had taken it.
    EXPECT_EQ(readRegistryText(HKEY_LOCAL_MACHINE, "Software\\Classes\\Zelto.New", ""), "new");
    ASSERT_TRUE(writeRegistryText(HKEY_CLASSES_ROOT, "Zelto.User", "", "changed"));
    EXPECT_EQ(readRegistryText(HKEY_CURRENT_USER, "Software\\Classes\\Zelto.User", ""), "changed");
}

TEST_F(RegistryFixture, DeletingKeysAndTrees) {
    ASSERT_TRUE(writeRegistryText(HKEY_LOCAL_MACHINE, "Software\\Zelto\\A\\B", "v", "x"));
    // Opened before the tree is deleted, so that a handle outlives its key.
    HKEY inner = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Zelto\\A\\B", 0, KEY_READ, &inner), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Zelto\\A"), ERROR_ACCESS_DENIED)
        << "it has a subkey";
    EXPECT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Software\\Zelto\\A"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Software\\Zelto\\A"), ERROR_FILE_NOT_FOUND);
    DWORD size = 0;
    // The stale handle is told apart from a missing value: the error is ERROR_KEY_DELETED, not
    // ERROR_FILE_NOT_FOUND. It still has to be closed.
    EXPECT_EQ(RegQueryValueExA(inner, "v", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
    RegCloseKey(inner);
    EXPECT_EQ(dumpRegistryKey(HKEY_LOCAL_MACHINE, "Software\\Zelto"), (Lines{"Software\\Zelto"}));

    ASSERT_TRUE(writeRegistryText(HKEY_LOCAL_MACHINE, "Software\\Zelto\\Leaf", "v", "x"));
    // A key without subkeys can go by the plain delete, and its name matches in another case.
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Zelto\\leaf"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, ""), ERROR_INVALID_PARAMETER);
    HKEY zelto = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Zelto", 0, KEY_ALL_ACCESS, &zelto), ERROR_SUCCESS);
    // X is created after the handle was opened, so the delete through that handle must also see
    // what was added since.
    ASSERT_TRUE(writeRegistryText(HKEY_LOCAL_MACHINE, "Software\\Zelto\\X", "v", "x"));
    EXPECT_EQ(RegDeleteTreeA(zelto, nullptr), ERROR_SUCCESS) << "a null subkey empties the key itself";
    EXPECT_EQ(dumpRegistryKey(HKEY_LOCAL_MACHINE, "Software\\Zelto"), (Lines{"Software\\Zelto"}));
    RegCloseKey(zelto);
}

// Keeps the store in files, in a folder named by the process id so that test processes running
// side by side do not share one.
class RegistryFolder : public RegistryFixture {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() / ("zelto-registry-" + std::to_string(::getpid()));
        // An earlier process with the same id may have left its hives here, and they would show up
        // in this test's dumps.
        std::filesystem::remove_all(folder);
        registryUseFolder(folder.string());
    }
    void TearDown() override {
        // The registry is pointed elsewhere before the folder goes, so that it is not left using a
        // deleted one.
        registryUseFolder("");
        std::filesystem::remove_all(folder);
    }
    // Runs `writes` (given 0 or 1) in two processes at once on the folder; each child succeeds when
    // it returns true. A child that hangs or fails fails the test.
    template <class Writes> void inTwoProcessesAtOnce(Writes writes) {
        pid_t children[2];
        for (int c = 0; c < 2; ++c) {
            // Both children are started before either is waited for, which lets their writes
            // overlap.
            children[c] = ::fork();
            ASSERT_GE(children[c], 0);
            if (children[c] == 0) {
                // Starts the child from the files instead of the registry state that fork copied.
                // It then leaves by _exit, which skips the exit handlers and stream flushes
                // inherited from the parent.
                registryUseFolder(folder.string());
                ::_exit(writes(c) ? 0 : 1);
            }
        }
        for (pid_t child : children) {
            const testsupport::FreshOutcome outcome =
                testsupport::waitForChild(child, std::chrono::seconds(60));
            EXPECT_FALSE(outcome.hung);
            // The exit code means something only after a normal exit, so WIFEXITED comes first; a
            // child killed by a signal fails here too.
            EXPECT_TRUE(WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 0)
                << "a writer failed (status " << outcome.status << ")";
        }
    }
    // Computed once, in the parent. Children use the inherited value, as their own getpid() would
    // give a different name.
    std::filesystem::path folder;
};

TEST_F(RegistryFolder, HivesRoundTripThroughTheirFiles) {
    ASSERT_TRUE(writeRegistryText(HKEY_LOCAL_MACHINE, "Software\\IVI", "IviStandardRootDir", "/opt/ivi"));
    // The literal is split before the "e" because a \x escape takes every hex digit that follows
    // it: \x9Fe would be read as a single escape.
    ASSERT_TRUE(writeRegistryText(HKEY_CURRENT_USER,
                                  "Software\\Classes\\Gr\xC3\xBC\xC3\x9F"
                                  "e",
                                  "", "\xE2\x82\xAC"));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\IVI", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    // Includes a zero byte and one above 0x7F, to show that binary data is neither cut at a zero
    // nor handled as text.
    const BYTE binary[] = {0, 1, 0xFF};
    ASSERT_EQ(RegSetValueExA(key, "Raw", 0, REG_BINARY, binary, sizeof binary), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_TRUE(std::filesystem::exists(folder / "HKLM.json"));
    EXPECT_TRUE(std::filesystem::exists(folder / "HKCU.json"));

    // A fresh start from the same folder sees all of it.
    registryUseFolder(folder.string());
    EXPECT_EQ(dumpRegistryKey(HKEY_LOCAL_MACHINE, "Software\\IVI"),
              (Lines{"Software\\IVI", "Software\\IVI @IviStandardRootDir = /opt/ivi",
                     "Software\\IVI @Raw = hex:0001ff"}));
    // Written under the user's hive and read through the classes view, with only the ASCII first
    // letter in another case.
    EXPECT_EQ(readRegistryText(HKEY_CLASSES_ROOT,
                               "gr\xC3\xBC\xC3\x9F"
                               "e",
                               ""),
              "\xE2\x82\xAC");
}

TEST_F(RegistryFolder, TwoProcessesWritingLoseNothing) {
    constexpr int kWrites = 40;
    inTwoProcessesAtOnce([](int c) {
        bool ok = true;
        for (int i = 0; i < kWrites; ++i) {
            // The names run from p0_0 to p1_39 without a repeat, so a write lost to the other
            // process shows up as a missing value.
            const std::string name = "p" + std::to_string(c) + "_" + std::to_string(i);
            // The write stands before "&& ok" so that one failure does not skip the writes after
            // it.
            ok = writeRegistryText(HKEY_LOCAL_MACHINE, "Software\\Shared", name.c_str(), name) && ok;
        }
        return ok;
    });
    const Lines lines = dumpRegistryKey(HKEY_LOCAL_MACHINE, "Software\\Shared");
    // One line for the key and 2 * 40 for the values: 81.
    EXPECT_EQ(lines.size(), 1u + 2 * kWrites) << "every value of both writers is kept";
    EXPECT_EQ(readRegistryText(HKEY_LOCAL_MACHINE, "Software\\Shared", "p1_39"), "p1_39");
}

// Two processes registering the same classes at once, as two installers do: a script removes its
// class key (ForceRemove) and writes it again, with values through the handles it opened, while the
// other process does the same. Neither sees a key vanish under its handle, each registration is
// whole afterwards, and no temporary file is left in the folder.
TEST_F(RegistryFolder, TwoProcessesRegisteringAtOnceBothSucceedAndLeaveNoTemporaryFile) {
    constexpr int kRegistrations = 60;
    // The %...% parts are filled in from the replacements. The braces around the class key come
    // from the script, so the AppID value, filled from the same entry, has none.
    const RegistryScript script{
        {"CLSID",
         RegistryScriptKey::Removal::NoRemove,
         nullptr,
         {},
         {{"{%CLSID%}",
           RegistryScriptKey::Removal::ForceRemove,
           "%CLASS%",
           {{"AppID", "%CLSID%"}},
           {{"InprocServer32",
             RegistryScriptKey::Removal::Normal,
             "%MODULE%",
             {{"ThreadingModel", "Apartment"}},
             {}},
            {"ProgID", RegistryScriptKey::Removal::Normal, "Zelto.Race.1", {}, {}}}}}}};
    const RegistryReplacements replacements{{"CLSID", "5A1E7000-0D5C-4F11-9A30-6E72F00000B1"},
                                            {"CLASS", "Race"},
                                            {"MODULE", "/opt/zelto/libRace.so"}};
    // The index goes unused: both children must write the very same keys to collide.
    inTwoProcessesAtOnce([&](int) {
        int failures = 0;
        // Each failed registration adds 1 and the loop carries on, so the other process keeps its
        // rival for all 60 rounds.
        for (int i = 0; i < kRegistrations; ++i)
            failures += registerScript(HKEY_LOCAL_MACHINE, script, replacements) != S_OK;
        return failures == 0;
    });
    const std::string key = "CLSID\\{5A1E7000-0D5C-4F11-9A30-6E72F00000B1}";
    // Starts again from the files, so that the checks see what the two children left on disk.
    registryUseFolder(folder.string());
    EXPECT_EQ(readRegistryText(HKEY_LOCAL_MACHINE, key.c_str(), "AppID"),
              "5A1E7000-0D5C-4F11-9A30-6E72F00000B1");
    EXPECT_EQ(readRegistryText(HKEY_LOCAL_MACHINE, (key + "\\InprocServer32").c_str(), "ThreadingModel"),
              "Apartment");
    EXPECT_EQ(readRegistryText(HKEY_LOCAL_MACHINE, (key + "\\ProgID").c_str(), ""), "Zelto.Race.1");
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

// The descriptors this process holds on the file.
std::vector<int> descriptorsOn(const std::filesystem::path& file) {
    // The links under /proc/self/fd hold resolved paths, so a folder reached through a symbolic
    // link would not match without this. The file has to exist, since canonical() throws
    // otherwise.
    const std::filesystem::path target = std::filesystem::canonical(file);
    std::vector<int> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        // A listed descriptor may be gone by the time its link is read. With an error code that
        // yields an empty path, which matches nothing, instead of an exception.
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error) == target)
            found.push_back(std::stoi(entry.path().filename().string()));
    }
    return found;
}

// flock() locks belong to the open file description, which a forked child shares with its parent
// through the inherited descriptor: on it the child's lock would not exclude the parent, and its
// unlock would give up the parent's lock. The parent marks its description with O_APPEND (a file
// status flag, kept by the description), so the child can see whether the lock it used is its own.
TEST_F(RegistryFolder, AForkedChildLocksTheFolderThroughADescriptionOfItsOwn) {
    // Makes the parent open the lock file, so that the fork has a descriptor to pass on.
    ASSERT_TRUE(writeRegistryText(HKEY_LOCAL_MACHINE, "Software\\Forked", "parent", "before"));
    const std::filesystem::path lockFile = folder / "registry.lock";
    const std::vector<int> parentLocks = descriptorsOn(lockFile);
    ASSERT_EQ(parentLocks.size(), 1u);
    // F_SETFL replaces the status flags as a whole, so the present ones are read first and kept.
    const int flags = ::fcntl(parentLocks[0], F_GETFL);
    ASSERT_EQ(::fcntl(parentLocks[0], F_SETFL, flags | O_APPEND), 0);

    // Counts from 1, leaving exit status 0 for success; the other two are 2 and 3.
    enum ChildFailure { kCallFailed = 1, kNotOneDescriptor, kSharesTheParentsDescription };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!writeRegistryText(HKEY_LOCAL_MACHINE, "Software\\Forked", "child", "written"))
            ::_exit(kCallFailed);
        const std::vector<int> childLocks = descriptorsOn(lockFile);
        // Two would mean that the inherited descriptor stayed open beside the child's own.
        if (childLocks.size() != 1) ::_exit(kNotOneDescriptor);
        if (::fcntl(childLocks[0], F_GETFL) & O_APPEND) ::_exit(kSharesTheParentsDescription);
        ::_exit(0);
    }
    const testsupport::FreshOutcome outcome = testsupport::waitForChild(child, std::chrono::seconds(30));
    EXPECT_FALSE(outcome.hung);
    EXPECT_TRUE(WIFEXITED(outcome.status)) << "status " << outcome.status;
    EXPECT_EQ(WEXITSTATUS(outcome.status), 0)
        << "1: the child's call failed, 2: not one descriptor on the lock file, 3: the parent's description";

    EXPECT_EQ(readRegistryText(HKEY_LOCAL_MACHINE, "Software\\Forked", "child"), "written");
    // The child has locked, unlocked and exited by now, and the parent's own locking must still
    // work.
    ASSERT_TRUE(writeRegistryText(HKEY_LOCAL_MACHINE, "Software\\Forked", "parent", "after"));
    EXPECT_EQ(readRegistryText(HKEY_LOCAL_MACHINE, "Software\\Forked", "parent"), "after");
}

// Another process holds the folder's lock while a thread of ours waits for it: a fork of ours
// waits only for what this process has under way, not for that process, and the waiting write
// lands once the lock is given back. The holder gives it back when told, or after 3 s.
TEST_F(RegistryFolder, AForkBesideAWaitForTheFolderLockWaitsForNoOtherProcess) {
    // The pipes carry one byte each: held tells the parent that the lock is taken, release tells
    // the holder to let go.
    int held[2];
    int release[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // Takes the lock with plain system calls, without the registry code, and never unlocks it:
        // the exit closes the descriptor, and the lock goes with it.
        const int fd = ::open((folder / "registry.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
        const char byte = 'h';
        if (::write(held[1], &byte, 1) != 1) ::_exit(2);
        // A poll with a time limit, not a read: if the fork did wait for this lock, it would
        // return after about 3 s and fail the 1 s check instead of hanging.
        pollfd told{release[0], POLLIN, 0};
        ::poll(&told, 1, 3000);
        ::_exit(0);
    }
    char byte = 0;
    // Blocks until the holder has the lock, so the writer started next cannot get it first.
    ASSERT_EQ(::read(held[0], &byte, 1), 1);

    // A plain bool is enough, as it is read only after the join.
    bool written = false;
    std::thread writer(
        [&] { written = writeRegistryText(HKEY_LOCAL_MACHINE, "Software\\Waited", "v", "landed"); });
    std::this_thread::sleep_for(
        std::chrono::milliseconds(100)); // the writer waits for the folder's lock by now
    // The clock starts after the sleep, so that only the fork is measured.
    const auto before = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    const auto forkTook = std::chrono::steady_clock::now() - before;
    ASSERT_GE(child, 0);
    EXPECT_LT(forkTook, std::chrono::seconds(1)) << "the fork waited for the other process's lock";

    ASSERT_EQ(::write(release[1], &byte, 1), 1);
    writer.join();
    for (int fd : {held[0], held[1], release[0], release[1]})
        ::close(fd);
    for (pid_t ended : {child, holder}) {
        const testsupport::FreshOutcome outcome = testsupport::waitForChild(ended, std::chrono::seconds(30));
        EXPECT_TRUE(outcome.passed());
    }
    EXPECT_TRUE(written);
    EXPECT_EQ(readRegistryText(HKEY_LOCAL_MACHINE, "Software\\Waited", "v"), "landed");
    // A further write shows that the lock was given back after the one that had waited.
    ASSERT_TRUE(writeRegistryText(HKEY_LOCAL_MACHINE, "Software\\Waited", "after", "too"));
    EXPECT_EQ(dumpRegistryKey(HKEY_LOCAL_MACHINE, "Software\\Waited"),
              (Lines{"Software\\Waited", "Software\\Waited @after = too", "Software\\Waited @v = landed"}));
}

TEST_F(RegistryFolder, AnUnreadableHiveIsNeverOverwritten) {
    { std::ofstream(folder / "HKLM.json") << "{ not json"; }
    // The stream above is closed by the end of its block, so the broken text is on disk. The write
    // must report failure instead of taking the hive for an empty one and replacing it.
    EXPECT_FALSE(writeRegistryText(HKEY_LOCAL_MACHINE, "Software\\X", "v", "x"));
    std::ifstream in(folder / "HKLM.json");
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "{ not json");
}
} // namespace
