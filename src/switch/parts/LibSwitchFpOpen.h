#pragma once
// The front-panel-open input of the cards as the COM layer reaches it.
#include <cstdint>

class LibSwitchFpOpen {
public:
    virtual ~LibSwitchFpOpen() = default;
    virtual std::int32_t ResetLatchedStatus() = 0;
    virtual std::int32_t get_Enabled(bool* val) = 0;
    virtual std::int32_t put_Enabled(bool val) = 0;
    virtual std::int32_t get_Detection(std::int32_t* val) = 0;
    virtual std::int32_t put_Detection(std::int32_t val) = 0;
    virtual std::int32_t get_CurrentStatus(std::int32_t* val) = 0;
    virtual std::int32_t get_LatchedStatus(std::int32_t* val) = 0;
};
