/*
 * Gives a parallel port one data and mask interface over three kinds of backing: relay coils, a
 * card spoken to with Tarlo messages, and a card addressed by object keys. Every access tests
 * soft() first and tarloModule second. The fields data and outputEnableMask remember what was last
 * written, so that WriteMaskedOutput and DisableOutputs can change single bits without reading the
 * card. They are updated after the write has succeeded, never before. Coil ports change the
 * commanded relay image and then send it.
 */
#include "switch/parts/ImpSwitchParallelIO.h"

#include <deque>

#include "core/frame/MethodFrame.h"
#include "link/device/ClientManager.h"
#include "link/errors/CommonErrorCodes.h"
#include "link/tarlo/TarloMessage.h"
#include "switch/coils/CoilTransfer.h"
#include "switch/coils/SwitchModelAccess.h"
#include "switch/coils/TarloExchange.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/model/ImpSwitchState.h"
#include "switch/parts/TarloPioAck.h"

namespace {

using frame::kConnected;
using frame::kNotScanning;

constexpr std::uint32_t kReadData = 0x10019;
constexpr std::uint32_t kReadMask = 0x1001B;
constexpr ErrorCode kInvalidValue = commonCode::kInvalidValue;
constexpr ErrorCode kPropertyNotSupported = commonCode::kPropertyNotSupported;
// The widest port one 32-bit value can drive.
constexpr std::size_t kMaxSoftBits = 31;

} // namespace

ImpSwitchParallelIO::ImpSwitchParallelIO(ImpZeltoInherent* core, const ParallelIOEntry& entry)
    : core(core), kind(entry.kind), moduleIndex(entry.moduleIndex), bitOffsets(entry.bitOffsets),
      boardNumber(entry.boardNumber) {
    const ModuleEntry& module = switchOf(core).switchState->modules.at(static_cast<std::size_t>(moduleIndex));
    name = instrumentNamePrefix(module.slot) + entry.name;
    tarloModule = module.transport == kTransportTarlo;
    tarloNode = module.tarloNode;
    // The module path must end in a slash, as none is added: path "a/" and board 1 give
    // "a/parallel_io/1/". Tarlo modules address the board by number and leave the prefix empty.
    if (!tarloModule) objectPrefix = module.path + "parallel_io/" + std::to_string(boardNumber) + "/";
    Data = {this, &LibSwitchParallelIO::get_Data, &LibSwitchParallelIO::put_Data};
    OutputEnableMask = {this, &LibSwitchParallelIO::get_OutputEnableMask,
                        &LibSwitchParallelIO::put_OutputEnableMask};
}

std::int32_t ImpSwitchParallelIO::get_OutputEnableMask(std::int32_t& val) {
    static constexpr frame::MethodSpec kSpec{"ImpSwitchParallelIO::get_OutputEnableMask", kConnected};
    return frame::run(*core, kSpec, {}, [&] {
        if (soft()) frame::raise(core->errorManager(), kPropertyNotSupported, "OutputEnableMask");
        if (tarloModule) {
            // The answer comes from the card, not from outputEnableMask, and the remembered mask
            // is not refreshed by it.
            val = readTarlo(kReadMask);
            return;
        }
        jboe::Object value;
        switchOf(core).clientManager->getValue(objectPrefix + "output_mask", value);
        val = value.asInt();
    });
}

std::int32_t ImpSwitchParallelIO::put_OutputEnableMask(std::int32_t val) {
    static constexpr frame::MethodSpec kSpec{"ImpSwitchParallelIO::put_OutputEnableMask",
                                             kConnected | kNotScanning};
    return frame::run(*core, kSpec, {{"val", val}}, [&] {
        if (soft()) frame::raise(core->errorManager(), kPropertyNotSupported, "OutputEnableMask");
        // If this throws, the assignment below is skipped and the remembered mask stays at its
        // earlier value.
        writeMask(val);
        // The verification output merges with what the user enabled, never with an older mask.
        outputEnableMask = val;
    });
}

