#include "framework/support/TestDriver.h"

#include "framework/errors/CZeltoSwitchErrorReporter.h"

namespace fwtest {

namespace {

const char* const* channelStaticNames() {
    static const char* const names[] = {"fixed0", ""};
    return names;
}
CRepCap* named(CRepCap* created, const char* cls) {
    if (created) static_cast<TestChannel*>(created)->SetClass(cls);
    return created;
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

HRESULT TestDriver::OnFinalConstruct() {
    SetErrorReporter(std::make_unique<CZeltoSwitchErrorReporter>(kTestDriverClsid, GetCallContextProvider()));
    return log("FinalConstruct");
}

TestDriver::TestDriver() {
    iviCPrefix = "TestDriver";
    identifier = "TestDriver";
    defaultModel = "DefaultModel";
    maxCoercionRecords = 1000;
}

const RepCapTableEntry* const* TestDriver::GetRepCapTable() {
    static const RepCapTableEntry channels{
        "TestChannel", [] { return named(TestChannel::CreateUnattached(), "TestChannel"); },
        channelStaticNames};
    static const RepCapTableEntry ports{
        "TestPort", [] { return named(TestChannel::CreateUnattached(), "TestPort"); }, noStaticNames};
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

CComObject<TestDriver>* CreateTestDriver() {
    CComObject<TestDriver>* driver = nullptr;
    if (FAILED(CComObject<TestDriver>::CreateInstance(&driver))) return nullptr;
    driver->AddRef();
    driver->calls.clear();
    return driver;
}

} // namespace fwtest
