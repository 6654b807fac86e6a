#pragma once
// Fills a message-table text the way the platform's message formatter does: "%1" to "%99" take
// the inserts in order, "%%" is a percent sign, "%0" ends the text, and a percent sign before any
// other character stands for that character alone (so "%s" writes "s"). A missing insert is empty.
#include <string>
#include <string_view>
#include <vector>

std::string expandMessageInserts(std::string_view text, const std::vector<std::string>& inserts);
