/*
 * Turns the text into ScanEntry records with a small state machine. The run loop cuts the text at
 * the next separator and hands the token before it to the handler for that separator: arrow,
 * disconnect or itemEnd. The state says what the token may be, and the handlers fill the last
 * entry, which stays open across '&' until ';', '/' or the end of the text closes it. Any fault
 * leaves through fail, which throws, so a half-built list never gets out.
 */
#include "switch/scan/ScanListParser.h"

#include <algorithm>
#include <cctype>

#include "link/errors/CommonErrorCodes.h"
#include "link/errors/ErrorManager.h"
#include "link/errors/InternalException.h"
#include "switch/routing/AbstractChannel.h"

namespace {

constexpr ErrorCode kSyntax = errorCode(0x80042002);
constexpr ErrorCode kUnknownChannel = commonCode::kUnknownChannelName;
constexpr ErrorCode kJointNotConfiguration = errorCode(0x8004200A);
// '-' and '>' are separators each on its own, so that a stray one is caught as a syntax error and
// does not end up in a channel name.
constexpr std::string_view kSeparators = "->~`&;/";
constexpr std::string_view kAll = "ALL";

bool isBlank(char c) {
    // The cast is needed because std::isspace is undefined for a negative char.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// An empty token counts as blank too.
bool blank(std::string_view token) {
    return std::all_of(token.begin(), token.end(), isBlank);
}

// "ALL" with nothing but blanks around it.
bool isAllKeyword(std::string_view token) {
    // The comparison is case-sensitive, and the rest must be blank: " ALL " matches, "ALLX" and
    // "all" do not.
    const auto from = firstNonSpace(token, 0, token.size());
    if (!from || token.substr(*from, kAll.size()) != kAll) return false;
    return blank(token.substr(*from + kAll.size()));
}

// Good for one run: the entries are moved out at the end and the state is not reset. The lookup
// and the error manager are held by reference and must outlive it.
class Parser {
public:
    Parser(const ChannelLookup& find, const ErrorManager& errors) : find_(find), errors_(errors) {}

    std::vector<ScanEntry> run(std::string_view text) {
        const auto ends =
            std::count_if(text.begin(), text.end(), [](char c) { return c == ';' || c == '/'; });
        // Every entry but the last is ended by one ';' or '/', so this is an upper bound and the
        // vector does not grow while parsing.
        entries_.reserve(1 + static_cast<std::size_t>(ends));
        std::size_t pos = 0;
        for (;;) {
            const std::size_t sep =
                pos < text.size() ? text.find_first_of(kSeparators, pos) : std::string_view::npos;
            const bool atEnd = sep == std::string_view::npos;
            const std::string_view token =
                atEnd ? text.substr(std::min(pos, text.size())) : text.substr(pos, sep - pos);
            // The end of the text passes as '\0'. It closes an open step as ';' would, so "A->B"
            // and "A->B;" give the same entry, but it adds no empty step.
            const char c = atEnd ? '\0' : text[sep];
            if (c == '-' || c == '>') {
                if (c != '-' || sep + 1 >= text.size() || text[sep + 1] != '>' || token.empty())
                    fail(kSyntax);
                arrow(token);
                pos = sep + 2;
            } else if (c == '~' || c == '`') {
                disconnect(token, c == '`');
                pos = sep + 1;
            } else {
                itemEnd(token, c);
                if (atEnd) break;
                pos = sep + 1;
            }
        }
        return std::move(entries_);
    }

private:
    // AfterEmptyStep differs from StepStart only in that another empty step may be counted into
    // the same entry.
    enum class State { StepStart, AfterAnd, AfterEmptyStep, InPath, InDisconnect };

    [[noreturn]] void fail(ErrorCode code) const {
        throw InternalException(code, errors_.formatMessage(code));
    }

    path::AbstractChannel* channel(std::string_view token) const {
        // The name goes to the lookup with any blanks that surround it.
        path::AbstractChannel* found = find_(std::string(token));
        if (!found) fail(kUnknownChannel);
        return found;
    }

    ScanEntry& last() { return entries_.back(); }
    ScanEntry& startEntry() { return entries_.emplace_back(); }

    void arrow(std::string_view token) {
        path::AbstractChannel* ch = channel(token);
        switch (state_) {
        case State::InPath:
            // A joint of a path can only be a channel that routes pass through.
            if (ch->IsAvailable()) fail(kJointNotConfiguration);
            last().paths.back().push_back(ch);
            return;
        case State::InDisconnect:
            // A release has exactly two ends, and a null first end means that none has been read
            // yet: "~A->B->C" fails at the second arrow.
            if (last().disconnects.back().first) fail(kSyntax);
            last().disconnects.back().first = ch;
            return;
        case State::StepStart:
        case State::AfterEmptyStep:
            startEntry();
            [[fallthrough]];
        case State::AfterAnd:
            last().paths.push_back({ch});
            state_ = State::InPath;
            return;
        }
    }

    void disconnect(std::string_view token, bool grave) {
        if (state_ == State::InPath || state_ == State::InDisconnect || !blank(token)) fail(kSyntax);
        if (state_ != State::AfterAnd) startEntry();
        ScanEntry& entry = last();
        // This placeholder is filled by arrow and itemEnd, or taken away again if the item proves
        // to be "~ALL".
        entry.disconnects.emplace_back(nullptr, nullptr);
        (grave ? entry.backtickSeen : entry.tildeSeen) = true;
        state_ = State::InDisconnect;
    }

    void itemEnd(std::string_view token, char c) {
        switch (state_) {
        case State::InPath:
            last().paths.back().push_back(channel(token));
            break;
        case State::InDisconnect: {
            ScanEntry::ChannelPair& pair = last().disconnects.back();
            if (pair.first) {
                pair.second = channel(token);
            } else {
                // No arrow came after the mark, so only the keyword is valid here; "~A" is a
                // syntax error.
                if (!isAllKeyword(token)) fail(kSyntax);
                last().disconnects.pop_back();
                last().disconnectAll = true;
            }
            break;
        }
        case State::AfterAnd:
            // A dangling '&' is accepted: "A->B&;" is the same step as "A->B;".
            if (!blank(token)) fail(kSyntax);
            break;
        case State::StepStart:
        case State::AfterEmptyStep:
            if (!blank(token)) fail(kSyntax);
            // With '&' or the end of the text nothing is added and the state stays, so ";&;" still
            // counts as two empty steps in a row.
            if (c == ';' || c == '/') emptyStep(c == ';');
            return;
        }
        closeItem(c);
    }

    void emptyStep(bool semicolon) {
        // A run of empty steps shares one entry as long as its separator stays the same: ";;/"
        // gives two entries, the first counted up twice and the second once.
        const bool extends = state_ == State::AfterEmptyStep && last().endsWithSemicolon == semicolon &&
                             last().endsWithSlash == !semicolon;
        ScanEntry& entry = extends ? last() : startEntry();
        ++entry.emptyCount;
        entry.endsWithSemicolon = semicolon;
        entry.endsWithSlash = !semicolon;
        state_ = State::AfterEmptyStep;
    }

    void closeItem(char c) {
        if (c == '&') {
            state_ = State::AfterAnd;
            return;
        }
        last().endsWithSemicolon = c != '/';
        last().endsWithSlash = c == '/';
        state_ = State::StepStart;
    }

    const ChannelLookup& find_;
    const ErrorManager& errors_;
    std::vector<ScanEntry> entries_;
    State state_ = State::StepStart;
};

} // namespace

std::vector<ScanEntry> parseScanList(std::string_view text, const ChannelLookup& find,
                                     const ErrorManager& errors) {
    return Parser(find, errors).run(text);
}

std::optional<std::size_t> firstNonSpace(std::string_view text, std::size_t start, std::size_t count) {
    // The count is cut to the text size before the addition, so npos as count cannot wrap the sum.
    // A start past the end gives no index.
    const std::size_t end = std::min(text.size(), start + std::min(count, text.size()));
    for (std::size_t i = start; i < end; ++i)
        if (!isBlank(text[i])) return i;
    return std::nullopt;
}
