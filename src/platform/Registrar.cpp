/*
 * Walks a registry script depth first and applies it below a root key, either writing keys and
 * texts or deleting them. Both public entry points hand their per-key function to one runner,
 * which goes through the top-level entries inside a single registry series; the per-key functions
 * then recurse with the opened key as the parent. Names and texts pass through the replacement
 * step just before use, so the script itself is never changed. Registry statuses become HRESULTs
 * on the way out.
 */
#include "platform/Registrar.h"

namespace {
HRESULT fromStatus(LSTATUS status) {
    return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
}

// The size passed counts the terminating null, so "abc" is stored as 4 bytes and an empty text as
// 1.
LSTATUS setText(HKEY key, const std::string& name, const std::string& text) {
    return RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1));
}

HRESULT registerKey(HKEY parent, const RegistryScriptKey& entry, const RegistryReplacements& replacements) {
    const std::string name = replaceScriptText(entry.name, replacements);
    if (entry.removal == RegistryScriptKey::Removal::ForceRemove) {
        const LSTATUS status = RegDeleteTreeA(parent, name.c_str());
        // A key that is not there yet is no failure here: a first registration has nothing to
        // delete.
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return fromStatus(status);
    }
    HKEY key = nullptr;
    LSTATUS status =
        RegCreateKeyExA(parent, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) return fromStatus(status);
    HRESULT hr = S_OK;
    if (entry.defaultText != nullptr)
        hr = fromStatus(setText(key, "", replaceScriptText(entry.defaultText, replacements)));
    for (const RegistryScriptValue& value : entry.values) {
        // Failures leave the loop instead of the function, so that the key opened above is still
        // closed.
        if (FAILED(hr)) break;
        hr = fromStatus(setText(key, replaceScriptText(value.name, replacements),
                                replaceScriptText(value.text, replacements)));
    }
    for (const RegistryScriptKey& child : entry.keys) {
        if (FAILED(hr)) break;
        hr = registerKey(key, child, replacements);
    }
    RegCloseKey(key);
    return hr;
}

HRESULT unregisterKey(HKEY parent, const RegistryScriptKey& entry, const RegistryReplacements& replacements) {
    const std::string name = replaceScriptText(entry.name, replacements);
    if (entry.removal != RegistryScriptKey::Removal::NoRemove) {
        // The tree goes in one call, so the entry's subkeys are not visited; a key already gone
        // counts as removed.
        const LSTATUS status = RegDeleteTreeA(parent, name.c_str());
        return status == ERROR_FILE_NOT_FOUND ? S_OK : fromStatus(status);
    }
    HKEY key = nullptr;
    const LSTATUS status = RegOpenKeyExA(parent, name.c_str(), 0, KEY_ALL_ACCESS, &key);
    if (status == ERROR_FILE_NOT_FOUND) return S_OK;
    if (status != ERROR_SUCCESS) return fromStatus(status);
    HRESULT hr = S_OK;
    for (const RegistryScriptKey& child : entry.keys) {
        hr = unregisterKey(key, child, replacements);
        if (FAILED(hr)) break;
    }
    RegCloseKey(key);
    return hr;
}
} // namespace

// Goes through the text once and never rescans an inserted value. With X as "1", "a%X%b%%" gives
// "a1b%"; a percent sign without a partner is copied as it stands.
std::string replaceScriptText(const std::string& text, const RegistryReplacements& replacements) {
    std::string out;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t open = text.find('%', pos);
        const std::size_t close = open == std::string::npos ? std::string::npos : text.find('%', open + 1);
        if (close == std::string::npos) {
            out += text.substr(pos);
            break;
        }
        out += text.substr(pos, open - pos);
        const std::string name = text.substr(open + 1, close - open - 1);
        bool replaced = name.empty();
        if (name.empty()) out += '%';
        // The first pair with a matching name wins; a name no pair has stays in the text with its
        // percent signs.
        for (const auto& [key, value] : replacements) {
            if (!replaced && key == name) {
                out += value;
                replaced = true;
            }
        }
        if (!replaced) out += text.substr(open, close - open + 1);
        pos = close + 1;
    }
    return out;
}

namespace {
// A script runs as one registry write, so that a registration of another process at the same time
// neither comes between its steps nor removes a key it is writing to.
template <class Step>
HRESULT runScript(HKEY root, const RegistryScript& script, const RegistryReplacements& replacements,
                  Step step) {
    HRESULT hr = S_OK;
    const LSTATUS saved = registryRunAsOne([&] {
        for (const RegistryScriptKey& key : script) {
            hr = step(root, key, replacements);
            if (FAILED(hr)) break;
        }
        // Success is returned even after a failed step, whose error stays in hr; saved then tells
        // only of locking or saving. Steps done before the failure are still saved, not rolled
        // back.
        return static_cast<LSTATUS>(ERROR_SUCCESS);
    });
    if (SUCCEEDED(hr) && saved != ERROR_SUCCESS) hr = HRESULT_FROM_WIN32(saved);
    return hr;
}
} // namespace

HRESULT registerScript(HKEY root, const RegistryScript& script, const RegistryReplacements& replacements) {
    return runScript(root, script, replacements, registerKey);
}

HRESULT unregisterScript(HKEY root, const RegistryScript& script, const RegistryReplacements& replacements) {
    return runScript(root, script, replacements, unregisterKey);
}
