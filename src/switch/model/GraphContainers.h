#pragma once
// The routing model's containers the model builders fill (owned by the switch topology).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "switch/routing/BaseChannel.h"
#include "switch/routing/BaseConnection.h"
#include "switch/routing/MetaChannel.h"
#include "switch/routing/MetaConnection.h"

using BaseChannelMap = std::map<std::string, std::unique_ptr<path::BaseChannel>>;
using BaseConnectionList = std::vector<std::unique_ptr<path::BaseConnection>>;
using MetaChannelMap = std::map<std::string, std::unique_ptr<path::MetaChannel>>;
using MetaConnectionList = std::vector<std::unique_ptr<path::MetaConnection>>;
