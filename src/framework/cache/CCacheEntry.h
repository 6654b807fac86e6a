#pragma once
// One attribute-cache entry per property and node: a valid flag and the value last fetched from
// the instrument or, while simulating, last written by the client.
#include <cstdint>
#include <string>

namespace framework {

class CCacheEntryBase {
public:
    virtual ~CCacheEntryBase() = default;
    virtual void Invalidate() { valid_ = false; }
    virtual void SetValid() { valid_ = true; }
    virtual bool IsValid() const { return valid_; }

private:
    bool valid_ = false;
};

template <typename T> class CCacheEntry : public CCacheEntryBase {
public:
    // Copies a valid value out; an invalid entry leaves the output alone.
    bool GetValue(T& out) const {
        if (!IsValid()) return false;
        out = value_;
        return true;
    }
    void SetValue(const T& value) {
        value_ = value;
        SetValid();
    }
    void Invalidate() override {
        value_ = T{};
        CCacheEntryBase::Invalidate();
    }

private:
    T value_{};
};

} // namespace framework
