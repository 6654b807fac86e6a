#pragma once
// What the session knows of each card's scan, by module position, whatever the other cards say: it
// scans, it does not, or it is not known (it gave no answer in time, or said that it cannot say).
// How a later call asks a card follows from it: a card that has answered the question (and not gone
// silent since) is asked with the link's own time-out; one never heard, not known, or silent once
// since its last answer, only within the question's bound; one silent a second time is asked no
// more until a scan is started, and taken as not scanning by the poll meanwhile, so that it holds up
// no later call. What the session does with a card follows from it too: a card whose scan it does
// not know to be stopped is stopped by every stop and gets no relay a routing call would close.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "switch/scan/ScanQuestion.h"

class CardScans {
public:
    enum class Known : std::uint8_t { NotScanning, Scanning, NoAnswer, CannotSay };

    // The cards of a new session: each not scanning, none heard or silent yet.
    void reset(std::size_t cards);

    // What an ask within the bound heard. An answer clears the card's silences; a card silent for
    // the first time since its last answer (or not reached before the time ran out) is asked once
    // more by the next call that needs to know; one silent again without an answer between is
    // silent a second time.
    void record(const ScanAnswers& answers);
    // A card asked with the link's own time-out answered; one that could not say counts as not
    // scanning.
    void answered(std::size_t k, ScanAnswer answer);
    // Every card took a start: each scans, and each is asked again.
    void started(std::size_t cards);
    // The card took its stop: whatever it says before its next start, it does not scan.
    void stopped(std::size_t k);
    // The card refused a stop (or gave it no answer): it may still play its list, so the session
    // sends it nothing that moves a scan until it takes one, and asks it again.
    void stopRefused(std::size_t k);

    Known known(std::size_t k) const;
    // A scan may run on the card for all the session knows: it is not known to be stopped.
    bool mayScan(std::size_t k) const { return known(k) != Known::NotScanning; }
    // A stop the card refused is still owed.
    bool stopOwed(std::size_t k) const;
    // Whether any card may scan, or owes a stop.
    bool anyMayScan() const;
    // Silent a second time: not asked until a start, taken as not scanning by the poll.
    bool deaf(std::size_t k) const;
    // Asked only within the question's bound.
    bool bounded(std::size_t k) const;
    // The cards that gave the open no answer and are to be asked once more, in the order the next
    // ask takes (those the time ran out before come first).
    std::vector<std::size_t> toAskAgain() const;
    // Whether there is any: the guards of every call ask it, so it builds nothing.
    bool anyToAskAgain() const;

private:
    struct Card {
        Known known = Known::NotScanning;
        // Answered the question since the session began.
        bool heard = false;
        bool wentSilent = false;
        bool deaf = false;
        // Took a stop since the last start: an answer that says nothing leaves it stopped.
        bool stopped = false;
        bool stopOwed = false;
        // Gave the open no answer (or was not reached by it) and is to be asked once more.
        bool dueAgain() const { return known == Known::NoAnswer && !deaf; }
    };
    const Card* find(std::size_t k) const { return k < cards_.size() ? &cards_[k] : nullptr; }
    Card& at(std::size_t k);
    // What a card's answer, or its silence, tells.
    void note(Card& card, ScanAnswer answer);

    std::vector<Card> cards_;
    std::vector<std::size_t> askOrder_;
};
