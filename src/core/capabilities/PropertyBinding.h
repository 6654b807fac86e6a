#pragma once
// How the COM layer reaches one property of a core part: the owning object, its getter and, unless
// the property is read-only, its setter. Both name virtual operations of the owner, so a derived
// class's override is the one that runs. Failures arrive as Wardek::ZeltoException.
#include <cstdint>
#include <type_traits>

template <class Owner, class T> struct PropertyBinding {
    using Getter = std::int32_t (Owner::*)(T&);
    // Numbers and flags by value, texts and other records by reference.
    using In = std::conditional_t<std::is_scalar_v<T>, T, const T&>;
    using Setter = std::int32_t (Owner::*)(In);

    Owner* owner = nullptr;
    Getter getter = nullptr;
    Setter setter = nullptr;

    bool readOnly() const { return setter == nullptr; }
    std::int32_t get(T& value) const { return (owner->*getter)(value); }
    std::int32_t set(In value) const { return (owner->*setter)(value); }
};
