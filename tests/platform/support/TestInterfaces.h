#pragma once
// Small COM interfaces and a class implementing them, shared by the platform tests and the test
// plug-in library that the activation tests open with dlopen.
#include "platform/ComObject.h"

struct ITestValue : IUnknown {
    static constexpr IID iid = makeGuid("6A1C2E10-0003-4D5E-9F00-000000000003");
    virtual LONG value() = 0;

protected:
    ~ITestValue() = default;
};

struct ITestName : IUnknown {
    static constexpr IID iid = makeGuid("6A1C2E10-0004-4D5E-9F00-000000000004");
    virtual const char* name() = 0;

protected:
    ~ITestName() = default;
};

// The class the plug-in serves.
inline constexpr CLSID CLSID_TestPluginObject = makeGuid("6A1C2E10-0100-4D5E-9F00-000000000100");

// Answers ITestValue with Value and ITestName with Name.
template <LONG Value> class TestValueObject : public CComObjectRoot, public ITestValue, public ITestName {
public:
    static std::span<const QITableEntry> interfaceTable() {
        return comInterfaces<TestValueObject, ITestValue, ITestName>();
    }
    LONG value() override { return Value; }
    const char* name() override { return "test object"; }
};
