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
    std::string lateKey;     // if set, only replies to requests of a path ending in this key wait
    bool stale = false;      // a reply for the previous sequence number goes out first
    bool extraValue = false; // a read gets one value more than it asked for
    // Replies go out as soon as the request is in, without waiting until the writer knows the
    // asker's reader, as a node on another DDS library answers.
    bool eager = false;
};

// The endpoints a node can create late, as a card that is slow to set up, or drop and create again.
enum class DdsEndpoint { MessageReader, MessageWriter, ConfigurationReader };

// How long after the start an endpoint is created; one not named here is created at once.
using DdsLateEndpoints = std::map<DdsEndpoint, std::chrono::milliseconds>;

struct DdsRequest {
    bool read = false;
    std::uint32_t sequence = 0;
    std::vector<std::string> paths;
    std::vector<std::string> values; // text forms of the written values
};

class DdsNode {
public:
    // Raises std::runtime_error when the node cannot join the domain or create its endpoints. A
    // command that comes while the node has no "Message" writer yet goes unanswered.
    DdsNode(std::int32_t domainId, const std::string& networkInterface, std::string name,
            DdsLateEndpoints late = {});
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
    // Deletes the endpoint now and creates it again after the time, so that askers that knew it
    // match its successor late.
    void renew(DdsEndpoint endpoint, std::chrono::milliseconds after);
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
    using Clock = std::chrono::steady_clock;
    struct Renewal {
        bool dropFirst = false;
        Clock::time_point due;
    };
    void create(DdsEndpoint endpoint);
    void drop(DdsEndpoint endpoint);
    // Drops and creates the endpoints whose time has come; the time of the next one, if any.
    std::optional<Clock::time_point> renewDue();
    void run();
    bool serves(const std::string& node) const;
    void answerHandshake(const topic::Message& command);
    void answerRequest(const topic::OrvConfiguration& request);
    // `hold` grows to the longest time a card holds its answer (a scan wait spends what it was given).
    topic::ConfigurationValue readValue(const std::string& node, const std::string& path, bool& owned,
                                        std::chrono::milliseconds& hold);
    std::optional<topic::Error> writeValue(const std::string& node, const std::string& path,
                                           const topic::ConfigurationValue& value,
                                           std::chrono::milliseconds& hold);
    const Card* cardOf(const std::string& node, const std::string& name) const;
    void log(const std::string& line);

    std::vector<std::string> names_;
    DDSParticipant participant_;
    DDSEntity configTopic_, messageTopic_, publisher_, subscriber_;
    DDSEntity configReader_, configWriter_, messageReader_, messageWriter_;
    DDSEntity configReplies_, messages_, stop_, wake_, waitset_;

    mutable std::mutex mutex_;
    std::map<std::string, Card> cards_;
    DdsFaults faults_;
    std::vector<DdsRequest> requests_;
    int handshakes_ = 0;
    std::function<void(const std::string&)> listener_;
    std::map<DdsEndpoint, Renewal> renewals_;
    std::thread thread_;
};

} // namespace emulator
