#pragma once
// What one reply may make of its values, bounded like one object-protocol body: as many values as
// such a body holds and as many bytes as it may be long. Every text counts in bytes as it is made:
// a decompressed payload, the strings a JSON text is parsed into, and every string and name of the
// converted values, each copy that flattening nested objects makes included. A short JSON text can
// describe far more values than it holds, since the members of nested objects are entered into
// every outer object as well; so every value produced counts, and so does every member walked
// while gathering them. Each bound is met before what it counts is built.
#include <jansson.h>

#include <cstddef>
#include <map>
#include <string>

#include "link/http/Client.h"
#include "link/jboe/Decoder.h"

class ConversionBudget {
public:
    static constexpr std::size_t maxValues = jboe::Decoder::maxValues;
    static constexpr std::size_t maxBytes = jboe::Client::replyLimit;

    // Each raises DDSException when the reply would pass the bound, before anything is spent.
    void spendValues(std::size_t count);
    void spendBytes(std::size_t count);
    void spendGathered(std::size_t count);
    std::size_t valuesLeft() const { return maxValues - values_; }

    // The members of an object and of the objects nested in it, the members walked counted as
    // gathered and the names copied as bytes; raises DDSException before either passes its bound.
    void collectMembers(std::map<std::string, json_t*>& out, json_t* object);

private:
    std::size_t values_ = 0;
    std::size_t bytes_ = 0;
    std::size_t gathered_ = 0;
};
