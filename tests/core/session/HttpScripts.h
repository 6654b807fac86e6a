#pragma once
// Scripted emulator replies of the session tests: a listing, a value, a bare status.
#include <initializer_list>

#include "emulator/HttpReply.h"

inline jboe::Object listingOf(std::initializer_list<jboe::Object> entries) {
    jboe::Object listing;
    listing.resize(0);
    for (const auto& entry : entries)
        listing[listing.size()] = entry;
    return listing;
}

inline emulator::HttpScript scriptedValue(const jboe::Object& value) {
    emulator::HttpScript script;
    script.value = value;
    return script;
}

inline emulator::HttpScript scriptedStatus(int status) {
    emulator::HttpScript script;
    script.status = status;
    return script;
}
