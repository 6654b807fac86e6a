#pragma once
// Emulated Tarlo mainframes for the device-link tests.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "emulator/TarloEmulator.h"

// A started emulator at the address whose slots answer identify with status 0 and the given class.
inline std::unique_ptr<emulator::TarloEmulator>
startTarloCard(const std::string& address, const std::map<int, std::int32_t>& classBySlot) {
    auto card = std::make_unique<emulator::TarloEmulator>(address);
    EXPECT_TRUE(card->start()) << address;
    for (const auto& [slot, classId] : classBySlot)
        card->setIdentify(slot, 0, classId);
    return card;
}
