#pragma once
// Stand-in for COM component categories: which classes implement a category is kept in the
// registry under HKEY_CLASSES_ROOT\CLSID\{class}\Implemented Categories\{category}, written with
// ICatRegister and read with ICatInformation through the standard category manager class.
#include "platform/Unknown.h"

// An enumerator of GUIDs (IEnumCLSID and IEnumCATID are this interface).
struct IEnumGUID : IUnknown {
    static constexpr IID iid = makeGuid("0002E000-0000-0000-C000-000000000046");
    // S_OK when `count` items were fetched, S_FALSE when fewer were left.
    virtual HRESULT Next(ULONG count, GUID* items, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumGUID** copy) = 0;

protected:
    ~IEnumGUID() = default;
};
using IEnumCLSID = IEnumGUID;
using IEnumCATID = IEnumGUID;

struct CATEGORYINFO {
    CATID catid;
    LCID lcid;
    OLECHAR szDescription[128];
};
struct IEnumCATEGORYINFO;

struct ICatRegister : IUnknown {
    static constexpr IID iid = makeGuid("0002E012-0000-0000-C000-000000000046");
    virtual HRESULT RegisterCategories(ULONG count, CATEGORYINFO* infos) = 0;
    virtual HRESULT UnRegisterCategories(ULONG count, CATID* ids) = 0;
    virtual HRESULT RegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* ids) = 0;
    virtual HRESULT UnRegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* ids) = 0;
    virtual HRESULT RegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID* ids) = 0;
    virtual HRESULT UnRegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID* ids) = 0;

protected:
    ~ICatRegister() = default;
};

struct ICatInformation : IUnknown {
    static constexpr IID iid = makeGuid("0002E013-0000-0000-C000-000000000046");
    virtual HRESULT EnumCategories(LCID lcid, IEnumCATEGORYINFO** categories) = 0;
    virtual HRESULT GetCategoryDesc(REFGUID catid, LCID lcid, LPOLESTR* description) = 0;
    // The classes implementing every one of `implemented`. Required categories are not kept here,
    // so `required` filters nothing.
    virtual HRESULT EnumClassesOfCategories(ULONG implementedCount, const CATID* implemented,
                                            ULONG requiredCount, const CATID* required,
                                            IEnumCLSID** classes) = 0;
    virtual HRESULT IsClassOfCategories(REFCLSID clsid, ULONG implementedCount, const CATID* implemented,
                                        ULONG requiredCount, const CATID* required) = 0;
    virtual HRESULT EnumImplCategoriesOfClass(REFCLSID clsid, IEnumCATID** categories) = 0;
    virtual HRESULT EnumReqCategoriesOfClass(REFCLSID clsid, IEnumCATID** categories) = 0;

protected:
    ~ICatInformation() = default;
};

inline constexpr const IID& IID_IEnumGUID = IEnumGUID::iid;
inline constexpr const IID& IID_ICatRegister = ICatRegister::iid;
inline constexpr const IID& IID_ICatInformation = ICatInformation::iid;
inline constexpr CLSID CLSID_StdComponentCategoriesMgr = makeGuid("0002E005-0000-0000-C000-000000000046");

// The creation function of the category manager class.
HRESULT createComponentCategoriesManager(IUnknown* outer, REFIID riid, void** object);
