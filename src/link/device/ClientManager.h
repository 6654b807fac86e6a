#pragma once
// The device link: every part of the driver reaches the cards through one ClientManager owned by
// the session core. It reads and writes values at object paths, for lists of paths, or for address
// groups (registered lists of card base paths under which one key is addressed on every card at
// once); it keeps the connected cards with the tables other parts consult, and the Tarlo client of
// older cards.
//
// Contracts every implementation keeps:
// - Paths are full object paths; a key or suffix is appended to a base path unchanged (base paths
//   end in "/").
// - A read fills one value per path, in path order. Group operations with several keys go
//   key-major: every base path for the first key, then every base path for the second, ...
// - A write with a list of values pairs values and paths one to one, or one count is a whole
//   multiple of the other; the "All" forms write one value to every path.
// - Failures are jboe::BadTransfer ("invalid address group" for a group index out of range),
//   jboe::EmptyTransfer and jboe::CheckTransfer.
#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "link/device/CardRecord.h"
#include "link/device/PathHelpers.h"
#include "link/device/UnreachedHosts.h"
#include "link/jboe/Object.h"
#include "link/tarlo/TarloBudget.h"

struct TarloClient;
class DeviceLinkCore;
class ErrorManager;

using ObjectList = std::deque<jboe::Object>;

// Hosts of a simulated session are this text followed by the position of their slot list.
inline constexpr std::string_view kSimulatedHost = "SIM";

class ClientManager {
public:
    ClientManager();
    // Closes a Tarlo client that is still held; the session normally closes it at Close.
    virtual ~ClientManager();
    ClientManager(const ClientManager&) = delete;
    ClientManager& operator=(const ClientManager&) = delete;

    // Resolves the resource strings, discovers the cards and fills the tables below.
    virtual void connect(const std::deque<std::string>& resourceStrings);
    // Forgets the cards, the card maps, the address and host lists, the address groups and every
    // cached value; keeps the simulate flag, the core, the local address and the Tarlo client.
    virtual void reset() = 0;

    // Registers card path + suffix for every card of the list that is not a Tarlo card (Tarlo cards
    // never take part in address groups) and returns the new group's index.
    virtual std::int32_t createAddressGroupFor(const PathList& cards, const std::string& suffix);
    // The same over all connected cards.
    virtual std::int32_t createAddressGroup(const std::string& suffix);
    // The base path of the connected card the path belongs to; "" when it belongs to none.
    virtual std::string findCardPath(const std::string& path);

    virtual std::int32_t registerAddressGroup(const PathList& basePaths) = 0;
    virtual PathList getAddressGroup(std::int32_t group) = 0;

    virtual void getPathsKey(const PathList& basePaths, const std::string& key, ObjectList& results) = 0;
    virtual void getGroupKeys(std::int32_t group, const PathList& keys, ObjectList& results) = 0;
    // Reads the key under the base paths of the group that contain the card fragment; the result is
    // the first value read.
    virtual void getCardKey(std::int32_t group, const std::string& card, const std::string& key,
                            jboe::Object& result) = 0;
    virtual void getGroupKey(std::int32_t group, const std::string& key, ObjectList& results) = 0;
    virtual void getAddresses(const PathList& paths, ObjectList& results) = 0;
    virtual void getAddress(const std::string& path, ObjectList& results) = 0;
    virtual void getValue(const std::string& path, jboe::Object& result) = 0;

    virtual void putPathsKey(const PathList& basePaths, const std::string& key, const ObjectList& values) = 0;
    virtual void putPathsKeyAll(const PathList& basePaths, const std::string& key,
                                const jboe::Object& value) = 0;
    virtual void putGroupKeys(std::int32_t group, const PathList& keys, const ObjectList& values) = 0;
    virtual void putGroupKeysAll(std::int32_t group, const PathList& keys, const jboe::Object& value) = 0;
    virtual void putCardKey(std::int32_t group, const std::string& card, const std::string& key,
                            const jboe::Object& value) = 0;
    virtual void putGroupKey(std::int32_t group, const std::string& key, const ObjectList& values) = 0;
    virtual void putGroupKeyAll(std::int32_t group, const std::string& key, const jboe::Object& value) = 0;
    virtual void putAddresses(const PathList& paths, const ObjectList& values) = 0;
    virtual void putAddressesAll(const PathList& paths, const jboe::Object& value) = 0;
    virtual void putAddress(const std::string& path, const ObjectList& values) = 0;
    virtual void putValue(const std::string& path, const jboe::Object& value) = 0;
    // A write the card answers only once it has done something that takes time: its transfer may
    // last up to timeoutMs (never less than a plain write may). Links without a transfer limit write
    // as putValue does.
    virtual void putValueWithin(const std::string& path, const jboe::Object& value, std::int64_t timeoutMs) {
        (void)timeoutMs;
        putValue(path, value);
    }

    // A read that must be answered within timeoutMs (or sooner, where the link's own limit is
    // shorter): false when the card gave no answer in that time; every other failure raises as
    // getValue raises it. Links without a transfer limit read as getValue does.
    virtual bool getValueWithin(const std::string& path, jboe::Object& result, std::int64_t timeoutMs) {
        (void)timeoutMs;
        getValue(path, result);
        return true;
    }

