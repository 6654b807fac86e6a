#pragma once
// The two path interfaces of the driver object. The product one calls the core's path object; the
// class one runs its own frame and then the product body, translating the capability answer.
#include "ZeltoSwitchInterfaces.h"
#include "framework/tree/CNode.h"

class LibSwitchPath;

namespace driver {

class ProductPathPart : public IZeltoSwitchPath {
public:
    HRESULT WaitForDebounce(LONG MaxTimeMilliseconds) override;
    HRESULT SetPath(BSTR PathList) override;
    HRESULT GetPath(BSTR Channel1, BSTR Channel2, BSTR* val) override;
    HRESULT DisconnectAll() override;
    HRESULT Disconnect(BSTR Channel1, BSTR Channel2) override;
    HRESULT Connect(BSTR Channel1, BSTR Channel2) override;
    HRESULT CanConnect(BSTR Channel1, BSTR Channel2, ZeltoSwitchPathCapabilityEnum* val) override;
    HRESULT get_IsDebounced(VARIANT_BOOL* val) override;

protected:
    ~ProductPathPart() = default;
    virtual framework::CNode& node() = 0;
    virtual LibSwitchPath& corePath() = 0;
};

class ClassPathPart : public IIviSwtchPath {
public:
    HRESULT CanConnect(BSTR Channel1, BSTR Channel2, IviSwtchPathCapabilityEnum* val) override;
    HRESULT Connect(BSTR Channel1, BSTR Channel2) override;
    HRESULT Disconnect(BSTR Channel1, BSTR Channel2) override;
    HRESULT DisconnectAll() override;
    HRESULT GetPath(BSTR Channel1, BSTR Channel2, BSTR* val) override;
    HRESULT get_IsDebounced(VARIANT_BOOL* val) override;
    HRESULT SetPath(BSTR PathList) override;
    HRESULT WaitForDebounce(LONG MaxTimeMilliseconds) override;

protected:
    ~ClassPathPart() = default;
    virtual framework::CNode& node() = 0;
    virtual IZeltoSwitchPath& productPath() = 0;
};

} // namespace driver
