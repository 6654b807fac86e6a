/*
 * Creates the topics and moves samples between the value types and the DDS library. Writing wraps
 * the value in a C sample that lives until dds_write returns. Taking drains the reader in batches
 * of samples lent by the library and copies each valid one out.
 */
#include "dds/types/TopicIo.h"

#include "dds/DDSException.h"
#include "dds/types/CSamples.h"

namespace topic {
namespace {

// The library reports errors as negative codes.
void checkWrite(dds_return_t rc, const char* type) {
    if (rc < 0)
        throw DDSException(std::string("A ") + type + " sample could not be written: " + dds_strretcode(rc));
}

template <class CType, class Value> std::vector<Value> takeAll(dds_entity_t from) {
    constexpr std::size_t kBatch = 32;
    std::vector<Value> out;
    for (;;) {
        // Null pointers make the library lend its own samples instead of filling the caller's
        // memory, so each batch has to be returned.
        void* samples[kBatch] = {};
        dds_sample_info_t infos[kBatch];
        const dds_return_t n = dds_take(from, samples, infos, kBatch, kBatch);
        // Zero means nothing is left; an error code ends the loop too, and what was collected so
        // far is returned.
        if (n <= 0) break;
        for (dds_return_t i = 0; i < n; ++i)
            if (infos[i].valid_data) out.push_back(fromC(*static_cast<const CType*>(samples[i])));
        // The loan goes back only after fromC has copied the batch.
        dds_return_loan(from, samples, n);
        // A short batch ends the loop: 40 samples come as 32 and 8.
        if (static_cast<std::size_t>(n) < kBatch) break;
    }
    return out;
}

} // namespace

dds_entity_t createConfigurationTopic(dds_entity_t participant, const dds_qos_t* qos) {
    return dds_create_topic(participant, &OrvConfiguration_desc, "OrvConfiguration", qos, nullptr);
}

dds_entity_t createMessageTopic(dds_entity_t participant, const dds_qos_t* qos) {
    return dds_create_topic(participant, &Message_desc, "Message", qos, nullptr);
}

dds_entity_t createDataTopic(dds_entity_t participant, const dds_qos_t* qos) {
    return dds_create_topic(participant, &MultiSampleParameterDataArray_desc, "MultiSampleParameterDataArray",
                            qos, nullptr);
}

void write(dds_entity_t writer, const OrvConfiguration& sample) {
    const COrvConfiguration c(sample);
    checkWrite(dds_write(writer, c.sample()), "OrvConfiguration");
}

void write(dds_entity_t writer, const Message& sample) {
    const CMessage c(sample);
    checkWrite(dds_write(writer, c.sample()), "Message");
}

std::vector<OrvConfiguration> takeConfigurations(dds_entity_t readerOrCondition) {
    return takeAll<::OrvConfiguration, OrvConfiguration>(readerOrCondition);
}

std::vector<Message> takeMessages(dds_entity_t readerOrCondition) {
    return takeAll<::Message, Message>(readerOrCondition);
}

} // namespace topic
