#include "dds/DDSParticipant.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>

namespace {

// The domains this process created, with the participants on each. A domain is created with its
// first participant and deleted with its last, so no library thread outlives the last link.
struct DomainUse {
    dds_entity_t domain = 0;
    int participants = 0;
};

std::mutex domainsLock;
std::map<std::int32_t, DomainUse> domains;
std::atomic<std::int32_t> participantsAlive{0};

// The library cannot serve a forked child of a process that uses it: its domains' threads did not
// come with the fork, and the child can neither delete an inherited domain (that waits for those
// threads for good) nor make another on the same id; a library lock one of the parent's threads
// held stays held too. So a child whose parent was using the library at the fork, or was inside
// domainsLock, makes no participant at all, at once, and leaves what it inherited to the parent.
// Counts the participants alive and the threads on their way through domainsLock; read without
// the lock, so that a child never takes a lock its parent may have held.
std::atomic<int> libraryUses{0};
std::atomic<pid_t> libraryUser{0}; // the process those uses are of

bool inheritedFromParent() {
    return libraryUses.load() > 0 && libraryUser.load() != ::getpid();
}

bool isAddress(int family, const std::string& text) {
    unsigned char buffer[sizeof(in6_addr)];
    return inet_pton(family, text.c_str(), buffer) == 1;
}

// The address part of the interface text: an IPv4 address may carry a port, an IPv6 address is
// taken whole. Only an address reaches the configuration, so the text cannot change it otherwise.
std::string interfaceAddress(const std::string& text) {
    if (isAddress(AF_INET6, text)) return text;
    const std::string address = text.substr(0, text.find(':'));
    return isAddress(AF_INET, address) ? address : std::string();
}

} // namespace

std::string DDSParticipant::domainConfiguration(const std::string& networkInterface,
                                                std::int32_t debugLevel) {
    const std::string address = interfaceAddress(networkInterface);
    if (address.empty()) return {};
    std::string tracing;
    if (debugLevel > 0) {
        const char* verbosity = debugLevel >= 6 ? "finest" : debugLevel >= 3 ? "fine" : "config";
        tracing = std::string("<Tracing><Verbosity>") + verbosity +
                  "</Verbosity><OutputFile>stderr</OutputFile></Tracing>";
    }
    // Discovery announcements are resent every 2 s, so a card that starts late is found quickly.
    return "<General><Interfaces><NetworkInterface address=\"" + address +
           "\"/></Interfaces></General>"
           "<Discovery><SPDPInterval>2s</SPDPInterval></Discovery>" +
           tracing;
}

DDSParticipant::DDSParticipant(std::int32_t domainId, std::string networkInterface, std::int32_t debugLevel)
    : domainId_(domainId == -1 ? 0 : domainId) {
    // The first participant of a domain decides its configuration; later ones share it.
    const std::string config = domainConfiguration(networkInterface, debugLevel);
    if (config.empty() || domainId_ < 0 || inheritedFromParent()) return;
    libraryUser.store(::getpid());
    ++libraryUses;
    // Counted as a use until the participant is made, so that a fork meanwhile refuses the child.
    struct Made {
        bool made = false;
        ~Made() {
            if (!made) --libraryUses;
        }
    } made;

    std::lock_guard lock(domainsLock);
    DomainUse& use = domains[domainId_];
    bool created = false;
    if (use.participants == 0) {
        use.domain = dds_create_domain(static_cast<dds_domainid_t>(domainId_), config.c_str());
        if (use.domain < 0) {
            domains.erase(domainId_);
            return;
        }
        created = true;
    }
    participant_ = dds_create_participant(static_cast<dds_domainid_t>(domainId_), nullptr, nullptr);
    if (participant_ < 0) {
        participant_ = 0;
        if (created) {
            dds_delete(use.domain);
            domains.erase(domainId_);
        }
        return;
    }
    ++use.participants;
    ++participantsAlive;
    made.made = true;
}

DDSParticipant::~DDSParticipant() {
    // A child's copy of its parent's participant is the parent's: deleting it would wait for good.
    if (participant_ <= 0 || libraryUser.load() != ::getpid()) return;
    {
        std::lock_guard lock(domainsLock);
        dds_delete(participant_);
        --participantsAlive;
        auto it = domains.find(domainId_);
        if (it != domains.end() && --it->second.participants == 0) {
            dds_delete(it->second.domain);
            domains.erase(it);
        }
    }
    --libraryUses; // after the lock, so that it is counted for all of the lock's hold
}

std::int32_t DDSParticipant::useCount() {
    return participantsAlive.load();
}
