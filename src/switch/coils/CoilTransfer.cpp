#include "switch/coils/CoilTransfer.h"

#include <exception>
#include <set>

#include "core/frame/CardFailure.h"
#include "link/errors/InternalException.h"
#include "link/errors/ZeltoSwitchErrorCodes.h"
#include "platform/ThreadCancellation.h"
#include "switch/coils/TarloExchange.h"
#include "switch/driver/CardTurns.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/hooks/SwitchClassMessages.h"

namespace {

constexpr std::uint32_t kWriteCoils = 0x1002A;
constexpr std::uint32_t kWaitDebounce = 0x10004;
constexpr std::int32_t kDebounceMs = 60000;
constexpr ErrorCode kMaxTimeExceeded = kSwitchMaxTimeExceeded;

bool hasRange(const CoilStateBits& image) {
    return image.firstDirty >= 0 && image.lastDirty >= 0 && image.firstDirty <= image.lastDirty;
}

std::uint32_t wordAt(const CoilStateBits& image, std::int32_t n) {
    return n >= 0 && static_cast<std::size_t>(n) < image.words.size() ? image.words[n] : 0;
}

// The object at path: an array of integers, each cut to 32 bits.
std::vector<std::uint32_t> readWords(ClientManager& link, const std::string& path) {
    jboe::Object value;
    link.getValue(path, value);
    std::vector<std::uint32_t> words(value.size());
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<std::uint32_t>(value.at(i).asInt64());
    return words;
}

// A changed image that no module writes would be answered as sent though no card took it (two
// modules standing for one card leave the other's image so): refused before any card is written.
void requireAWriterForEachChange(const CoilContext& context) {
    const std::vector<CoilStateBits>& images = context.images.commanded;
    std::vector<bool> written(images.size(), false);
    for (const ModuleEntry& module : context.modules)
        if (module.moduleIndex >= 0 && static_cast<std::size_t>(module.moduleIndex) < images.size())
            written[static_cast<std::size_t>(module.moduleIndex)] = true;
    for (std::size_t i = 0; i < images.size(); ++i) {
        if (written[i] || !hasRange(images[i])) continue;
        const ErrorCode code = E_ZELTOSWITCH_INTERNAL;
        throw InternalException(
            code, context.errors.formatMessage(code, "no module writes the changed coil states of card " +
                                                         std::to_string(i)));
    }
}

} // namespace

CoilTransfer::CoilTransfer(const CoilContext& context, VerificationOutput* verification)
    : context_(context), verification_(verification) {}

TarloClient* CoilTransfer::tarlo() {
    return context_.link.getTarloClient();
}

void CoilTransfer::read(const std::set<std::int32_t>* only) {
    // Every card is read, also after another's failure; the first object-protocol failure is raised,
    // else the last Tarlo one, as the failure of its card.
    int failure = 0;
    std::int32_t failedSlot = 0;
    std::exception_ptr objectFailure;
    std::int32_t objectFailedSlot = 0;
    std::vector<CoilStateBits>& images = context_.readImage();
    for (const ModuleEntry& module : context_.modules) {
        if (only && only->count(module.moduleIndex) == 0) continue;
        CoilStateBits& image = coilStateAt(images, module.moduleIndex);
        if (module.transport == kTransportTarlo) {
            const auto n =
                static_cast<std::int32_t>(coilStateAt(context_.images.open, module.moduleIndex).words.size());
            TarloClient* client = tarlo();
            const int sent = ImpSwitch::SendReadCoils(client, module.tarloNode, 0, n, 0);
            TarloWords coils;
            TarloWords conf;
            const int received = ImpSwitch::ReceiveCoils(client, module.tarloNode, &coils.count, &coils.data,
                                                         &conf.count, &conf.data);
            if (const int outcome = received != 0 ? received : sent; outcome != 0) {
                failure = outcome;
                failedSlot = module.slot;
            }
            // A card that did not answer keeps the image the driver had.
            if (received != 0) continue;
            image.SetWords(coils.data, static_cast<std::size_t>(coils.size()));
        } else {
            try {
                const std::vector<std::uint32_t> words =
                    readWords(context_.link, module.path + "coil_states");
                for (std::size_t i = 0; i < words.size(); ++i)
                    image.SetWord(static_cast<std::int32_t>(i), words[i]);
            } catch (...) {
                if (unwindingCancelledThread()) throw;
                if (!objectFailure) {
                    objectFailure = std::current_exception();
                    objectFailedSlot = module.slot;
                }
                continue;
            }
        }
        image.firstDirty = image.lastDirty = -1;
        if (&images == &context_.images.commanded) context_.images.refused.erase(module.moduleIndex);
    }
    if (objectFailure) throw CardFailure{objectFailedSlot, objectFailure};
    if (failure != 0)
        throw CardFailure{failedSlot, std::make_exception_ptr(InternalException(
                                          failure, context_.errors.formatMessage(failure)))};
}

