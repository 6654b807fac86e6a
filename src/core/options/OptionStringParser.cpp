/*
 * Turns an option string into the session's options, slot lists and open log files.
 * ParseOptionString clears the earlier results, normalises the text, restores missing separators
 * and cuts the string at "driversetup". The part in front goes item by item to parseMainItem,
 * which accepts a fixed set of names; the rest goes through parseDriverSetup to
 * ParseDriverSetupItem, which passes unknown keys to the product. The steps build on each other:
 * name matching needs the normalised text, and the logs are opened last because their settings may
 * come in any order.
 */
#include "core/options/OptionStringParser.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "core/options/DriverSetupProductHook.h"
#include "core/options/OptionValues.h"
#include "core/options/SlotList.h"
#include "link/log/FunctionLogger.h"

namespace {

// Lower-case like the other names in this file, since matching happens after the string is
// lowered.
constexpr std::string_view kDriverSetup = "driversetup";

// The option names that get a separator in front of their first occurrence, in this order.
constexpr std::array<std::string_view, 35> kSeparatedNames = {"queryinstrstatus",
                                                              "simulate",
                                                              "cache",
                                                              "recordcoercions",
                                                              "interchangecheck",
                                                              "rangecheck",
                                                              "driversetup",
                                                              "model",
                                                              "trace",
                                                              "tracename",
                                                              "tracearray",
                                                              "tracearraysizemax",
                                                              "tracesizemax",
                                                              "tracesaveinterval",
                                                              "debugprint",
                                                              "logfile",
                                                              "selftestlogfile",
                                                              "loglevel",
                                                              "logmode",
                                                              "preferpcieconnection",
                                                              "ddscontrol",
                                                              "ddsdata",
                                                              "ddsnetworkinterface",
                                                              "ddsdebuglevel",
                                                              "ddstransportdebuglevel",
                                                              "preferddsconnection",
                                                              "ddsconnection",
                                                              "allowinvalidcal",
                                                              "luraktimeout",
                                                              "initializedfromivi",
                                                              "datareaderenabled",
                                                              "slots",
                                                              "individualrelaymode",
                                                              "enablepathdelay",
                                                              "pathdelayms"};

// Keys of the COM layer's call trace, read there and passed over here.
constexpr std::array<std::string_view, 6> kTraceKeys = {
    "trace", "tracename", "tracearray", "tracearraysizemax", "tracesizemax", "tracesaveinterval"};

// The C library's white-space class in the "C" locale, whatever locale the host has set.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Changes ASCII letters only, so other bytes, such as those of UTF-8 text in a value, pass through
// unchanged.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Splits "key=value" at its first "="; an item without one is none.
bool splitItem(std::string_view item, std::string& key, std::string& value) {
    // Later "=" signs belong to the value: "logfile=a=b" gives "logfile" and "a=b". An item
    // without "=" leaves key and value as they were, and callers skip it without an error.
    const std::size_t eq = item.find('=');
    if (eq == std::string_view::npos) return false;
    key = item.substr(0, eq);
    value = item.substr(eq + 1);
    return true;
}

// The end of the DriverSetup item that starts at p: its first ",", unless that comma lies inside
// the first pair of parentheses, which keeps "slots=(101,102)" one item.
std::size_t setupItemEnd(std::string_view text, std::size_t p) {
    // In "slots=(101,102),model=x" the parentheses are at 6 and 14 and the first comma at 10, so
    // the item ends at the comma at 15. In "logmode=a,slots=(101,102)" the first comma comes
    // before the parenthesis and ends the item as usual. The result is npos for the last item.
    const std::size_t open = text.find('(', p);
    const std::size_t close = text.find(')', p);
    const std::size_t comma = text.find(',', p);
    if (open != std::string_view::npos && close != std::string_view::npos &&
        comma != std::string_view::npos && comma > open && comma < close)
        return text.find(',', close);
    return comma;
}

} // namespace

bool OptionStringParser::ParseBool(const std::string& value) const {
    return options::ParseBool(errors_, value);
}

std::int32_t OptionStringParser::ParseInt(const std::string& value) const {
    return options::ParseInt(errors_, value);
}

void OptionStringParser::ParseSlots(const std::string& value) {
    options::parseSlotList(errors_, value, targets_.slotLists, targets_.slotMap, targets_.slotListMainframes);
}

