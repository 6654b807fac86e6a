/*
 * Drives a child process by lines of text: a command goes out through process_, and its answer is
 * found among the gathered output lines by prefix. The answer to a command is looked for only
 * behind the lines already there, and the log is read only after a sync has been answered.
 * settled() looks at the file system instead, so it needs none of the gathered lines.
 */
#include "emulator/DdsEmulatorProcess.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace emulator {

namespace {
const char* const kQuit = "quit";
}

DdsEmulatorProcess::DdsEmulatorProcess(const std::string& program, const std::vector<std::string>& arguments,
                                       std::chrono::milliseconds readyWithin)
    : process_(program, arguments) {
    if (process_.waitForLine("ready", 0, readyWithin).empty()) {
        // The destructor does not run when the constructor throws, so the quit is sent here too.
        process_.stop(kQuit);
        throw std::runtime_error("the DDS emulator did not get ready");
    }
}

DdsEmulatorProcess::~DdsEmulatorProcess() {
    process_.stop(kQuit);
}

std::string DdsEmulatorProcess::command(const std::string& line, const std::string& answerPrefix,
                                        std::chrono::milliseconds within) {
    // Counted before the send, so that an older "ok" is not taken for this answer and a quick new
    // one is not missed.
    const std::size_t from = process_.lineCount();
    if (!process_.send(line)) return {};
    return process_.waitForLine(answerPrefix, from, within);
}

void DdsEmulatorProcess::send(const std::string& line) const {
    if (!process_.send(line)) throw std::runtime_error("the DDS emulator takes no more commands");
}

bool DdsEmulatorProcess::settled(std::chrono::milliseconds within) const {
    static std::atomic<unsigned> made{0};
    // A forked process inherits the value of the counter but has its own pid, so the two never
    // wait for the same file.
    const std::filesystem::path mark = std::filesystem::temp_directory_path() /
                                       ("zelto-dds-settled-" + std::to_string(::getpid()) + "-" +
                                        std::to_string(made.fetch_add(1)));
    send("sync-file " + mark.string());
    const auto until = std::chrono::steady_clock::now() + within;
    std::error_code ignored;
    while (!std::filesystem::exists(mark, ignored)) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::filesystem::remove(mark, ignored);
    return true;
}

std::vector<std::string> DdsEmulatorProcess::lines(const std::string& prefix) {
    // Without the answer the lines may still be on their way; a short list would look like a node
    // that did less than it did.
    if (command("sync", "ok", std::chrono::seconds(20)).empty())
        throw std::runtime_error("the DDS emulator did not answer in time; its log may be incomplete");
    return process_.linesWith(prefix);
}

std::string DdsEmulatorProcess::firstLine(const std::string& prefix, std::chrono::milliseconds within) {
    return process_.waitForLine(prefix, 0, within);
}

void DdsEmulatorProcess::clearLines() {
    process_.clearLines();
}

} // namespace emulator
