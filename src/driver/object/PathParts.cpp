/*
 * Serves the path methods on two interfaces. A product body turns its COM arguments into core
 * types and makes one call on the core's path object under callCore, which makes an exception the
 * HRESULT of the call. A class body opens a frame under its own key and calls the product body
 * inside it with Entry::Forwarded, where a direct caller gets the default Entry::Own. Among the
 * class bodies only CanConnect has to translate its result, through pathCapabilityMapping.
 */
#include "driver/object/PathParts.h"

#include "driver/frame/Body.h"
#include "driver/frame/CoreCall.h"
#include "driver/frame/CoreValue.h"
#include "driver/object/EnumMapping.h"
#include "framework/errors/MessageTable.h"
#include "switch/driver/LibSwitchPath.h"

namespace driver {

namespace {
// The channel a product answer of 106 or 107 says is unknown, in the words and form a Connect of it
// uses ("Unknown channel specified for channel one. (Channel: 'x')"): what the class function's
// refusal of that answer adds on a line of its own, so that it says which channel is not there.
std::string unknownChannelOf(ZeltoSwitchPathCapabilityEnum product, BSTR Channel1, BSTR Channel2) {
    constexpr int kUnknownChannelOne = 87;
    constexpr int kUnknownChannelTwo = 88;
    const bool first = product == ZeltoSwitchPathChannel1Unknown;
    // Product answers other than the two for an unknown channel get an empty text, so from here on
    // `first` alone tells which channel is meant.
    if (!first && product != ZeltoSwitchPathChannel2Unknown) return {};
    const framework::MessageEntry* entry =
        framework::findMessage(first ? kUnknownChannelOne : kUnknownChannelTwo);
    // A message missing from the table costs only the added text; the caller's refusal is still
    // reported.
    if (entry == nullptr) return {};
    std::string text = entry->text;
    constexpr std::string_view kPrefix = "ZeltoSwitch: ";
    // The table's text is cut only if it really starts with the prefix, so that the added line
    // begins with the message itself: "ZeltoSwitch: Unknown channel" loses 13 characters and
    // becomes "Unknown channel".
    if (text.starts_with(kPrefix)) text.erase(0, kPrefix.size());
    return text + " (Channel: '" + coreValue(first ? Channel1 : Channel2) + "')";
}

// A query of two channels with one output, whichever interface it is on.
template <class Out, class Hook>
HRESULT pairQuery(framework::CNode& node, const framework::CMethodKey& key, BSTR Channel1, BSTR Channel2,
                  Out* val, Hook&& hook, Entry entry = Entry::Own) {
    // Output, unlike Checked, has the frame clear val first, so a hook that fails before it stores
    // anything leaves no stale value with the caller.
    return method(
        node, key, Full, {framework::Output(val, "val")},
        [&] {
            return framework::Params(traceIn("Channel1", Channel1), traceIn("Channel2", Channel2),
                                     traceOut("val", val));
        },
        hook, entry);
}
// A call of two channels with no output.
template <class Hook>
HRESULT pairAction(framework::CNode& node, const framework::CMethodKey& key, BSTR Channel1, BSTR Channel2,
                   Hook&& hook, Entry entry = Entry::Own) {
    return method(
        node, key, Full, {},
        [&] { return framework::Params(traceIn("Channel1", Channel1), traceIn("Channel2", Channel2)); }, hook,
        entry);
}
} // namespace

// ---- product bodies: one core call each ---------------------------------------------------------

HRESULT ProductPathPart::WaitForDebounce(LONG MaxTimeMilliseconds, Entry entry) {
    ZS_KEY(IZeltoSwitchPath, WaitForDebounce);
    // Two lambdas are nested here: the outer one is the frame's hook, the inner one is the core
    // work, whose exceptions callCore turns into an HRESULT before they can reach the frame. The
    // product bodies below have the same shape. The time goes to the core as it came, with no
    // range check.
    return method(
        node(), key, Full, {},
        [&] { return framework::Params(traceIn("MaxTimeMilliseconds", MaxTimeMilliseconds)); },
        [&] { return callCore(node(), [&] { corePath().WaitForDebounce(MaxTimeMilliseconds); }); }, entry);
}

HRESULT ProductPathPart::SetPath(BSTR PathList, Entry entry) {
    ZS_KEY(IZeltoSwitchPath, SetPath);
    // withInput takes no flags and requires initialisation by itself, which matches the Full that
    // the neighbouring bodies pass.
    return withInput(
        node(), key, "PathList", PathList,
        [&] { return callCore(node(), [&] { corePath().SetPath(coreValue(PathList)); }); }, entry);
}

HRESULT ProductPathPart::GetPath(BSTR Channel1, BSTR Channel2, BSTR* val, Entry entry) {
    ZS_KEY(IZeltoSwitchPath, GetPath);
    return pairQuery(
        node(), key, Channel1, Channel2, val,
        [&] {
            // The store has to stand inside the core work, since it throws when the text cannot be
            // allocated and callCore turns that into message 20. A stored text is the caller's to
            // free, as COM has it for out-parameters.
            return callCore(
                node(), [&] { store(corePath().GetPath(coreValue(Channel1), coreValue(Channel2)), val); });
        },
        entry);
}

HRESULT ProductPathPart::DisconnectAll(Entry entry) {
    ZS_KEY(IZeltoSwitchPath, DisconnectAll);
    return action(
        node(), key, Full, [&] { return callCore(node(), [&] { corePath().DisconnectAll(); }); }, entry);
}

HRESULT ProductPathPart::Disconnect(BSTR Channel1, BSTR Channel2, Entry entry) {
    ZS_KEY(IZeltoSwitchPath, Disconnect);
    return pairAction(
        node(), key, Channel1, Channel2,
        [&] {
            // The names are converted inside the work too, so an exception from a conversion is
            // reported like one from the core.
            return callCore(node(), [&] { corePath().Disconnect(coreValue(Channel1), coreValue(Channel2)); });
        },
        entry);
}

HRESULT ProductPathPart::Connect(BSTR Channel1, BSTR Channel2, Entry entry) {
    ZS_KEY(IZeltoSwitchPath, Connect);
    return pairAction(
        node(), key, Channel1, Channel2,
        [&] {
            return callCore(node(), [&] { corePath().Connect(coreValue(Channel1), coreValue(Channel2)); });
        },
        entry);
}

HRESULT ProductPathPart::CanConnect(BSTR Channel1, BSTR Channel2, ZeltoSwitchPathCapabilityEnum* val,
                                    Entry entry) {
    ZS_KEY(IZeltoSwitchPath, CanConnect);
    return pairQuery(
        node(), key, Channel1, Channel2, val,
        [&] {
            // The core's number is cast without a lookup, so 106 and 107 reach a product caller as
            // successful answers; the class body below has to refuse them.
            return callCore(node(), [&] {
                *val = static_cast<ZeltoSwitchPathCapabilityEnum>(
                    corePath().CanConnect(coreValue(Channel1), coreValue(Channel2)));
            });
        },
        entry);
}

HRESULT ProductPathPart::get_IsDebounced(VARIANT_BOOL* val, Entry entry) {
    ZS_KEY(IZeltoSwitchPath, get_IsDebounced);
    // The VARIANT_BOOL{} at the end only fills the place of the fallback so that entry can follow
    // it. With Full the getter goes straight to the hook and reads no fallback.
    return getter(
        node(), key, Full, val,
        [&] {
            return callCore(node(), [&] {
                // The core fills a C++ bool, while val is a 16-bit VARIANT_BOOL whose true is -1,
                // so the answer needs a local and a conversion.
                bool settled = false;
                corePath().get_IsDebounced(settled);
                store(settled, val);
            });
        },
        VARIANT_BOOL{}, entry);
}

// ---- class bodies: the product body inside the class frame, capabilities translated -------------

HRESULT ClassPathPart::CanConnect(BSTR Channel1, BSTR Channel2, IviSwtchPathCapabilityEnum* val) {
    ZS_KEY(IIviSwtchPath, CanConnect);
    return pairQuery(node(), key, Channel1, Channel2, val, [&] {
        // The answer goes into a local because the two enumerations number the same capability
        // differently; val is written only once the translation has succeeded.
        ZeltoSwitchPathCapabilityEnum product{};
        HRESULT hr = productPath().CanConnect(Channel1, Channel2, &product, Entry::Forwarded);
        // The product body has already reported its failure, so its code passes through without a
        // second report.
        if (FAILED(hr)) return hr;
        const EnumMapping& map = pathCapabilityMapping();
        LONG value = 0;
        // A product answer of 102 becomes class value 3. An answer of 106 has no row, so the call
        // fails with message 49, which is given the text about channel one, the setting "Can
        // Connect" and the product's own text for 106.
        if (!map.toClass(product, value))
            return node().ReportErrorEx(49, unknownChannelOf(product, Channel1, Channel2), map.setting,
                                        map.productText(product));
        *val = static_cast<IviSwtchPathCapabilityEnum>(value);
        return hr;
    });
}

HRESULT ClassPathPart::Connect(BSTR Channel1, BSTR Channel2) {
    ZS_KEY(IIviSwtchPath, Connect);
    // The strings are passed on unconverted, since the product body converts them itself. Its
    // HRESULT becomes the result of this call unchanged.
    return pairAction(node(), key, Channel1, Channel2,
                      [&] { return productPath().Connect(Channel1, Channel2, Entry::Forwarded); });
}

HRESULT ClassPathPart::Disconnect(BSTR Channel1, BSTR Channel2) {
    ZS_KEY(IIviSwtchPath, Disconnect);
    return pairAction(node(), key, Channel1, Channel2,
                      [&] { return productPath().Disconnect(Channel1, Channel2, Entry::Forwarded); });
}

HRESULT ClassPathPart::DisconnectAll() {
    ZS_KEY(IIviSwtchPath, DisconnectAll);
    return action(node(), key, Full, [&] { return productPath().DisconnectAll(Entry::Forwarded); });
}

HRESULT ClassPathPart::GetPath(BSTR Channel1, BSTR Channel2, BSTR* val) {
    ZS_KEY(IIviSwtchPath, GetPath);
    // Both interfaces return the path as a BSTR, so val goes straight to the product body. Its
    // frame clears val a second time, which loses nothing because no text is stored before the
    // inner hook runs.
    return pairQuery(node(), key, Channel1, Channel2, val,
                     [&] { return productPath().GetPath(Channel1, Channel2, val, Entry::Forwarded); });
}

HRESULT ClassPathPart::get_IsDebounced(VARIANT_BOOL* val) {
    ZS_KEY(IIviSwtchPath, get_IsDebounced);
    // No fallback or entry is passed, so this outer frame keeps the default Entry::Own; only the
    // inner call is marked as forwarded.
    return getter(node(), key, Full, val,
                  [&] { return productPath().get_IsDebounced(val, Entry::Forwarded); });
}

HRESULT ClassPathPart::SetPath(BSTR PathList) {
    ZS_KEY(IIviSwtchPath, SetPath);
    return withInput(node(), key, "PathList", PathList,
                     [&] { return productPath().SetPath(PathList, Entry::Forwarded); });
}

HRESULT ClassPathPart::WaitForDebounce(LONG MaxTimeMilliseconds) {
    ZS_KEY(IIviSwtchPath, WaitForDebounce);
    // This frame stays open for the whole wait, as the inner call returns only when the core does.
    return method(
        node(), key, Full, {},
        [&] { return framework::Params(traceIn("MaxTimeMilliseconds", MaxTimeMilliseconds)); },
        [&] { return productPath().WaitForDebounce(MaxTimeMilliseconds, Entry::Forwarded); });
}

} // namespace driver
