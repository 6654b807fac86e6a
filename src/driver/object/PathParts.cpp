#include "driver/object/PathParts.h"

#include "driver/frame/Body.h"
#include "driver/frame/CoreCall.h"
#include "driver/frame/CoreValue.h"
#include "driver/object/EnumMapping.h"
#include "switch/driver/LibSwitchPath.h"

namespace driver {

namespace {
// A query of two channels with one output, whichever interface it is on.
template <class Out, class Hook>
HRESULT pairQuery(framework::CNode& node, const framework::CMethodKey& key, BSTR Channel1, BSTR Channel2,
                  Out* val, Hook&& hook) {
    return method(
        node, key, Full, {framework::Output(val, "val")},
        [&] {
            return framework::Params(traceIn("Channel1", Channel1), traceIn("Channel2", Channel2),
                                     traceOut("val", val));
        },
        hook);
}
} // namespace

// ---- product bodies: one core call each ---------------------------------------------------------

HRESULT ProductPathPart::WaitForDebounce(LONG MaxTimeMilliseconds) {
    ZS_KEY(IZeltoSwitchPath, WaitForDebounce);
    return method(
        node(), key, Full, {},
        [&] { return framework::Params(traceIn("MaxTimeMilliseconds", MaxTimeMilliseconds)); },
        [&] { return callCore(node(), [&] { corePath().WaitForDebounce(MaxTimeMilliseconds); }); });
}

HRESULT ProductPathPart::SetPath(BSTR PathList) {
    ZS_KEY(IZeltoSwitchPath, SetPath);
    return withInput(node(), key, "PathList", PathList,
                     [&] { return callCore(node(), [&] { corePath().SetPath(coreValue(PathList)); }); });
}

HRESULT ProductPathPart::GetPath(BSTR Channel1, BSTR Channel2, BSTR* val) {
    ZS_KEY(IZeltoSwitchPath, GetPath);
    return pairQuery(node(), key, Channel1, Channel2, val, [&] {
        return callCore(node(),
                        [&] { store(corePath().GetPath(coreValue(Channel1), coreValue(Channel2)), val); });
    });
}

HRESULT ProductPathPart::DisconnectAll() {
    ZS_KEY(IZeltoSwitchPath, DisconnectAll);
    return action(node(), key, Full, [&] { return callCore(node(), [&] { corePath().DisconnectAll(); }); });
}

#define ZS_PAIR_BODY(Part, Interface, Name, call)                                                            \
    HRESULT Part::Name(BSTR Channel1, BSTR Channel2) {                                                       \
        ZS_KEY(Interface, Name);                                                                             \
        return method(                                                                                       \
            node(), key, Full, {},                                                                           \
            [&] { return framework::Params(traceIn("Channel1", Channel1), traceIn("Channel2", Channel2)); }, \
            [&] { return call; });                                                                           \
    }
ZS_PAIR_BODY(ProductPathPart, IZeltoSwitchPath, Disconnect,
             callCore(node(), [&] { corePath().Disconnect(coreValue(Channel1), coreValue(Channel2)); }))
ZS_PAIR_BODY(ProductPathPart, IZeltoSwitchPath, Connect,
             callCore(node(), [&] { corePath().Connect(coreValue(Channel1), coreValue(Channel2)); }))
ZS_PAIR_BODY(ClassPathPart, IIviSwtchPath, Disconnect, productPath().Disconnect(Channel1, Channel2))
ZS_PAIR_BODY(ClassPathPart, IIviSwtchPath, Connect, productPath().Connect(Channel1, Channel2))
#undef ZS_PAIR_BODY

HRESULT ProductPathPart::CanConnect(BSTR Channel1, BSTR Channel2, ZeltoSwitchPathCapabilityEnum* val) {
    ZS_KEY(IZeltoSwitchPath, CanConnect);
    return pairQuery(node(), key, Channel1, Channel2, val, [&] {
        return callCore(node(), [&] {
            *val = static_cast<ZeltoSwitchPathCapabilityEnum>(
                corePath().CanConnect(coreValue(Channel1), coreValue(Channel2)));
        });
    });
}

HRESULT ProductPathPart::get_IsDebounced(VARIANT_BOOL* val) {
    ZS_KEY(IZeltoSwitchPath, get_IsDebounced);
    return getter(node(), key, Full, val, [&] {
        return callCore(node(), [&] {
            bool settled = false;
            corePath().get_IsDebounced(settled);
            store(settled, val);
        });
    });
}

// ---- class bodies: the product body, with the capability translated ---------------------------

HRESULT ClassPathPart::CanConnect(BSTR Channel1, BSTR Channel2, IviSwtchPathCapabilityEnum* val) {
    ZS_KEY(IIviSwtchPath, CanConnect);
    return pairQuery(node(), key, Channel1, Channel2, val, [&] {
        ZeltoSwitchPathCapabilityEnum product{};
        HRESULT hr = productPath().CanConnect(Channel1, Channel2, &product);
        if (FAILED(hr)) return hr;
        const EnumMapping& map = pathCapabilityMapping();
        LONG value = 0;
        if (!map.toClass(product, value))
            return node().ReportError(49, map.setting, map.productText(product));
        *val = static_cast<IviSwtchPathCapabilityEnum>(value);
        return hr;
    });
}

HRESULT ClassPathPart::DisconnectAll() {
    ZS_KEY(IIviSwtchPath, DisconnectAll);
    return action(node(), key, Full, [&] { return productPath().DisconnectAll(); });
}

HRESULT ClassPathPart::GetPath(BSTR Channel1, BSTR Channel2, BSTR* val) {
    ZS_KEY(IIviSwtchPath, GetPath);
    return pairQuery(node(), key, Channel1, Channel2, val,
                     [&] { return productPath().GetPath(Channel1, Channel2, val); });
}

HRESULT ClassPathPart::get_IsDebounced(VARIANT_BOOL* val) {
    ZS_KEY(IIviSwtchPath, get_IsDebounced);
    return getter(node(), key, Full, val, [&] { return productPath().get_IsDebounced(val); });
}

HRESULT ClassPathPart::SetPath(BSTR PathList) {
    ZS_KEY(IIviSwtchPath, SetPath);
    return withInput(node(), key, "PathList", PathList, [&] { return productPath().SetPath(PathList); });
}

HRESULT ClassPathPart::WaitForDebounce(LONG MaxTimeMilliseconds) {
    ZS_KEY(IIviSwtchPath, WaitForDebounce);
    return method(
        node(), key, Full, {},
        [&] { return framework::Params(traceIn("MaxTimeMilliseconds", MaxTimeMilliseconds)); },
        [&] { return productPath().WaitForDebounce(MaxTimeMilliseconds); });
}

} // namespace driver