void CoilTransfer::write() {
    // A simulated session has no card to take the words: the model's images are all there is, and
    // their changed ranges stay as they are.
    if (context_.simulate) return;
    if (context_.everyCard) requireAWriterForEachChange(context_);
    int failure = 0;
    std::int32_t failedSlot = 0;
    std::exception_ptr objectFailure;
    std::int32_t objectFailedSlot = 0;
    mismatch_ = false;
    auto& refused = context_.images.refused;
    for (const ModuleEntry& module : context_.modules) {
        CoilStateBits& image = coilStateAt(context_.images.commanded, module.moduleIndex);
        if (context_.turns) context_.turns->next();
        bool written = true;
        if (hasRange(image)) {
            const std::int32_t first = image.firstDirty;
            const std::int32_t count = image.lastDirty - first + 1;
            // Words this call did not change, which the card refused to an earlier call: sent again,
            // but a second refusal is that call's failure, answered already, not this one's.
            const auto earlier = refused.find(module.moduleIndex);
            const bool owedOnly = earlier != refused.end() && earlier->second == image.words;
            if (module.transport == kTransportTarlo) {
                if (const int outcome = exchange([&] { return writeTarlo(module, image, first, count); });
                    outcome != 0) {
                    if (!owedOnly) {
                        failure = outcome;
                        failedSlot = module.slot;
                    }
                    written = false;
                } else if (verification_) {
                    if (const int checked =
                            exchange([&] { return verifyTarlo(module, image, first, count); });
                        checked != 0) {
                        failure = checked;
                        failedSlot = module.slot;
                    }
                }
            } else {
                // As for a Tarlo card, a card that refuses its image keeps no other card from its
                // own; the first such failure is raised once every card had its turn.
                try {
                    exchange([&] {
                        writeObject(module, image, first);
                        return 0;
                    });
                } catch (...) {
                    if (unwindingCancelledThread()) throw;
                    if (!objectFailure && !owedOnly) {
                        objectFailure = std::current_exception();
                        objectFailedSlot = module.slot;
                    }
                    written = false;
                }
            }
        }
        if (!written) {
            refused[module.moduleIndex] = image.words;
            continue;
        }
        refused.erase(module.moduleIndex);
        // A card that did not take its words keeps their range, so the next write sends them again;
        // its latching-reset coils stay set so that their pulse is not lost either.
        image.firstDirty = image.lastDirty = -1;
        image.ClearBits(coilStateAt(context_.images.latchingReset, module.moduleIndex));
        if (hasRange(image) && !verification_) {
            if (const int settled = exchange([&] { return settle(module); }); settled != 0) {
                failure = settled;
                failedSlot = module.slot;
            }
        }
    }
    // Raised as the device link raised it, before anything else is driven or reported.
    if (objectFailure) raiseFrom(objectFailedSlot, objectFailure);
    if (verification_ && verification_->selector.state != 2 && verification_->valid()) {
        verification_->clearError();
        verification_->selector.state = 2;
    }
    if (mismatch_) {
        const ErrorCode code = E_ZELTOSWITCH_FPGA_READBACK_MISMATCH;
        throw InternalException(code, context_.errors.formatMessage(code));
    }
    if (failure != 0)
        raiseFrom(failedSlot, std::make_exception_ptr(
                                  InternalException(failure, context_.errors.formatMessage(failure))));
}

void CoilTransfer::raiseFrom(std::int32_t slot, const std::exception_ptr& failure) const {
    throw CardFailure{slot, failure};
}

int CoilTransfer::writeTarlo(const ModuleEntry& module, CoilStateBits& image, std::int32_t first,
                             std::int32_t count) {
    TarloClient* client = tarlo();
    std::uint8_t all = 0xFF;
    std::uint32_t* words = image.words.data() + first;
    const int sent = tarloItemsFailure(
        tarloSendCommand(client, module.tarloNode, kWriteCoils, "%1 %4 %a4", &all, &first, &count, &words),
        4);
    std::int32_t status = 0;
    int node = module.tarloNode;
    const int received = tarloItemsFailure(tarloReceiveReply(client, &node, ~kWriteCoils, "%4", &status), 1);
    return tarloOutcome(sent, received, status);
}

