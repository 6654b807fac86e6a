/*
 * Expands a message text in one pass; inserts are appended unscanned, so a "%s" inside one stays
 * as it is. With the insert "x", "a %s 5%% %d" becomes "a x 5% %d".
 */
#include "link/errors/MessageFormat.h"

namespace messages {

std::string fillInserts(std::string_view text, const std::string* inserts, std::size_t count) {
    std::string out;
    out.reserve(text.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size()) {
            if (text[i + 1] == 's') {
                if (next < count) out += inserts[next];
                ++next;
                ++i;
                continue;
            }
            if (text[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

} // namespace messages
