#pragma once
// The DDS participant of one device link: it joins a domain (-1 means 0) over RTPS on UDP, bound to
// the one network interface given, and leaves it when destroyed. The library's domain, with its
// threads, is shared by every participant of the process on that domain id and is deleted with the
// last of them.
#include <dds/dds.h>

#include <cstdint>
#include <string>

class DDSParticipant {
public:
    // Never raises: when the participant cannot be created, participant() is 0 and the owner
    // reports it. The interface is an IPv4 address (a ":port" after it is dropped; the library
    // picks the ports) or an IPv6 address; anything else, or an empty text, creates nothing.
    // A debug level above 0 has the library trace to standard error (more detail from 3 and 6 on).
    DDSParticipant(std::int32_t domainId, std::string networkInterface, std::int32_t debugLevel = 0);
    // Every entity created on the participant goes with it.
    ~DDSParticipant();
    DDSParticipant(const DDSParticipant&) = delete;
    DDSParticipant& operator=(const DDSParticipant&) = delete;

    dds_entity_t participant() const { return participant_; }
    std::int32_t domainId() const { return domainId_; }

    // Participants alive in the process; a failed creation does not count.
    static std::int32_t useCount();

    // The library configuration of a domain bound to the interface, or "" when the text is no
    // address of an interface.
    static std::string domainConfiguration(const std::string& networkInterface, std::int32_t debugLevel = 0);

private:
    dds_entity_t participant_ = 0;
    std::int32_t domainId_ = 0;
};
