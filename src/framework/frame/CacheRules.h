#pragma once
// The attribute-cache rules a method body follows around its hook, on the cache of the node the
// call is made on:
// - CachedGet: while caching is on, a valid entry answers without the hook; a hook's value is kept.
// - SimulatedPut: while simulating, the value is kept instead of calling the hook.
// - SimulatedGet: while simulating, the kept value (or the default) answers instead of the hook.
// - CachedSimulatedGet: the cache first, then the simulated answer, then the hook (kept when caching).
// Strings are kept as UTF-16 and every caller receives its own BSTR copy.
#include <string>
#include <type_traits>

#include "framework/frame/CMethodKey.h"
#include "framework/tree/CNode.h"
#include "platform/Bstr.h"

namespace framework {

namespace cache_detail {

template <typename T> struct Stored {
    using type = T;
    static void in(const T& value, type& stored) { stored = value; }
    static void out(const type& stored, T* value) { *value = stored; }
};
template <> struct Stored<BSTR> {
    using type = std::u16string;
    static void in(BSTR value, type& stored) { stored = std::u16string(bstrView(value)); }
    static void out(const type& stored, BSTR* value) { *value = bstrFromWide(stored); }
};
// Enumerations are kept through the 32-bit integer entries.
template <typename T>
using StoredType = std::conditional_t<std::is_enum_v<T>, Stored<std::int32_t>, Stored<T>>;

template <typename T> bool read(CCacheEntry<typename StoredType<T>::type>& entry, T* out) {
    typename StoredType<T>::type stored{};
    if (!entry.GetValue(stored)) return false;
    if constexpr (std::is_enum_v<T>)
        *out = static_cast<T>(stored);
    else
        StoredType<T>::out(stored, out);
    return true;
}

template <typename T> void write(CCacheEntry<typename StoredType<T>::type>& entry, const T& value) {
    typename StoredType<T>::type stored{};
    if constexpr (std::is_enum_v<T>)
        stored = static_cast<std::int32_t>(value);
    else
        StoredType<T>::in(value, stored);
    entry.SetValue(stored);
}

template <typename T> CCacheEntry<typename StoredType<T>::type>* entryOf(CNode& node, const CMethodKey& key) {
    return node.GetCacheEntry<typename StoredType<T>::type>(key.memberKey);
}

} // namespace cache_detail

template <typename T, typename Hook>
HRESULT CachedGet(CNode& node, const CMethodKey& key, T* out, Hook&& hook) {
    auto* entry = node.IsCacheEnabled() ? cache_detail::entryOf<T>(node, key) : nullptr;
    if (entry && cache_detail::read(*entry, out)) return S_OK;
    HRESULT hr = hook();
    if (SUCCEEDED(hr) && entry && node.IsCacheEnabled()) cache_detail::write(*entry, *out);
    return hr;
}

template <typename T, typename Hook>
HRESULT SimulatedPut(CNode& node, const CMethodKey& key, const T& value, Hook&& hook) {
    if (!node.IsSimulating()) return hook();
    cache_detail::write(*cache_detail::entryOf<T>(node, key), value);
    return S_OK;
}

template <typename T, typename Hook>
HRESULT SimulatedGet(CNode& node, const CMethodKey& key, T* out, const T& fallback, Hook&& hook) {
    if (!node.IsSimulating()) return hook();
    if (!cache_detail::read(*cache_detail::entryOf<T>(node, key), out)) {
        if constexpr (std::is_same_v<T, BSTR>)
            *out = SysAllocString(fallback ? fallback : u"");
        else
            *out = fallback;
    }
    return S_OK;
}

template <typename T, typename Hook>
HRESULT CachedSimulatedGet(CNode& node, const CMethodKey& key, T* out, const T& fallback, Hook&& hook) {
    if (!node.IsSimulating()) return CachedGet(node, key, out, hook);
    auto* entry = node.IsCacheEnabled() ? cache_detail::entryOf<T>(node, key) : nullptr;
    if (entry && cache_detail::read(*entry, out)) return S_OK;
    return SimulatedGet(node, key, out, fallback, hook);
}

} // namespace framework
