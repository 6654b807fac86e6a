#pragma once
// What the scan operations reach the cards with: the session's modules in module-list order, the
// device link and the error texts. Built from the driver object for one call.
#include <deque>
#include <string>
#include <vector>

#include "core/frame/CardFailure.h"
#include "link/device/ClientManager.h"
#include "link/errors/ErrorManager.h"
#include "link/http/TransferExceptions.h"
#include "link/jboe/Object.h"
#include "platform/ThreadCancellation.h"
#include "switch/driver/CardRound.h"
#include "switch/model/ModuleEntry.h"

class ImpZeltoInherent;

// One card's stop: the first failure of its abort and its clear (the abort's where it failed), and
// whether the card took either, so that it plays no more of its list.
struct CardStop {
    CardReply reply;
    bool stopped = false;
};

struct ScanModules {
    ClientManager& link;
    ErrorManager& errors;
    const std::deque<ModuleEntry>& modules;

    TarloClient* tarlo() const { return link.getTarloClient(); }
    // Writes value at the module's object path followed by key.
    void put(const ModuleEntry& module, const std::string& key, const jboe::Object& value = {}) const {
        link.putValue(module.path + key, value);
    }
    // A failed Tarlo exchange leaves at once, logged, as Wardek::ZeltoException with its code's text.
    void check(ErrorCode code) const {
        if (code != 0) errors.throwFormatted(code);
    }
    // The same for one card of a call that addresses several: the failure names the card.
    void checkOn(const ModuleEntry& module, ErrorCode code) const {
        if (code != 0) raiseForCard(module.slot, code, errors.formatMessage(code));
    }
    // Runs one card's step of such a call; whatever it raises leaves as that card's failure.
    template <class Step> void onCard(const ModuleEntry& module, Step&& step) const {
        runForCard(module.slot, std::forward<Step>(step));
    }
    // Stops the module's scan where it is; its list stays in the card. 0 or the Tarlo failure; an
    // object-protocol failure leaves as the device link raises it.
    ErrorCode abortScan(const ModuleEntry& module) const;
    // The clear of the card's scan memory, so that no later start or trigger plays the list again:
    // as abortScan.
    ErrorCode clearScan(const ModuleEntry& module) const;
    // The abort, then the clear, the clear after a refused abort too (not after one the card gave no
    // answer to): a card that takes either plays no more of its list (an aborted scan takes no
    // trigger, a cleared memory holds no list), and `stopped` says so. The first failure, a Tarlo
    // code returned, an object-protocol failure raised once the clear was tried.
    ErrorCode stopScan(const ModuleEntry& module, bool& stopped) const;
    // The same for every card at these positions of the module list at once: the abort to every
    // card, then the clear to each that took it or refused it, each round within its deadline
    // (CardRound.h). The cards' stops in the order of the positions.
    std::vector<CardStop> stopEvery(const std::vector<std::size_t>& positions,
                                    CardRoundClock::time_point abortEnd,
                                    CardRoundClock::time_point clearEnd) const;
};

// Whether a card answered a request with a refusal of its own (a Tarlo status, an HTTP status of
// 400 or more), rather than not at all or with a reply the stack could not read.
bool refusedByCard(ErrorCode code);
bool refusedByCard(const jboe::BadTransfer& failure);

// The positions 0 .. cards - 1 of a module list: a round to every card.
std::vector<std::size_t> everyPosition(std::size_t cards);

ScanModules scanModulesOf(ImpZeltoInherent* core);