    // A write that must reach every card of a set whatever one of them does: value goes to every
    // path, the writes under way together where the link can, each answered within timeoutMs (or
    // the link's own limit, where shorter). The outcome of each path, in path order; nothing raises
    // for a card.
    struct PathOutcome {
        bool answered = true;       // false: the card gave no answer in time
        std::exception_ptr failure; // what the link raised for the path; null when it was written
    };
    virtual std::vector<PathOutcome> putEachWithin(const PathList& paths, const jboe::Object& value,
                                                   std::int64_t timeoutMs);
    // How long each later object-protocol exchange (an HTTP transfer, a DDS request) waits for its
    // answer, in milliseconds; 0 where the link has no such limit. Set to 0, or on such a link, it
    // does nothing.
    virtual std::int64_t exchangeLimitMs() const { return 0; }
    virtual void setExchangeLimitMs(std::int64_t ms) { (void)ms; }

    // Tarlo access, shared by every device link (ClientManagerTarlo.cpp).
    virtual TarloClient* getTarloClient();
    virtual void closeTarloClient();
    virtual void setTarloTimeoutMs(std::int32_t ms);
    virtual void setTarloTimeout(std::int64_t ms);
    virtual std::int64_t getTarloTimeout();
    virtual std::int32_t getTarloTimeoutMs();
    virtual void initTarloClient(const PathList& hosts, const PathList& slotTexts);
    virtual void identifyTarloModules(const std::string& host, const PathList& slotTexts,
                                      const PathList& classNames);
    virtual PathList findTarloSlots(const std::string& host, const PathList& classNames);

    // Records the cards of the hosts that answer over the object protocol (card base paths, card
    // names, classes) and appends the hosts, with their slot texts, that are to be tried over Tarlo.
    // hosts and slotTexts have equal length.
    virtual void discoverCards(const PathList& hosts, const PathList& slotTexts, PathList& tarloHosts,
                               PathList& tarloSlotTexts) = 0;

    // Fills cardTable and cardsBySlot from the cards, their names and the address list.
    virtual void buildCardRecords();
    // Whether two cards read one slot number, so that cardsBySlot could reach only one of them.
    bool cardsShareANumber() const;
    // Appends slot lists derived from the resource strings to the core's slot lists; used when
    // simulating without configured slot lists.
    virtual void deriveSlotLists(const std::deque<std::string>& resourceStrings);
    // Appends the address unless one of the same endpoint is there.
    virtual void addAddress(const std::string& address);
    // The position of the address of the same endpoint in the address list; its length when none.
    std::size_t addressIndex(const std::string& address) const;
    // Appends the host of the address unless that host is listed already.
    virtual void addHost(const std::string& address);

    PathList cardPaths;                             // base path of every connected card, in connection order
    std::map<std::string, std::string> objectCards; // object-protocol card path -> card name (slot3_5, inst2)
    std::map<std::string, std::string> cardClasses; // card base path -> class it was accepted under
    std::map<std::string, CardRecord> cardTable;    // card base path -> its record
    std::map<std::int32_t, std::string> cardsBySlot; // slot number -> card base path
    std::map<std::string, std::int32_t> hostNodes;   // Tarlo card path -> node of its host's own node
    std::map<std::string, std::string> tarloCards;   // Tarlo card path -> slot text
    std::map<std::string, std::int32_t> tarloNodes;  // Tarlo card path -> node of the card
    PathList addresses;                              // distinct device addresses of the session
    PathList hosts;                                  // distinct hosts of the Tarlo cards
    bool simulate = false;
    std::int32_t allCardsGroup = -1;    // base paths of all object-protocol cards; -1 before connect
    std::int32_t commonGroup = -1;      // "common/" under all object-protocol cards; -1 before connect
    DeviceLinkCore* core = nullptr;     // not owned
    std::string localAddress;           // the machine's first usable IPv4 address, set at connect
    TarloClient* tarloClient = nullptr; // owned; released by closeTarloClient
    UnreachedHosts unreachedHosts;      // the hosts of this connect that failed to answer, and why
    // How long the clients that identify a host's Tarlo modules at connect wait for a reply: a
    // client's own 25 s. Only tests shorten it, so that a silent host fails them quickly.
    std::int64_t identifyTimeoutMs = kTarloDefaultTimeoutMs;

protected:
    // The error object texts are raised with: the core's when there is one.
    const ErrorManager* errorTexts() const;
    // Asks the hosts that resolved for their cards (tarloHosts: those asked over Tarlo alone), then
    // raises "hostname unreachable" naming, in the order of hostsNamed, every host that gave no card
    // with its cause.
    [[noreturn]] void failForUnresolvedNames(const PathList& hostList, const PathList& slotTexts,
                                             PathList tarloHosts, PathList tarloSlotTexts,
                                             const std::vector<std::string>& hostsNamed);
    // The slots of a host over Tarlo that hold the driver's cards: found, or checked as named.
    PathList identifiedTarloSlots(const std::string& host, const std::string& slotText,
                                  const PathList& classNames);
    // Replaces the Tarlo client by a temporary one that identifies the nodes of the addresses.
    struct IdentifyClient {
        int nodes;        // how many it was given: an address too long for a record is left out
        bool reachedHost; // whether its connection was made
    };
    IdentifyClient createIdentifyClient(const PathList& nodeAddresses);
    // Notes how a host's Tarlo try that found no card ended, by what the read of its first node gave.
    void endTarloTry(const std::string& host, bool reached, int firstReply);
    // Empties the card tables, the Tarlo maps and the address and host lists: the part of a reset
    // that every device link shares.
    void forgetCards();
};