std::int32_t ImpSwitchParallelIO::get_Data(std::int32_t& val) {
    static constexpr frame::MethodSpec kSpec{"ImpSwitchParallelIO::get_Data", kConnected};
    return frame::run(*core, kSpec, {}, [&] {
        if (soft()) {
            // A coil port has no input lines, so its data is put together from the states of the
            // relays at bitOffsets.
            val = switchOf(core).GetRelayBits(moduleIndex, bitOffsets);
        } else if (tarloModule) {
            val = readTarlo(kReadData);
        } else {
            jboe::Object value;
            // Reads the "input" key, whereas writing uses "output", so the result need not equal
            // the value last written.
            switchOf(core).clientManager->getValue(objectPrefix + "input", value);
            val = value.asInt();
        }
    });
}

std::int32_t ImpSwitchParallelIO::put_Data(std::int32_t val) {
    static constexpr const char* kName = "ImpSwitchParallelIO::put_Data";
    static constexpr frame::MethodSpec kSpec{kName, kConnected | kNotScanning};
    return frame::run(*core, kSpec, {{"val", val}}, [&] {
        if (soft()) {
            // A port of 32 or more coils cannot be driven by one 32-bit value at all.
            const std::size_t n = bitOffsets.size();
            // With 4 coils the limit is 1 << 4 = 16: 15 passes and 16 is refused. A negative value
            // becomes a huge unsigned one and is refused too, as -1 turns into 4294967295. The
            // size test has to come first, because shifting a 32-bit value by 32 or more is
            // undefined.
            if (n > kMaxSoftBits || static_cast<std::uint32_t>(val) >= (1u << n))
                frame::raise(core->errorManager(), kInvalidValue, std::to_string(val), kName, "val");
            // Mask -1 has all bits set, so every coil of the port takes its bit from val.
            writeCoils(val, -1, true);
        } else {
            writeData(val);
        }
        // The verification output merges with what the user wrote, never with older data.
        data = val;
    });
}

void ImpSwitchParallelIO::WriteMaskedOutput(std::int32_t value, std::int32_t mask) {
    // Bits inside the mask come from value, the others from the last written data: data 1100,
    // value 0001 and mask 0011 give 1101. The enable mask only gains bits, so 0100 becomes 0111.
    const std::int32_t newData = (value & mask) | (data & ~mask);
    const std::int32_t newMask = outputEnableMask | mask;
    if (soft()) {
        // Coils are sent unverified: this runs inside the verified write that found a mismatch.
        writeCoils(value, mask, false);
    } else if (tarloModule) {
        // Data goes out before the mask, so that a newly enabled output starts with its new level
        // rather than the old one.
        writeData(newData);
        writeMask(newMask);
    } else {
        switchOf(core).clientManager->putAddresses({objectPrefix + "output", objectPrefix + "output_mask"},
                                                   {jboe::Object(newData), jboe::Object(newMask)});
    }
    data = newData;
    outputEnableMask = newMask;
}

void ImpSwitchParallelIO::DisableOutputs(std::int32_t mask) {
    // Enabled 0111 with mask 0011 leaves 0100. For a coil port nothing is sent and no coil moves;
    // just the remembered mask changes. The remembered data is untouched in all cases.
    const std::int32_t newMask = outputEnableMask & ~mask;
    if (!soft()) writeMask(newMask);
    outputEnableMask = newMask;
}

