#pragma once
// The cards' own self-test as the COM layer reaches it: start it, read its combined status with
// each card's message, and read each card's report.
#include <cstdint>
#include <string>

class LibSwitchSelfTest {
public:
    virtual ~LibSwitchSelfTest() = default;
    virtual std::int32_t Initiate() = 0;
    virtual std::int32_t GetStatus(std::int32_t* status, std::string* message) = 0;
    virtual std::int32_t get_Report(std::string* report) = 0;
};
