/*
 * Creates, copies, reads, writes and destroys arrays whose elements may own strings, objects or
 * VARIANTs. An array is two allocations: a block with a hidden header and the descriptor, and a
 * zeroed data block. The header's element type decides how copyElement duplicates an element and
 * releaseElement gives it up, and the calls that handle elements go through these two. Index
 * vectors become byte offsets in offsetOf, against bounds that are stored in the reverse of the
 * order the creator passed. Calls that may release an object run under a cancellation hold; those
 * that only touch memory do not.
 */
#include "platform/SafeArray.h"

#include "platform/Dispatch.h"
#include "platform/RuntimeCall.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace {
// The allocation is [header][descriptor with cDims bounds]; the header keeps the element type.
struct Header {
    VARTYPE vt;
};
// The header is padded to the strictest alignment, so the descriptor behind it is aligned as well
// as the block itself. With a maximum alignment of 16 and a smaller Header, the descriptor starts
// 16 bytes in.
constexpr std::size_t kHeaderSize = alignof(std::max_align_t) > sizeof(Header) ? alignof(std::max_align_t)
                                                                               : sizeof(Header);

// Valid only for a descriptor made by SafeArrayCreate, since any other has no header in front of
// it.
Header* headerOf(SAFEARRAY* psa) {
    return reinterpret_cast<Header*>(reinterpret_cast<char*>(psa) - kHeaderSize);
}

SAFEARRAYBOUND* boundsOf(SAFEARRAY* psa) {
    return psa->rgsabound;
}
const SAFEARRAYBOUND* boundsOf(const SAFEARRAY* psa) {
    return psa->rgsabound;
}

// 0 for a type that cannot be an array element.
ULONG elementSize(VARTYPE vt) {
    switch (vt) {
    case VT_I1:
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
        return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_DATE:
        return 8;
    case VT_BSTR:
        return sizeof(BSTR);
    case VT_UNKNOWN:
    case VT_DISPATCH:
        return sizeof(IUnknown*);
    case VT_VARIANT:
        return sizeof(VARIANT);
    default:
        return 0;
    }
}

USHORT featuresOf(VARTYPE vt) {
    switch (vt) {
    case VT_BSTR:
        return FADF_HAVEVARTYPE | FADF_BSTR;
    case VT_UNKNOWN:
        return FADF_HAVEVARTYPE | FADF_UNKNOWN;
    case VT_DISPATCH:
        return FADF_HAVEVARTYPE | FADF_DISPATCH;
    case VT_VARIANT:
        return FADF_HAVEVARTYPE | FADF_VARIANT;
    default:
        return FADF_HAVEVARTYPE;
    }
}

// Whether releasing an element may release an object (a VARIANT element may hold one), whose
// teardown may reach a cancellation point.
bool elementsHoldObjects(VARTYPE vt) {
    // BSTR is left out because freeing one only returns memory.
    return vt == VT_UNKNOWN || vt == VT_DISPATCH || vt == VT_VARIANT;
}

// BSTR and interface slots are left null, so releasing the same slot again does nothing.
void releaseElement(VARTYPE vt, void* element) {
    switch (vt) {
    case VT_BSTR:
        SysFreeString(*static_cast<BSTR*>(element));
        *static_cast<BSTR*>(element) = nullptr;
        break;
    case VT_UNKNOWN:
    case VT_DISPATCH: {
        auto*& unknown = *static_cast<IUnknown**>(element);
        if (unknown) unknown->Release();
        unknown = nullptr;
        break;
    }
    case VT_VARIANT:
        VariantClear(static_cast<VARIANT*>(element));
        break;
    default:
        break;
    }
}

