/*
 * Gives the path capability its error texts and raises its unknown-channel errors. A single table
 * pairs codes with texts, and registration walks it to load them into the error manager, which has
 * to happen before a formatted message can carry them. The offending channel name travels inside
 * the exception's message, behind the manager's text for the code.
 */
#include "switch/path/PathMessages.h"

#include <string>

#include "link/errors/ErrorManager.h"
#include "link/errors/InternalException.h"

namespace {

struct PathMessage {
    ErrorCode code;
    const char* text;
};

// The switch-class codes have no built-in text; without these they would leave with an undefined one.
const PathMessage kMessages[] = {
    {kPathInvalidString, "Invalid path list string."},
    {kPathJointNotConfiguration,
     "One of the non-terminal channels in the path is not a configuration channel."},
    {kPathLegWithoutFirst, "A leg in the path does not begin with a channel name."},
    {kPathLegMissingSecond, "A leg in the path is missing the second channel."},
    {kPathLegSameChannels, "The first and the second channels in the leg are the same."},
    {kPathChannelDuplicated, "A channel name is duplicated in the path string."},
    {kPathLegsNotJoined,
     "The first channel of a leg in the path is not the same as the second channel in the previous leg."},
    {kPathMaxTimeExceeded, "Maximum time exceeded before the operation completed."},
};

} // namespace

void registerPathMessages(ErrorManager& errors) {
    for (const auto& m : kMessages)
        errors.addMessage(m.code, m.text);
}

// The name is copied into the message, so the caller's view need only stay valid during the call.
void raiseUnknownChannel(const ErrorManager& errors, ErrorCode code, std::string_view name) {
    throw InternalException(code, errors.formatMessage(code) + " (Channel: '" + std::string(name) + "')");
}
