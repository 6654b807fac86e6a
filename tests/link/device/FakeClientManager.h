/*
 * Provides two test doubles: a core that answers the link's questions from its own public members,
 * and a client manager that performs no reads, writes or discovery. A test fills the core's
 * members, points a link at the core and then looks at the same members. The manager does real
 * work only for address groups, which it keeps in registration order so that a group's number is
 * its position.
 */
#pragma once
// A device link without transport: it records the address groups it is asked to register, so the
// bookkeeping of the base class can be checked on its own.
#include <deque>
#include <string>

#include "link/device/ClientManager.h"
#include "link/device/DeviceLinkCore.h"
#include "link/errors/ErrorManager.h"

class FakeLinkCore : public DeviceLinkCore {
public:
    // Returned by reference, so whatever a link reports here ends up in the public member a test
    // can inspect.
    ErrorManager& deviceLinkErrors() override { return errors; }
    std::deque<std::string>& deviceLinkSlotLists() override { return slotLists; }
    // Handed out by value, unlike the slot lists: changing the result does not touch the member.
    std::deque<std::int32_t> deviceLinkSlotListMainframes() override { return slotListMainframes; }
    std::string deviceLinkResourceName() override { return resourceName; }
    // In the discovery tests a card is accepted when one of its classes is among these two names.
    std::deque<std::string> GetDriverClassNames() override { return {"switch", "1"}; }

    ErrorManager errors;
    std::string resourceName;
    std::deque<std::string> slotLists;
    std::deque<std::int32_t> slotListMainframes;
};

class FakeClientManager : public ClientManager {
public:
    // Recorded groups survive a reset, so numbering carries on from where it was.
    void reset() override {}
    std::int32_t registerAddressGroup(const PathList& basePaths) override {
        groups.push_back(basePaths);
        // The size is taken after the append, so the first group gets 0 and the second 1. Equal
        // path lists are not merged.
        return static_cast<std::int32_t>(groups.size()) - 1;
    }
    // An unknown number raises std::out_of_range from at(); a negative one turns into a huge
    // unsigned index and raises as well.
    PathList getAddressGroup(std::int32_t group) override { return groups.at(group); }
    void getPathsKey(const PathList&, const std::string&, ObjectList&) override {}
    void getGroupKeys(std::int32_t, const PathList&, ObjectList&) override {}
    void getCardKey(std::int32_t, const std::string&, const std::string&, jboe::Object&) override {}
    void getGroupKey(std::int32_t, const std::string&, ObjectList&) override {}
    void getAddresses(const PathList&, ObjectList&) override {}
    void getAddress(const std::string&, ObjectList&) override {}
    void getValue(const std::string&, jboe::Object&) override {}
    void putPathsKey(const PathList&, const std::string&, const ObjectList&) override {}
    void putPathsKeyAll(const PathList&, const std::string&, const jboe::Object&) override {}
    void putGroupKeys(std::int32_t, const PathList&, const ObjectList&) override {}
    void putGroupKeysAll(std::int32_t, const PathList&, const jboe::Object&) override {}
    void putCardKey(std::int32_t, const std::string&, const std::string&, const jboe::Object&) override {}
    void putGroupKey(std::int32_t, const std::string&, const ObjectList&) override {}
    void putGroupKeyAll(std::int32_t, const std::string&, const jboe::Object&) override {}
    void putAddresses(const PathList&, const ObjectList&) override {}
    void putAddressesAll(const PathList&, const jboe::Object&) override {}
    void putAddress(const std::string&, const ObjectList&) override {}
    void putValue(const std::string&, const jboe::Object&) override {}
    void discoverCards(const PathList&, const PathList&, PathList&, PathList&) override {}

    std::deque<PathList> groups;
};
