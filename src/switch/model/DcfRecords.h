#pragma once
// What the module definition reader makes of a document: one plain record per element kind, with
// the defaults a missing attribute or child leaves. The model builders read nothing but these.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "switch/model/ChannelDefinition.h"

struct DcfSystem {
    std::string manufacturer;
    std::string model;
    std::int32_t numColumns = -1;
    std::int32_t numRows = -1;
};

struct DcfChannel {
    std::string name;
    std::string channelDefinitionID;
    bool isConfiguration = true;
    bool isScanConfiguration = false;
    bool isSource = false;
    bool neverIsInUse = false;
};

struct DcfMultiWireMember {
    std::string name;
    std::int32_t wireType = 0; // 0..7: H1 L1 H2 L2 H3 L3 H4 L4
};

struct DcfMultiWireChannel {
    std::string name;
    bool isCurrentChannel = false;
    std::vector<DcfMultiWireMember> members;
};

enum DcfThrowType : std::int32_t { kThrowNormallyClosed = 0, kThrowNormallyOpen = 1 };

struct DcfThrow {
    std::string channel;
    std::int32_t bitOffset = -1;
    std::int32_t complementOffset = -1;
    bool activeHigh = true;
    bool readBackAvailable = false;
    bool readBackInverted = false;
    std::int32_t type = kThrowNormallyOpen;
};

struct DcfConnection {
    std::string common;
    std::vector<DcfThrow> throws;
};

struct DcfRelay {
    std::string name;
    std::string relayClass; // the "class" attribute
    bool throwsAreMutuallyExclusive = true;
    bool automaticReset = false;
    bool isTransfer = false;
    std::int32_t latchingResetBitOffset = -1;
    std::vector<DcfConnection> connections;
};

struct DcfRelayDefinition {
    std::vector<DcfChannel> channels;
    std::vector<DcfRelay> relays;
};

enum DcfParallelIOType : std::int32_t { kParallelIOHard = 0, kParallelIOSoft = 1 };

struct DcfParallelIO {
    std::string name;
    bool readBackAvailable = false;
    bool readBackInverted = false;
    bool invertOutput = false;
    std::int32_t errorSetValue = 0;
    std::int32_t errorClearValue = 0;
    std::int32_t errorMask = 0;
    std::int32_t type = kParallelIOSoft;
    std::vector<std::int32_t> bitOffsets;
    std::int32_t boardNumber = -1;
};

struct DcfAttenuator {
    std::string name;
    std::string attenuatorDefinitionID;
    bool readBackAvailable = false;
    bool readBackInverted = false;
    bool invertOutput = false;
    std::vector<std::int32_t> physicalBits; // indexed by mask bit; -1 where a mask bit is not named
};

struct DcfDbSetting {
    double db = 0.0;
    std::int32_t mask = 0;
};

struct DcfAttenuatorDefinition {
    double step = 0.0;
    double offset = 0.0;
    std::int32_t width = 0;
    std::vector<DcfDbSetting> settings;
};

// The identifiers of definitions that something read so far refers to; only those get loaded.
struct DcfReferences {
    std::set<std::string> attenuatorDefinitions;
    std::set<std::string> relayDefinitions;
    std::set<std::string> channelDefinitions;
};

// Definitions by identifier; the first one read under an identifier stays.
struct DcfDefinitions {
    std::map<std::string, DcfAttenuatorDefinition> attenuatorDefinitions;
    std::map<std::string, DcfRelayDefinition> relayDefinitions;
    std::map<std::string, ChannelDefinition> channelDefinitions;
};

// Everything the module pass of the main document yields.
struct DcfModule {
    DcfSystem system;
    std::set<std::string> libraries; // read in ascending byte order of their names
    std::vector<DcfParallelIO> parallelIOs;
    std::vector<DcfAttenuator> attenuators;
    std::vector<DcfRelay> relays; // from "relays", "passiveDevices" and inside "attenuator"
    std::map<std::int32_t, std::string> relayDefinitionRemaps; // key -> relay definition id
    std::map<std::int32_t, std::int32_t> portRemaps;           // position -> position
    std::vector<DcfChannel> channels;
    std::vector<DcfMultiWireChannel> multiWireChannels;
};