namespace {

// Whether the name found at `at` is only the tail of a longer listed name ("logfile" inside
// "selftestlogfile"): a separator there would split the longer key and hand its value to the shorter.
bool isTailOfLongerName(const std::string& s, std::size_t at, std::string_view name) {
    // For "logfile" found at 8 in "selftestlogfile", the longer name has 15 - 7 = 8 characters in
    // front, and comparing from 0 finds it. The test at >= head keeps the subtraction from
    // wrapping below zero. A name that starts a longer one, as "trace" starts "tracename", needs
    // no such check, because the separator belongs at the same place for both.
    for (std::string_view longer : kSeparatedNames) {
        if (longer.size() <= name.size() || !longer.ends_with(name)) continue;
        const std::size_t head = longer.size() - name.size();
        if (at >= head && std::string_view(s).substr(at - head, longer.size()) == longer) return true;
    }
    return false;
}

} // namespace

// Removing white space can join options that only a blank kept apart: "Simulate=true Cache=false"
// arrives as "simulate=truecache=false" and becomes "simulate=true,cache=false". Only the first
// occurrence of each name that is not a tail is treated.
void OptionStringParser::InsertOptionSeparators(std::string& s) {
    for (std::string_view name : kSeparatedNames) {
        std::size_t at = s.find(name);
        while (at != std::string::npos && isTailOfLongerName(s, at, name))
            at = s.find(name, at + 1);
        // After "=" the name is either a value or the first key of DriverSetup, as in
        // "driversetup=model=x"; a comma there would cut the value off.
        if (at != std::string::npos && at != 0 && s[at - 1] != '=' && s[at - 1] != ',') s.insert(at, ",");
    }
}

void OptionStringParser::ParseOptionString(std::string s) {
    // The reset keeps the earlier DriverSetup text, which is replaced only when this string names
    // driversetup and is not parsed again otherwise.
    targets_.options.Reset();
    targets_.slotLists.clear();
    if (targets_.slotListMainframes) targets_.slotListMainframes->clear();
    targets_.slotMap.clear();
    std::erase_if(s, isSpace);
    std::transform(s.begin(), s.end(), s.begin(), lower);
    // An empty string is valid: it leaves the defaults and empty slot lists, and opens no log.
    if (s.empty()) return;
    InsertOptionSeparators(s);

    // A view into s, so s must not change from here on.
    std::string_view main = s;
    const std::size_t j = s.find(kDriverSetup);
    if (j != std::string::npos) {
        // The name and the one character after it, normally "=", are skipped; a string that ends
        // right after the name has no value at all.
        const std::size_t valueAt = j + kDriverSetup.size() + 1;
        // With "driversetup" alone, valueAt is 12 and the size 11, so the error is raised before
        // substr could go out of range. "driversetup=" has size 12 and gives an empty value.
        if (valueAt > s.size()) options::raiseBadValue(errors_, "");
        // Everything up to the end of the string belongs to DriverSetup, so main options must
        // stand in front of it.
        targets_.options.DriverSetup = s.substr(valueAt);
        // The separator in front of the name is dropped with it.
        main = std::string_view(s).substr(0, j == 0 ? 0 : j - 1);
    }

    std::string key, value;
    for (std::size_t p = 0;;) {
        // Empty items, from doubled or trailing commas, contain no "=" and are skipped.
        const std::size_t c = main.find(',', p);
        if (splitItem(main.substr(p, c == std::string_view::npos ? c : c - p), key, value))
            parseMainItem(key, value);
        if (c == std::string_view::npos) break;
        p = c + 1;
    }
    // Passed by reference, so no key handler may write options.DriverSetup while the loop reads
    // it.
    if (j != std::string::npos) parseDriverSetup(targets_.options.DriverSetup);

    // Opened only now because logmode may follow logfile in the string; both logs share the one
    // mode.
    if (!targets_.options.LogFile.empty())
        targets_.callLog.openFile(targets_.options.LogFile, targets_.options.LogMode);
    if (!targets_.options.SelfTestLogFile.empty())
        targets_.selfTestLog.openFile(targets_.options.SelfTestLogFile, targets_.options.LogMode);
}

