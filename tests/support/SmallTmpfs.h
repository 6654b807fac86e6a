#pragma once
// A small file system that a test fills up and frees again: a tmpfs mounted in a mount namespace
// of the test process's own, which no other process sees and which goes with the process. Making
// one needs root or a user namespace of the process's own (the test runner gives one where the
// machine allows it).
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "support/FreshProcess.h"

namespace testsupport {

// Runs the tests `filter` selects in a new process of this program (see runInFreshProcess), where
// they mount one with mountSmallTmpfs. Nothing when this machine lets no test process mount one
// (asked of a forked child first, so that this process's mounts stay as they are).
std::optional<FreshOutcome> runWithASmallTmpfs(const std::string& filter);
inline constexpr const char* kNoSmallTmpfs =
    "this machine lets no test mount a tmpfs of its own (that needs root or a user namespace); the "
    "bounded file size stands for a full disk";

// Gives this process a mount namespace of its own and mounts a tmpfs of `bytes` on `folder`, which
// must exist. For a process of its own (runInFreshProcess): every later look-up of the folder sees
// the new file system.
bool mountSmallTmpfs(const std::string& folder, std::size_t bytes);

// For a child test: mounts a tmpfs of `bytes` on a new folder named after `name` and this process,
// runs `body` with the folder, then takes the file system and the folder away again. A mount that
// fails the test.
void onASmallTmpfs(const std::string& name, std::size_t bytes,
                   const std::function<void(const std::string& folder)>& body);

// Takes the file system off its folder as the test ends, however it ends.
struct Unmount {
    std::string folder;
    ~Unmount();
};

// Fills the file system that holds `folder` with one file of its own until not a byte more fits,
// and gives that file's path: removing it frees the space.
std::string fillUp(const std::string& folder);

// Calls `call` until a call leaves the file at `path` no larger (its text found no room), at most
// `bound` times; gives how many calls grew the file before that one.
int callsThatStillFit(const std::string& path, int bound, const std::function<void()>& call);

} // namespace testsupport
