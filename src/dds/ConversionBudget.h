#pragma once
// What one reply may make of its values. A short JSON text can describe far more values than it
// holds, since the members of nested objects are entered into every outer object as well; so every
// value produced counts, and so does every member gathered for an object, each bounded like the
// values of one object-protocol body.
#include <cstddef>

#include "link/jboe/Decoder.h"

class ConversionBudget {
public:
    static constexpr std::size_t maxValues = jboe::Decoder::maxValues;

    // Each raises DDSException when the reply would pass the bound, before anything is spent.
    void spendValues(std::size_t count);
    void spendGathered(std::size_t count);

private:
    std::size_t values_ = 0;
    std::size_t gathered_ = 0;
};
