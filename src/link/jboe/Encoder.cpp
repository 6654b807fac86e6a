#include "link/jboe/Encoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "link/jboe/ByteOrder.h"
#include "link/jboe/Tags.h"

namespace jboe {

namespace {

bool isNumber(ObjectType type) {
    return type == ObjectType::integer || type == ObjectType::real;
}

} // namespace

// Called only for numbers, so the checked getters are not needed.
inline std::uint64_t Encoder::payloadBits(const Object& number) {
    if (const auto* integer = std::get_if<std::int64_t>(&number.value_))
        return static_cast<std::uint64_t>(*integer);
    return std::bit_cast<std::uint64_t>(*std::get_if<double>(&number.value_));
}

// Fill bytes from position p up to the next p' with p' = target (mod modulus). The moduli are powers
// of two, so the remainder is a mask rather than a division.
static std::size_t fillBefore(std::uint64_t p, unsigned target, unsigned modulus) {
    return static_cast<std::size_t>((target - p) & (modulus - 1));
}

// Stores payloads while the elements hold a T, at most count of them, in one walk; returns how many
// were stored.
template <class T>
std::size_t Encoder::storePayloads(Object::Array::const_iterator element, std::size_t count,
                                   std::uint8_t* out) {
    for (std::size_t i = 0; i < count; ++i, ++element) {
        const T* payload = std::get_if<T>(&element->value_);
        if (!payload) return i;
        storeBig64(out + 8 * i, std::bit_cast<std::uint64_t>(*payload));
    }
    return count;
}

std::size_t Encoder::storeRunPayloads(ObjectType kind, Object::Array::const_iterator element,
                                      std::size_t count, std::uint8_t* out) {
    return kind == ObjectType::integer ? storePayloads<std::int64_t>(element, count, out)
                                       : storePayloads<double>(element, count, out);
}

// An array of numbers of one kind, the shape of every coil image, written whole in one walk when
// it fits the buffer: the bytes the general way writes (runs of at most maxRun, a lone number for a
// last run of one), without a step per tag and run. Returns the bytes written, 0 when the general
// way goes on; what it wrote before finding another kind is then overwritten. Nothing is pending
// here, so position_ is where the buffer starts.
std::size_t Encoder::writePlainArray(const Object::Array& elements, std::uint8_t* out,
                                     std::size_t room) const {
    const std::size_t size = elements.size();
    if (size == 0) return 0;
    const ObjectType kind = elements.front().type();
    if (!isNumber(kind)) return 0;
    const bool integer = kind == ObjectType::integer;
    const unsigned modulus = integer ? 4 : 8;
    // At most modulus - 1 fill bytes, a tag and a count before each run, and both brackets.
    const std::size_t runs = (size + maxRun - 1) / maxRun;
    if (room < 2 + runs * (modulus + 1) + 8 * size) return 0;
    std::uint8_t* at = out;
    *at++ = tag::arrayBegin;
    auto element = elements.begin();
    for (std::size_t left = size; left > 0;) {
        const std::size_t count = std::min(left, maxRun);
        const std::uint64_t position = position_ + static_cast<std::uint64_t>(at - out);
        // The same alignment as stageNumber and the staged run header.
        const std::size_t fill =
            count == 1 ? fillBefore(position, 3, 4) : fillBefore(position, modulus - 2, modulus);
        std::memset(at, tag::fill, fill);
        at += fill;
        if (count == 1) {
            *at++ = integer ? tag::integer : tag::real;
        } else {
            *at++ = integer ? tag::integerRun : tag::realRun;
            *at++ = static_cast<std::uint8_t>(count - 1);
        }
        if (storeRunPayloads(kind, element, count, at) != count) return 0;
        at += 8 * count;
        element += static_cast<std::ptrdiff_t>(count);
        left -= count;
    }
    *at++ = tag::arrayEnd;
    return static_cast<std::size_t>(at - out);
}

void Encoder::reset(const Object& root) {
    stack_.clear();
    stack_.push_back(Frame{&root});
    position_ = 0;
    pendingBegin_ = pendingEnd_ = 0;
    text_ = nullptr;
    runArray_ = nullptr;
}

std::ptrdiff_t Encoder::write(void* buffer, std::size_t capacity) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t written = 0;
    while (written < capacity) {
        std::size_t room = capacity - written;
        if (pendingBegin_ < pendingEnd_) {
            std::size_t n = std::min(room, pendingEnd_ - pendingBegin_);
            std::memcpy(out + written, pending_.data() + pendingBegin_, n);
            pendingBegin_ += n;
            written += n;
            position_ += n;
            continue;
        }
        pendingBegin_ = pendingEnd_ = 0;
        if (text_) {
            if (textOffset_ < chunkEnd_) {
                std::size_t n = std::min(room, chunkEnd_ - textOffset_);
                std::memcpy(out + written, text_->data() + textOffset_, n);
                textOffset_ += n;
                written += n;
                position_ += n;
            } else if (textOffset_ < text_->size()) {
                stageChunkHeader();
            } else {
                text_ = nullptr;
            }
            continue;
        }
        if (runArray_) {
            // Whole payloads go straight into the buffer; a payload that does not fit is staged.
            const Object::Array& elements = runArray_->arrayOrThrow();
            if (runEnd_ > elements.size()) return -1;
            const std::size_t whole = std::min(runEnd_ - runNext_, (capacity - written) / 8);
            auto element = elements.begin() + static_cast<std::ptrdiff_t>(runNext_);
            if (storeRunPayloads(runKind_, element, whole, out + written) != whole) return -1;
            element += static_cast<std::ptrdiff_t>(whole);
            runNext_ += whole;
            written += 8 * whole;
            position_ += 8 * whole;
            if (runNext_ < runEnd_ && capacity - written < 8) {
                if (element->type() != runKind_) return -1;
                stage64(payloadBits(*element));
                ++runNext_;
            }
            if (runNext_ == runEnd_) runArray_ = nullptr;
            continue;
        }
        const std::ptrdiff_t direct = advance(out + written, room);
        if (direct < 0) break;
        written += static_cast<std::size_t>(direct);
        position_ += static_cast<std::size_t>(direct);
    }
    return static_cast<std::ptrdiff_t>(written);
}

