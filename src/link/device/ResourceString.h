#pragma once
// The resource name of a session: how it splits into device resource strings, and how each string
// becomes a host and a slot text.
#include <deque>
#include <stdexcept>
#include <string>

// A resource string that names no usable device; the connect sequence turns it into a driver error.
class ResourceStringError : public std::exception {
public:
    explicit ResourceStringError(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// The device resource strings of a resource name, white space removed. "|" always separates them;
// "," separates them only when no "::slot" list is present, since a slot list uses "," itself, and
// never before a bare number after an "::inst" part ("h::inst2,3"): that number is no host but the
// part's own, which names one card, and the connect sequence refuses the list.
std::deque<std::string> splitResourceList(const std::string& name);

// Lower-cases the string and strips what names no device: a leading "tcpip<board>::", "::instr"
// and an "::inst0" suffix (instrument 0 is the host itself). Raises ResourceStringError when the
// number after "::inst" is missing or outside the 32-bit range.
void normalizeResourceHost(std::string& s);

// Splits a normalised resource string: s keeps the host, slotText gets "3" for "::inst3",
// "slot1_2,1_3" for "::slot1_2,1_3" and "" when no slot part is given.
void splitResourceSlots(std::string& s, std::string& slotText);

// Whether the slot text of a resource string (splitResourceSlots) is an "::inst" part that lists
// more than its one card: "2,3". A "::slot" list holds several cards; an "::inst" part one number.
bool listsSeveralInstruments(const std::string& slotText);

// Replaces every "%" by "%25", so that the text can stand in a URL (an IPv6 zone, for instance).
void escapePercent(std::string& s);
