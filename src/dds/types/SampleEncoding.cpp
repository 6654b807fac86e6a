/*
 * Turns topic samples into payload bytes and back without a DDS reader or writer. To encode, a C
 * sample is built and the library's stream writer walks it by the descriptor's ops. To decode, the
 * header is checked, the body normalized and read into a C sample, and fromC copies that into a
 * value type.
 */
#include "dds/types/SampleEncoding.h"

#include <dds/ddsi/ddsi_cdrstream.h>

#include <algorithm>
#include <memory>

#include "dds/DDSException.h"
#include "dds/types/CSamples.h"

namespace topic {
namespace {

constexpr std::uint32_t kClassicCdr = 1; // classic CDR, encoding version 1
constexpr std::uint8_t kHeader[4] = {0x00, 0x01, 0x00, 0x00};

Bytes write(const void* sample, const dds_topic_descriptor_t& desc) {
    dds_ostreamLE_t os;
    dds_ostreamLE_init(&os, 0, kClassicCdr);
    const bool ok = dds_stream_writeLE(&os, static_cast<const char*>(sample), desc.m_ops) != nullptr;
    // The body follows the 4 header bytes: a 20-byte stream gives a 24-byte payload.
    Bytes out(sizeof(kHeader) + (ok ? os.x.m_index : 0));
    std::copy(std::begin(kHeader), std::end(kHeader), out.begin());
    if (ok) std::copy(os.x.m_buffer, os.x.m_buffer + os.x.m_index, out.begin() + sizeof(kHeader));
    // The stream buffer is released before the throw below, so a failed write does not leak it.
    dds_ostreamLE_fini(&os);
    if (!ok) throw DDSException(std::string("A ") + desc.m_typename + " sample could not be serialized");
    return out;
}

// Reads into a C sample of the descriptor's size and hands it to the converter before it is freed.
template <class CType, class Convert>
auto read(const Bytes& payload, const dds_topic_descriptor_t& desc, Convert convert) {
    const auto fail = [&] {
        return DDSException(std::string("A ") + desc.m_typename + " sample could not be deserialized");
    };
    // Only the first two bytes are compared; the other two may hold anything.
    if (payload.size() < 4 || payload[0] != 0x00 || payload[1] != 0x01) throw fail();
    // Normalizing works in place, so it gets a copy.
    std::vector<char> body(payload.begin() + 4, payload.end());
    std::uint32_t offset = 0;
    // This has to come before dds_stream_read, which expects input already checked and normalized.
    if (dds_stream_normalize_data(body.data(), &offset, static_cast<std::uint32_t>(body.size()), false,
                                  kClassicCdr, desc.m_ops) == nullptr)
        throw fail();
    CType c{};
    dds_istream_t is;
    dds_istream_init(&is, static_cast<std::uint32_t>(body.size()), body.data(), kClassicCdr);
    dds_stream_read(&is, reinterpret_cast<char*>(&c), desc.m_ops);
    dds_istream_fini(&is);
    // Frees the strings and buffers the reader allocated inside c, also when convert throws over a
    // bound.
    struct Free {
        CType* c;
        const uint32_t* ops;
        ~Free() { dds_stream_free_sample(c, ops); }
    } release{&c, desc.m_ops};
    return convert(c);
}

} // namespace

Bytes encode(const OrvConfiguration& sample) {
    const COrvConfiguration c(sample);
    return write(c.sample(), OrvConfiguration_desc);
}

Bytes encode(const Message& sample) {
    const CMessage c(sample);
    return write(c.sample(), Message_desc);
}

OrvConfiguration decodeOrvConfiguration(const Bytes& payload) {
    return read<::OrvConfiguration>(payload, OrvConfiguration_desc,
                                    [](const ::OrvConfiguration& c) { return fromC(c); });
}

Message decodeMessage(const Bytes& payload) {
    return read<::Message>(payload, Message_desc, [](const ::Message& c) { return fromC(c); });
}

} // namespace topic
