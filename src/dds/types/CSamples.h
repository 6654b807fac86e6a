#pragma once
// The generated C form of the topic samples and the conversions to and from our value types. For
// the dds layer's own sources only: the C form writes and takes samples through the library.
#include <array>
#include <vector>

#include "Configuration.h"
#include "NodeModel.h"
#include "dds/types/Message.h"
#include "dds/types/OrvConfiguration.h"

namespace topic {

// A C sample that borrows the strings of the value it was made from; that value must outlive it.
class COrvConfiguration {
public:
    explicit COrvConfiguration(const OrvConfiguration& from);
    COrvConfiguration(const COrvConfiguration&) = delete;
    COrvConfiguration& operator=(const COrvConfiguration&) = delete;
    const ::OrvConfiguration* sample() const { return &c_; }

private:
    ::OrvConfiguration c_{};
    std::vector<std::array<char, sizeof(TargetStr)>> targets_;
    std::vector<std::array<char, sizeof(PathStr)>> paths_;
    std::vector<::ConfigurationValue> values_;
};

class CMessage {
public:
    explicit CMessage(const Message& from);
    const ::Message* sample() const { return &c_; }

private:
    ::Message c_{};
};

OrvConfiguration fromC(const ::OrvConfiguration& c);
Message fromC(const ::Message& c);

} // namespace topic
