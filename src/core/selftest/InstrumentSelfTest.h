#pragma once
// The instrument self-test: every card tests itself, one after the other, and the instrument gets
// one result code and one message; the cards' longer reports go to the self-test log as one entry.
// Tarlo cards are asked with two commands. Object-protocol cards are started through
// "common/self_test/init" and polled until they finish or the deadline passes.
#include <cstdint>
#include <string>
#include <vector>

#include "core/selftest/SelfTestTiming.h"

class ImpZeltoInherent;
class ClientManager;

struct SelfTestCard {
    std::int32_t slot = 0; // mainframe number x 100 + slot, for the card's label
    bool tarlo = false;
    std::int32_t tarloNode = 0;
    std::string path; // a path of the card in the device link (its base path or below)
};

class InstrumentSelfTest {
public:
    InstrumentSelfTest(ImpZeltoInherent& core, const SelfTestTiming& timing);

    // Raises the card's failing code for a Tarlo failure (no report is written), 0x80042016 when a
    // card is still busy at the deadline, and the transfer and conversion failures of the device link.
    void run(const std::vector<SelfTestCard>& cards, std::int32_t& result, std::string& message);

private:
    void testTarloCard(const SelfTestCard& card);
    void testObjectCard(const SelfTestCard& card);
    // Waits until the card reports that it has finished; false when the deadline came first.
    bool awaitCompletion(const std::string& address);
    // The card's label and text, after ", " when the message holds texts already.
    void addMessage(const SelfTestCard& card, const std::string& text);
    // The code of the first failing card is the instrument's result.
    void countFailure(std::int32_t code);

    ImpZeltoInherent& core_;
    ClientManager& link_;
    SelfTestTiming timing_;
    std::int32_t result_ = 0;
    std::string message_;
    std::string report_;
    unsigned failures_ = 0;
};
