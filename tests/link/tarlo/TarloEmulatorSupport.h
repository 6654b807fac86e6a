#pragma once
// Nodes and clients against the card emulator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator/TarloEmulator.h"
#include "link/tarlo/TarloClient.h"
#include "link/tarlo/TarloMessage.h"
#include "link/tarlo/TarloStatus.h"

constexpr std::uint32_t kIdentify = 0x7FFF0003;
constexpr std::uint32_t kIdentifyReply = 0x8000FFFC;

// The lists a client is created from and ends with, and the client itself.
struct TarloNodes {
    TarloNodeList input, ok, failed;
    TarloClient* client = nullptr;

    explicit TarloNodes(const std::vector<std::string>& addresses) {
        for (const auto& a : addresses)
            tarloNewNode(&input, a.c_str());
    }
    ~TarloNodes() { tarloClientClose(client); }
    int create(int flags = 0) { return tarloClientCreate(&client, flags, &input, &ok, &failed); }
    // Status of the record with the given node index, wherever it ended.
    int status(int index) {
        for (auto* list : {&ok, &failed})
            for (auto& n : *list)
                if (n.nodeIndex == index) return n.status;
        return 1;
    }
    bool inFailed(int index) {
        for (auto& n : failed)
            if (n.nodeIndex == index) return true;
        return false;
    }
};

// Identify of one node, sent and answered: the item count or the failure.
inline int identifyNode(TarloClient* client, int node, std::int32_t& status, std::int32_t& classId) {
    if (int rc = tarloSendCommand(client, node, kIdentify, ""); rc < 0) return rc;
    status = 0;
    classId = 0;
    return tarloReceiveReply(client, &node, kIdentifyReply, "%4 %4", &status, &classId);
}