// Copies one element from `from` (an element slot) into the empty slot `to`.
HRESULT copyElement(VARTYPE vt, const void* from, void* to, ULONG size) {
    switch (vt) {
    case VT_BSTR: {
        BSTR source = *static_cast<const BSTR*>(from);
        BSTR copy = nullptr;
        if (source != nullptr) {
            // Copying by byte length keeps embedded NULs and an odd last byte, which a copy up to
            // the first NUL would lose.
            copy = SysAllocStringByteLen(reinterpret_cast<const char*>(source), SysStringByteLen(source));
            if (copy == nullptr) return E_OUTOFMEMORY;
        }
        *static_cast<BSTR*>(to) = copy;
        return S_OK;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
        IUnknown* unknown = *static_cast<IUnknown* const*>(from);
        if (unknown) unknown->AddRef();
        *static_cast<IUnknown**>(to) = unknown;
        return S_OK;
    }
    case VT_VARIANT:
        // VariantCopy clears its destination first, so the raw slot has to be a valid empty
        // VARIANT before the call.
        VariantInit(static_cast<VARIANT*>(to));
        return VariantCopy(static_cast<VARIANT*>(to), static_cast<const VARIANT*>(from));
    default:
        std::memcpy(to, from, size);
        return S_OK;
    }
}

// Elements lie contiguously, so one flat walk reaches them whatever the number of dimensions. The
// memory itself stays for freeBlock.
void releaseAll(SAFEARRAY* psa) {
    const VARTYPE vt = headerOf(psa)->vt;
    auto* data = static_cast<char*>(psa->pvData);
    const ULONG count = safeArrayElementCount(psa);
    for (ULONG i = 0; i < count; ++i)
        releaseElement(vt, data + std::size_t{i} * psa->cbElements);
}

void freeBlock(SAFEARRAY* psa) {
    std::free(psa->pvData);
    // The allocation starts at the header, so that address is freed and not `psa`.
    std::free(headerOf(psa));
}

// The element offset of an index vector, or false when an index is outside its dimension.
bool offsetOf(const SAFEARRAY* psa, const LONG* rgIndices, std::size_t& offset) {
    std::size_t index = 0;
    std::size_t stride = 1;
    // Index d is checked against stored bound d, so the first index belongs to the last bound
    // given to SafeArrayCreate and varies fastest. For bounds of 2 and 3 elements from 0, stored
    // as 3 and 2, the indices (2, 1) give 2 * 1 + 1 * 3 = element 5.
    for (USHORT d = 0; d < psa->cDims; ++d) {
        const SAFEARRAYBOUND& bound = boundsOf(psa)[d];
        // Taken in 64 bits because the difference may not fit a LONG: index 2147483647 with lower
        // bound -1 is 2147483648.
        const std::int64_t relative = std::int64_t{rgIndices[d]} - bound.lLbound;
        if (relative < 0 || relative >= std::int64_t{bound.cElements}) return false;
        index += static_cast<std::size_t>(relative) * stride;
        stride *= bound.cElements;
    }
    offset = index * psa->cbElements;
    return true;
}
} // namespace

ULONG safeArrayElementCount(const SAFEARRAY* psa) {
    if (psa == nullptr) return 0;
    std::uint64_t count = 1;
    for (USHORT d = 0; d < psa->cDims; ++d)
        count *= boundsOf(psa)[d].cElements;
    // The cast loses nothing, since SafeArrayCreate refuses a total above the ULONG range. One
    // dimension with no elements makes the count 0.
    return static_cast<ULONG>(count);
}

// Memory only: no hold.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, const SAFEARRAYBOUND* bounds) {
    const ULONG size = elementSize(vt);
    if (size == 0 || cDims == 0 || cDims > 0xFFFF || bounds == nullptr) return nullptr;
    std::uint64_t count = 1;
    for (UINT d = 0; d < cDims; ++d) {
        count *= bounds[d].cElements;
        // Checked after every factor, so the 64-bit product never overflows: both operands stay
        // below 2^32. Dimensions of 65536 by 65536 are refused here.
        if (count > std::numeric_limits<ULONG>::max()) return nullptr;
    }
    const std::uint64_t bytes = count * size;
    if (bytes > std::numeric_limits<std::uint32_t>::max()) return nullptr;
    // SAFEARRAY already contains room for one bound, so only the others are added.
    const std::size_t descriptor = sizeof(SAFEARRAY) + (cDims - 1) * sizeof(SAFEARRAYBOUND);
    // Zeroed memory also sets the lock count to 0.
    void* block = std::calloc(1, kHeaderSize + descriptor);
    if (block == nullptr) return nullptr;
    auto* psa = reinterpret_cast<SAFEARRAY*>(static_cast<char*>(block) + kHeaderSize);
    headerOf(psa)->vt = vt;
    psa->cDims = static_cast<USHORT>(cDims);
    psa->fFeatures = featuresOf(vt);
    psa->cbElements = size;
    // The bounds are stored last dimension first; the bound calls, SafeArrayCopy and offsetOf all
    // rely on this order.
    for (UINT d = 0; d < cDims; ++d)
        boundsOf(psa)[cDims - 1 - d] = bounds[d];
    // Zero elements are a valid data block of their own, so pvData is never null.
    psa->pvData = std::calloc(bytes == 0 ? 1 : static_cast<std::size_t>(bytes), 1);
    // The zeroed data makes BSTR and interface elements null and VARIANT elements VT_EMPTY, so the
    // array can be copied or destroyed before an element is set.
    if (psa->pvData == nullptr) {
        std::free(block);
        return nullptr;
    }
    return psa;
}

