/*
 * Runs a program as a child with its standard input and output on pipes. A reader thread cuts the
 * output into lines and appends them to a list under the mutex, and the waiting methods sleep on
 * the condition variable until a line or the end of the output arrives. Stopping goes in a fixed
 * order: ask the child to leave, reap it, join the reader, close the output pipe.
 */
#include "emulator/EmulatorProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

extern char** environ;

namespace emulator {

EmulatorProcess::EmulatorProcess(const std::string& program, const std::vector<std::string>& arguments,
                                 bool withErrors) {
    int in[2];
    int out[2];
    // Close-on-exec, so that a second emulator started meanwhile does not hold this one's pipes.
    if (pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("no pipes for the emulator " + program);
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        throw std::runtime_error("no pipes for the emulator " + program);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies on descriptors 0, 1 and 2 do not inherit close-on-exec, so they stay open in the
    // child while the original pipe ends close there.
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (withErrors) posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    // The pointers lead into the strings of args, so args must not change or go away before the
    // spawn.
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child's ends must be closed here: as long as this process held a writing end of the
    // output pipe, the reader would never see its end.
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = out[0];
    // The destructor does not run when a constructor throws, so the remaining pipe ends are closed
    // here. The reader starts only after this point, leaving no thread to join on failure.
    if (rc != 0) {
        pid_ = -1;
        close(input_);
        close(output_);
        throw std::runtime_error("the emulator " + program + " cannot be started");
    }
    reader_ = std::thread([this] { gather(); });
}

EmulatorProcess::~EmulatorProcess() {
    stop();
}

int EmulatorProcess::stop(const std::optional<std::string>& quitLine) {
    if (pid_ <= 0) return status_;
    // The signal is sent if there is no quit line or if writing it fails.
    if (!quitLine || !send(*quitLine)) kill(pid_, SIGTERM);
    close(input_);
    // A program that does not leave within a few seconds is ended.
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid_, &status_, WNOHANG) == pid_) {
            pid_ = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
        pid_ = -1;
    }
    // The reader ends when the output closes. It is joined before the descriptor is closed, so it
    // cannot read from a number that has been given to another file.
    reader_.join();
    close(output_);
    return status_;
}

void EmulatorProcess::gather() {
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(output_, buffer, sizeof(buffer));
        if (n <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(n));
        // One read may bring several lines or part of one: "ab\ncd" adds "ab" and keeps "cd" until
        // its newline comes.
        for (auto newline = pending.find('\n'); newline != std::string::npos; newline = pending.find('\n')) {
            std::lock_guard lock(mutex_);
            lines_.push_back(pending.substr(0, newline));
            pending.erase(0, newline + 1);
            changed_.notify_all();
        }
    }
    std::lock_guard lock(mutex_);
    ended_ = true;
    changed_.notify_all();
}

std::string EmulatorProcess::waitForLine(const std::string& prefix, std::size_t from,
                                         std::chrono::milliseconds within) {
    std::unique_lock lock(mutex_);
    const auto deadline = std::chrono::steady_clock::now() + within;
    // The position survives each wakeup, so a line is compared once, and the fixed deadline keeps
    // other output from prolonging the wait. The end flag is looked at only after the lines
    // present, so a match printed just before the program ended is still found.
    for (std::size_t next = from;;) {
        for (; next < lines_.size(); ++next)
            if (lines_[next].compare(0, prefix.size(), prefix) == 0) return lines_[next];
        if (ended_ || changed_.wait_until(lock, deadline) == std::cv_status::timeout) return {};
    }
}

bool EmulatorProcess::waitForEnd(std::chrono::milliseconds within) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, within, [this] { return ended_; });
}

std::size_t EmulatorProcess::lineCount() const {
    std::lock_guard lock(mutex_);
    return lines_.size();
}

bool EmulatorProcess::send(const std::string& line) const {
    const std::string text = line + "\n";
    // A partial write counts as a failure too.
    return write(input_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

std::vector<std::string> EmulatorProcess::linesWith(const std::string& prefix) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& line : lines_)
        if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
    return out;
}

// Positions taken from lineCount() before this call no longer fit, as counting starts again at 0.
void EmulatorProcess::clearLines() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

} // namespace emulator
