#pragma once
// The constants by which one public method chooses its frame: the name of its call line, its guards,
// the form of its not-supported error and whether the closing check for background errors runs.
#include <string_view>

namespace frame {

// Guards run in the order of the bits, whatever order they are named in.
enum Guard : unsigned {
    kNoGuard = 0,
    kConnected = 1u << 0,
    kRelayModeOff = 1u << 1, // path-level methods
    kRelayModeOn = 1u << 2,  // relay-level methods
    kNotScanning = 1u << 3,
};

// How "not supported" is reported: as an internal error (plain), or as a class-compliant method or
// property that this instrument lacks, naming it.
enum class Form { Plain, Method, Property };

struct MethodSpec {
    // "Class::Method" for the call line; empty when the body writes its own call line.
    std::string_view name;
    unsigned guards = kNoGuard;
    Form form = Form::Plain;
    // The method or property name of the not-supported error of the method and property forms.
    std::string_view feature = {};
    // A transfer that failed with exactly one code, 404 or 405, counts as not supported.
    bool tolerant = false;
    bool asyncCheck = true;
};

// The capability objects of the switch parts take the tolerant method and property forms.
constexpr MethodSpec methodForm(std::string_view name, std::string_view feature, unsigned guards) {
    return {name, guards, Form::Method, feature, true, true};
}
constexpr MethodSpec propertyForm(std::string_view name, std::string_view feature, unsigned guards) {
    return {name, guards, Form::Property, feature, true, true};
}

} // namespace frame
