#pragma once
// A sample of the topic "OrvConfiguration": a configuration request of the driver or a node's
// reply. The key is hosts. Bounded members refuse an over-long value when it is set.
#include <cstdint>
#include <string>
#include <vector>

#include "dds/types/ConfigurationValue.h"

namespace topic {

enum class OrvConfigurationType : std::uint32_t {
    OrvConfigurationRequest = 0,
    OrvConfigurationResponse = 1,
};

class OrvConfiguration {
public:
    static constexpr std::size_t kHostsBound = 256;
    static constexpr std::size_t kTargetBound = 64;
    static constexpr std::size_t kTargetsBound = 64;
    static constexpr std::size_t kPathBound = 128;

    const std::string& hosts() const { return hosts_; }
    void setHosts(std::string hosts);
    const std::vector<std::string>& targets() const { return targets_; }
    void setTargets(std::vector<std::string> targets);
    const std::vector<std::string>& path() const { return path_; }
    void setPath(std::vector<std::string> path);
    void addPath(std::string path);

    std::vector<ConfigurationValue> values;
    std::uint32_t sequenceNum = 0;
    OrvConfigurationType type = OrvConfigurationType::OrvConfigurationRequest;

    bool operator==(const OrvConfiguration&) const = default;

private:
    std::string hosts_;
    std::vector<std::string> targets_;
    std::vector<std::string> path_;
};

} // namespace topic