// A lower bound of 1 with 3 elements gives the valid indices 1 to 3.
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
    const SAFEARRAYBOUND bound{cElements, lLbound};
    return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
    if (psa == nullptr) return S_OK;
    return com::runtimeReleaseIf(elementsHoldObjects(headerOf(psa)->vt), [&] {
        // Tested before anything is released, so a locked array is refused whole and stays usable.
        if (psa->cLocks > 0) return DISP_E_ARRAYISLOCKED;
        // The elements go first, because releasing them reads the header and the data that
        // freeBlock frees.
        releaseAll(psa);
        freeBlock(psa);
        return S_OK;
    });
}

HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** copy) {
    if (copy == nullptr) return E_INVALIDARG;
    *copy = nullptr;
    if (psa == nullptr) return S_OK;
    // The elements' copies allocate and take references; a failed copy's destroy holds by itself.
    const VARTYPE vt = headerOf(psa)->vt;
    // Turns the stored bounds back into the caller's order, since SafeArrayCreate reverses them
    // again. Passing them as stored would swap the dimensions of the copy.
    std::vector<SAFEARRAYBOUND> bounds(psa->cDims);
    for (USHORT d = 0; d < psa->cDims; ++d)
        bounds[d] = boundsOf(psa)[psa->cDims - 1 - d];
    SAFEARRAY* made = SafeArrayCreate(vt, psa->cDims, bounds.data());
    if (made == nullptr) return E_OUTOFMEMORY;
    const ULONG count = safeArrayElementCount(psa);
    for (ULONG i = 0; i < count; ++i) {
        // Type and bounds are the same in both arrays, so one offset serves source and copy.
        const std::size_t offset = std::size_t{i} * psa->cbElements;
        const HRESULT hr = copyElement(vt, static_cast<char*>(psa->pvData) + offset,
                                       static_cast<char*>(made->pvData) + offset, psa->cbElements);
        if (FAILED(hr)) {
            // Slots not reached yet are still zero and release as nothing, so the half-filled copy
            // can be destroyed like any other array.
            SafeArrayDestroy(made);
            return hr;
        }
    }
    *copy = made;
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* psa) {
    return psa == nullptr ? 0 : psa->cDims;
}

UINT SafeArrayGetElemsize(SAFEARRAY* psa) {
    return psa == nullptr ? 0 : psa->cbElements;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* vt) {
    if (psa == nullptr || vt == nullptr) return E_INVALIDARG;
    *vt = headerOf(psa)->vt;
    return S_OK;
}

// Dimensions count from 1 in the order given to SafeArrayCreate: with two of them, nDim 1 reads
// stored bound 1 and nDim 2 reads stored bound 0.
HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* lbound) {
    if (psa == nullptr || lbound == nullptr) return E_INVALIDARG;
    if (nDim < 1 || nDim > psa->cDims) return DISP_E_BADINDEX;
    *lbound = boundsOf(psa)[psa->cDims - nDim].lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* ubound) {
    if (psa == nullptr || ubound == nullptr) return E_INVALIDARG;
    if (nDim < 1 || nDim > psa->cDims) return DISP_E_BADINDEX;
    // The upper bound is inclusive: lower bound 1 with 3 elements gives 3, and an empty dimension
    // from 0 gives -1.
    const SAFEARRAYBOUND& bound = boundsOf(psa)[psa->cDims - nDim];
    *ubound = static_cast<LONG>(std::int64_t{bound.lLbound} + bound.cElements - 1);
    return S_OK;
}

