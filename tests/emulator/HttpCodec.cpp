#include "emulator/HttpCodec.h"

#include <stdexcept>

#include "link/jboe/Decoder.h"
#include "link/jboe/Encoder.h"

namespace emulator {

std::string encodeJboe(const jboe::Object& value) {
    jboe::Encoder encoder;
    encoder.reset(value);
    std::string out;
    char buffer[4096];
    for (;;) {
        const auto written = encoder.write(buffer, sizeof buffer);
        if (written == 0) return out;
        if (written < 0) throw std::logic_error("value changed while it was encoded");
        out.append(buffer, static_cast<std::size_t>(written));
    }
}

std::optional<jboe::Object> decodeJboe(std::string_view body) {
    jboe::Object value;
    jboe::Decoder decoder;
    decoder.reset(value);
    const auto consumed = decoder.feed(body.data(), body.size());
    if (consumed != static_cast<std::ptrdiff_t>(body.size()) || !decoder.complete()) return std::nullopt;
    return value;
}

} // namespace emulator
