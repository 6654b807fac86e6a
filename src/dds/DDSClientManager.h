#pragma once
// The device link over DDS request/reply: every read and write of a card key is one exchange on the
// configuration topic, addressed to the nodes that answered the reset handshake (full addresses) or
// to the nodes of an address group. It owns the participant and the topic; cards that do not
// answer over DDS are handed to the Tarlo client, as on every link.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "link/device/ClientManager.h"

class DDSParticipant;
class DDSConfigurationTopic;
class DDSRemoteException;

struct DDSAddressGroup {
    std::vector<std::string> nodeNames; // distinct texts before the first '/' of the base paths
    std::deque<std::string> basePaths;
};

// The group's base paths each followed by the key; by every key in turn, the keys varying fastest.
DDSAddressGroup groupWithKey(const DDSAddressGroup& group, const std::string& key);
DDSAddressGroup groupWithKeys(const DDSAddressGroup& group, const PathList& keys);

class DDSClientManager : public ClientManager {
public:
    // Raises InternalException 0x80044000 "DDS failed to initialize" when no participant can be
    // created. The network interface is also the node id this host gives itself on "Message".
    DDSClientManager(DeviceLinkCore* core, std::string networkInterface, std::int32_t domainId,
                     std::int32_t debugLevel = 0);
    ~DDSClientManager() override;

    // Forgets the cards and the address groups; the nodes of the handshake stay, so a link reset
    // and used again does not repeat it.
    void reset() override;

    std::int32_t registerAddressGroup(const PathList& basePaths) override;
    PathList getAddressGroup(std::int32_t group) override;

    void getPathsKey(const PathList& basePaths, const std::string& key, ObjectList& results) override;
    void getGroupKeys(std::int32_t group, const PathList& keys, ObjectList& results) override;
    void getCardKey(std::int32_t group, const std::string& card, const std::string& key,
                    jboe::Object& result) override;
    void getGroupKey(std::int32_t group, const std::string& key, ObjectList& results) override;
    void getAddresses(const PathList& paths, ObjectList& results) override;
    void getAddress(const std::string& path, ObjectList& results) override;
    void getValue(const std::string& path, jboe::Object& result) override;
    bool getValueWithin(const std::string& path, jboe::Object& result, std::int64_t timeoutMs) override;
    std::int64_t exchangeLimitMs() const override;
    void setExchangeLimitMs(std::int64_t ms) override;

    void putPathsKey(const PathList& basePaths, const std::string& key, const ObjectList& values) override;
    void putPathsKeyAll(const PathList& basePaths, const std::string& key,
                        const jboe::Object& value) override;
    void putGroupKeys(std::int32_t group, const PathList& keys, const ObjectList& values) override;
    void putGroupKeysAll(std::int32_t group, const PathList& keys, const jboe::Object& value) override;
    void putCardKey(std::int32_t group, const std::string& card, const std::string& key,
                    const jboe::Object& value) override;
    void putGroupKey(std::int32_t group, const std::string& key, const ObjectList& values) override;
    void putGroupKeyAll(std::int32_t group, const std::string& key, const jboe::Object& value) override;
    void putAddresses(const PathList& paths, const ObjectList& values) override;
    void putAddressesAll(const PathList& paths, const jboe::Object& value) override;
    void putAddress(const std::string& path, const ObjectList& values) override;
    void putValue(const std::string& path, const jboe::Object& value) override;

    // Runs the reset handshake once per link, then finds the cards of each host by its listing or
    // by the card names of its slot text.
    void discoverCards(const PathList& hosts, const PathList& slotTexts, PathList& unreachedHosts,
                       PathList& unreachedSlotTexts) override;
    // The handshake: every node is sent "COMMAND_ORV_RESET" and those answering "REPLY_SUCCESS"
    // join the node list. Raises DDSException for a node that fails or answers otherwise.
    void resetNodes(const PathList& nodes);

    const std::deque<std::string>& nodes() const { return nodes_; }
    bool resetDone() const { return resetDone_; }
    DDSConfigurationTopic& configurationTopic() { return *topic_; }

    // Passed to every exchange.
    std::int32_t requestTimeoutSeconds = 12;
    std::uint32_t requestTimeoutNanoseconds = 0;

private:
    const DDSAddressGroup& group(std::int32_t index) const;
    std::vector<std::string> nodeList() const { return {nodes_.begin(), nodes_.end()}; }
    [[noreturn]] void rethrowRemoteError(const DDSRemoteException& e) const;
    // Runs one operation and turns the DDS failures into the driver's errors.
    template <class Operation> void guarded(Operation operation) const;
    void write(const std::vector<std::string>& nodes, const PathList& paths, const ObjectList& values);
    void readList(const std::vector<std::string>& nodes, const PathList& paths, ObjectList& results);
    void readOne(const std::vector<std::string>& nodes, const PathList& paths, jboe::Object& result);

    std::string ownNodeId_;
    bool resetDone_ = false;
    std::deque<std::string> nodes_;
    std::deque<DDSAddressGroup> groups_;
    // The topic's entities must go before the participant.
    std::unique_ptr<DDSParticipant> participant_;
    std::unique_ptr<DDSConfigurationTopic> topic_;
};

// The link the session core creates with DDS control on.
std::unique_ptr<ClientManager> createDDSClientManager(DeviceLinkCore* core,
                                                      const std::string& networkInterface,
                                                      std::int32_t domainId, std::int32_t debugLevel = 0);
