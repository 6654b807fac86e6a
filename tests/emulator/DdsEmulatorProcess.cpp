#include "emulator/DdsEmulatorProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

extern char** environ;

namespace emulator {

DdsEmulatorProcess::DdsEmulatorProcess(const std::string& program, const std::vector<std::string>& arguments,
                                       std::chrono::milliseconds readyWithin) {
    int in[2];
    int out[2];
    // Close-on-exec, so that a second emulator started meanwhile does not hold this one's pipes.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("no pipes for the DDS emulator");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = out[0];
    if (rc != 0) {
        close(input_);
        close(output_);
        throw std::runtime_error("the DDS emulator " + program + " cannot be started");
    }
    reader_ = std::thread([this] { gather(); });
    if (waitForLine("ready", 0, readyWithin).empty()) {
        stop();
        throw std::runtime_error("the DDS emulator did not get ready");
    }
}

DdsEmulatorProcess::~DdsEmulatorProcess() {
    stop();
}

void DdsEmulatorProcess::stop() {
    if (pid_ <= 0) return;
    static const char quit[] = "quit\n";
    if (write(input_, quit, sizeof(quit) - 1) < 0) kill(pid_, SIGTERM);
    close(input_);
    // A node that does not leave within a few seconds is ended.
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    reader_.join();
    close(output_);
}

void DdsEmulatorProcess::gather() {
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(output_, buffer, sizeof(buffer));
        if (n <= 0) return;
        pending.append(buffer, static_cast<std::size_t>(n));
        for (auto newline = pending.find('\n'); newline != std::string::npos; newline = pending.find('\n')) {
            std::lock_guard lock(mutex_);
            lines_.push_back(pending.substr(0, newline));
            pending.erase(0, newline + 1);
            changed_.notify_all();
        }
    }
}

std::string DdsEmulatorProcess::waitForLine(const std::string& prefix, std::size_t from,
                                            std::chrono::milliseconds within) {
    std::unique_lock lock(mutex_);
    const auto deadline = std::chrono::steady_clock::now() + within;
    for (std::size_t next = from;;) {
        for (; next < lines_.size(); ++next)
            if (lines_[next].compare(0, prefix.size(), prefix) == 0) return lines_[next];
        if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) return {};
    }
}

std::string DdsEmulatorProcess::command(const std::string& line, const std::string& answerPrefix,
                                        std::chrono::milliseconds within) {
    std::size_t from;
    {
        std::lock_guard lock(mutex_);
        from = lines_.size();
    }
    const std::string text = line + "\n";
    if (write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return {};
    return waitForLine(answerPrefix, from, within);
}

void DdsEmulatorProcess::send(const std::string& line) const {
    const std::string text = line + "\n";
    if (write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        throw std::runtime_error("the DDS emulator takes no more commands");
}

std::vector<std::string> DdsEmulatorProcess::lines(const std::string& prefix) {
    // Without the answer the lines may still be on their way; a short list would look like a node
    // that did less than it did.
    if (command("sync", "ok", std::chrono::seconds(20)).empty())
        throw std::runtime_error("the DDS emulator did not answer in time; its log may be incomplete");
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& line : lines_)
        if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
    return out;
}

std::string DdsEmulatorProcess::firstLine(const std::string& prefix, std::chrono::milliseconds within) {
    return waitForLine(prefix, 0, within);
}

void DdsEmulatorProcess::clearLines() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

} // namespace emulator
