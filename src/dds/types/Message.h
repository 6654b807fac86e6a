#pragma once
// A sample of the topic "Message": a text command or reply between nodes, keyed by the node it is
// for. The three strings refuse an over-long value when set.
#include <cstdint>
#include <string>

namespace topic {

struct Time {
    std::uint32_t seconds = 0;
    std::uint32_t nanoseconds = 0;
    bool operator==(const Time&) const = default;
};

class Message {
public:
    static constexpr std::size_t kNodeIdBound = 16;
    static constexpr std::size_t kBodyBound = 2048;

    const std::string& targetLogicalNodeID() const { return target_; }
    void setTargetLogicalNodeID(std::string id);
    const std::string& sourceLogicalNodeID() const { return source_; }
    void setSourceLogicalNodeID(std::string id);
    const std::string& messageBody() const { return body_; }
    void setMessageBody(std::string body);

    std::uint32_t myReferenceNumber = 0;
    std::uint32_t yourReferenceNumber = 0;
    Time time;
    std::uint32_t fragmentNumber = 0;
    bool moreFragments = false;

    bool operator==(const Message&) const = default;

private:
    std::string target_;
    std::string source_;
    std::string body_;
};

} // namespace topic
