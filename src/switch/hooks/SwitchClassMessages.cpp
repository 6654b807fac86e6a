/*
 * Keeps the switch class's error codes with their English texts in one constant table and hands
 * them to an error manager entry by entry. The codes that other parts raise by name come from the
 * header, and the rest are written out in the table.
 */
#include "switch/hooks/SwitchClassMessages.h"

#include "link/errors/ErrorManager.h"

namespace {

struct ClassMessage {
    ErrorCode code;
    const char* text;
};

// Entries run in code order, with the named constants in their numeric places: kSwitchScanning is
// 0x80042006 and so follows 0x80042005. The last two codes have the top bit clear, so as signed
// 32-bit numbers they are positive while the others are negative. 0x00042001 and 0x80042001 are
// therefore separate entries with unrelated texts.
constexpr ClassMessage kClassMessages[] = {
    {errorCode(0x80041001), "The trigger source is not set to software trigger."},
    {errorCode(0x80042001), "Invalid path list string."},
    {errorCode(0x80042002), "The given scan list string does not have the correct syntax."},
    {errorCode(0x80042003), "One of the channels in the path is a configuration channel that is in use."},
    {errorCode(0x80042004), "No scan list specified."},
    {errorCode(0x80042005), "The specified path list string is empty."},
    {kSwitchScanning, "The switch module is currently scanning through the scan list."},
    {kSwitchNotScanning, "The switch module is not currently scanning through the scan list."},
    {errorCode(0x80042008), "No explicit path exists between the channels."},
    {errorCode(0x80042009), "An explicit connection to a configuration channel is not allowed."},
    {errorCode(0x8004200A), "One of the non-terminal channels in the path is not a configuration channel."},
    {errorCode(0x8004200B), "A connection between two different sources is not allowed."},
    {errorCode(0x8004200C), "An explicit connection between the channels already exists."},
    {errorCode(0x8004200D), "A leg in the path does not begin with a channel name."},
    {errorCode(0x8004200E), "A leg in the path is missing the second channel."},
    {errorCode(0x8004200F), "The first and the second channels in the leg are the same."},
    {errorCode(0x80042010), "A channel name is duplicated in the path string."},
    {errorCode(0x80042011), "No path was found between the two channels."},
    {errorCode(0x80042012),
     "The first channel of a leg in the path is not the same as the second channel in the previous leg."},
    {errorCode(0x80042013), "The path contains a leg with two channels that cannot be directly connected."},
    {errorCode(0x80042014), "A leg in the path contains two channels that are already directly connected."},
    {errorCode(0x80042015), "A channel cannot be connected to itself."},
    {kSwitchMaxTimeExceeded, "Maximum time exceeded before the operation completed."},
    {errorCode(0x00042001), "Some connections remain after disconnecting."},
    {errorCode(0x00042002), "The implicit connection exists between the channels."},
};

} // namespace

// Since a code keeps the text it already has, whatever was registered earlier wins over this
// table. For the same reason, a code listed twice here would keep its first text.
void registerSwitchClassMessages(ErrorManager& errors) {
    for (const ClassMessage& message : kClassMessages)
        errors.addMessage(message.code, message.text);
}
