#pragma once
// The order in which the cards of one listing are taken: names split at their first "_"; the parts
// before it compared as bytes, then the numbers after it, so slot0_2 comes before slot0_10. A name
// without "_" is compared whole.
#include <string>
#include <vector>

bool cardNameBefore(const std::string& a, const std::string& b);
void sortCardNames(std::vector<std::string>& names);
