#pragma once
// The switch model as the driver object holds it.

class State {
public:
    virtual ~State() = default;
};
