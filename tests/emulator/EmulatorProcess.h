#pragma once
// An emulator program started by a test as a child process: its output lines are gathered as they
// come, lines go to its standard input, and it is ended with the object (a program that has not
// left a few seconds after it was asked to is killed).
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace emulator {

class EmulatorProcess {
public:
    // Raises std::runtime_error when the program cannot be started. The lines gathered are those
    // of its standard output, and with `withErrors` those of its standard error too.
    EmulatorProcess(const std::string& program, const std::vector<std::string>& arguments,
                    bool withErrors = false);
    ~EmulatorProcess();
    EmulatorProcess(const EmulatorProcess&) = delete;
    EmulatorProcess& operator=(const EmulatorProcess&) = delete;

    // Writes a line to the program's input; false when it takes no more. It takes no lock, so that
    // a process forked from the one that started the program may use it.
    bool send(const std::string& line) const;
    // The first line from position `from` on that begins with the prefix, waited for as long as the
    // time allows ("" when none came, or the program ended first).
    std::string waitForLine(const std::string& prefix, std::size_t from, std::chrono::milliseconds within);
    // Waits until the program's output has closed (it has ended, as a rule); false when the time
    // passed first.
    bool waitForEnd(std::chrono::milliseconds within);
    std::size_t lineCount() const;
    std::vector<std::string> linesWith(const std::string& prefix) const;
    void clearLines();
    // Asks the program to leave with this input line, or with SIGTERM when none is given or the
    // line cannot be written, and waits until it has; its exit status as waitpid gives it. Once
    // stopped, later calls return the same status.
    int stop(const std::optional<std::string>& quitLine = std::nullopt);

private:
    void gather();

    pid_t pid_ = -1;
    int status_ = 0;
    int input_ = -1;
    int output_ = -1;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
    bool ended_ = false; // the program's output has closed
    std::thread reader_;
};

} // namespace emulator
