#pragma once
// A dds-card-emulator program started by a test: it plays one node, its output lines are gathered
// as they come, and commands go to its standard input. The process is ended with the object.
#include <chrono>
#include <string>
#include <vector>

#include "emulator/EmulatorProcess.h"

namespace emulator {

class DdsEmulatorProcess {
public:
    // Starts the program with these arguments and waits for its ready line; raises
    // std::runtime_error when it does not get ready.
    DdsEmulatorProcess(const std::string& program, const std::vector<std::string>& arguments,
                       std::chrono::milliseconds readyWithin = std::chrono::seconds(10));
    ~DdsEmulatorProcess();

    // Sends a command and returns the first new line that begins with the answer prefix ("" when
    // none came within the time).
    std::string command(const std::string& line, const std::string& answerPrefix = "ok",
                        std::chrono::milliseconds within = std::chrono::seconds(5));
    // Sends a command without waiting for its answer. It takes no lock, so that a process forked
    // from the one that started the node (a death test, say) may use it while its output is
    // gathered there.
    void send(const std::string& line) const;
    // Waits until the node has carried out every command sent before, from this process or
    // another (the node makes a file of this process's once it gets there); false when it does
    // not come within the time. Takes no lock either.
    bool settled(std::chrono::milliseconds within) const;
    // Every output line that begins with the prefix, up to an answer to a command sent now: the
    // log lines of everything the node did before are in. Raises std::runtime_error when that
    // answer does not come.
    std::vector<std::string> lines(const std::string& prefix);
    // The first line kept (since the start or the last clearLines) that begins with the prefix,
    // waited for as long as the time allows ("" when none came).
    std::string firstLine(const std::string& prefix, std::chrono::milliseconds within);
    void clearLines();

private:
    EmulatorProcess process_;
};

} // namespace emulator