std::int32_t ImpSwitchParallelIO::readTarlo(std::uint32_t command) {
    ImpSwitch& driver = switchOf(core);
    TarloClient* client = driver.clientManager->getTarloClient();
    std::int32_t board = boardNumber;
    // The number passed to tarloItemsFailure is the count of items the format must transfer: one
    // for the board here, two for the reply below. The first failure is kept in e and skips the
    // later steps.
    ErrorCode e = tarloItemsFailure(tarloSendCommand(client, tarloNode, command, "%4", &board), 1);
    std::int32_t status = 0;
    std::int32_t value = 0;
    if (e == 0) {
        // The receive call takes the node by pointer, so it gets a copy and tarloNode cannot be
        // altered.
        int node = tarloNode;
        // The reply is awaited under the bitwise complement of the command: 0x10019 is answered as
        // 0xFFFEFFE6.
        e = tarloItemsFailure(tarloReceiveReply(client, &node, ~command, "%4 %4", &status, &value), 2);
    }
    // The card's own status counts once the exchange itself has worked; before that it is merely
    // the initial zero.
    if (e == 0) e = status;
    if (e != 0) driver.errorManager().throwFormatted(e);
    return value;
}

void ImpSwitchParallelIO::writeTarlo(std::uint32_t command, std::int32_t value) {
    ImpSwitch& driver = switchOf(core);
    TarloClient* client = driver.clientManager->getTarloClient();
    std::int32_t board = boardNumber;
    ErrorCode e = tarloItemsFailure(tarloSendCommand(client, tarloNode, command, "%4 %4", &board, &value), 2);
    // The acknowledgement is a status alone; a reply that carries more is not one.
    if (e == 0)
        e = command == kTarloPioWriteData ? tarloPioDataAck(client, tarloNode)
                                          : tarloPioMaskAck(client, tarloNode);
    // A failed send skips the acknowledgement and arrives here with its own code, so both kinds of
    // failure are raised in one place.
    if (e != 0) driver.errorManager().throwFormatted(e);
}

// Not for coil ports: the callers of writeData and writeMask rule out soft() first, because a coil
// port may also sit on a Tarlo module and would otherwise be sent a port command.
void ImpSwitchParallelIO::writeData(std::int32_t value) {
    if (tarloModule) return writeTarlo(kTarloPioWriteData, value);
    switchOf(core).clientManager->putValue(objectPrefix + "output", jboe::Object(value));
}

void ImpSwitchParallelIO::writeMask(std::int32_t value) {
    if (tarloModule) return writeTarlo(kTarloPioWriteMask, value);
    switchOf(core).clientManager->putValue(objectPrefix + "output_mask", jboe::Object(value));
}

void ImpSwitchParallelIO::writeCoils(std::int32_t value, std::int32_t mask, bool verified) {
    ImpSwitch& driver = switchOf(core);
    CoilStateBits& image = coilStateAt(driver.switchState->images.commanded, moduleIndex);
    // The bound of 32 keeps the shifts below valid when a port lists more coils than the value has
    // bits.
    for (std::size_t i = 0; i < bitOffsets.size() && i < 32; ++i) {
        // A negative offset marks a bit without a coil. With offsets {5, -1, 7}, value 101 and
        // mask -1, relay bits 5 and 7 are set and the middle one is passed over. Coils outside the
        // mask keep their commanded state.
        if (bitOffsets[i] < 0 || !((static_cast<std::uint32_t>(mask) >> i) & 1u)) continue;
        image.SetBit(static_cast<std::uint32_t>(bitOffsets[i]),
                     (static_cast<std::uint32_t>(value) >> i) & 1u);
    }
    // The verified route sends through the driver and is not limited to this card.
    if (verified) return driver.WriteCoilStates();
    // Only this card's coils: the verified write around this call still checks the others.
    const CoilContext all = coilContextOf(core);
    // The list holds a copy of this card's entry alone, while link, errors and images are taken
    // from the full context, so the write works with the same images.
    const std::deque<ModuleEntry> own{all.modules.at(static_cast<std::size_t>(moduleIndex))};
    CoilContext card{all.link, all.errors, own, all.images, all.simulate};
    // Has to be set before the transfer is built from the context, as it marks the write as
    // covering less than every card.
    card.everyCard = false;
    CoilTransfer(card, nullptr).write();
}