void OptionStringParser::parseMainItem(const std::string& key, const std::string& value) {
    DriverOptions& o = targets_.options;
    // Only false may be asked for: coercions are never recorded, interchange is never checked.
    if (key == "recordcoercions" || key == "interchangecheck") {
        if (ParseBool(value)) options::raiseBadValue(errors_, value);
        if (key == "recordcoercions") o.RecordCoercions = false;
        return;
    }
    // A new flag needs a row here, and an entry in kSeparatedNames if it may follow another option
    // without a comma.
    static constexpr std::pair<std::string_view, bool DriverOptions::*> kFlags[] = {
        {"queryinstrstatus", &DriverOptions::QueryInstrumentStatus},
        {"simulate", &DriverOptions::Simulate},
        {"cache", &DriverOptions::Cache},
        {"rangecheck", &DriverOptions::RangeCheck},
    };
    for (const auto& [name, field] : kFlags) {
        if (key == name) {
            o.*field = ParseBool(value);
            return;
        }
    }
    // DriverSetup keys are refused here too: "model=x" in front of driversetup is a bad name.
    options::raiseBadName(errors_, key);
}

void OptionStringParser::parseDriverSetup(const std::string& text) {
    std::string key, value;
    for (std::size_t p = 0; p < text.size();) {
        const std::size_t end = setupItemEnd(text, p);
        const std::string_view item =
            std::string_view(text).substr(p, end == std::string::npos ? end : end - p);
        // Trace keys are dropped before the lookup, otherwise they would reach the product as
        // unknown keys.
        if (splitItem(item, key, value) &&
            std::find(kTraceKeys.begin(), kTraceKeys.end(), key) == kTraceKeys.end())
            ParseDriverSetupItem(key, value);
        if (end == std::string::npos) break;
        p = end + 1;
    }
}

void OptionStringParser::ParseDriverSetupItem(const std::string& key, const std::string& value) {
    using Apply = void (*)(OptionStringParser&, const std::string&);
    // Sets both flags at once. Items apply in order, so "ddsconnection=true,ddscontrol=false" ends
    // with data on and control off.
    static constexpr Apply kBothDds = [](OptionStringParser& p, const std::string& v) {
        p.targets_.options.DDSControl = p.ParseBool(v);
        p.targets_.options.DDSData = p.ParseBool(v);
    };
    // Rows that only call ParseBool or ParseInt check the value and store nothing. The lambdas
    // capture nothing, which lets them convert to the plain function pointers of this table.
    static constexpr std::pair<std::string_view, Apply> kKeys[] = {
        {"debugprint", [](OptionStringParser& p, const std::string& v) { p.ParseBool(v); }},
        {"logfile", &setText<&DriverOptions::LogFile>},
        {"selftestlogfile", &setText<&DriverOptions::SelfTestLogFile>},
        {"loglevel", [](OptionStringParser& p, const std::string& v) { p.ParseInt(v); }},
        {"logmode", &setText<&DriverOptions::LogMode>},
        {"preferpcieconnection", &setBool<&DriverOptions::PreferPCIeConnection>},
        {"ddscontrol", &setBool<&DriverOptions::DDSControl>},
        {"ddsdata", &setBool<&DriverOptions::DDSData>},
        {"ddsnetworkinterface", &setText<&DriverOptions::DDSNetworkInterface>},
        {"ddsdomainid", &setInt<&DriverOptions::DDSDomainId>},
        {"preferddsconnection", kBothDds},
        {"ddsconnection", kBothDds},
        {"ddsdebuglevel", &setInt<&DriverOptions::DDSDebugLevel>},
        {"ddstransportdebuglevel", &setInt<&DriverOptions::DDSTransportDebugLevel>},
        {"allowinvalidcal", [](OptionStringParser& p, const std::string& v) { p.ParseBool(v); }},
        {"luraktimeout",
         [](OptionStringParser& p, const std::string& v) {
             p.targets_.options.LurakTimeout = p.ParseInt(v);
             // Zero is accepted; only negative values are refused.
             if (p.targets_.options.LurakTimeout < 0) options::raiseBadValue(p.errors_, v);
         }},
        {"initializedfromivi", [](OptionStringParser& p, const std::string& v) { p.ParseBool(v); }},
        {"datareaderenabled", &setBool<&DriverOptions::DataReaderEnabled>},
        {"model", &setText<&DriverOptions::Model>},
        {"slots", [](OptionStringParser& p, const std::string& v) { p.ParseSlots(v); }},
    };
    for (const auto& [name, apply] : kKeys) {
        if (key == name) {
            apply(*this, value);
            return;
        }
    }
    // Some names in kSeparatedNames, such as "pathdelayms", have no row above and are left to the
    // product.
    targets_.product.ParseDriverSetupOption(key, value);
}
