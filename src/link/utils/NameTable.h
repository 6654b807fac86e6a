#pragma once
// Values found by name in an open-addressing table sized to a power of two: a look-up is a short
// hash, a mask and mostly one comparison, with nothing allocated. The table views its names; they
// must stay put and unchanged while it is used, so its owner makes it again when they change. The
// first entry of a name stays, so a table filled in list order answers as a walk of that list
// that stops at the first match would.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace utils {

// Names are a few bytes long: a byte-wise hash and an in-place comparison cost less than the
// library's general ones.
struct ExactText {
    static constexpr std::uint32_t kHashStart = 2166136261u;
    static std::uint32_t step(std::uint32_t hash, char c) {
        return (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    static bool same(std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i]) return false;
        return true;
    }
};

// Letter case ignored in ASCII only, so that UTF-8 text compares byte for byte otherwise.
struct CaselessText {
    static constexpr std::uint32_t kHashStart = ExactText::kHashStart;
    static char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
    static std::uint32_t step(std::uint32_t hash, char c) { return ExactText::step(hash, fold(c)); }
    static bool same(std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (fold(a[i]) != fold(b[i])) return false;
        return true;
    }
};

template <class Rule> std::uint32_t hashOf(std::string_view name) {
    std::uint32_t hash = Rule::kHashStart;
    for (const char c : name)
        hash = Rule::step(hash, c);
    return hash;
}

// Value is a pointer or another small type whose default value means "none".
template <class Value, class Rule = ExactText> class NameTable {
public:
    // Empty, with room for count names.
    void reset(std::size_t count) {
        // At most half full, so that probe runs stay short.
        std::size_t size = 8;
        while (size < 2 * count)
            size *= 2;
        slots_.assign(size, Slot{});
        mask_ = size - 1;
    }
    // No more names than reset made room for; a name already there keeps its first value.
    void insert(std::string_view name, Value value) {
        const std::uint32_t hash = hashOf<Rule>(name);
        for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
            Slot& slot = slots_[i];
            if (!slot.used) {
                slot = Slot{name, value, hash, true};
                return;
            }
            if (slot.hash == hash && Rule::same(slot.name, name)) return;
        }
    }
    Value find(std::string_view name) const { return find(name, hashOf<Rule>(name)); }
    // hash: hashOf<Rule>(name), for a caller that has it already.
    Value find(std::string_view name, std::uint32_t hash) const {
        if (slots_.empty()) return Value{};
        for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
            const Slot& slot = slots_[i];
            if (!slot.used) return Value{};
            if (slot.hash == hash && Rule::same(slot.name, name)) return slot.value;
        }
    }
    template <class Visit> void forEach(Visit&& visit) const {
        for (const Slot& slot : slots_)
            if (slot.used) visit(slot.name, slot.value);
    }

private:
    struct Slot {
        std::string_view name;
        Value value{};
        std::uint32_t hash = 0;
        bool used = false;
    };
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
};

} // namespace utils
