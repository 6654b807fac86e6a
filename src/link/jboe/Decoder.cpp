#include "link/jboe/Decoder.h"

#include <algorithm>
#include <bit>
#include <iterator>

#include "link/jboe/ByteOrder.h"
#include "link/jboe/Tags.h"

namespace jboe {

void Decoder::reset(Object& target) {
    root_ = &target;
    stack_.clear();
    step_ = Step::value;
    sawFill_ = false;
    values_ = 0;
    numbersLeft_ = 0;
    accumulated_ = 0;
    text_.clear();
    chunkLeft_ = 0;
}

std::ptrdiff_t Decoder::feed(const void* bytes, std::size_t count) {
    if (step_ == Step::failed) return -1;
    if (step_ == Step::done) return 0;
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    std::size_t used = 0;
    while (used < count) {
        switch (step_) {
        case Step::value:
            if (inArray() && startsNumbers(in[used])) {
                used += numbersInArray(in + used, count - used);
                if (step_ != Step::value || used == count) break;
            }
            if (!onValueTag(in[used++])) step_ = Step::failed;
            break;
        case Step::key:
            if (!onKeyTag(in[used++])) step_ = Step::failed;
            break;
        case Step::keyChunkTag: {
            std::uint8_t byte = in[used++];
            if (byte == tag::keyChunk || byte == tag::lastKeyChunk)
                startChunk(byte == tag::lastKeyChunk);
            else
                step_ = Step::failed;
            break;
        }
        case Step::stringChunkTag: {
            std::uint8_t byte = in[used++];
            // Fill bytes may stand before a further chunk only of an array element, as before any
            // element's tag; a member value or the root string runs on without them.
            if (byte == tag::stringChunk || byte == tag::lastStringChunk)
                startChunk(byte == tag::lastStringChunk);
            else if (byte != tag::fill || !inArray())
                step_ = Step::failed;
            break;
        }
        case Step::length:
            chunkLeft_ = std::size_t{in[used++]} + 1;
            step_ = Step::chunk;
            break;
        case Step::chunk: {
            std::size_t n = std::min(chunkLeft_, count - used);
            text_.append(reinterpret_cast<const char*>(in + used), n);
            used += n;
            chunkLeft_ -= n;
            if (chunkLeft_ == 0) chunkDone();
            break;
        }
        case Step::count: {
            const std::size_t numbers = std::size_t{in[used++]} + 1;
            if (admit(numbers))
                startNumbers(numberKind_, numbers);
            else
                step_ = Step::failed;
            break;
        }
        case Step::payload:
            // Whole payloads are loaded in one step; one cut by the buffer end goes byte by byte.
            if (accumulated_ == 0 && inArray()) used += storeRun(in + used, count - used);
            while (accumulated_ == 0 && step_ == Step::payload && count - used >= 8) {
                storeNumber(loadBig64(in + used));
                used += 8;
            }
            if (step_ == Step::payload && used < count) {
                accumulator_ = (accumulator_ << 8) | in[used++];
                if (++accumulated_ == 8) {
                    accumulated_ = 0;
                    storeNumber(accumulator_);
                }
            }
            break;
        case Step::done:
        case Step::failed:
            break;
        }
        if (step_ == Step::failed) {
            trimOpenArrays();
            return -1;
        }
        if (step_ == Step::done) return static_cast<std::ptrdiff_t>(used);
    }
    trimOpenArrays();
    return static_cast<std::ptrdiff_t>(used);
}

// Between pieces and after a failure the target shows what has arrived and nothing of the value
// whose elements it reuses.
void Decoder::trimOpenArrays() {
    for (Frame& frame : stack_)
        if (frame.isArray) frame.target->arrayForWrite().resize(frame.nextIndex);
}

bool Decoder::onValueTag(std::uint8_t byte) {
    // A run is counted by its count byte.
    const bool startsValue = tagType(byte) != noTag && byte != tag::integerRun && byte != tag::realRun;
    if (startsValue && !admit(1)) return false;
    switch (byte) {
    case tag::fill:
        sawFill_ = true;
        return true;
    case tag::undefined:
        slot() = Object();
        valueDone();
        return true;
    case tag::falseValue:
    case tag::trueValue:
        slot() = Object(byte == tag::trueValue);
        valueDone();
        return true;
    case tag::integer:
    case tag::real:
        startNumbers(tagType(byte), 1);
        return true;
    case tag::integerRun:
    case tag::realRun:
        // Runs only pack array elements.
        if (!inArray()) return false;
        numberKind_ = tagType(byte);
        step_ = Step::count;
        return true;
    case tag::emptyString:
        startText(false, true);
        chunkDone();
        return true;
    case tag::stringChunk:
    case tag::lastStringChunk:
        startText(false, byte == tag::lastStringChunk);
        return true;
    case tag::arrayBegin:
        return open(true);
    case tag::objectBegin:
        return open(false);
    case tag::arrayEnd:
        // Only where the next element would begin; fill bytes announce a value, not the end.
        if (!inArray() || sawFill_) return false;
        closeArray();
        return true;
    default:
        return false;
    }
}

bool Decoder::onKeyTag(std::uint8_t byte) {
    switch (byte) {
    case tag::keyChunk:
    case tag::lastKeyChunk:
        startText(true, byte == tag::lastKeyChunk);
        return true;
    case tag::emptyKey:
        startText(true, true);
        chunkDone();
        return true;
    case tag::objectEnd:
        stack_.pop_back();
        valueDone();
        return true;
    default:
        return false;
    }
}

bool Decoder::open(bool isArray) {
    if (stack_.size() >= maxDepth) return false;
    Object& target = slot();
    // An array the target already holds keeps its elements, which the arriving ones overwrite in
    // place, so a connection that decodes the same shape body after body does not rebuild it.
    if (isArray) {
        if (target.type() != ObjectType::array) target.resize(0);
    } else {
        target.setType(ObjectType::undefined); // an object appears with its first member
    }
    stack_.push_back(Frame{&target, isArray});
    step_ = isArray ? Step::value : Step::key;
    sawFill_ = false;
    return true;
}

bool Decoder::admit(std::size_t count) {
    values_ += count;
    return values_ <= maxValues;
}

void Decoder::startNumbers(ObjectType kind, std::size_t count) {
    numberKind_ = kind;
    numbersLeft_ = count;
    accumulated_ = 0;
    step_ = Step::payload;
}

void Decoder::storeNumber(std::uint64_t bits) {
    // Straight into the slot's payload: no temporary value per element of a run.
    Object& target = slot();
    if (numberKind_ == ObjectType::integer)
        target.value_ = static_cast<std::int64_t>(bits);
    else
        target.value_ = std::bit_cast<double>(bits);
    if (--numbersLeft_ == 0) valueDone();
}

// Stores the whole payloads in hand of a run straight into consecutive elements of the open
// array; returns the bytes consumed.
std::size_t Decoder::storeRun(const std::uint8_t* in, std::size_t available) {
    const std::size_t numbers = std::min(numbersLeft_, available / 8);
    storePayloads(in, numbers);
    numbersLeft_ -= numbers;
    if (numbers > 0 && numbersLeft_ == 0) valueDone();
    return 8 * numbers;
}

// Stores payloads of numberKind_ into consecutive elements of the open array from its next index
// on, reusing the elements the previous body left there and appending the rest made from their
// payloads, so that a new value's elements are written once.
void Decoder::storePayloads(const std::uint8_t* in, std::size_t numbers) {
    Frame& frame = stack_.back();
    Object::Array& elements = frame.target->arrayForWrite();
    const std::size_t reused = std::min(numbers, elements.size() - frame.nextIndex);
    auto element = elements.begin() + static_cast<std::ptrdiff_t>(frame.nextIndex);
    if (numberKind_ == ObjectType::integer) {
        overwrite<std::int64_t>(element, reused, in);
        append<std::int64_t>(elements, numbers - reused, in + 8 * reused);
    } else {
        overwrite<double>(element, reused, in);
        append<double>(elements, numbers - reused, in + 8 * reused);
    }
    frame.nextIndex += numbers;
}

bool Decoder::startsNumbers(std::uint8_t byte) {
    return byte == tag::fill || byte == tag::integerRun || byte == tag::realRun || byte == tag::integer ||
           byte == tag::real;
}

// The numbers of an open array and its end, read token by token while each has wholly arrived:
// the shape of every coil image, read without a turn of the state machine per tag, count and
// payload. Stops before anything else or before a token the buffer cuts, and the state machine goes
// on from there with the same checks. Returns the bytes consumed.
std::size_t Decoder::numbersInArray(const std::uint8_t* in, std::size_t available) {
    std::size_t used = 0;
    while (used < available) {
        std::size_t at = used;
        while (at < available && in[at] == tag::fill)
            ++at;
        if (at > used) {
            sawFill_ = true;
            used = at;
        }
        if (at == available) break;
        const std::uint8_t byte = in[at];
        if (byte == tag::arrayEnd && !sawFill_) {
            closeArray();
            return at + 1;
        }
        std::size_t header = 1;
        std::size_t numbers = 1;
        if (byte == tag::integerRun || byte == tag::realRun) {
            if (available - at < 2) break;
            header = 2;
            numbers = std::size_t{in[at + 1]} + 1;
        } else if (byte != tag::integer && byte != tag::real) {
            break;
        }
        if (available - at - header < 8 * numbers) break;
        if (!admit(numbers)) {
            step_ = Step::failed;
            return used;
        }
        numberKind_ = tagType(byte);
        storePayloads(in + at + header, numbers);
        used = at + header + 8 * numbers;
        sawFill_ = false;
    }
    return used;
}

void Decoder::closeArray() {
    Frame& frame = stack_.back();
    // Elements left over from the value the target held before this body go now.
    if (Object::Array& elements = frame.target->arrayForWrite(); elements.size() != frame.nextIndex)
        elements.resize(frame.nextIndex);
    stack_.pop_back();
    valueDone();
}

template <class T>
void Decoder::overwrite(Object::Array::iterator element, std::size_t count, const std::uint8_t* in) {
    for (std::size_t i = 0; i < count; ++i, ++element) {
        const T value = std::bit_cast<T>(loadBig64(in + 8 * i));
        if (T* payload = std::get_if<T>(&element->value_))
            *payload = value;
        else
            element->value_ = value;
    }
}

namespace {

// Reads payloads of kind T as the values of the elements to append, so that the array constructs
// each element from its payload once instead of making it empty and then filling it. Forward, so
// the array learns the count first and makes room once.
template <class T> struct PayloadReader {
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = T;

    const std::uint8_t* at;

    T operator*() const { return std::bit_cast<T>(loadBig64(at)); }
    PayloadReader& operator++() {
        at += 8;
        return *this;
    }
    PayloadReader operator++(int) {
        PayloadReader before = *this;
        at += 8;
        return before;
    }
    difference_type operator-(const PayloadReader& other) const { return (at - other.at) / 8; }
    bool operator==(const PayloadReader& other) const { return at == other.at; }
};

} // namespace

template <class T> void Decoder::append(Object::Array& elements, std::size_t count, const std::uint8_t* in) {
    if (count == 0) return;
    // Growth stays geometric over the runs of a long array, so its elements move a bounded number
    // of times.
    if (const std::size_t needed = elements.size() + count; needed > elements.capacity())
        elements.reserve(std::max(needed, 2 * elements.capacity()));
    elements.insert(elements.end(), PayloadReader<T>{in}, PayloadReader<T>{in + 8 * count});
}

void Decoder::startText(bool isKey, bool lastChunk) {
    textIsKey_ = isKey;
    text_.clear();
    startChunk(lastChunk);
}

void Decoder::startChunk(bool last) {
    lastChunk_ = last;
    step_ = Step::length;
}

void Decoder::chunkDone() {
    if (!lastChunk_) {
        step_ = textIsKey_ ? Step::keyChunkTag : Step::stringChunkTag;
        return;
    }
    if (textIsKey_) {
        // A repeated key keeps its member; the value that follows overwrites it.
        Frame& frame = stack_.back();
        frame.member = &frame.target->insert(text_, Object())->second;
        step_ = Step::value;
        sawFill_ = false;
    } else {
        slot() = Object(std::move(text_));
        text_.clear();
        valueDone();
    }
}

// Where the value that is arriving now belongs.
Object& Decoder::slot() {
    if (stack_.empty()) return *root_;
    Frame& frame = stack_.back();
    if (!frame.isArray) return *frame.member;
    // The array grows by one element at its end, which the opening made empty.
    Object::Array& elements = frame.target->arrayForWrite();
    if (frame.nextIndex < elements.size()) return elements[frame.nextIndex++];
    ++frame.nextIndex;
    return elements.emplace_back();
}

void Decoder::valueDone() {
    if (stack_.empty()) {
        step_ = Step::done;
    } else if (stack_.back().isArray) {
        step_ = Step::value;
        sawFill_ = false;
    } else {
        step_ = Step::key;
    }
}

} // namespace jboe
