#pragma once
// What the session core itself reads and writes of the product's model: whether the session is
// initialised and whether the relay-level mode is on, the two flags the method guards test. The
// product's model derives from it, so the core owns the model without knowing the product.
class SessionModel {
public:
    virtual ~SessionModel() = default;

    bool connected = false;
    bool relayLevelMode = false;
};
