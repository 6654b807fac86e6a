/*
 * Gives tests a tiny tmpfs that can really run full. The parent process first probes in a forked
 * child whether mounting works, then runs the filtered tests in a fresh process; there a test
 * mounts the file system, runs its body on it and takes it away again. Two helpers serve such
 * bodies: one uses up the space, the other counts the calls that still find room.
 */
#include "support/SmallTmpfs.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace testsupport {

namespace {

bool canMountSmallTmpfs() {
    std::error_code ec;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path(ec) / ("zelto-tmpfs-probe-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder, ec);
    if (ec) return false;
    const int status = statusOfForkedChild(
        [&] { return mountSmallTmpfs(folder.string(), 64 * 1024) ? 0 : 1; }, std::chrono::seconds(10));
    // The child's mount lived in its own namespace, so here the folder is still empty and a plain
    // remove is enough.
    std::filesystem::remove(folder, ec);
    return status == 0;
}

} // namespace

std::optional<FreshOutcome> runWithASmallTmpfs(const std::string& filter) {
    if (!canMountSmallTmpfs()) return std::nullopt;
    return runInFreshProcess(filter);
}

// The order matters: making the mounts private before unsharing would change the namespace shared
// with other processes.
bool mountSmallTmpfs(const std::string& folder, std::size_t bytes) {
    if (::unshare(CLONE_NEWNS) != 0) return false;
    // Mounts made from here on stay in this namespace.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    const std::string options = "size=" + std::to_string(bytes);
    return ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

void onASmallTmpfs(const std::string& name, std::size_t bytes,
                   const std::function<void(const std::string& folder)>& body) {
    const std::string folder = ::testing::TempDir() + name + "-" + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(mountSmallTmpfs(folder, bytes)) << folder;
    {
        // The inner scope ends the mount before the folder is removed, since a mount point cannot
        // be deleted while it is in use.
        const Unmount unmount{folder};
        body(folder);
    }
    std::filesystem::remove_all(folder);
}

Unmount::~Unmount() {
    ::umount2(folder.c_str(), MNT_DETACH);
}

// The path comes back even when the file could not be created.
std::string fillUp(const std::string& folder) {
    const std::string path = folder + "/filler";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return path;
    static const char block[4096] = {};
    // Whole pages first, then byte by byte for what a page-sized write no longer fits in.
    for (std::size_t size : {sizeof block, std::size_t{1}})
        while (::write(fd, block, size) > 0) {
        }
    ::close(fd);
    return path;
}

// With a bound of 5, if the third call adds nothing, the result is 2. The file must exist
// beforehand: a failed size query gives the largest value, so the first call would count as no
// growth.
int callsThatStillFit(const std::string& path, int bound, const std::function<void()>& call) {
    std::error_code ec;
    for (int fitted = 0; fitted < bound; ++fitted) {
        const auto before = std::filesystem::file_size(path, ec);
        call();
        if (std::filesystem::file_size(path, ec) <= before) return fitted;
    }
    return bound;
}

} // namespace testsupport
