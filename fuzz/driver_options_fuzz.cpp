// Feeds arbitrary option strings to the driver object's option and DriverSetup parser. Every
// refusal must be an HRESULT; nothing may throw, crash or hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/tree/DriverObject.h"

namespace {

class FuzzDriver : public framework::_Driver<FuzzDriver> {
public:
    static std::span<const QITableEntry> interfaceTable() {
        return comInterfaces<FuzzDriver, ISupportErrorInfo, IProvideClassInfo>();
    }
    HRESULT OnFinalConstruct() override { return S_OK; }
    void OnFinalRelease() override {}
    HRESULT OnInitialize() override { return S_OK; }
    HRESULT OnClose() override { return S_OK; }
    std::string GetClassName() override { return "FuzzDriver"; }
    const framework::RepCapTableEntry* const* GetRepCapTable() override {
        static const framework::RepCapTableEntry* const empty[] = {nullptr};
        return empty;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CComObject<FuzzDriver>* driver = nullptr;
    if (FAILED(CComObject<FuzzDriver>::CreateInstance(&driver))) return 0;
    driver->AddRef();
    driver->InitializeConfiguration("R", text);
    driver->Release();
    return 0;
}
