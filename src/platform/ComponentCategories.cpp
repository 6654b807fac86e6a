/*
 * Records the categories of a class purely as registry keys below its CLSID key, and answers
 * queries by opening or listing those keys. The manager has no fields of its own, so separate
 * managers work on the same registry state. Listing queries first collect GUIDs into a vector and
 * then hand it to an enumerator, which is therefore a snapshot that later registrations do not
 * alter. Both kinds of object are created without locking the module.
 */
#include "platform/ComponentCategories.h"

#include "platform/ComObject.h"
#include "platform/Registry.h"
#include "platform/RuntimeCall.h"

#include <string>
#include <vector>

namespace {
constexpr const char* kImplemented = "Implemented Categories";

// Walks a list that stays fixed after construction. `position` runs from 0 to items.size() and
// never passes it; the object lock guards it, so callers sharing an enumerator do not fetch the
// same item twice.
class GuidEnumerator : public CComObjectRoot, public IEnumGUID {
public:
    explicit GuidEnumerator(std::vector<GUID> items) : items(std::move(items)) {}
    static std::span<const QITableEntry> interfaceTable() {
        return comInterfaces<GuidEnumerator, IEnumGUID>();
    }

    HRESULT Next(ULONG count, GUID* out, ULONG* fetched) override {
        // `fetched` may be omitted only for a count of 0 or 1, where the return code alone tells
        // how many items were written.
        if (out == nullptr || (count > 1 && fetched == nullptr)) return E_INVALIDARG;
        std::lock_guard lock(objectMutex());
        ULONG n = 0;
        for (; n < count && position < items.size(); ++n)
            out[n] = items[position++];
        if (fetched != nullptr) *fetched = n;
        // With 5 items and position 3, a count of 4 writes 2 items, sets `fetched` to 2 and
        // returns S_FALSE. A count of 0 returns S_OK even at the end.
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override {
        std::lock_guard lock(objectMutex());
        // This cannot wrap below zero, because position never exceeds the size. With 5 items and
        // position 3, skipping 4 stops at 5 and returns S_FALSE.
        const std::size_t left = items.size() - position;
        position += std::min<std::size_t>(count, left);
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        std::lock_guard lock(objectMutex());
        position = 0;
        return S_OK;
    }
    // The copy gets its own list and starts at the current position; afterwards the two advance
    // independently.
    HRESULT Clone(IEnumGUID** copy) override {
        if (copy == nullptr) return E_POINTER;
        std::lock_guard lock(objectMutex());
        CComObjectNoLock<GuidEnumerator>* made = nullptr;
        const HRESULT hr = CComObjectNoLock<GuidEnumerator>::CreateInstance(&made, items);
        if (FAILED(hr)) return hr;
        made->position = position;
        // CreateInstance hands back an object with no references, so this one becomes the
        // caller's.
        made->AddRef();
        *copy = made;
        return S_OK;
    }

private:
    std::vector<GUID> items;
    std::size_t position = 0;
};

// The pointer stored through the void** is the one QueryInterface gives for IEnumGUID, which is
// what makes the cast of `out` fit. The caller receives the single remaining reference.
HRESULT makeEnumerator(std::vector<GUID> items, IEnumGUID** out) {
    return CComObjectNoLock<GuidEnumerator>::CreateInstance(IEnumGUID::iid, reinterpret_cast<void**>(out),
                                                            std::move(items));
}

std::string classKey(REFCLSID clsid) {
    return "CLSID\\" + guidToString(clsid);
}

// A key that cannot be opened gives an empty list, the same answer as a key without subkeys;
// callers that must tell them apart check keyExists as well.
std::vector<std::string> subkeysOf(HKEY root, const std::string& path) {
    std::vector<std::string> names;
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
    for (DWORD i = 0;; ++i) {
        // Registry key names are at most 255 characters, so one fits here with its terminator.
        char name[256];
        // RegEnumKeyExA overwrites the length with that of the name, so it must be set to the full
        // buffer size on each pass.
        DWORD length = sizeof name;
        if (RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(name, length);
    }
    RegCloseKey(key);
    return names;
}

bool keyExists(const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// Stops at the first category whose key is absent. With a count of 0 nothing is tested and the
// result is true.
bool implementsAll(REFCLSID clsid, ULONG count, const CATID* ids) {
    for (ULONG i = 0; i < count; ++i) {
        if (!keyExists(classKey(clsid) + "\\" + kImplemented + "\\" + guidToString(ids[i]))) return false;
    }
    return true;
}

class CategoriesManager : public CComObjectRoot, public ICatRegister, public ICatInformation {
public:
    static std::span<const QITableEntry> interfaceTable() {
        return comInterfaces<CategoriesManager, ICatInformation, ICatRegister>();
    }

    HRESULT RegisterCategories(ULONG, CATEGORYINFO*) override { return E_NOTIMPL; }
    HRESULT UnRegisterCategories(ULONG, CATID*) override { return E_NOTIMPL; }
    // RegCreateKeyExA opens a key that already exists, so registering a category twice succeeds. A
    // failure ends the loop at that id, and the keys made before it remain.
    HRESULT RegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* ids) override {
        if (count > 0 && ids == nullptr) return E_INVALIDARG;
        for (ULONG i = 0; i < count; ++i) {
            const std::string path = classKey(clsid) + "\\" + kImplemented + "\\" + guidToString(ids[i]);
            HKEY key = nullptr;
            const LSTATUS status = RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0,
                                                   KEY_ALL_ACCESS, nullptr, &key, nullptr);
            if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
            RegCloseKey(key);
        }
        return S_OK;
    }
    // Deletion results are not examined, so removing a category that was not registered still
    // returns S_OK. The container test needs keyExists too, since subkeysOf is also empty for a
    // missing key. With two categories registered, removing one leaves the container in place.
    HRESULT UnRegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* ids) override {
        if (count > 0 && ids == nullptr) return E_INVALIDARG;
        const std::string base = classKey(clsid) + "\\" + kImplemented;
        for (ULONG i = 0; i < count; ++i)
            RegDeleteTreeA(HKEY_CLASSES_ROOT, (base + "\\" + guidToString(ids[i])).c_str());
        // The container goes with its last category.
        if (keyExists(base) && subkeysOf(HKEY_CLASSES_ROOT, base).empty())
            RegDeleteKeyA(HKEY_CLASSES_ROOT, base.c_str());
        return S_OK;
    }
    HRESULT RegisterClassReqCategories(REFCLSID, ULONG, CATID*) override { return E_NOTIMPL; }
    HRESULT UnRegisterClassReqCategories(REFCLSID, ULONG, CATID*) override { return E_NOTIMPL; }

