#pragma once
// How the COM layer reads a property that takes one argument, such as a collection's Item by name
// or Name by 1-based index: the owning object and its getter, a virtual operation of the owner
// that takes the argument and returns the value. There is no setter. Failures arrive as
// Wardek::ZeltoException.
template <class Owner, class Arg, class Result> struct IndexedPropertyBinding {
    using Getter = Result (Owner::*)(Arg);

    Owner* owner = nullptr;
    Getter getter = nullptr;

    Result get(Arg arg) const { return (owner->*getter)(arg); }
};
