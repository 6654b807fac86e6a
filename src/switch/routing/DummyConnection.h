#pragma once
// A connection the user declared outside the cards: common and endpoint 0, no coils.
#include "switch/routing/BaseConnection.h"

namespace path {

class DummyConnection : public BaseConnection {
public:
    DummyConnection(AbstractChannel* a, AbstractChannel* b) : BaseConnection(1) {
        coilBits.clear();
        activeHigh.clear();
        normallyClosed.clear();
        common = a;
        endpoints[0] = b;
    }
};

} // namespace path
