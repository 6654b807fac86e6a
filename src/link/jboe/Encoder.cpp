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
            // One walk with an iterator: indexing a deque per element costs more than the store.
            auto element = elements.begin() + static_cast<std::ptrdiff_t>(runNext_);
            const std::size_t whole = std::min(runEnd_ - runNext_, (capacity - written) / 8);
            for (std::size_t i = 0; i < whole; ++i, ++element) {
                if (element->type() != runKind_) return -1;
                storeBig64(out + written + 8 * i, payloadBits(*element));
            }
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
        if (!advance()) break;
    }
    return static_cast<std::ptrdiff_t>(written);
}

bool Encoder::advance() {
    if (stack_.empty()) return false;
    Frame& frame = stack_.back();
    const Object& value = *frame.value;
    switch (value.type()) {
    case ObjectType::array: {
        const Object::Array& elements = value.arrayOrThrow();
        if (!frame.opened) {
            frame.opened = true;
            stageByte(tag::arrayBegin);
        } else if (frame.index >= elements.size()) {
            stageByte(tag::arrayEnd);
            stack_.pop_back();
        } else if (ObjectType kind = elements[frame.index].type(); isNumber(kind)) {
            const std::size_t limit = std::min(elements.size(), frame.index + maxRun);
            std::size_t end = frame.index + 1;
            for (auto next = elements.begin() + static_cast<std::ptrdiff_t>(end);
                 end < limit && next->type() == kind; ++next)
                ++end;
            if (end - frame.index == 1) {
                stageNumber(elements[frame.index]);
            } else {
                stageFill(-2, kind == ObjectType::integer ? 4 : 8);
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
        return true;
    }
    case ObjectType::object:
        if (!frame.opened) {
            frame.opened = true;
            frame.member = value.membersBegin();
            stageByte(tag::objectBegin);
        } else if (frame.member == value.membersEnd()) {
            stageByte(tag::objectEnd);
            stack_.pop_back();
        } else if (!frame.keyWritten) {
            frame.keyWritten = true;
            startText(frame.member->first, true);
        } else {
            const Object& member = (frame.member++)->second;
            frame.keyWritten = false;
            stageElement(member);
        }
        return true;
    default:
        stack_.pop_back();
        stageScalar(value);
        return true;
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
void Encoder::stageFill(int target, unsigned modulus) {
    std::uint64_t p = position_ + (pendingEnd_ - pendingBegin_);
    unsigned count = static_cast<unsigned>(
        (target + static_cast<int>(modulus) * 2 - static_cast<int>(p % modulus)) % static_cast<int>(modulus));
    for (unsigned i = 0; i < count; ++i)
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
