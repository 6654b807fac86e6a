#pragma once
// One parallel I/O port as the COM layer reaches it: its data and its output-enable mask.
#include <cstdint>

#include "core/capabilities/PropertyBinding.h"

class LibSwitchParallelIO {
public:
    virtual ~LibSwitchParallelIO() = default;
    virtual std::int32_t get_OutputEnableMask(std::int32_t& val) = 0;
    virtual std::int32_t put_OutputEnableMask(std::int32_t val) = 0;
    virtual std::int32_t get_Data(std::int32_t& val) = 0;
    virtual std::int32_t put_Data(std::int32_t val) = 0;

    PropertyBinding<LibSwitchParallelIO, std::int32_t> Data;
    PropertyBinding<LibSwitchParallelIO, std::int32_t> OutputEnableMask;
};
