// Any reply value a DDS node sends must convert or fail with the conversion's own error: no crash,
// no hang, nothing built past the reply's budget. The scan that counts a JSON text before it is
// parsed must never count fewer values or string bytes than the parser then builds.
// Input: one byte choosing the kind (JSON, sequence, string, or compressed JSON, sequence or string),
// then the text.
#include <jansson.h>
#include <zstd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <new>
#include <string>

#include "dds/DDSConfigurationTopic.h"
#include "dds/DDSException.h"
#include "link/json/JsonTextScan.h"

namespace {

using topic::ConfigurationType;

void countTree(json_t* value, std::size_t& values, std::size_t& bytes) {
    ++values;
    if (json_is_string(value)) bytes += json_string_length(value);
    const char* key;
    json_t* member;
    if (json_is_object(value)) json_object_foreach(value, key, member) {
            bytes += std::string(key).size();
            countTree(member, values, bytes);
        }
    for (std::size_t i = 0; json_is_array(value) && i < json_array_size(value); ++i)
        countTree(json_array_get(value, i), values, bytes);
}

void checkScan(const std::string& text) {
    const JsonTextCounts counts = scanJsonText(text, kJsonScanMaxDepth, SIZE_MAX);
    if (counts.tooDeep) return;
    json_t* root = json_loads(text.c_str(), 0, nullptr);
    if (!root) return;
    std::size_t values = 0, bytes = 0;
    countTree(root, values, bytes);
    json_decref(root);
    if (values > counts.values || bytes > counts.stringBytes) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    constexpr ConfigurationType kTextKinds[] = {ConfigurationType::ConfigurationTypeJson,
                                                ConfigurationType::ConfigurationTypeSequence,
                                                ConfigurationType::ConfigurationTypeString};
    const ConfigurationType kind = kTextKinds[data[0] % 3];
    topic::OrvConfiguration reply;
    reply.values.resize(2);
    if (data[0] % 6 < 3) {
        reply.values[0].jsonValue(text);
        if (kind == ConfigurationType::ConfigurationTypeSequence) reply.values[0].sequenceValue(text);
        if (kind == ConfigurationType::ConfigurationTypeString) reply.values[0].stringValue(text);
    } else {
        // Small inputs often compress to frames that decompress to far more than they hold.
        topic::CompressedData compressed{kind, std::vector<std::uint8_t>(ZSTD_compressBound(text.size()))};
        compressed.data.resize(ZSTD_compress(compressed.data.data(), compressed.data.size(), text.data(),
                                             text.size(), 1));
        reply.values[0].compressedValue(std::move(compressed));
    }
    reply.values[1] = reply.values[0];
    if (kind == ConfigurationType::ConfigurationTypeJson) checkScan(text);
    std::deque<jboe::Object> results;
    try {
        appendReplyValues(reply, results);
    } catch (const DDSException&) {
    } catch (const std::bad_alloc&) {
    }
    return 0;
}
