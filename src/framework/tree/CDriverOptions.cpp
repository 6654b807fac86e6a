// The option string of Initialize and its DriverSetup part.
#include "framework/text/AsciiText.h"
#include "framework/tree/CDriver.h"

namespace framework {
namespace {

constexpr int kUnknownOptionValue = 19;

// The third state keeps an unreadable word from passing as false; callers turn it into an error.
enum class BoolText { True, False, Unknown };

// The whole text must match, letter case aside: "TRUE" and "1" are true, "vi_false" is false, and
// "yes" or an empty text is Unknown.
BoolText readBool(const std::string& value) {
    for (const char* t : {"true", "VI_TRUE", "1"})
        if (text::equalsIgnoreCase(value, t)) return BoolText::True;
    for (const char* f : {"false", "VI_FALSE", "0"})
        if (text::equalsIgnoreCase(value, f)) return BoolText::False;
    return BoolText::Unknown;
}

// Where the DriverSetup keyword spans in the option string, or npos: "DRIVERSETUP=", or
// "DRIVERSETUP " followed by blanks and "=" (or by blanks alone up to the end).
std::pair<std::size_t, std::size_t> findDriverSetupKeyword(const std::string& options) {
    // The search runs on an upper-case copy, but the positions are used on the original string, so
    // toUpper must keep the length.
    const std::string upper = text::toUpper(options);
    // Returns the keyword's start and the position just past its "=". In
    // "Simulate=1,DriverSetup=Model=X" that is 11 and 23. This form wins over the blank form
    // wherever it stands.
    if (auto at = upper.find("DRIVERSETUP="); at != std::string::npos) return {at, at + 12};
    auto at = upper.find("DRIVERSETUP ");
    if (at == std::string::npos) return {std::string::npos, 0};
    // Starts past the keyword and its first blank. For "DriverSetup  = x" with two blanks, i goes
    // from 12 to 13, finds "=" there, and the result is 0 and 14.
    std::size_t i = at + 12;
    while (i < upper.size() && text::isSpace(upper[i]))
        ++i;
    if (i == upper.size()) return {at, i};
    if (upper[i] == '=') return {at, i + 1};
    return {std::string::npos, 0};
}

} // namespace

HRESULT CDriver::ProcessOptionString(const std::string& optionString) {
    initOptions_.clear();
    if (optionString.empty()) return S_OK;
    std::string optionPart = optionString;
    auto [keyword, keywordEnd] = findDriverSetupKeyword(optionString);
    if (keyword != std::string::npos) {
        // Everything after the keyword belongs to the driver setup, so an ordinary option must
        // stand before it to be read as one. The setup is processed first; if it fails, none of
        // the ordinary options is applied. A keyword at the very end gives an empty setup.
        if (HRESULT hr = ProcessDriverSetup(optionString.substr(keywordEnd)); FAILED(hr)) return hr;
        optionPart = optionString.substr(0, keyword);
    }
    OptionPairs pairs;
    ParseOptionPairs(optionPart, pairs);
    // Stops at the first option that fails; those before it stay applied.
    for (const auto& [name, value] : pairs)
        if (HRESULT hr = ProcessInitOption(name, value); FAILED(hr)) return hr;
    return S_OK;
}

HRESULT CDriver::ProcessInitOption(const std::string& nameIn, const std::string& valueIn) {
    std::string name = text::toLower(text::trim(nameIn));
    std::string value = text::trim(valueIn);
    if (name.empty()) return ReportInvalidValue("ProcessInitOption", "strNameIn", std::int32_t{0});
    if (value.empty()) return ReportInvalidValue("ProcessInitOption", "strValueIn", std::int32_t{0});
    // The names are in lower case because the incoming name has been lowered before the
    // comparison.
    const std::pair<const char*, bool*> flags[] = {{"cache", &cache_},
                                                   {"interchangecheck", &interchangeCheck_},
                                                   {"queryinstrstatus", &queryInstrumentStatus_},
                                                   {"rangecheck", &rangeCheck_},
                                                   {"recordcoercions", &recordCoercions_},
                                                   {"simulate", &simulate_}};
    for (auto [option, flag] : flags) {
        if (name != option) continue;
        BoolText b = readBool(value);
        // Returns before the flag is written and before the option is recorded, so an unreadable
        // value changes neither.
        if (b == BoolText::Unknown) return ReportErrorEx(kUnknownOptionValue, std::string(), value);
        *flag = b == BoolText::True;
    }
    // Names outside the table are recorded too, without an error, under their trimmed lower-case
    // form. A repeated name keeps its last value.
    initOptions_[name] = value;
    return S_OK;
}

HRESULT CDriver::ProcessDriverSetup(const std::string& driverSetup) {
    driverSetupOptions_.clear();
    // Keeps the text as it was given; the rewriting below touches only the copy that is parsed.
    driverSetup_ = driverSetup;
    std::string copy = driverSetup;
    // Lets "NumPhases:3" be parsed as the pair NumPhases and 3. The match is case-sensitive, and
    // each search resumes after the replaced text.
    const std::string from = "NumPhases:", to = "NumPhases=";
    for (auto at = copy.find(from); at != std::string::npos; at = copy.find(from, at + to.size()))
        copy.replace(at, from.size(), to);
    OptionPairs pairs;
    ParseOptionPairs(copy, pairs);
    for (const auto& [name, value] : pairs)
        if (HRESULT hr = ProcessDriverSetupOption(name, value); FAILED(hr)) return hr;
    return S_OK;
}

HRESULT CDriver::ProcessDriverSetupOption(const std::string& nameIn, const std::string& value) {
    const std::string name = text::toLower(text::trim(nameIn));
    // The sink must exist before any setup option is processed, since it is dereferenced whatever
    // the option's name.
    CTraceSink& trace = *traceSink_;
    HRESULT hr = S_OK;
    // Runs the action only for a readable value; otherwise it leaves the setting alone and puts
    // the error in hr, which is returned at the end.
    auto boolSetting = [&](auto apply) {
        BoolText b = readBool(value);
        if (b == BoolText::Unknown)
            hr = ReportErrorEx(kUnknownOptionValue, std::string(), value);
        else
            apply(b == BoolText::True);
    };
    if (name == "model") {
        model_ = value;
    } else if (name == "trace") {
        // Turning the trace off goes through the sink's SwitchOff, while turning it on only sets
        // the flag.
        boolSetting([&](bool on) {
            if (on)
                trace.Trace = true;
            else
                trace.SwitchOff();
        });
    } else if (name == "tracename") {
        trace.TraceName = value;
    } else if (name == "tracesizemax") {
        trace.TraceSizeMax = text::atol32(value);
    } else if (name == "tracearray") {
        boolSetting([&](bool on) { trace.TraceArray = on; });
    } else if (name == "tracearraysizemax") {
        trace.TraceArraySizeMax = text::atol32(value);
    } else if (name == "tracesaveinterval") {
        trace.TraceSaveInterval = text::atol32(value);
    } else if (name == "tracetransform") {
        trace.TraceTransform = value;
    }
    // Reached for every name, known or not, and also after an unreadable boolean, so the given
    // text is recorded even when hr carries an error.
    driverSetupOptions_[name] = value;
    return hr;
}

} // namespace framework
