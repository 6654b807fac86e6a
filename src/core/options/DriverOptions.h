#pragma once
// The session's options, as the option string and its DriverSetup part set them. Every text is
// lower-case and free of white space, because the option string is normalised before it is read.
#include <cstdint>
#include <string>

struct DriverOptions {
    bool Cache = true;
    std::string DriverSetup;          // kept by Reset
    std::string IoResourceDescriptor; // kept by Reset
    bool QueryInstrumentStatus = false;
    bool RangeCheck = true;
    bool RecordCoercions = false;
    bool Simulate = false;
    std::string LogFile;
    std::string SelfTestLogFile;
    std::int32_t DDSDebugLevel = 0;
    std::int32_t DDSTransportDebugLevel = 0;
    std::string LogMode = "w";
    bool PreferPCIeConnection = false;
    bool DDSControl = false;
    bool DDSData = false;
    std::string DDSNetworkInterface;
    std::int32_t DDSDomainId = -1;
    std::int32_t LurakTimeout = 0;
    bool DataReaderEnabled = true;
    std::string Model;

    // Every field back to its default but DriverSetup and IoResourceDescriptor.
    void Reset();
};
