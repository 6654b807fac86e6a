/*
 * Gives each message a typed method that fixes its id and the order of its inserts, then passes
 * both to ReportErrorEx in the base class. The methods ending in InCall fill in the method name
 * from the running call and forward to the variant that takes it as an argument. The overloads for
 * invalid values first turn the value into text and meet in the string version. The optional extra
 * text is not an insert: it is appended on a line of its own after the formatted message.
 */
#pragma once
// The driver's error reporter: the message table's HRESULTs and help contexts, and one report
// method per message. The product's methods come from the message list, one per row.
#include <string>

#include "framework/errors/CErrorReporter.h"
#include "framework/text/AsciiText.h"

namespace framework {

// Constructors are inherited, so it is built from the class id and the call stack like its base
// and adds no state.
class CZeltoSwitchErrorReporter : public CErrorReporter {
public:
    using CErrorReporter::CErrorReporter;

    using S = std::string;
    // The pending description is read while the arguments are built, before the new report is
    // published. That order matters: reading takes the old error from the thread, and publishing
    // would replace it. With no pending error the insert is empty.
    HRESULT ReportIOError(const S& extra = {}) { return ReportErrorEx(45, extra, PendingErrorDescription()); }
    HRESULT ReportIOTimeoutError(const S& extra = {}) {
        return ReportErrorEx(46, extra, PendingErrorDescription());
    }
    HRESULT ReportModelFeatureNotSupported(const S& feature, const S& extra = {}) {
        return ReportErrorEx(47, extra, feature);
    }
    HRESULT ReportMethodNotSupported(const S& method, const S& extra = {}) {
        return ReportErrorEx(9, extra, method);
    }
    // Meant for use while a call is in progress; outside one the method name insert is empty text.
    HRESULT ReportMethodNotSupportedInCall(const S& extra = {}) {
        return ReportMethodNotSupported(CurrentMethodName(), extra);
    }
    HRESULT ReportPropertyNotSupported(const S& property, const S& extra = {}) {
        return ReportErrorEx(10, extra, property);
    }
    // The insert is the full method name, so a property getter is named "get_X" here rather than
    // "X".
    HRESULT ReportPropertyNotSupportedInCall(const S& extra = {}) {
        return ReportPropertyNotSupported(CurrentMethodName(), extra);
    }
    // The inserts are not in argument order: %1 is the value, %2 the method, %3 the parameter.
    // Method "M", parameter "P" and value "7" go out as {"7", "M", "P"}. The other overloads end
    // up here, so this is the one place that fixes the order.
    HRESULT ReportInvalidValue(const S& method, const S& parameter, const S& value, const S& extra = {}) {
        return ReportErrorEx(8, extra, value, method, parameter);
    }
    // The text is wrapped in S so that the call picks the string overload. A number passed without
    // a format also converts to bool and lands here, reading "True" for anything but 0.
    HRESULT ReportInvalidValue(const S& method, const S& parameter, bool value, const S& extra = {}) {
        return ReportInvalidValue(method, parameter, S(value ? "True" : "False"), extra);
    }
    // The format is printf-style and must suit a long, such as "%ld": 7L then becomes "7". An int
    // argument converts equally well to long and to double, so the call is ambiguous until the
    // value is cast.
    HRESULT ReportInvalidValue(const S& method, const S& parameter, long value, const char* format,
                               const S& extra = {}) {
        return ReportInvalidValue(method, parameter, text::printed(format, value), extra);
    }
    // As for long, but the format must take a double, such as "%g" or "%e"; a "%ld" here would
    // misread the argument.
    HRESULT ReportInvalidValue(const S& method, const S& parameter, double value, const char* format,
                               const S& extra = {}) {
        return ReportInvalidValue(method, parameter, text::printed(format, value), extra);
    }
    // Needed beside the string version: without it a literal would prefer the built-in conversion
    // from pointer to bool and be reported as "True". A null pointer is turned into empty text,
    // because a std::string must not be built from null.
    HRESULT ReportInvalidValue(const S& method, const S& parameter, const char* value, const S& extra = {}) {
        return ReportInvalidValue(method, parameter, S(value ? value : ""), extra);
    }
    // For UTF-16 values; converted to UTF-8 first, the encoding the report texts are kept in until
    // Publish.
    HRESULT ReportInvalidValue(const S& method, const S& parameter, const std::u16string& value,
                               const S& extra = {});
    // The value's type selects the overload, and the rest is passed through unchanged: a format
    // and then an optional extra for numbers, just the extra for texts and bool.
    template <typename V, typename... Rest>
    HRESULT ReportInvalidValueInCall(const S& parameter, const V& value, const Rest&... rest) {
        return ReportInvalidValue(CurrentMethodName(), parameter, value, rest...);
    }
    // Messages without inserts hand over only the extra text, which leaves the insert list empty.
    HRESULT ReportAlreadyInitialized(const S& extra = {}) { return ReportErrorEx(30, extra); }
    HRESULT ReportUnknownOptionName(const S& name, const S& extra = {}) {
        return ReportErrorEx(18, extra, name);
    }
    HRESULT ReportUnknownOptionValue(const S& value, const S& extra = {}) {
        return ReportErrorEx(19, extra, value);
    }
    HRESULT ReportBadlyFormedSelector(const S& extra = {}) { return ReportErrorEx(35, extra); }
    HRESULT ReportSimulationStateFixed(const S& extra = {}) { return ReportErrorEx(31, extra); }
    HRESULT ReportCannotOpenFile(const S& extra = {}) { return ReportErrorEx(4, extra); }
    HRESULT ReportUnrecoverableFailure(const S& extra = {}) { return ReportErrorEx(2, extra); }
    HRESULT ReportChannelNameRequired(const S& extra = {}) { return ReportErrorEx(15, extra); }
    HRESULT ReportFileNotFound(const S& extra = {}) { return ReportErrorEx(24, extra); }
    HRESULT ReportIdQueryFailed(const S& extra = {}) { return ReportErrorEx(27, extra); }
    HRESULT ReportInstrumentStatus(const S& extra = {}) { return ReportErrorEx(3, extra); }
    HRESULT ReportInvalidFileFormat(const S& extra = {}) { return ReportErrorEx(25, extra); }
    // The repeated capability's name goes in as %1.
    HRESULT ReportInvalidNumberOfLevels(const S& repCap, const S& extra = {}) {
        return ReportErrorEx(32, extra, repCap);
    }
    HRESULT ReportInvalidPathName(const S& extra = {}) { return ReportErrorEx(7, extra); }
    // The range is %1 and the name %2, in argument order.
    HRESULT ReportInvalidRange(const S& range, const S& repCap, const S& extra = {}) {
        return ReportErrorEx(33, extra, range, repCap);
    }
    HRESULT ReportMissingOptionName(const S& extra = {}) { return ReportErrorEx(16, extra); }
    HRESULT ReportMissingOptionValue(const S& extra = {}) { return ReportErrorEx(17, extra); }
    HRESULT ReportNotInitialized(const S& extra = {}) { return ReportErrorEx(12, extra); }
    // The method name is put in front of the parameter, matching the argument order of
    // ReportNullPointer.
    HRESULT ReportNullPointerInCall(const S& parameter, const S& extra = {}) {
        return ReportNullPointer(CurrentMethodName(), parameter, extra);
    }
    HRESULT ReportNullPointer(const S& method, const S& parameter, const S& extra = {}) {
        return ReportErrorEx(22, extra, method, parameter);
    }
    HRESULT ReportOperationPending(const S& extra = {}) { return ReportErrorEx(21, extra); }
    HRESULT ReportOutOfMemory(const S& extra = {}) { return ReportErrorEx(20, extra); }
    HRESULT ReportReadingFile(const S& extra = {}) { return ReportErrorEx(5, extra); }
    HRESULT ReportResetFailed(const S& extra = {}) { return ReportErrorEx(28, extra); }
    HRESULT ReportResourceUnknown(const S& extra = {}) { return ReportErrorEx(29, extra); }
    HRESULT ReportStatusNotAvailable(const S& extra = {}) { return ReportErrorEx(26, extra); }
    HRESULT ReportTooManyOpenFiles(const S& extra = {}) { return ReportErrorEx(14, extra); }
    HRESULT ReportUnexpectedResponse(const S& extra = {}) { return ReportErrorEx(23, extra); }
    HRESULT ReportUnknownChannelName(const S& extra = {}) { return ReportErrorEx(13, extra); }
    HRESULT ReportUnknownNameInSelector(const S& extra = {}) { return ReportErrorEx(34, extra); }
    HRESULT ReportUnknownPhysicalName(const S& extra = {}) { return ReportErrorEx(36, extra); }
    // Takes the value before the parameter, the reverse of ReportInvalidValueInCall. Both are
    // strings, so swapping them compiles and only shows in the message.
    HRESULT ReportEnumValueNotSupportedInCall(const S& value, const S& parameter, const S& extra = {}) {
        return ReportEnumValueNotSupported(value, parameter, CurrentMethodName(), extra);
    }
    // Here the inserts do follow the argument order: %1 value, %2 parameter, %3 method, unlike id
    // 8.
    HRESULT ReportEnumValueNotSupported(const S& value, const S& parameter, const S& method,
                                        const S& extra = {}) {
        return ReportErrorEx(11, extra, value, parameter, method);
    }
    HRESULT ReportWritingFile(const S& extra = {}) { return ReportErrorEx(6, extra); }
    HRESULT ReportErrorQueryNotSupported(const S& extra = {}) { return ReportErrorEx(40, extra); }
    HRESULT ReportIdQueryNotSupported(const S& extra = {}) { return ReportErrorEx(37, extra); }
    HRESULT ReportResetNotSupported(const S& extra = {}) { return ReportErrorEx(38, extra); }
    HRESULT ReportRevisionQueryNotSupported(const S& extra = {}) { return ReportErrorEx(41, extra); }
    HRESULT ReportSelfTestNotSupported(const S& extra = {}) { return ReportErrorEx(39, extra); }