int CoilTransfer::verifyTarlo(const ModuleEntry& module, const CoilStateBits& image, std::int32_t first,
                              std::int32_t count) {
    TarloClient* client = tarlo();
    const bool readable = coilStateAt(context_.images.readbackAvailable, module.moduleIndex).Count() > 0;
    const int sent = ImpSwitch::SendReadCoils(client, module.tarloNode, first, count, readable ? 0xFF : 0);
    TarloWords coils;
    TarloWords conf;
    const int received =
        ImpSwitch::ReceiveCoils(client, module.tarloNode, &coils.count, &coils.data, &conf.count, &conf.data);
    if (received != 0) return received;
    if (sent != 0) return sent;
    for (std::int32_t i = 0; i < coils.size() && static_cast<std::size_t>(first + i) < image.words.size();
         ++i) {
        if (differs(module, image, first + i, coils.at(i), conf.at(i))) {
            signalMismatch();
            break;
        }
    }
    return 0;
}

void CoilTransfer::writeObject(const ModuleEntry& module, const CoilStateBits& image, std::int32_t first) {
    // The card takes its whole image in one write; each word travels as the signed 32-bit value.
    jboe::Object array;
    array.resize(image.words.size());
    for (std::size_t i = 0; i < image.words.size(); ++i)
        array[i] = jboe::Object(static_cast<std::int32_t>(image.words[i]));
    context_.link.putValue(module.path + "coil_states", array);
    if (!verification_) return;

    context_.link.putValue(module.path + "wait_for_debounce", jboe::Object(kDebounceMs));
    const std::vector<std::uint32_t> conf = readWords(context_.link, module.path + "conf_states");
    const std::vector<std::uint32_t> coils = readWords(context_.link, module.path + "coil_states");
    for (auto n = static_cast<std::size_t>(first); n < coils.size() && n < image.words.size(); ++n) {
        const std::uint32_t confidence = n < conf.size() ? conf[n] : 0;
        if (differs(module, image, static_cast<std::int32_t>(n), coils[n], confidence)) {
            signalMismatch();
            break;
        }
    }
}

int CoilTransfer::settle(const ModuleEntry& module) {
    if (module.transport != kTransportTarlo) {
        context_.link.putValue(module.path + "wait_for_debounce", jboe::Object(kDebounceMs));
        return 0;
    }
    TarloClient* client = tarlo();
    std::int32_t ms = kDebounceMs;
    const int sent =
        tarloItemsFailure(tarloSendCommand(client, module.tarloNode, kWaitDebounce, "%4", &ms), 1);
    std::int32_t status = 0;
    std::int32_t debounced = 1;
    int node = module.tarloNode;
    const int received =
        tarloItemsFailure(tarloReceiveReply(client, &node, ~kWaitDebounce, "%4 %4", &status, &debounced), 2);
    if (received != 0) return received;
    if (status != 0) return status;
    if (debounced == 0) return kMaxTimeExceeded;
    return sent;
}

bool CoilTransfer::differs(const ModuleEntry& module, const CoilStateBits& image, std::int32_t n,
                           std::uint32_t coil, std::uint32_t conf) {
    const std::uint32_t avail = wordAt(coilStateAt(context_.images.readbackAvailable, module.moduleIndex), n);
    const std::uint32_t inv = wordAt(coilStateAt(context_.images.readbackInverted, module.moduleIndex), n);
    // An energised coil that the card can read back must also show its confidence (after inversion).
    return coil != wordAt(image, n) || (coil & avail) != (coil & avail & (inv ^ conf));
}

void CoilTransfer::signalMismatch() {
    if (verification_ && verification_->valid()) {
        verification_->setError();
        verification_->selector.state = 1;
    }
    mismatch_ = true;
}

std::int32_t CoilTransfer::relayBits(std::int32_t moduleIndex, const std::vector<std::int32_t>& bits) {
    // The module's own card alone: another card that is gone costs this read nothing.
    const std::set<std::int32_t> own{moduleIndex};
    if (!context_.simulate) read(&own);
    const std::vector<CoilStateBits>& images = context_.readImage();
    if (moduleIndex < 0 || static_cast<std::size_t>(moduleIndex) >= images.size()) return 0;
    const CoilStateBits& image = images[moduleIndex];
    std::uint32_t result = 0;
    for (std::size_t i = 0; i < bits.size() && i < 32; ++i) {
        const auto b = static_cast<std::uint32_t>(bits[i]);
        if (b / 32 < image.words.size() && (image.words[b / 32] >> (b % 32)) & 1u) result |= 1u << i;
    }
    return static_cast<std::int32_t>(result);
}
