#pragma once
// The JSON text of a reply value as an object value. The members of nested objects are entered
// into every outer object as well (the last of a name winning), so the result can hold far more
// values than the text: the count is known before anything is built, and a text over the reply's
// budget is refused at once, in time proportional to the text.
#include <string>

#include "dds/ConversionBudget.h"
#include "link/jboe/Object.h"

// Raises DDSException for a text that does not parse, is nested too deeply or passes the budget.
jboe::Object jsonToJboeObject(const std::string& text, ConversionBudget& budget);