// A lone tag goes straight into the buffer: nothing is pending when advance runs and the buffer
// has room for at least one byte.
static std::ptrdiff_t put(std::uint8_t* out, std::uint8_t tag) {
    *out = tag;
    return 1;
}

std::ptrdiff_t Encoder::advance(std::uint8_t* out, std::size_t room) {
    if (stack_.empty()) return -1;
    Frame& frame = stack_.back();
    const Object& value = *frame.value;
    switch (value.type()) {
    case ObjectType::array: {
        const Object::Array& elements = value.arrayOrThrow();
        if (!frame.opened) {
            if (const std::size_t whole = writePlainArray(elements, out, room)) {
                stack_.pop_back();
                return static_cast<std::ptrdiff_t>(whole);
            }
            frame.opened = true;
            return put(out, tag::arrayBegin);
        } else if (frame.index >= elements.size()) {
            stack_.pop_back();
            return put(out, tag::arrayEnd);
        } else if (ObjectType kind = elements[frame.index].type(); isNumber(kind)) {
            const std::size_t limit = std::min(elements.size(), frame.index + maxRun);
            std::size_t end = frame.index + 1;
            for (auto next = elements.begin() + static_cast<std::ptrdiff_t>(end);
                 end < limit && next->type() == kind; ++next)
                ++end;
            if (end - frame.index == 1) {
                stageNumber(elements[frame.index]);
            } else {
                // The run tag and its count byte stand just before the payloads' boundary.
                const unsigned modulus = kind == ObjectType::integer ? 4 : 8;
                stageFill(modulus - 2, modulus);
                stageByte(kind == ObjectType::integer ? tag::integerRun : tag::realRun);
                stageByte(static_cast<std::uint8_t>(end - frame.index - 1));
                runArray_ = &value;
                runNext_ = frame.index;
                runEnd_ = end;
                runKind_ = kind;
            }
            frame.index = end;
        } else {
            stageElement(elements[frame.index++]);
        }
        return 0;
    }
    case ObjectType::object:
        if (!frame.opened) {
            frame.opened = true;
            frame.member = value.membersBegin();
            return put(out, tag::objectBegin);
        } else if (frame.member == value.membersEnd()) {
            stack_.pop_back();
            return put(out, tag::objectEnd);
        } else if (!frame.keyWritten) {
            frame.keyWritten = true;
            startText(frame.member->first, true);
        } else {
            const Object& member = (frame.member++)->second;
            frame.keyWritten = false;
            stageElement(member);
        }
        return 0;
    default:
        stack_.pop_back();
        stageScalar(value);
        return 0;
    }
}

void Encoder::stageElement(const Object& value) {
    if (value.type() == ObjectType::array || value.type() == ObjectType::object)
        stack_.push_back(Frame{&value});
    else
        stageScalar(value);
}

void Encoder::stageScalar(const Object& value) {
    switch (value.type()) {
    case ObjectType::integer:
    case ObjectType::real:
        stageNumber(value);
        break;
    case ObjectType::boolean:
        stageByte(value.asBool() ? tag::trueValue : tag::falseValue);
        break;
    case ObjectType::string:
        startText(value.asStringRef(), false);
        break;
    default:
        stageByte(tag::undefined);
    }
}

void Encoder::stageNumber(const Object& value) {
    stageFill(3, 4);
    stageByte(value.type() == ObjectType::integer ? tag::integer : tag::real);
    stage64(payloadBits(value));
}

// Fill bytes up to the next position p with p = target (mod modulus), which puts the payload that
// follows on its boundary measured from the start of the body.
void Encoder::stageFill(unsigned target, unsigned modulus) {
    const std::size_t count = fillBefore(position_ + (pendingEnd_ - pendingBegin_), target, modulus);
    for (std::size_t i = 0; i < count; ++i)
        stageByte(tag::fill);
}

void Encoder::stage64(std::uint64_t bits) {
    storeBig64(pending_.data() + pendingEnd_, bits);
    pendingEnd_ += 8;
}

void Encoder::startText(const std::string& text, bool isKey) {
    if (text.empty()) {
        stageByte(isKey ? tag::emptyKey : tag::emptyString);
        return;
    }
    text_ = &text;
    textOffset_ = 0;
    textIsKey_ = isKey;
    stageChunkHeader();
}

void Encoder::stageChunkHeader() {
    std::size_t remaining = text_->size() - textOffset_;
    bool last = remaining <= maxChunk;
    std::size_t length = last ? remaining : maxChunk;
    if (textIsKey_)
        stageByte(last ? tag::lastKeyChunk : tag::keyChunk);
    else
        stageByte(last ? tag::lastStringChunk : tag::stringChunk);
    stageByte(static_cast<std::uint8_t>(length - 1));
    chunkEnd_ = textOffset_ + length;
}

} // namespace jboe
