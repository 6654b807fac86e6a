// Feeds arbitrary text, as option values reach the driver, to the VARIANT type changes. Every
// change either succeeds with the asked type or fails with a COM code; nothing may crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ComVariant.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const CComVariant text(std::string_view(reinterpret_cast<const char*>(data), size));
    for (VARTYPE vt : {VARTYPE{VT_I2}, VARTYPE{VT_I4}, VARTYPE{VT_UI4}, VARTYPE{VT_I8}, VARTYPE{VT_R4},
                       VARTYPE{VT_R8}, VARTYPE{VT_BOOL}, VARTYPE{VT_UI1}}) {
        CComVariant out;
        const HRESULT hr = VariantChangeType(&out, &text, 0, vt);
        if (SUCCEEDED(hr) ? out.vt != vt : (hr != DISP_E_TYPEMISMATCH && hr != DISP_E_OVERFLOW)) std::abort();
        if (SUCCEEDED(hr)) {
            // Whatever a text became goes back to text.
            CComVariant back;
            if (FAILED(VariantChangeType(&back, &out, 0, VT_BSTR))) std::abort();
        }
    }
    return 0;
}
