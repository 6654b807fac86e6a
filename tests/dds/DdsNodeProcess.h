#pragma once
// A DDS node played by the card emulator program, and a DDS device link that has done its
// handshake with it.
#include <memory>
#include <string>
#include <vector>

#include "dds/DDSClientManager.h"
#include "dds/DdsTestSupport.h"
#include "emulator/DdsEmulatorProcess.h"
#include "link/device/FakeClientManager.h"

namespace ddstest {

inline std::string testCard(const std::string& file) {
    return std::string(ZELTO_TEST_DATA_DIR) + "/" + file;
}

// cards: "NAME=FILE[:MODEL[:CLASS+CLASS]]" with FILE under tests/data.
struct NodeCards {
    std::string name;
    std::vector<std::string> cards;
};

// One process, one participant, answering for every node name given, each with its own cards.
// options: further arguments of the program, such as "--message-writer-after", "500".
inline std::unique_ptr<emulator::DdsEmulatorProcess> startNodes(const std::vector<NodeCards>& nodes,
                                                                std::vector<std::string> options = {}) {
    std::vector<std::string> args{"--domain", std::to_string(testDomain()), "--interface", kLoopback};
    args.insert(args.end(), options.begin(), options.end());
    for (const NodeCards& node : nodes) {
        args.insert(args.end(), {"--node", node.name});
        for (const std::string& card : node.cards) {
            const auto equals = card.find('=');
            const bool withFile =
                equals != std::string::npos && equals + 1 < card.size() && card[equals + 1] != ':';
            args.push_back("--card");
            args.push_back(withFile ? card.substr(0, equals + 1) + testCard(card.substr(equals + 1)) : card);
        }
    }
    return std::make_unique<emulator::DdsEmulatorProcess>(ZELTO_DDS_EMULATOR, args);
}

inline std::unique_ptr<emulator::DdsEmulatorProcess> startNode(const std::string& name,
                                                               const std::vector<std::string>& cards) {
    return startNodes({{name, cards}});
}

} // namespace ddstest
