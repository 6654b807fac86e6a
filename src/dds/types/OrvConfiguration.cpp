/*
 * Checks bounded members before storing them, so a single over-long entry refuses the whole list
 * and the earlier one stays.
 */
#include "dds/types/OrvConfiguration.h"

#include "dds/types/Bounds.h"

namespace topic {

void OrvConfiguration::setHosts(std::string hosts) {
    checkStringBound("hosts", hosts, kHostsBound);
    hosts_ = std::move(hosts);
}

void OrvConfiguration::setTargets(std::vector<std::string> targets) {
    checkSequenceBound("targets", targets.size(), kTargetsBound);
    for (const auto& target : targets)
        checkStringBound("A target", target, kTargetBound);
    targets_ = std::move(targets);
}

// Only the length of each entry is limited, to 128 bytes; the number of entries is not.
void OrvConfiguration::setPath(std::vector<std::string> path) {
    for (const auto& entry : path)
        checkStringBound("The path", entry, kPathBound);
    path_ = std::move(path);
}

void OrvConfiguration::addPath(std::string path) {
    checkStringBound("The path", path, kPathBound);
    path_.push_back(std::move(path));
}

} // namespace topic
