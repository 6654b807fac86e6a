/*
 * Turns one traced call argument into attributes of a trace element, either as a single value or
 * as an array with its shape and, when the sink asks for them, its elements. The factory methods
 * store the argument in a VARIANT, by value for inputs and as a pointer to the caller's variable
 * for outputs. Nothing is formatted until Write runs, so an output shows what its variable holds
 * at that moment, and that variable must still exist then. TraceValueTexts does the formatting for
 * single values and array elements alike.
 */
#include "framework/frame/CTraceParameter.h"

#include <cinttypes>
#include <cstdio>

#include "framework/text/AsciiText.h"
#include "framework/trace/CTraceSink.h"

namespace framework {
namespace {

// The scalar name of a VARIANT type in the trace, or null for a type it does not name.
const char* scalarName(VARTYPE vt) {
    switch (vt) {
    case VT_I1:
        return "Char";
    case VT_UI1:
        return "Byte";
    case VT_I2:
        return "Int16";
    case VT_UI2:
        return "UInt16";
    case VT_I4:
    case VT_INT:
        return "Int32";
    case VT_UI4:
        return "UInt32";
    case VT_I8:
        return "Int64";
    case VT_UI8:
        return "UInt64";
    case VT_R4:
        return "Single";
    case VT_R8:
        return "Double";
    case VT_BSTR:
        return "String";
    case VT_BOOL:
        return "Boolean";
    case VT_DISPATCH:
        return "IDispatch";
    case VT_UNKNOWN:
        return "IUnknown";
    case VT_VARIANT:
        return "VARIANT";
    default:
        return nullptr;
    }
}

} // namespace

void TraceValueTexts(const VARIANT& v, std::string& text, std::string& dataType) {
    const bool byRef = (v.vt & VT_BYREF) != 0;
    // With the reference flag removed, one case serves both forms: VT_BSTR | VT_BYREF is 0x4008
    // and becomes 0x0008, VT_BSTR.
    const VARTYPE vt = v.vt & static_cast<VARTYPE>(~VT_BYREF);
    // This test must come before the switch, because the cases follow the reference without
    // looking at it again.
    if (byRef && !v.byref) {
        text = "(unknown)";
        dataType = "(unknown)";
        return;
    }
    // Reads the value of the plain type, or through the reference.
    auto get = [&](auto plain, auto ref) { return byRef ? *(v.*ref) : v.*plain; };
    dataType = scalarName(vt) ? scalarName(vt) : "(unknown)";
    switch (vt) {
    case VT_EMPTY:
        text = "(empty)";
        dataType = "(unknown)";
        break;
    case VT_NULL:
        text = "(null)";
        dataType = "(unknown)";
        break;
    case VT_I1:
        text = text::printed("%d", static_cast<int>(get(&VARIANT::cVal, &VARIANT::pcVal)));
        break;
    case VT_UI1:
        text = text::printed("%u", static_cast<unsigned>(get(&VARIANT::bVal, &VARIANT::pbVal)));
        break;
    case VT_I2:
        text = text::printed("%d", static_cast<int>(get(&VARIANT::iVal, &VARIANT::piVal)));
        break;
    case VT_UI2:
        text = text::printed("%u", static_cast<unsigned>(get(&VARIANT::uiVal, &VARIANT::puiVal)));
        break;
    case VT_I4:
        text = text::printed("%d", static_cast<int>(get(&VARIANT::lVal, &VARIANT::plVal)));
        break;
    case VT_INT:
        text = text::printed("%d", static_cast<int>(get(&VARIANT::intVal, &VARIANT::pintVal)));
        break;
    case VT_UI4:
        text = text::printed("%u", static_cast<unsigned>(get(&VARIANT::ulVal, &VARIANT::pulVal)));
        break;
    case VT_I8:
        text = text::printed("%" PRId64, static_cast<std::int64_t>(get(&VARIANT::llVal, &VARIANT::pllVal)));
        break;
    case VT_UI8:
        text =
            text::printed("%" PRIu64, static_cast<std::uint64_t>(get(&VARIANT::ullVal, &VARIANT::pullVal)));
        break;
    case VT_R4:
        // The float is widened to double first, so its rounding becomes visible: 0.1f is written
        // as 0.100000001490116.
        text = text::printed("%.15g", static_cast<double>(get(&VARIANT::fltVal, &VARIANT::pfltVal)));
        break;
    case VT_R8:
        text = text::printed("%.15g", get(&VARIANT::dblVal, &VARIANT::pdblVal));
        break;
    case VT_BSTR:
        text = bstrToUtf8(get(&VARIANT::bstrVal, &VARIANT::pbstrVal));
        break;
    case VT_BOOL:
        // VARIANT_TRUE is -1, so the test is against zero and not against 1.
        text = get(&VARIANT::boolVal, &VARIANT::pboolVal) != 0 ? "true" : "false";
        break;
    // The pointer is not read, so a null interface gives the same text; the data type tells the
    // two kinds apart.
    case VT_DISPATCH:
    case VT_UNKNOWN:
        text = "(interface)";
        break;
    case VT_VARIANT:
        text = "(variant)";
        break;
    // Types that scalarName does not name end here, as do values with the VT_ARRAY bit set, since
    // that bit stays in vt.
    default:
        text = "(unknown)";
        dataType = "(unknown)";
    }
}

// The VARIANT must be valid from the start: Array never stores a value in it, yet the destructor
// clears it.
CTraceParameter::CTraceParameter(std::string name, Direction direction)
    : name_(std::move(name)), direction_(direction) {
    VariantInit(&value_);
}

// The VARIANT is copied bit by bit, so for a moment both objects hold the same BSTR. Resetting the
// source to VT_EMPTY leaves one owner; without it both destructors would free the string. Params
// relies on this when it moves the parameters into its vector.
CTraceParameter::CTraceParameter(CTraceParameter&& other) noexcept
    : name_(std::move(other.name_)), value_(other.value_), inArray_(other.inArray_),
      outArray_(other.outArray_), direction_(other.direction_) {
    VariantInit(&other.value_);
}

CTraceParameter::~CTraceParameter() {
    // Frees the string copy InBstr made. For a VT_BYREF value only the VARIANT is reset, and the
    // caller's variable keeps its content.
    VariantClear(&value_);
}

// Each use defines one factory. The type tag and the union field must match the pair
// TraceValueTexts reads for that tag, or the wrong member is formatted. The value is stored as it
// is, without a copy, so an owned input string needs InBstr instead.
#define ZS_TRACE_PARAMETER(form, type, vartype, field, direction)                                            \
    CTraceParameter CTraceParameter::form(std::string name, type value) {                                    \
        CTraceParameter p(std::move(name), direction);                                                       \
        p.value_.vt = vartype;                                                                               \
        p.value_.field = value;                                                                              \
        return p;                                                                                            \
    }
ZS_TRACE_PARAMETER(InBool, VARIANT_BOOL, VT_BOOL, boolVal, In)
ZS_TRACE_PARAMETER(OutBool, VARIANT_BOOL*, VT_BOOL | VT_BYREF, pboolVal, Out)
ZS_TRACE_PARAMETER(InLong, LONG, VT_I4, lVal, In)
ZS_TRACE_PARAMETER(OutLong, LONG*, VT_I4 | VT_BYREF, plVal, Out)
ZS_TRACE_PARAMETER(InShort, SHORT, VT_I2, iVal, In)
ZS_TRACE_PARAMETER(OutShort, SHORT*, VT_I2 | VT_BYREF, piVal, Out)
ZS_TRACE_PARAMETER(InDouble, double, VT_R8, dblVal, In)
ZS_TRACE_PARAMETER(OutDouble, double*, VT_R8 | VT_BYREF, pdblVal, Out)
ZS_TRACE_PARAMETER(OutBstr, BSTR*, VT_BSTR | VT_BYREF, pbstrVal, Out)
ZS_TRACE_PARAMETER(OutUnknown, IUnknown**, VT_UNKNOWN | VT_BYREF, ppunkVal, Out)
#undef ZS_TRACE_PARAMETER

CTraceParameter CTraceParameter::InBstr(std::string name, BSTR value) {
    CTraceParameter p(std::move(name), In);
    p.value_.vt = VT_BSTR;
    // Copying by length keeps embedded null characters, and the parameter owns the copy, so the
    // caller may free its string before the trace is written. A null string stays null.
    p.value_.bstrVal = value ? SysAllocStringLen(value, SysStringLen(value)) : nullptr;
    return p;
}

CTraceParameter CTraceParameter::Array(std::string name, SAFEARRAY** value, Direction direction) {
    CTraceParameter p(std::move(name), direction);
    // The array pointer is taken now because the body may replace what the slot holds. With a null
    // address both members stay null, and Write then treats the parameter as an empty single
    // value.
    p.inArray_ = value ? *value : nullptr;
    p.outArray_ = value;
    return p;
}

void CTraceParameter::Write(CTraceSink& sink) const {
    sink.StartElement("Parameter", true);
    sink.WriteAttribute("Name", name_);
    sink.WriteAttribute("Direction", direction_ == In ? "In" : direction_ == Out ? "Out" : "InOut");
    // The address alone is enough to choose the array form, so a slot holding a null array is
    // still written as an array, with zero dimensions.
    if (outArray_ || inArray_)
        WriteArray(sink);
    else
        WriteVariant(sink);
    sink.EndElement(true);
}

void CTraceParameter::WriteVariant(CTraceSink& sink) const {
    std::string text, dataType;
    TraceValueTexts(value_, text, dataType);
    sink.WriteAttribute("Value", text);
    sink.WriteAttribute("DataType", dataType);
}

void CTraceParameter::WriteArray(CTraceSink& sink) const {
    // An output shows the array the slot holds now; an input the one it was given.
    SAFEARRAY* array = direction_ != In && outArray_ ? *outArray_ : inArray_;
    if (!array) {
        sink.WriteAttribute("NumDims", "0");
        return;
    }
    sink.WriteAttribute("NumDims", text::printed("%d", static_cast<int>(array->cDims)));
    std::string sizes;
    // Sizes are joined in the order rgsabound stores them: bounds of 3 and 4 elements give "3,4".
    for (USHORT d = 0; d < array->cDims; ++d) {
        if (d) sizes += ",";
        sizes += text::printed("%d", static_cast<int>(array->rgsabound[d].cElements));
    }
    sink.WriteAttribute("DimSizes", sizes);
    VARTYPE vt = VT_EMPTY;
    // Without an element type the element ends with its dimensions only.
    if (FAILED(SafeArrayGetVartype(array, &vt))) return;
    const char* scalar = scalarName(vt);
    sink.WriteAttribute("DataType", scalar ? std::string(scalar) + "[]" : std::string("(unknown)"));
    // Elements are listed only on the sink's request, for one dimension and a type scalarName
    // knows; otherwise the shape and type are all that is written.
    if (!sink.TraceArray || array->cDims != 1 || !scalar) return;
    // The comparison is made in 64 bits because cElements is unsigned. A limit of 10 on an array
    // of 250 elements gives 10.
    const LONG count =
        static_cast<LONG>(std::min<std::int64_t>(sink.TraceArraySizeMax, array->rgsabound[0].cElements));
    for (LONG i = 0; i < count; ++i) {
        VARIANT element;
        VariantInit(&element);
        // SafeArrayGetElement writes a bare element. A VARIANT element fills the whole local; any
        // other type goes into the union, whose members share one address, so llVal serves them
        // all once vt is set.
        void* slot = &element;
        if (vt != VT_VARIANT) {
            element.vt = vt;
            slot = &element.llVal;
        }
        if (FAILED(SafeArrayGetElement(array, &i, slot))) break;
        std::string text, dataType;
        TraceValueTexts(element, text, dataType);
        // The element fetched is a copy that owns its string or interface reference, so it is
        // released here in each round, after its texts have been made.
        VariantClear(&element);
        sink.StartElement("Element", true);
        sink.WriteAttribute("Value", text);
        sink.WriteAttribute("DataType", dataType);
        sink.EndElement(true);
    }
}

} // namespace framework
