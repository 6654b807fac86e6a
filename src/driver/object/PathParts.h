#pragma once
// The two path interfaces of the driver object. The product one calls the core's path object; the
// class one runs its own frame and then the product body inside it, translating the capability
// answer.
#include "ZeltoSwitchInterfaces.h"
#include "framework/frame/CallFrame.h"
#include "framework/tree/CNode.h"

class LibSwitchPath;

namespace driver {

class ProductPathPart : public IZeltoSwitchPath {
public:
    HRESULT WaitForDebounce(LONG MaxTimeMilliseconds) override {
        return WaitForDebounce(MaxTimeMilliseconds, Own);
    }
    HRESULT SetPath(BSTR PathList) override { return SetPath(PathList, Own); }
    HRESULT GetPath(BSTR Channel1, BSTR Channel2, BSTR* val) override {
        return GetPath(Channel1, Channel2, val, Own);
    }
    HRESULT DisconnectAll() override { return DisconnectAll(Own); }
    HRESULT Disconnect(BSTR Channel1, BSTR Channel2) override { return Disconnect(Channel1, Channel2, Own); }
    HRESULT Connect(BSTR Channel1, BSTR Channel2) override { return Connect(Channel1, Channel2, Own); }
    HRESULT CanConnect(BSTR Channel1, BSTR Channel2, ZeltoSwitchPathCapabilityEnum* val) override {
        return CanConnect(Channel1, Channel2, val, Own);
    }
    HRESULT get_IsDebounced(VARIANT_BOOL* val) override { return get_IsDebounced(val, Own); }

    // The same bodies, entered either by a client's call or by the class part from inside its own
    // frame (framework::Entry::Forwarded).
    HRESULT WaitForDebounce(LONG MaxTimeMilliseconds, framework::Entry entry);
    HRESULT SetPath(BSTR PathList, framework::Entry entry);
    HRESULT GetPath(BSTR Channel1, BSTR Channel2, BSTR* val, framework::Entry entry);
    HRESULT DisconnectAll(framework::Entry entry);
    HRESULT Disconnect(BSTR Channel1, BSTR Channel2, framework::Entry entry);
    HRESULT Connect(BSTR Channel1, BSTR Channel2, framework::Entry entry);
    HRESULT CanConnect(BSTR Channel1, BSTR Channel2, ZeltoSwitchPathCapabilityEnum* val,
                       framework::Entry entry);
    HRESULT get_IsDebounced(VARIANT_BOOL* val, framework::Entry entry);

protected:
    ~ProductPathPart() = default;
    virtual framework::CNode& node() = 0;
    virtual LibSwitchPath& corePath() = 0;

private:
    static constexpr framework::Entry Own = framework::Entry::Own;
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
    virtual ProductPathPart& productPath() = 0;
};

} // namespace driver
