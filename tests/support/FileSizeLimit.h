#pragma once
// A full disk without a disk: the bound on the size of the files this process writes
// (RLIMIT_FSIZE), with the signal that passing it raises ignored. A write that crosses the bound is
// cut short there and the next one fails with EFBIG, as a write on a file system that fills up is
// cut short and the next one fails with ENOSPC; lifting the bound is freeing the disk. Only regular
// files are bounded, so the test program's own output still goes out.
#include <sys/resource.h>

#include <csignal>
#include <cstdint>

namespace testsupport {

class FileSizeLimit {
public:
    FileSizeLimit() {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit() {
        lift();
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Files may grow to `bytes` and no further; false when the system refuses the bound.
    bool limitTo(std::uintmax_t bytes) {
        rlimit bound = saved_;
        bound.rlim_cur = static_cast<rlim_t>(bytes);
        return ::setrlimit(RLIMIT_FSIZE, &bound) == 0;
    }
    void lift() { ::setrlimit(RLIMIT_FSIZE, &saved_); }

private:
    rlimit saved_{};
    void (*previous_)(int) = SIG_DFL;
};

} // namespace testsupport
