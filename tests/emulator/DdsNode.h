#pragma once
// One emulated DDS node that plays the cards of a host: it answers the node reset handshake on
// "Message" and the configuration requests on "OrvConfiguration" from per-card value trees (the
// same HttpCard trees the HTTP half serves), keeps a request log and can be told to misbehave.
// A key under another node's name is answered with no value, as real nodes do. One node may answer
// for several node names through the same participant, readers and writers, as some cards do.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dds/DDSEntity.h"
#include "dds/DDSParticipant.h"
#include "dds/types/Message.h"
#include "dds/types/OrvConfiguration.h"
#include "emulator/HttpCard.h"

namespace emulator {

struct DdsFaults {
    bool silent = false;         // answers nothing at all
    bool silentRequests = false; // answers the handshake only
    std::string handshakeBody = "REPLY_SUCCESS";
    bool handshakeTwice = false;
    // Every request is answered with this Error value, also when its code is 0.
    std::optional<topic::Error> error;
    // A read of a path ending in this key is answered with JSON objects nested this deep:
    // {"m1":{"m2":...{"mD":1}}}.
    std::string nestedKey;
    int nestedDepth = 0;
    // A read of a path ending in this key is answered with a text of this many bytes, compressed
    // once, when the faults are set, so that the answers go out at once.
    std::string longKey;
    std::size_t longBytes = 0;
    std::shared_ptr<const topic::ConfigurationValue> longValue;
    bool duplicate = false;  // every reply goes out twice
    int lateMs = 0;          // every reply waits this long
    bool stale = false;      // a reply for the previous sequence number goes out first
    bool extraValue = false; // a read gets one value more than it asked for
};

struct DdsRequest {
    bool read = false;
    std::uint32_t sequence = 0;
    std::vector<std::string> paths;
    std::vector<std::string> values; // text forms of the written values
};

class DdsNode {
public:
    // Raises std::runtime_error when the node cannot join the domain. A node given a delay reads
    // "Message" only that long after it starts, as a card that is slow to set up.
    DdsNode(std::int32_t domainId, const std::string& networkInterface, std::string name,
            std::chrono::milliseconds messageReaderAfter = {});
    ~DdsNode();
    DdsNode(const DdsNode&) = delete;
    DdsNode& operator=(const DdsNode&) = delete;

    const std::string& name() const { return names_.front(); }
    // Answers for this node name too, with cards of its own.
    void addName(std::string name);
    // A card under "<node>/card/<name>/", of the first node name unless another is given; its
    // class list is the one given, without "/". Card names are unique within the node.
    HttpCard& addCard(const std::string& name, std::vector<std::string> classes = {"switch", "common"},
                      const std::string& node = {});
    HttpCard& card(const std::string& name);

    void setFaults(DdsFaults faults);
    std::vector<DdsRequest> requests() const;
    int handshakes() const;
    void clearLog();
    // Called on the node's thread with one line per request and handshake, as the log grows.
    void setLogListener(std::function<void(const std::string&)> listener);

private:
    struct Card {
        std::unique_ptr<HttpCard> card;
        std::vector<std::string> classes;
        std::string node;
    };
    void readMessages();
    void run();
    bool serves(const std::string& node) const;
    void answerHandshake(const topic::Message& command);
    void answerRequest(const topic::OrvConfiguration& request);
    topic::ConfigurationValue readValue(const std::string& node, const std::string& path, bool& owned);
    std::optional<topic::Error> writeValue(const std::string& node, const std::string& path,
                                           const topic::ConfigurationValue& value);
    const Card* cardOf(const std::string& node, const std::string& name) const;
    void log(const std::string& line);

    std::vector<std::string> names_;
    DDSParticipant participant_;
    DDSEntity configTopic_, messageTopic_, publisher_, subscriber_;
    DDSEntity configReader_, configWriter_, messageReader_, messageWriter_;
    DDSEntity configReplies_, messages_, stop_, waitset_;

    mutable std::mutex mutex_;
    std::map<std::string, Card> cards_;
    DdsFaults faults_;
    std::vector<DdsRequest> requests_;
    int handshakes_ = 0;
    std::function<void(const std::string&)> listener_;
    std::chrono::milliseconds messageReaderAfter_;
    std::thread thread_;
};

} // namespace emulator
