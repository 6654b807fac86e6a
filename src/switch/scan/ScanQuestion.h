#pragma once
// Whether a card runs a scan: over Tarlo a command and its reply, over the object protocol the
// "scan/scanning" key. The poll asks a card that has always answered on its own and waits for its
// answer; an open without reset, and every later ask of a card that was silent or could not say,
// asks a set of cards at once for a bounded time, so that a card that never answers can neither
// fail the call nor hold it.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "link/errors/ErrorCode.h"
#include "switch/scan/ScanModules.h"

struct TarloClient;
struct TarloRoundNode;

// The question to one Tarlo module: 0, or the failure of the send.
ErrorCode sendScanningQuestion(TarloClient* client, int node);
// Its reply: 0 and the card's flag, the card's status, or 0xBAAD002C for a reply of another shape;
// answered is false, and the result the stack's negative failure, when no reply was read.
ErrorCode readScanningAnswer(TarloClient* client, int node, bool& scanning, bool& answered);
// What a Tarlo reply to the question says, as readScanningAnswer.
ErrorCode scanningAnswerOf(const TarloRoundNode& reply, bool& scanning);

// What one card made of the question.
enum class ScanAnswer : std::uint8_t {
    NotScanning,
    Scanning,
    CannotSay, // a refusal, a reply of another shape
    NoAnswer,  // none in time
    NotAsked,  // the time ran out before it was asked
};

struct CardAnswer {
    std::size_t position; // in the module list
    ScanAnswer answer;
    // Why a card cannot say: its Tarlo status or the failure of the exchange, or what the device
    // link raised.
    ErrorCode code = 0;
    std::exception_ptr failure;
};

struct ScanAnswers {
    std::uint32_t scanning = 0; // bit k (modulo 32) for the card at module position k
    std::vector<CardAnswer> cards;

    // The cards that gave no answer, those the time ran out before first: the order the next ask
    // takes.
    std::vector<std::size_t> unanswered() const;
};

// What an open without reset, or a later call, waits at most for the cards to say whether they
// scan; with the rest of the open, an open beside a card that never answers stays within two
// seconds.
inline constexpr std::chrono::milliseconds kScanQuestionTime{1500};

// Asks the cards at these positions of the module list whether they scan, all of them within
// `limit`. A card that answers that it cannot say counts as not scanning; one that gives no answer in
// time is listed as such (over Tarlo its reply is owed: it answers no later request, and the card's
// next request goes on a connection opened anew). Raises nothing for a card.
ScanAnswers askCardsWithin(const ScanModules& cards, const std::vector<std::size_t>& positions,
                           std::chrono::milliseconds limit);
