#pragma once
// What a session keeps of its driver object: the object, and each interface asked of it once, in
// the slot that interface has for the life of the process, so that a call finds its interface with
// one index. Only calls that hold the session lock use it.
#include <cstddef>
#include <vector>

#include "ZeltoSwitch.h"
#include "platform/ComPtr.h"
#include "platform/IviSession.h"

namespace ivic {

// A slot of its own for each interface the C face reaches, given while the library loads (one
// given on the first use could be left half given in a forked child). No static initialiser asks
// for a slot, so none reads one not given yet.
std::size_t newInterfaceSlot();
template <class I> inline const std::size_t interfaceSlotOf = newInterfaceSlot();
template <class I> std::size_t interfaceSlot() {
    return interfaceSlotOf<I>;
}

class KeptInterfaces final : public ivi::SessionAttachment {
public:
    explicit KeptInterfaces(CComPtr<IUnknown> driver);
    ~KeptInterfaces() override;
    KeptInterfaces(const KeptInterfaces&) = delete;
    KeptInterfaces& operator=(const KeptInterfaces&) = delete;

    // The interface of a slot once asked for, or null.
    void* kept(std::size_t slot) const { return slot < bySlot_.size() ? bySlot_[slot] : nullptr; }
    // The interface of a slot, asked of the object and kept at its first use; its status otherwise.
    ViStatus find(ViSession vi, REFIID iid, std::size_t slot, void** itf);

private:
    CComPtr<IUnknown> driver_;
    std::vector<void*> bySlot_; // each one holds a reference of its own
};

} // namespace ivic
