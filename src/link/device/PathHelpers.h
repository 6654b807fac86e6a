#pragma once
// Text helpers of the device link: object paths, comma lists and time-out arithmetic.
#include <cstdint>
#include <deque>
#include <string>

using PathList = std::deque<std::string>;

// Replaces "//" by "/" in one left-to-right pass over non-overlapping occurrences, so that a path
// joined from a base path and a suffix never carries an empty segment; three slashes become two.
void collapseDoubleSlashes(std::string& path);

// The pieces between separators, in order, empty pieces kept: ",1," gives "", "1", "".
std::deque<std::string> splitAtChar(const std::string& text, char separator);

// What is left of a total in milliseconds once the whole seconds are taken out.
std::int64_t millisecondRemainder(std::int64_t totalMs, std::int64_t wholeSeconds);
