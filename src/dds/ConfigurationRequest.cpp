/*
 * Turns node names, keys and values into one request for the configuration topic. The single-key
 * overload wraps its key in a list and calls the general one, so both fill the fields alike.
 */
#include "dds/ConfigurationRequest.h"

#include "dds/ValueConversion.h"

topic::OrvConfiguration buildOrvConfigurationRequest(const NodeNames& nodes,
                                                     const std::deque<std::string>& keys,
                                                     const std::deque<jboe::Object>& values) {
    topic::OrvConfiguration request;
    std::string hosts;
    // Nodes "a" and "b" give "a,b"; an empty list gives an empty text.
    for (std::size_t i = 0; i < nodes.size(); ++i)
        hosts += (i == 0 ? "" : ",") + nodes[i];
    request.setHosts(std::move(hosts));
    // Repeated names count too, so this matches the entries in hosts.
    request.sequenceNum = static_cast<std::uint32_t>(nodes.size());
    request.setPath(std::vector<std::string>(keys.begin(), keys.end()));
    if (values.empty()) {
        request.values.emplace_back().getValue(false);
    } else {
        for (const jboe::Object& value : values)
            request.values.push_back(toConfigurationValue(value));
    }
    request.type = topic::OrvConfigurationType::OrvConfigurationRequest;
    return request;
}

topic::OrvConfiguration buildOrvConfigurationRequest(const NodeNames& nodes, const std::string& key,
                                                     const std::deque<jboe::Object>& values) {
    return buildOrvConfigurationRequest(nodes, std::deque<std::string>{key}, values);
}
