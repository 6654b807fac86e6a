#pragma once
// Building the configuration request of one device-link call: the addressed nodes joined with ","
// in hosts, their number in sequenceNum until the exchange stamps it, the keys in path, and the
// values, or the single Get marker of a read (and of a write given no values).
#include <deque>
#include <string>
#include <vector>

#include "dds/types/OrvConfiguration.h"
#include "link/jboe/Object.h"

using NodeNames = std::vector<std::string>;

// Raises DDSException when a key or the joined node names exceed their bounds.
topic::OrvConfiguration buildOrvConfigurationRequest(const NodeNames& nodes,
                                                     const std::deque<std::string>& keys,
                                                     const std::deque<jboe::Object>& values = {});
topic::OrvConfiguration buildOrvConfigurationRequest(const NodeNames& nodes, const std::string& key,
                                                     const std::deque<jboe::Object>& values = {});
