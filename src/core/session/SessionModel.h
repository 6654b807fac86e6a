#pragma once
// The product's model as the session core holds it. The core owns the model whatever its class
// and itself reads and writes only two of its flags: whether the session is initialised and whether
// the relay-level mode is on, the flags the method guards test.
#include <memory>

class OwnedModel {
public:
    template <class Model>
    explicit OwnedModel(std::unique_ptr<Model> model)
        : connected(model->connected), relayLevelMode(model->relayLevelMode),
          owner_(model.release(), [](void* p) { delete static_cast<Model*>(p); }) {}

    bool& connected;
    bool& relayLevelMode;

private:
    std::unique_ptr<void, void (*)(void*)> owner_;
};

// The model of a product that keeps nothing but the two flags.
struct SessionModel {
    bool connected = false;
    bool relayLevelMode = false;
};
