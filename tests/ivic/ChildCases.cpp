/*
 * Runs each test case in a forked child, so that a crash, abort or hang costs one case and not the
 * whole test program. The child's exit status and captured output travel back to the parent, which
 * polls its children and turns bad outcomes into test failures. Cases that share the DDS node run
 * one at a time, bracketed by a reset of the node and a check of what it heard, while the others
 * fill a pool beside them.
 */
#include "ivic/ChildCases.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <deque>
#include <exception>
#include <optional>
#include <string>
#include <thread>

#include "dds/DdsNodeProcess.h"

namespace cancelrows {

using namespace std::chrono_literals;

namespace {

constexpr unsigned kRowAlarmSeconds = 30;
constexpr std::size_t kRowsSideBySide = 16;

// How a row's child process ended and what it wrote.
struct RowOutcome {
    int status = 0;
    std::string output;

    // A child killed by a signal has no exit code, so WIFEXITED must hold before the code means
    // anything.
    bool passed() const { return WIFEXITED(status) && WEXITSTATUS(status) == kRowPassed; }
    std::string how() const {
        if (WIFSIGNALED(status)) {
            const int signal = WTERMSIG(status);
            if (signal == SIGABRT) return "the process aborted (SIGABRT)";
            if (signal == SIGALRM)
                return "the process hung (ended by its alarm after " + std::to_string(kRowAlarmSeconds) +
                       " s)";
            return "the process was killed by signal " + std::to_string(signal);
        }
        switch (WEXITSTATUS(status)) {
        case kRowFailed:
            return "wrong behaviour";
        case kRowHung:
            return "the cancelled thread did not end in time (a hang)";
        case kRowRaised:
            return "the row raised an exception";
        default:
            return "exit code " + std::to_string(WEXITSTATUS(status));
        }
    }
};

// A row in a child process of its own, its standard output and error kept in a file.
class RowProcess {
public:
    explicit RowProcess(const std::function<int()>& body) : output_(std::tmpfile()) {
        // Text still buffered at the fork would be copied into the child and written twice.
        std::fflush(stdout);
        std::fflush(stderr);
        pid_ = fork();
        if (pid_ != 0) return;
        if (output_) {
            dup2(fileno(output_), STDOUT_FILENO);
            dup2(fileno(output_), STDERR_FILENO);
        }
        // Set in the child because fork does not pass on a pending alarm; the default action of
        // SIGALRM ends the process, which how() reports as a hang.
        alarm(kRowAlarmSeconds);
        int result = kRowRaised;
        try {
            result = body();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "raised: %s\n", e.what());
        }
        // _exit does not flush stdio, so the output must be pushed out first. It also skips the
        // exit handlers and static destructors inherited from the parent.
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(result);
    }
    ~RowProcess() {
        if (output_) std::fclose(output_);
    }
    RowProcess(const RowProcess&) = delete;
    RowProcess& operator=(const RowProcess&) = delete;

    // The outcome once the child has ended; nothing while it runs (or never, without `wait`).
    std::optional<RowOutcome> outcome(bool wait) {
        // Builds a wait status by hand, so that passed() and how() can decode it like one from
        // waitpid.
        if (pid_ < 0) return RowOutcome{W_EXITCODE(kRowRaised, 0), "the row's process could not be started"};
        int status = 0;
        // With WNOHANG, waitpid gives 0 while the child runs. Success reaps the child, so an
        // outcome can be fetched only once.
        if (waitpid(pid_, &status, wait ? 0 : WNOHANG) != pid_) return std::nullopt;
        RowOutcome outcome{status, {}};
        if (output_) {
            // Parent and child share one file offset, which the child's writes have moved to the
            // end.
            std::rewind(output_);
            char buffer[4096];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, output_)) > 0;)
                outcome.output.append(buffer, n);
        }
        return outcome;
    }

private:
    std::FILE* output_;
    pid_t pid_ = -1;
};

// Called in the parent, since a failure recorded in a child would be lost when that process ends.
void report(const Case& done, const RowOutcome& outcome) {
    if (!outcome.passed()) ADD_FAILURE() << done.name() << ": " << outcome.how() << "\n" << outcome.output;
}

} // namespace

NodeTurns::NodeTurns()
    : node_(ddstest::startNode(kDdsNode,
                               {kDdsCard + "=scan.dcf:" + kModel + "::" + std::to_string(kCoilWords)})) {}

void NodeTurns::before() {
    node_->command("fault none");
    node_->clearLines();
}

void NodeTurns::after(const Case& done) {
    if (done.row.when != When::AtEntry) return;
    const std::vector<std::string> lines = node_->lines("");
    const std::string calls = "mark " + done.row.name + " calls";
    const auto from = std::find(lines.begin(), lines.end(), calls);
    // Searching onward from the first mark means that a missing "calls" mark also gives end().
    const auto to = std::find(from, lines.end(), "mark " + done.row.name + " joined");
    if (to == lines.end()) return; // the case did not get that far, and says so itself
    for (auto line = from; line != to; ++line)
        if (line->starts_with("request") || line->starts_with("handshake"))
            ADD_FAILURE() << done.name() << ": the node heard the cancelled call: " << *line;
}

void runCases(const std::vector<Case>& cases, const std::function<int(std::size_t)>& body, NodeTurns* turns) {
    struct Running {
        std::size_t index;
        std::unique_ptr<RowProcess> process;
    };
    std::deque<std::size_t> sideBySide, onNode;
    // Without `turns`, DDS cases join the pool too.
    for (std::size_t i = 0; i < cases.size(); ++i)
        (cases[i].transport == Transport::Dds && turns ? onNode : sideBySide).push_back(i);
    auto start = [&](std::deque<std::size_t>& waiting) {
        const std::size_t i = waiting.front();
        waiting.pop_front();
        return Running{i, std::make_unique<RowProcess>([&body, i] { return body(i); })};
    };
    std::vector<Running> running;
    std::optional<Running> nodeTurn;
    while (!sideBySide.empty() || !running.empty() || !onNode.empty() || nodeTurn) {
        // With 20 such cases, 16 start at once and the other 4 follow as places come free. The
        // node's case is not counted, so up to 17 children run together.
        while (running.size() < kRowsSideBySide && !sideBySide.empty())
            running.push_back(start(sideBySide));
        if (!nodeTurn && !onNode.empty()) {
            turns->before();
            nodeTurn = start(onNode);
        }
        for (auto it = running.begin(); it != running.end();) {
            const auto outcome = it->process->outcome(false);
            if (!outcome) {
                ++it;
                continue;
            }
            report(cases[it->index], *outcome);
            // Erasing destroys the RowProcess, which closes its output file; the returned iterator
            // is the next child.
            it = running.erase(it);
        }
        if (nodeTurn) {
            if (const auto outcome = nodeTurn->process->outcome(false)) {
                report(cases[nodeTurn->index], *outcome);
                // Must come before the next turn starts, because before() clears the lines read
                // here.
                turns->after(cases[nodeTurn->index]);
                nodeTurn.reset();
            }
        }
        std::this_thread::sleep_for(10ms);
    }
}

} // namespace cancelrows
