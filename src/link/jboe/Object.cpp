/*
 * Holds one value of a tree: nothing, a number, a boolean, a string, an array or a set of named
 * members. The kind and the payload sit together in value_, and both the getters and the writers
 * check the kind before touching the payload. Copies are deep, while moves hand the payload over
 * and leave the source undefined. Writing by index or key turns an undefined value into the
 * container it needs, whereas reading through the const getters throws on a wrong kind, index or
 * key. Comparison and printing walk the tree recursively, so their stack use grows with its depth.
 */
#include "link/jboe/Object.h"

#include <cmath>
#include <ostream>
#include <type_traits>

namespace jboe {

Object::Object(const std::string& value) : value_(value) {}
Object::Object(std::string&& value) : value_(std::move(value)) {}
// Takes the text up to the first zero byte; text with zeros inside has to come in as a
// std::string.
Object::Object(const char* value) : value_(std::string(value)) {}

Object::Object(const Object& other) {
    std::visit(
        [this](const auto& payload) {
            using T = std::decay_t<decltype(payload)>;
            // A unique_ptr cannot be copied, so the members are cloned into a new allocation.
            // Cloning them runs this constructor again for each nested value, and the two trees
            // share nothing afterwards.
            if constexpr (std::is_same_v<T, std::unique_ptr<Members>>)
                value_ = std::make_unique<typename T::element_type>(*payload);
            else
                value_ = payload;
        },
        other.value_);
}

Object::Object(Object&& other) noexcept : value_(std::move(other.value_)) {
    // A moved-from variant keeps its alternative, so without this the source would still claim to
    // be an object while holding a null pointer, which membersOrThrow would dereference.
    other.value_ = std::monostate{};
}

Object& Object::operator=(const Object& other) {
    if (this == &other) return *this;
    // String over string assigns in place, which lets the target reuse the buffer it already has.
    if (other.type() == ObjectType::string && type() == ObjectType::string) {
        // A string holds no members, so the source cannot live inside the target here.
        std::get<std::string>(value_) = std::get<std::string>(other.value_);
        return *this;
    }
    // The copy is complete before the old payload goes, which keeps `v = v["inner"]` sound.
    Object copy(other);
    value_ = std::move(copy.value_);
    return *this;
}

Object& Object::operator=(Object&& other) noexcept {
    if (this == &other) return *this;
    // Detach the source first: it may live inside the payload about to be released.
    Payload taken = std::move(other.value_);
    // This must come before the next assignment: in `v = std::move(v["inner"])` releasing the old
    // payload of v destroys other itself.
    other.value_ = std::monostate{};
    value_ = std::move(taken);
    return *this;
}

const char* Object::typeName(ObjectType type) noexcept {
    switch (type) {
    case ObjectType::integer:
        return "integer";
    case ObjectType::boolean:
        return "boolean";
    case ObjectType::real:
        return "real";
    case ObjectType::string:
        return "string";
    case ObjectType::array:
        return "array";
    case ObjectType::object:
        return "object";
    default:
        return "undefined";
    }
}

// Returns true only when the kind changed. Asking for the current kind keeps the value; any other
// kind replaces it with that kind's zero or empty payload.
bool Object::setType(ObjectType type) {
    if (type == this->type()) return false;
    switch (type) {
    case ObjectType::integer:
        value_ = std::int64_t{0};
        break;
    case ObjectType::boolean:
        value_ = false;
        break;
    case ObjectType::real:
        value_ = 0.0;
        break;
    case ObjectType::string:
        value_ = std::string();
        break;
    case ObjectType::array:
        value_.emplace<Array>();
        break;
    case ObjectType::object:
        value_ = std::make_unique<Members>();
        break;
    default:
        // An unknown tag clears the value; it must never leave a tag without a matching payload.
        if (this->type() == ObjectType::undefined) return false;
        value_ = std::monostate{};
    }
    return true;
}

// The enumerator's number doubles as the index of the variant alternative, so ObjectType and
// Payload must keep the same order. The result refers into value_ and lasts only until the payload
// is replaced.
template <ObjectType kind> const auto& Object::scalarOrThrow() const {
    if (type() != kind) throw BadConversion(type(), kind);
    return std::get<static_cast<std::size_t>(kind)>(value_);
}

// Narrows without a range check, keeping the low 32 bits: 4294967297 comes back as 1. asInt64
// returns the whole number.
std::int32_t Object::asInt() const {
    return static_cast<std::int32_t>(scalarOrThrow<ObjectType::integer>());
}
std::int64_t Object::asInt64() const {
    return scalarOrThrow<ObjectType::integer>();
}
bool Object::asBool() const {
    return scalarOrThrow<ObjectType::boolean>();
}
double Object::asReal() const {
    return scalarOrThrow<ObjectType::real>();
}
std::string Object::asString() const {
    return scalarOrThrow<ObjectType::string>();
}
// Returns the stored string, not a copy. Encoder keeps a pointer to it between calls to write,
// which is one reason its tree must stay unchanged.
const std::string& Object::asStringRef() const {
    return scalarOrThrow<ObjectType::string>();
}

const Object::Members& Object::membersOrThrow() const {
    if (type() != ObjectType::object) throw BadAccess(type(), ObjectType::object);
    return *std::get<std::unique_ptr<Members>>(value_);
}

// Undefined becomes an empty object here, and any other kind throws in membersOrThrow. The
// const_cast is sound because this method is not const.
Object::Members& Object::membersForWrite() {
    if (type() == ObjectType::undefined) value_ = std::make_unique<Members>();
    return const_cast<Members&>(membersOrThrow());
}

std::size_t Object::size() const {
    return arrayOrThrow().size();
}

// Unlike the index operator, this does not throw on another kind: it discards the old payload and
// starts an array. An existing array keeps its first count elements.
std::size_t Object::resize(std::size_t count) {
    if (type() != ObjectType::array) value_.emplace<Array>();
    std::get<Array>(value_).resize(count);
    return count;
}

Object& Object::operator[](std::size_t index) {
    if (type() != ObjectType::undefined && type() != ObjectType::array)
        throw BadAccess(type(), ObjectType::array);
    Array& elements = arrayForWrite();
    // index + 1 would wrap at the top of the range and "grow" to nothing.
    if (index >= elements.max_size()) throw BadAccess(index, elements.size());
    // Writing past the end fills the gap with default values: index 5 on an empty array makes six
    // elements.
    if (index >= elements.size()) elements.resize(index + 1);
    return elements[index];
}

const Object& Object::at(std::size_t index) const {
    const Array& elements = arrayOrThrow();
    if (index >= elements.size()) throw BadAccess(index, elements.size());
    return elements[index];
}

Object& Object::operator[](const std::string& key) {
    if (type() != ObjectType::undefined && type() != ObjectType::object)
        throw BadAccess(type(), ObjectType::object);
    // A missing key is added with a default value, so even a plain lookup through this operator
    // can change the object; the const at throws instead.
    return membersForWrite()[key];
}

const Object& Object::at(const std::string& key) const {
    const Members& members = membersOrThrow();
    auto found = members.find(key);
    if (found == members.end()) throw BadAccess(key);
    return found->second;
}

const Object& Object::at(const char* key) const {
    return at(std::string(key));
}

Object::Members::iterator Object::insert(const std::string& key, const Object& value) {
    if (type() != ObjectType::undefined && type() != ObjectType::object)
        throw BadAccess(type(), ObjectType::object);
    // Copy before the target changes: the value may be the target itself or one of its members.
    Object copy(value);
    Members& members = membersForWrite();
    // An existing key wins: try_emplace leaves its value alone and returns its position, so
    // inserting 2 under a key that holds 1 still yields 1.
    return members.try_emplace(key, std::move(copy)).first;
}

Object::Members::iterator Object::membersBegin() {
    return const_cast<Members&>(membersOrThrow()).begin();
}
Object::Members::const_iterator Object::membersBegin() const {
    return membersOrThrow().begin();
}
Object::Members::iterator Object::membersEnd() {
    return const_cast<Members&>(membersOrThrow()).end();
}
Object::Members::const_iterator Object::membersEnd() const {
    return membersOrThrow().end();
}

bool Object::operator==(const Object& other) const {
    // Kinds are never converted for comparison, so integer 1 and real 1.0 differ.
    if (type() != other.type()) return false;
    switch (type()) {
    case ObjectType::undefined:
        return true;
    case ObjectType::integer:
        return std::get<std::int64_t>(value_) == std::get<std::int64_t>(other.value_);
    case ObjectType::boolean:
        return std::get<bool>(value_) == std::get<bool>(other.value_);
    case ObjectType::real: {
        double a = std::get<double>(value_), b = std::get<double>(other.value_);
        // Two NaNs count as equal, unlike in plain double comparison; otherwise a tree containing
        // one would differ from its own copy.
        return a == b || (std::isnan(a) && std::isnan(b));
    }
    case ObjectType::string:
        return std::get<std::string>(value_) == std::get<std::string>(other.value_);
    case ObjectType::array:
        return std::get<Array>(value_) == std::get<Array>(other.value_);
    case ObjectType::object:
        // Compares the members themselves; comparing the pointers would make every copy unequal.
        return *std::get<std::unique_ptr<Members>>(value_) ==
               *std::get<std::unique_ptr<Members>>(other.value_);
    }
    return false;
}

// Strings and keys are printed between quotes without escaping, and reals use the stream's current
// precision, so by default 0.1234567 appears as 0.123457. The text is for reading, not for
// rebuilding the value.
std::ostream& operator<<(std::ostream& out, const Object& value) {
    switch (value.type()) {
    case ObjectType::integer:
        return out << value.asInt64();
    case ObjectType::boolean:
        return out << (value.asBool() ? "true" : "false");
    case ObjectType::real:
        return out << value.asReal();
    case ObjectType::string:
        return out << '"' << value.asStringRef() << '"';
    case ObjectType::array: {
        out << '[';
        for (std::size_t i = 0; i < value.size(); ++i)
            out << (i ? ", " : "") << value.at(i);
        return out << ']';
    }
    case ObjectType::object: {
        out << '{';
        for (auto member = value.membersBegin(); member != value.membersEnd(); ++member)
            out << (member == value.membersBegin() ? "" : ", ") << '"' << member->first
                << "\": " << member->second;
        return out << '}';
    }
    default:
        return out << "undefined";
    }
}

} // namespace jboe
