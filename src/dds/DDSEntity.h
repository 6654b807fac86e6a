#pragma once
// Owns one library entity handle (participant, topic, reader, writer, condition, wait set) and
// deletes it, with everything it contains, when it goes.
#include <dds/dds.h>

#include <utility>

class DDSEntity {
public:
    DDSEntity() = default;
    explicit DDSEntity(dds_entity_t handle) : handle_(handle) {}
    ~DDSEntity() { reset(); }
    DDSEntity(DDSEntity&& other) noexcept : handle_(std::exchange(other.handle_, 0)) {}
    DDSEntity& operator=(DDSEntity&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, 0);
        }
        return *this;
    }
    DDSEntity(const DDSEntity&) = delete;
    DDSEntity& operator=(const DDSEntity&) = delete;

    dds_entity_t get() const { return handle_; }
    bool valid() const { return handle_ > 0; }
    void reset() {
        if (handle_ > 0) dds_delete(handle_);
        handle_ = 0;
    }

private:
    dds_entity_t handle_ = 0;
};

// A QoS object of the library, freed when it goes.
class DDSQos {
public:
    DDSQos() : qos_(dds_create_qos()) {}
    ~DDSQos() { dds_delete_qos(qos_); }
    DDSQos(const DDSQos&) = delete;
    DDSQos& operator=(const DDSQos&) = delete;
    dds_qos_t* get() const { return qos_; }

private:
    dds_qos_t* qos_;
};
