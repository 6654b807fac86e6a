#pragma once
// What the session knows of each card's scan, by module position, whatever the other cards say: it
// scans, it does not, or it is not known (it gave no answer in time, or said that it cannot say).
// How a later call asks a card follows from it: a card that has always answered is asked with the
// link's own time-out; one not known, or one that went silent once, only within the question's
// bound; one silent a second time is asked no more until a scan is started, and taken as not
// scanning meanwhile, so that it holds up no later call.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "switch/scan/ScanQuestion.h"

class CardScans {
public:
    enum class Known : std::uint8_t { NotScanning, Scanning, NoAnswer, CannotSay };

    // The cards of a new session: each not scanning, none silent yet.
    void reset(std::size_t cards);

    // What an ask within the bound heard. A card silent for the first time (or not reached before
    // the time ran out) is asked once more by the next call that needs to know; one that gave no
    // answer before, or was not heard from since, was silent a second time.
    void record(const ScanAnswers& answers);
    // A card asked with the link's own time-out answered.
    void answered(std::size_t k, bool scanning);
    // Every card took a start: each scans, and each is asked again.
    void started(std::size_t cards);
    // The card took its stop: whatever it said before, it does not scan now.
    void stopped(std::size_t k);

    Known known(std::size_t k) const;
    // A scan may run on the card for all the session knows.
    bool mayScan(std::size_t k) const { return known(k) != Known::NotScanning; }
    // Silent a second time: not asked until a start, taken as not scanning.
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
        bool wentSilent = false;
        bool deaf = false;
        // Gave the open no answer (or was not reached by it) and is to be asked once more.
        bool dueAgain() const { return known == Known::NoAnswer && !deaf; }
    };
    const Card* find(std::size_t k) const { return k < cards_.size() ? &cards_[k] : nullptr; }
    Card& at(std::size_t k);

    std::vector<Card> cards_;
    std::vector<std::size_t> askOrder_;
};
