#pragma once
// A process table's own reference to a registered object (the class table, the Global Interface
// Table). It is shared by the look-ups under way, so that a look-up keeps the object alive by copying
// the reference under the table's mutex, which runs none of the object's code; the object's Release
// runs as the last copy goes, outside the mutex.
#include "platform/Unknown.h"

#include <memory>

namespace com {

using TableReference = std::shared_ptr<IUnknown>;

// Takes over a reference the caller has already counted on the object.
TableReference adoptTableReference(IUnknown* object);

} // namespace com
