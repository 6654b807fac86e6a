#include "switch/scan/CardScans.h"

#include <algorithm>

void CardScans::reset(std::size_t cards) {
    cards_.assign(cards, Card{});
    askOrder_.clear();
}

CardScans::Card& CardScans::at(std::size_t k) {
    if (k >= cards_.size()) cards_.resize(k + 1);
    return cards_[k];
}

void CardScans::record(const ScanAnswers& answers) {
    for (const CardAnswer& answer : answers.cards) {
        Card& card = at(answer.position);
        switch (answer.answer) {
        case ScanAnswer::NotScanning:
            card.known = Known::NotScanning;
            break;
        case ScanAnswer::Scanning:
            card.known = Known::Scanning;
            break;
        case ScanAnswer::CannotSay:
            card.known = Known::CannotSay;
            break;
        case ScanAnswer::NoAnswer:
            // A card that always answered is not dropped for one silence, whichever call met it.
            card.deaf = card.wentSilent || card.known == Known::NoAnswer;
            card.known = Known::NoAnswer;
            card.wentSilent = true;
            break;
        case ScanAnswer::NotAsked:
            // Not heard from, not silent either: the next call that needs to know asks it first.
            card.known = Known::NoAnswer;
            break;
        }
    }
    askOrder_ = answers.unanswered();
}

void CardScans::answered(std::size_t k, bool scanning) {
    at(k).known = scanning ? Known::Scanning : Known::NotScanning;
}

void CardScans::started(std::size_t cards) {
    for (std::size_t k = 0; k < cards; ++k) {
        Card& card = at(k);
        card.known = Known::Scanning;
        card.deaf = false;
    }
}

void CardScans::stopped(std::size_t k) {
    at(k).known = Known::NotScanning;
}

CardScans::Known CardScans::known(std::size_t k) const {
    const Card* card = find(k);
    return card ? card->known : Known::NotScanning;
}

bool CardScans::deaf(std::size_t k) const {
    const Card* card = find(k);
    return card && card->deaf;
}

bool CardScans::bounded(std::size_t k) const {
    const Card* card = find(k);
    return card && (card->wentSilent || card->known == Known::NoAnswer || card->known == Known::CannotSay);
}

bool CardScans::anyToAskAgain() const {
    return std::any_of(cards_.begin(), cards_.end(), [](const Card& card) { return card.dueAgain(); });
}

std::vector<std::size_t> CardScans::toAskAgain() const {
    std::vector<std::size_t> order;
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
