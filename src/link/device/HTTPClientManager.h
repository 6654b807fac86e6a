#pragma once
// The device link of sessions whose cards speak the object protocol over HTTP: every read and
// write goes through the one jboe::Client it owns; card discovery asks the hosts for their card
// listings.
#include "link/device/ClientManager.h"
#include "link/http/Client.h"

class HTTPClientManager : public ClientManager {
public:
    // Raises the transfer exceptions of the client's construction.
    HTTPClientManager();
    ~HTTPClientManager() override;

    // Forgets the cards and every table of the base, the client's address groups, queues and cache;
    // caching is off until switched again.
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
    void putValueWithin(const std::string& path, const jboe::Object& value, std::int64_t timeoutMs) override;
    std::vector<PathOutcome> putEachWithin(const PathList& paths, const jboe::Object& value,
                                           std::int64_t timeoutMs) override;
    std::int64_t exchangeLimitMs() const override { return client_.transferTimeout(); }
    void setExchangeLimitMs(std::int64_t ms) override;

    // Finds the object-protocol cards of the hosts, checks their classes against the driver's and
    // records the accepted ones; hosts that do not answer go to the two Tarlo lists.
    void discoverCards(const PathList& hosts, const PathList& slotTexts, PathList& tarloHosts,
                       PathList& tarloSlotTexts) override;

    // Switching caching off empties the cache.
    void setCaching(bool enabled);
    jboe::Client& client() { return client_; }
    // The transfer limit of discovery's own client: a transfer's 12 s. Only tests shorten it, so
    // that a silent host fails them quickly.
    long discoveryTimeoutMs = jboe::Client::transferTimeoutMs;

private:
    static PathList withKey(const PathList& basePaths, const std::string& key);
    jboe::Client::Paths expandGroup(std::int32_t group, const PathList& keys);
    jboe::Client::Paths expandMatching(std::int32_t group, const std::string& card, const std::string& key);

    jboe::Client client_;
};
