#pragma once
// The class-compliant scan interface.
#include <cstdint>

class LibSwitchScan {
public:
    virtual ~LibSwitchScan() = default;
    // The other scan operations come with the scan part's own files.
    virtual std::int32_t get_NumberOfColumns(std::int32_t& val) = 0;
    virtual std::int32_t get_NumberOfRows(std::int32_t& val) = 0;
};