    // The product's messages: Report<Name>(inserts..., extra).
#define ZS_MESSAGE(id, hr, name, inserts, text)
// One macro per number of inserts. The extra text stays the last, optional parameter, and only the
// arguments before it become inserts.
#define ZS_REPORT_0(id, name)                                                                                \
    HRESULT Report##name(const S& extra = {}) {                                                              \
        return ReportErrorEx(id, extra);                                                                     \
    }
#define ZS_REPORT_1(id, name)                                                                                \
    HRESULT Report##name(const S& a, const S& extra = {}) {                                                  \
        return ReportErrorEx(id, extra, a);                                                                  \
    }
// The first argument becomes %1 and the second %2; both are plain strings, so the compiler cannot
// catch a swap.
#define ZS_REPORT_2(id, name)                                                                                \
    HRESULT Report##name(const S& a, const S& b, const S& extra = {}) {                                      \
        return ReportErrorEx(id, extra, a, b);                                                               \
    }
// Pastes the row's insert count onto ZS_REPORT_, so the count must be a bare 0, 1 or 2; another
// number needs its own macro above. A row with id 130, name Foo and count 1 would become
// ReportFoo(a, extra), calling ReportErrorEx(130, extra, a). The code and text columns are ignored
// here, and ZS_MESSAGE rows expand to nothing because their methods are written out above.
#define ZS_PRODUCT_MESSAGE(id, hr, name, inserts, text) ZS_REPORT_##inserts(id, name)
#include "framework/errors/MessageList.inc"
#undef ZS_PRODUCT_MESSAGE
#undef ZS_REPORT_2
#undef ZS_REPORT_1
#undef ZS_REPORT_0
#undef ZS_MESSAGE

protected:
    // Reached through the base class's report methods, with the text already formatted.
    HRESULT RaiseErrorOf(int id, const std::string& text, const CMethodKey* call) override;
};

} // namespace framework
