#pragma once
// Whether a card runs a scan: over Tarlo a command and its reply, over the object protocol the
// "scan/scanning" key. The poll of a scan the session started asks the cards one by one and waits
// for each answer; an open without reset asks a set of cards at once for a bounded time, so that a
// card that never answers can neither fail the open nor hold it.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "link/errors/ErrorCode.h"
#include "switch/scan/ScanModules.h"

struct TarloClient;

// The question to one Tarlo module: 0, or the failure of the send.
ErrorCode sendScanningQuestion(TarloClient* client, int node);
// Its reply: 0 and the card's flag, the card's status, or 0xBAAD002C for a reply of another shape;
// answered is false, and the result the stack's negative failure, when no reply was read.
ErrorCode readScanningAnswer(TarloClient* client, int node, bool& scanning, bool& answered);

struct ScanAnswers {
    std::uint32_t scanning = 0;          // bit k (modulo 32) for the card at module position k
    // Positions of the cards that gave no answer in time, those the time ran out before they were
    // asked first: the order the next ask takes.
    std::vector<std::size_t> unanswered;
};

// Asks the cards at these positions of the module list whether they scan, all of them within
// `limit`. A card that answers that it cannot say (a refusal, a reply of another shape) counts as
// not scanning; one that gives no answer in time is listed as unanswered, and a Tarlo card's
// connection is left, so that its late reply answers no later request. Raises nothing for a card.
ScanAnswers askCardsWithin(const ScanModules& cards, const std::vector<std::size_t>& positions,
                           std::chrono::milliseconds limit);
