#pragma once
// Stand-in for the COM status values: an HRESULT is a signed 32-bit value whose top bit marks a
// failure. Holds the codes the driver's COM layers return and the platform error numbers (the
// "Win32" codes of the registry and environment calls) that travel inside them.
#include "ZeltoCom/RequiresCxx20.h"

#include <cstdint>

using HRESULT = std::int32_t;

// Writes a code such as 0x80044000 as the signed value it stands for.
constexpr HRESULT hresultFromBits(std::uint32_t bits) {
    return static_cast<HRESULT>(bits);
}

constexpr bool SUCCEEDED(HRESULT hr) {
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr) {
    return hr < 0;
}

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;

constexpr HRESULT E_NOTIMPL = hresultFromBits(0x80004001);
constexpr HRESULT E_NOINTERFACE = hresultFromBits(0x80004002);
constexpr HRESULT E_POINTER = hresultFromBits(0x80004003);
constexpr HRESULT E_ABORT = hresultFromBits(0x80004004);
constexpr HRESULT E_FAIL = hresultFromBits(0x80004005);
constexpr HRESULT E_UNEXPECTED = hresultFromBits(0x8000FFFF);
constexpr HRESULT E_ACCESSDENIED = hresultFromBits(0x80070005);
constexpr HRESULT E_HANDLE = hresultFromBits(0x80070006);
constexpr HRESULT E_OUTOFMEMORY = hresultFromBits(0x8007000E);
constexpr HRESULT E_INVALIDARG = hresultFromBits(0x80070057);

constexpr HRESULT CLASS_E_NOAGGREGATION = hresultFromBits(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = hresultFromBits(0x80040111);
constexpr HRESULT REGDB_E_READREGDB = hresultFromBits(0x80040150);
constexpr HRESULT REGDB_E_WRITEREGDB = hresultFromBits(0x80040151);
constexpr HRESULT REGDB_E_CLASSNOTREG = hresultFromBits(0x80040154);
constexpr HRESULT CO_E_NOTINITIALIZED = hresultFromBits(0x800401F0);
constexpr HRESULT CO_E_CLASSSTRING = hresultFromBits(0x800401F3);
constexpr HRESULT CO_E_DLLNOTFOUND = hresultFromBits(0x800401F8);
constexpr HRESULT CO_E_ERRORINDLL = hresultFromBits(0x800401F9);
constexpr HRESULT RPC_E_CHANGED_MODE = hresultFromBits(0x80010106);

constexpr HRESULT DISP_E_UNKNOWNINTERFACE = hresultFromBits(0x80020001);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = hresultFromBits(0x80020003);
constexpr HRESULT DISP_E_PARAMNOTFOUND = hresultFromBits(0x80020004);
constexpr HRESULT DISP_E_TYPEMISMATCH = hresultFromBits(0x80020005);
constexpr HRESULT DISP_E_UNKNOWNNAME = hresultFromBits(0x80020006);
constexpr HRESULT DISP_E_BADVARTYPE = hresultFromBits(0x80020008);
constexpr HRESULT DISP_E_EXCEPTION = hresultFromBits(0x80020009);
constexpr HRESULT DISP_E_OVERFLOW = hresultFromBits(0x8002000A);
constexpr HRESULT DISP_E_BADINDEX = hresultFromBits(0x8002000B);
constexpr HRESULT DISP_E_ARRAYISLOCKED = hresultFromBits(0x8002000D);
constexpr HRESULT DISP_E_BADPARAMCOUNT = hresultFromBits(0x8002000E);

// Platform error numbers, as the registry and environment calls return them.
constexpr std::int32_t ERROR_SUCCESS = 0;
constexpr std::int32_t ERROR_FILE_NOT_FOUND = 2;
constexpr std::int32_t ERROR_ACCESS_DENIED = 5;
constexpr std::int32_t ERROR_INVALID_HANDLE = 6;
constexpr std::int32_t ERROR_OUTOFMEMORY = 14;
constexpr std::int32_t ERROR_INVALID_PARAMETER = 87;
constexpr std::int32_t ERROR_ENVVAR_NOT_FOUND = 203;
constexpr std::int32_t ERROR_MORE_DATA = 234;
constexpr std::int32_t ERROR_NO_MORE_ITEMS = 259;
constexpr std::int32_t ERROR_BADKEY = 1010;
constexpr std::int32_t ERROR_CANTWRITE = 1013;
constexpr std::int32_t ERROR_KEY_DELETED = 1018;
constexpr std::int32_t ERROR_NOT_FOUND = 1168;

// A platform error number as an HRESULT of the Win32 facility (7); 0 and negative values pass through.
constexpr HRESULT HRESULT_FROM_WIN32(std::int32_t error) {
    return error <= 0 ? error : hresultFromBits((static_cast<std::uint32_t>(error) & 0xFFFFu) | 0x80070000u);
}
