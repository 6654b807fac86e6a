#include "framework/support/TestDriver.h"

namespace fwtest {

namespace {

const char* const* channelStaticNames() {
    static const char* const names[] = {"fixed0", ""};
    return names;
}
const char* const* noStaticNames() {
    static const char* const names[] = {""};
    return names;
}

} // namespace

HRESULT TestChannel::OnInitialize() {
    auto* driver = static_cast<TestDriver*>(GetDriver());
    return driver->log("OnInitialize " + cls_ + "[" + PhysicalName() + "]");
}

HRESULT TestChannel::OnClose() {
    auto* driver = static_cast<TestDriver*>(GetDriver());
    return driver ? driver->log("OnClose " + cls_ + "[" + PhysicalName() + "]") : S_OK;
}

CErrorReporter* TestChannel::GetErrorReporter() {
    auto* driver = static_cast<TestDriver*>(GetDriver());
    return driver ? driver->reporter : nullptr;
}

TestDriver::TestDriver() {
    iviCPrefix = "TestDriver";
    identifier = "TestDriver";
    defaultModel = "DefaultModel";
    maxCoercionRecords = 1000;
}

const RepCapTableEntry* const* TestDriver::GetRepCapTable() {
    static const RepCapTableEntry channels{
        "TestChannel", [] { return static_cast<CRepCap*>(new TestChannel("TestChannel")); },
        channelStaticNames};
    static const RepCapTableEntry ports{
        "TestPort", [] { return static_cast<CRepCap*>(new TestChannel("TestPort")); }, noStaticNames};
    static const RepCapTableEntry broken{"Broken", [] { return static_cast<CRepCap*>(nullptr); },
                                         noStaticNames};
    static const RepCapTableEntry* const table[] = {&channels, &ports, nullptr};
    static const RepCapTableEntry* const failing[] = {&channels, &broken, nullptr};
    return failCreate ? failing : table;
}

HRESULT TestDriver::GetRepCapPhysicalNames(const std::string& className, std::vector<std::string>& out) {
    if (failNamesOf.count(className)) return log("GetRepCapPhysicalNames " + className);
    auto it = names.find(className);
    if (it != names.end()) out.insert(out.end(), it->second.begin(), it->second.end());
    if (className == "Broken") out.push_back("b0");
    return S_OK;
}

TestDriver* CreateTestDriver() {
    auto* driver = new TestDriver();
    driver->AddRef();
    driver->FinalConstruct();
    driver->calls.clear();
    return driver;
}

} // namespace fwtest
