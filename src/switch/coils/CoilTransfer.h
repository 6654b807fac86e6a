#pragma once
// Moves the commanded coil image between the driver and the cards: only the changed word range
// of a Tarlo card in one command, the whole image of an object-protocol card in one write, with an
// optional read-back that compares coils and confidence with what was commanded. A card's failure
// never stops the others: after every card was handled, the first object-protocol failure is raised,
// else the last Tarlo one, each as the failure of its card.
#include <cstdint>
#include <exception>
#include <set>
#include <vector>

#include "switch/coils/CoilContext.h"
#include "switch/driver/CardTurns.h"

class CoilTransfer {
public:
    // verification: the read-back check is made when it is given; null writes without it.
    CoilTransfer(const CoilContext& context, VerificationOutput* verification);

    // Refreshes the image reads report from (CoilContext::readImage) from every card, or from the
    // cards of the module indices `only` holds. A failure leaves as the failure of its card
    // (CardFailure), once every card was read.
    void read(const std::set<std::int32_t>* only = nullptr);
    // Sends the changed words of every card, checks them when verifying, then clears the
    // latching-reset coils and waits for the relays to settle.
    void write();
    // Bit i set when coil bits[i] is set in the module's image as read now; the first 32 entries count.
    std::int32_t relayBits(std::int32_t moduleIndex, const std::vector<std::int32_t>& bits);

private:
    // One exchange with the card, within its turn where the write has a deadline.
    template <class Step> int exchange(Step&& step) { return exchangeIn(context_.turns, step); }
    int writeTarlo(const ModuleEntry& module, CoilStateBits& image, std::int32_t first, std::int32_t count);
    int verifyTarlo(const ModuleEntry& module, const CoilStateBits& image, std::int32_t first,
                    std::int32_t count);
    void writeObject(const ModuleEntry& module, const CoilStateBits& image, std::int32_t first);
    int settle(const ModuleEntry& module);
    bool differs(const ModuleEntry& module, const CoilStateBits& image, std::int32_t n, std::uint32_t coil,
                 std::uint32_t conf);
    void signalMismatch();
    // Raises a card's failure as the failure of that card (CardFailure): a call that moves the relays
    // of several cards must say which one failed.
    [[noreturn]] void raiseFrom(std::int32_t slot, const std::exception_ptr& failure) const;
    TarloClient* tarlo();

    CoilContext context_;
    VerificationOutput* verification_;
    bool mismatch_ = false;
};
