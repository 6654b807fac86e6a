#pragma once
// Names of channels in the routing model. Channel references of a module definition are local to
// the card unless they say otherwise: "_com_X" is X shared by every card, "_prev_X" / "_next_X" is X
// on the card in the slot one lower / higher.
#include <string>

// The routing model's name of reference r on the card with qualifier q (decimal slot and "!").
std::string resolveChannelName(const std::string& q, const std::string& r);

// q with the first run of decimal digits moved by delta ("5!" and -1 give "4!"); empty when q has
// no digit.
std::string neighbourQualifier(const std::string& q, int delta);
