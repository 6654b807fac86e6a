/*
 * Keeps one state record per card and turns what the cards answer, or fail to answer, into what
 * later calls may assume of them. Answers from record and answered both pass through note, which
 * weighs them against a stop already taken, while started, stopped and stopRefused set the record
 * directly. The queries only read, and a position without a record reads as not scanning.
 */
#include "switch/scan/CardScans.h"

#include <algorithm>

void CardScans::reset(std::size_t cards) {
    cards_.assign(cards, Card{});
    askOrder_.clear();
}

// Growing may move the records, so a reference from an earlier call must not be kept across this
// one.
CardScans::Card& CardScans::at(std::size_t k) {
    if (k >= cards_.size()) cards_.resize(k + 1);
    return cards_[k];
}

void CardScans::note(Card& card, ScanAnswer answer) {
    const auto heard = [&](Known known) {
        card.heard = true;
        card.wentSilent = false;
        card.deaf = false;
        // A card that took its stop does not scan, whatever it cannot say; one that says it scans
        // was started since by someone else.
        if (card.stopped && known == Known::CannotSay) return;
        card.known = known;
        if (known == Known::Scanning) card.stopped = false;
        // A card that does not scan owes no stop.
        if (known == Known::NotScanning) card.stopOwed = false;
    };
    switch (answer) {
    case ScanAnswer::NotScanning:
        heard(Known::NotScanning);
        break;
    case ScanAnswer::Scanning:
        heard(Known::Scanning);
        break;
    case ScanAnswer::CannotSay:
        heard(Known::CannotSay);
        break;
    case ScanAnswer::NoAnswer:
        // A card that answered since its last silence is not dropped for one, whichever call met it.
        card.deaf = card.wentSilent || (card.known == Known::NoAnswer && !card.stopped);
        // Set after deaf is worked out, since deaf depends on the silence before this one: the
        // first silence of a card known to scan leaves deaf false, the next one makes it true.
        card.wentSilent = true;
        if (!card.stopped) card.known = Known::NoAnswer;
        break;
    case ScanAnswer::NotAsked:
        // Not heard from, not silent either: the next call that needs to know asks it first.
        if (!card.stopped) card.known = Known::NoAnswer;
        break;
    }
}

void CardScans::record(const ScanAnswers& answers) {
    for (const CardAnswer& answer : answers.cards)
        note(at(answer.position), answer.answer);
    askOrder_ = answers.unanswered();
}

void CardScans::answered(std::size_t k, ScanAnswer answer) {
    note(at(k), answer);
}

void CardScans::started(std::size_t cards) {
    for (std::size_t k = 0; k < cards; ++k) {
        Card& card = at(k);
        card.known = Known::Scanning;
        // wentSilent stays as it was, so a card silent before the start is still asked within the
        // bound, and one more silence makes it deaf at once.
        card.deaf = false;
        card.stopped = false;
        card.stopOwed = false;
    }
}

void CardScans::stopped(std::size_t k) {
    Card& card = at(k);
    card.known = Known::NotScanning;
    card.stopped = true;
    card.stopOwed = false;
}

void CardScans::stopRefused(std::size_t k) {
    Card& card = at(k);
    card.stopOwed = true;
    card.stopped = false;
    // Scanning and CannotSay already count as a scan that may run; NotScanning has to give way, or
    // mayScan would deny it.
    if (card.known == Known::NotScanning) card.known = Known::NoAnswer;
}

CardScans::Known CardScans::known(std::size_t k) const {
    const Card* card = find(k);
    return card ? card->known : Known::NotScanning;
}

bool CardScans::stopOwed(std::size_t k) const {
    const Card* card = find(k);
    return card && card->stopOwed;
}

bool CardScans::anyMayScan() const {
    return std::any_of(cards_.begin(), cards_.end(),
                       [](const Card& card) { return card.known != Known::NotScanning || card.stopOwed; });
}

bool CardScans::deaf(std::size_t k) const {
    const Card* card = find(k);
    return card && card->deaf;
}

bool CardScans::bounded(std::size_t k) const {
    const Card* card = find(k);
    return card && (!card->heard || card->wentSilent || card->known == Known::NoAnswer ||
                    card->known == Known::CannotSay);
}

bool CardScans::anyToAskAgain() const {
    return std::any_of(cards_.begin(), cards_.end(), [](const Card& card) { return card.dueAgain(); });
}

std::vector<std::size_t> CardScans::toAskAgain() const {
    std::vector<std::size_t> order;
    // With cards 0, 1 and 3 due and an ask order of 3, 1 the result is 3, 1, 0; the search in
    // order keeps a card met by both loops from coming twice.
    const auto due = [&](std::size_t k) {
        const Card* card = find(k);
        return card && card->dueAgain() && std::find(order.begin(), order.end(), k) == order.end();
    };
    for (std::size_t k : askOrder_)
        if (due(k)) order.push_back(k);
    for (std::size_t k = 0; k < cards_.size(); ++k)
        if (due(k)) order.push_back(k);
    return order;
}
