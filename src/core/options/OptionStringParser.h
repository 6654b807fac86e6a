#pragma once
// The session core's reader of its option string: the six IVI options of the main part, the
// DriverSetup keys of the core (the others go to the product), the slot list of "slots", and the
// opening of the log files once the whole string was accepted. Every failure is an InternalException
// (0x8004704B for an unknown name, 0x8004704C for a bad value); what was set before it stays set.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/options/DriverOptions.h"

class DriverSetupProductHook;
class ErrorManager;
class FunctionLogger;
class SelfTestLogger;

// The session core's members that the option string sets.
struct OptionTargets {
    DriverOptions& options;
    // One comma-separated slot list per mainframe that has slots, in mainframe order.
    std::vector<std::string>& slotLists;
    // Slot text to the text given after "=" in the slot list; the first entry of a slot wins.
    std::map<std::string, std::string>& slotMap;
    FunctionLogger& callLog;
    SelfTestLogger& selfTestLog;
    DriverSetupProductHook& product;
    // The mainframe number of each slot list, when the owner keeps them.
    std::vector<std::int32_t>* slotListMainframes = nullptr;
};

class OptionStringParser {
public:
    OptionStringParser(const ErrorManager& errors, OptionTargets targets)
        : errors_(errors), targets_(targets) {}

    void ParseOptionString(std::string s);
    // Puts "," in front of the first occurrence of each option name that lacks a separator, so
    // that blanks alone may separate the items.
    static void InsertOptionSeparators(std::string& s);
    void ParseDriverSetupItem(const std::string& key, const std::string& value);
    bool ParseBool(const std::string& value) const;
    std::int32_t ParseInt(const std::string& value) const;
    void ParseSlots(const std::string& value);

private:
    void parseMainItem(const std::string& key, const std::string& value);
    void parseDriverSetup(const std::string& text);

    template <auto Field> static void setText(OptionStringParser& p, const std::string& v) {
        p.targets_.options.*Field = v;
    }
    template <auto Field> static void setBool(OptionStringParser& p, const std::string& v) {
        p.targets_.options.*Field = p.ParseBool(v);
    }
    template <auto Field> static void setInt(OptionStringParser& p, const std::string& v) {
        p.targets_.options.*Field = p.ParseInt(v);
    }

    const ErrorManager& errors_;
    OptionTargets targets_;
};
