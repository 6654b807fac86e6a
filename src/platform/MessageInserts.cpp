/*
 * Expands the text in one pass from left to right; inserts are copied unscanned, so a percent sign
 * inside one stays.
 */
#include "platform/MessageInserts.h"

std::string expandMessageInserts(std::string_view text, const std::vector<std::string>& inserts) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '%') {
            out += c;
            continue;
        }
        // A percent sign that ends the text writes nothing.
        if (++i == text.size()) break;
        char next = text[i];
        if (next == '0') break;
        if (next >= '1' && next <= '9') {
            std::size_t number = next - '0';
            // A second digit always joins the number: "%12" is insert 12, never insert 1 followed
            // by "2".
            if (i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9')
                number = number * 10 + (text[++i] - '0');
            if (number <= inserts.size()) out += inserts[number - 1];
            continue;
        }
        out += next;
    }
    return out;
}
