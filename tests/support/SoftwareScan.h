#pragma once
// Starts a scan list on a session in break after make, one software trigger per entry: the start
// most scan tests of the C face share. A step that fails fails the test, with the session's text.
#include <gtest/gtest.h>

#include <string>

#include "ZeltoSwitch.h"
#include "support/LastError.h"

namespace scantest {

inline void startSoftwareScan(ViSession vi, const std::string& list) {
    ASSERT_EQ(ZeltoSwitch_ConfigureScanTriggerEx(vi, 0.0, ZELTOSWITCH_VAL_TRIGGER_INPUT_SW_TRIG_FUNC,
                                                 ZELTOSWITCH_VAL_ADVANCED_OUTPUT_NONE),
              VI_SUCCESS)
        << ivictest::lastError(vi).second;
    ASSERT_EQ(ZeltoSwitch_ConfigureScanListEx(vi, list.c_str(), ZELTOSWITCH_VAL_SCAN_MODE_BREAK_AFTER_MAKE),
              VI_SUCCESS)
        << ivictest::lastError(vi).second;
    ASSERT_EQ(ZeltoSwitch_InitiateScan(vi), VI_SUCCESS) << ivictest::lastError(vi).second;
}

} // namespace scantest