// A plain counter that keeps SafeArrayDestroy from freeing the array. It does not exclude other
// threads, and the element calls do not look at it.
HRESULT SafeArrayLock(SAFEARRAY* psa) {
    if (psa == nullptr) return E_INVALIDARG;
    if (psa->cLocks == std::numeric_limits<ULONG>::max()) return E_UNEXPECTED;
    ++psa->cLocks;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa) {
    if (psa == nullptr) return E_INVALIDARG;
    // An unlock without a matching lock is refused, as the unsigned count would otherwise wrap
    // round and leave the array locked.
    if (psa->cLocks == 0) return E_UNEXPECTED;
    --psa->cLocks;
    return S_OK;
}

// Each success adds a lock that SafeArrayUnaccessData must give back before the array can be
// destroyed. On failure `data` is not written.
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** data) {
    if (psa == nullptr || data == nullptr) return E_INVALIDARG;
    const HRESULT hr = SafeArrayLock(psa);
    if (FAILED(hr)) return hr;
    *data = psa->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) {
    return SafeArrayUnlock(psa);
}

// The result points into the array's own data: no lock or reference is taken, and the pointer is
// good only while the array lives.
HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, const LONG* rgIndices, void** element) {
    if (psa == nullptr || rgIndices == nullptr || element == nullptr) return E_INVALIDARG;
    std::size_t offset = 0;
    if (!offsetOf(psa, rgIndices, offset)) return DISP_E_BADINDEX;
    *element = static_cast<char*>(psa->pvData) + offset;
    return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* psa, const LONG* rgIndices, void* value) {
    if (psa == nullptr || rgIndices == nullptr || value == nullptr) return E_INVALIDARG;
    // A copy of the element: no hold.
    void* element = nullptr;
    const HRESULT hr = SafeArrayPtrOfIndex(psa, rgIndices, &element);
    if (FAILED(hr)) return hr;
    // The caller owns the copy and has to free the string, release the object or clear the
    // VARIANT. Whatever `value` pointed at before is overwritten without being released.
    return copyElement(headerOf(psa)->vt, element, value, psa->cbElements);
}

HRESULT SafeArrayPutElement(SAFEARRAY* psa, const LONG* rgIndices, void* value) {
    if (psa == nullptr || rgIndices == nullptr) return E_INVALIDARG;
    // The element it replaces is released.
    return com::runtimeCallIf(elementsHoldObjects(headerOf(psa)->vt), [&] {
        const VARTYPE vt = headerOf(psa)->vt;
        // A null BSTR or interface is a value; any other element needs something to copy from.
        if (value == nullptr && vt != VT_BSTR && vt != VT_UNKNOWN && vt != VT_DISPATCH) return E_INVALIDARG;
        void* element = nullptr;
        // The index is checked before the copy is made, so a bad one leaves nothing to undo.
        HRESULT hr = SafeArrayPtrOfIndex(psa, rgIndices, &element);
        if (FAILED(hr)) return hr;
        // BSTR and interface elements are handed over as the value itself, not its address.
        const void* source = value;
        if (vt == VT_BSTR || vt == VT_UNKNOWN || vt == VT_DISPATCH) source = &value;
        // Room for the largest element type; smaller ones use only the first cbElements bytes.
        alignas(VARIANT) unsigned char fresh[sizeof(VARIANT)];
        // The new value is copied before the old one is released. A failed copy leaves the array
        // as it was, and storing an element's own object again cannot drop its last reference in
        // between.
        hr = copyElement(vt, source, fresh, psa->cbElements);
        if (FAILED(hr)) return hr;
        releaseElement(vt, element);
        // Moves ownership of the copy into the slot, so `fresh` is not released afterwards.
        std::memcpy(element, fresh, psa->cbElements);
        return S_OK;
    });
}
