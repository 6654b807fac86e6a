/*
 * Turns one counted COM reference into shared ownership.
 */
#include "platform/TableReference.h"

namespace com {

// If allocating the control block throws, shared_ptr still calls Release.
TableReference adoptTableReference(IUnknown* object) {
    return TableReference(object, [](IUnknown* counted) { counted->Release(); });
}

} // namespace com
