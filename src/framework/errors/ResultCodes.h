/*
 * Defines failure codes as typed constants; all have the top bit set, so FAILED is true for each.
 */
#pragma once
// Standard result codes the framework returns by itself.
#include "platform/HResult.h"

namespace framework {

// Written as unsigned and cast, since the value exceeds the positive range of a signed 32-bit
// HRESULT.
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009u);

} // namespace framework
