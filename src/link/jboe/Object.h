#pragma once
// The value exchanged with object-protocol cards: undefined, integer, boolean, real, string, array
// or object with string keys. Copies are deep; typed getters refuse any other kind rather than
// convert, so a card that answers with an unexpected kind is noticed instead of misread.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "link/jboe/BadAccess.h"
#include "link/jboe/ObjectType.h"

namespace jboe {

class Object {
    // An array holds Objects themselves, never a class derived from one, so its elements are
    // destroyed without the virtual call, which a coil image's release would pay once per word.
    // An element that owns no storage (undefined, a number or a boolean) has nothing to release, so
    // its storage is given back without the destructor's visit of the payload.
    template <class T> struct ElementAllocator : std::allocator<T> {
        using std::allocator<T>::allocator;
        template <class U> struct rebind { using other = ElementAllocator<U>; };
        template <class U> void destroy(U* element) noexcept {
            if (element->ownsStorage()) element->U::~U();
        }
    };

public:
    // One block per array, held in the value itself: a coil image decodes into one allocation
    // instead of a block chain and an array object, and its release is one free. Growing an array
    // may move its elements, so a reference to an element lasts only until the array grows. The
    // decoder holds only its open containers, each an element of an array that does not grow before
    // that container is complete.
    using Array = std::vector<Object, ElementAllocator<Object>>;
    using Members = std::map<std::string, Object>;

    Object() noexcept = default;
    // Every integer type maps to the integer kind; without this a plain int would be ambiguous
    // between the integer, boolean and real constructors.
    template <std::integral T>
    requires(!std::same_as<T, bool>) Object(T value) : value_(static_cast<std::int64_t>(value)) {}
    Object(bool value) : value_(value) {}
    Object(double value) : value_(value) {}
    Object(const std::string& value);
    Object(std::string&& value);
    // Without this a string literal would convert to bool and become a boolean.
    Object(const char* value);
    Object(const Object& other);
    Object(Object&& other) noexcept;
    virtual ~Object() = default;

    Object& operator=(const Object& other);
    Object& operator=(Object&& other) noexcept;

    ObjectType type() const noexcept { return static_cast<ObjectType>(value_.index()); }
    static const char* typeName(ObjectType type) noexcept;
    // Changes the kind, dropping the old payload and installing an empty one; false when unchanged.
    bool setType(ObjectType type);

    std::int32_t asInt() const;
    std::int64_t asInt64() const;
    bool asBool() const;
    double asReal() const;
    std::string asString() const;
    const std::string& asStringRef() const;

    std::size_t size() const;
    std::size_t resize(std::size_t count);
    Object& operator[](std::size_t index);
    const Object& at(std::size_t index) const;
    // Keeps at(0) from being ambiguous with the C-string key form.
    template <std::integral T>
    requires(!std::same_as<T, bool>) const Object& at(T index) const {
        return at(static_cast<std::size_t>(index));
    }

    Object& operator[](const std::string& key);
    const Object& at(const std::string& key) const;
    const Object& at(const char* key) const;
    Members::iterator insert(const std::string& key, const Object& value);
    Members::iterator membersBegin();
    Members::const_iterator membersBegin() const;
    Members::iterator membersEnd();
    Members::const_iterator membersEnd() const;

    bool operator==(const Object& other) const;

private:
    // The codec walks arrays element by element on every body; it reads and fills the elements
    // in place instead of going through the checked accessors once per element.
    friend class Encoder;
    friend class Decoder;

    // Alternative order equals the ObjectType values, so the index is the tag.
    using Payload = std::variant<std::monostate, std::int64_t, bool, double, std::string, Array,
                                 std::unique_ptr<Members>>;

    // The kinds from string on hold storage of their own; those before it are plain values.
    bool ownsStorage() const noexcept {
        return value_.index() >= static_cast<std::size_t>(ObjectType::string);
    }
    Array& arrayForWrite();
    Members& membersForWrite();
    const Array& arrayOrThrow() const;
    const Members& membersOrThrow() const;
    template <ObjectType kind> const auto& scalarOrThrow() const;

    Payload value_;
};

// Inline: the codec reaches the array once per run or element.
inline const Object::Array& Object::arrayOrThrow() const {
    if (type() != ObjectType::array) throw BadAccess(type(), ObjectType::array);
    return *std::get_if<Array>(&value_);
}

inline Object::Array& Object::arrayForWrite() {
    if (type() == ObjectType::undefined) value_.emplace<Array>();
    return const_cast<Array&>(arrayOrThrow());
}

std::ostream& operator<<(std::ostream& out, const Object& value);

} // namespace jboe
