#pragma once
// The child processes the cases of the cancelled-call table run in, and the turns of the cases
// that share a DDS node.
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "emulator/DdsEmulatorProcess.h"
#include "ivic/CancelledCallTable.h"

namespace cancelrows {

// How a row's child process ends.
constexpr int kRowPassed = 0;
constexpr int kRowFailed = 2;
constexpr int kRowRaised = 3;
constexpr int kRowHung = 4; // the cancelled thread had not ended when it should have

// The cases on the shared DDS node: the node answers at once when a case begins, whatever the
// case before left behind, and afterwards a case cancelled at its entry must have sent it nothing.
class NodeTurns {
public:
    NodeTurns();
    const emulator::DdsEmulatorProcess& node() const { return *node_; }

    void before();
    void after(const Case& done);

private:
    std::unique_ptr<emulator::DdsEmulatorProcess> node_;
};

// Runs each case in a child process of its own and reports it. The cases on the DDS node of
// `turns` take their turns, since its faults are the node's; all others run side by side with
// them, kRowsSideBySide at a time, so that the late replies of many cases cost the time of a few.
void runCases(const std::vector<Case>& cases, const std::function<int(std::size_t)>& body,
              NodeTurns* turns = nullptr);

} // namespace cancelrows
