#include "platform/TableReference.h"

#include "platform/Unload.h"

namespace com {

TableReference adoptTableReference(IUnknown* object) {
    return TableReference(object, [](IUnknown* counted) {
        if (!unload::tablesGoing()) counted->Release();
    });
}

} // namespace com