    HRESULT EnumCategories(LCID, IEnumCATEGORYINFO**) override { return E_NOTIMPL; }
    HRESULT GetCategoryDesc(REFGUID, LCID, LPOLESTR*) override { return E_NOTIMPL; }
    HRESULT EnumClassesOfCategories(ULONG implementedCount, const CATID* implemented, ULONG /*requiredCount*/,
                                    const CATID* /*required*/, IEnumCLSID** classes) override {
        if (classes == nullptr) return E_POINTER;
        *classes = nullptr;
        // A count of all bits set means "any category".
        const bool any = implementedCount == static_cast<ULONG>(-1);
        // The "any" count is not an array length, so it is exempt from the null check.
        if (!any && implementedCount > 0 && implemented == nullptr) return E_INVALIDARG;
        return com::runtimeCall([&] {
            std::vector<GUID> found;
            for (const std::string& name : subkeysOf(HKEY_CLASSES_ROOT, "CLSID")) {
                // Subkeys whose names do not parse as a GUID are passed over.
                const auto clsid = guidFromString(name);
                if (!clsid) continue;
                // An implementedCount of 0 selects every parsed class as well, because
                // implementsAll is then true.
                if (any || implementsAll(*clsid, implementedCount, implemented)) found.push_back(*clsid);
            }
            return makeEnumerator(std::move(found), classes);
        });
    }
    HRESULT IsClassOfCategories(REFCLSID clsid, ULONG implementedCount, const CATID* implemented, ULONG,
                                const CATID*) override {
        if (implementedCount > 0 && implementedCount != static_cast<ULONG>(-1) && implemented == nullptr)
            return E_INVALIDARG;
        // "Any category" is answered without consulting the registry, so the class need not be
        // registered.
        if (implementedCount == static_cast<ULONG>(-1)) return S_OK;
        return com::runtimeCall(
            [&] { return implementsAll(clsid, implementedCount, implemented) ? S_OK : S_FALSE; });
    }
    // A class without the container key yields an empty enumerator rather than an error, since
    // subkeysOf returns no names for it.
    HRESULT EnumImplCategoriesOfClass(REFCLSID clsid, IEnumCATID** categories) override {
        if (categories == nullptr) return E_POINTER;
        return com::runtimeCall([&] {
            std::vector<GUID> found;
            for (const std::string& name :
                 subkeysOf(HKEY_CLASSES_ROOT, classKey(clsid) + "\\" + kImplemented)) {
                if (const auto id = guidFromString(name)) found.push_back(*id);
            }
            return makeEnumerator(std::move(found), categories);
        });
    }
    HRESULT EnumReqCategoriesOfClass(REFCLSID, IEnumCATID** categories) override {
        if (categories == nullptr) return E_POINTER;
        // The empty list still produces a valid enumerator, whose Next returns S_FALSE when asked
        // for one or more items.
        return makeEnumerator({}, categories);
    }
};
} // namespace

HRESULT createComponentCategoriesManager(IUnknown* outer, REFIID riid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    // The object has its own IUnknown and cannot delegate to an outer one.
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    // The manager belongs to the platform: it does not keep any server module loaded.
    return CComObjectNoLock<CategoriesManager>::CreateInstance(riid, object);
}
