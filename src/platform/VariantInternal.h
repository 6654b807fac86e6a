#pragma once
// Inside the platform layer: the steps the VARIANT calls share.
#include "platform/Variant.h"

// The plain value behind a by-reference VARIANT. The result shares what the reference points at
// (a BSTR, an interface, an array); it is read, never cleared.
HRESULT variantDereference(const VARIANT& ref, VARIANT& plain);

// Clears `dest` and moves `fresh` into it; when `dest` cannot be cleared, `fresh` is freed instead
// and `dest` stays as it was.
HRESULT variantReplace(VARIANT* dest, VARIANT& fresh);
