#pragma once
// The switch model's list of cards, rebuilt from the device link at every device start-up.
#include <deque>
#include <string>

#include "switch/model/ModuleEntry.h"

class ClientManager;

// One entry per card base path of the link, in the order of its card list; singleModulePrefix
// becomes the only card's slot qualifier, or empty when the link holds another number of cards.
void buildModuleList(ClientManager& link, std::deque<ModuleEntry>& modules, std::string& singleModulePrefix);
