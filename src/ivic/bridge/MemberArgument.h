#pragma once
// The interfaces take typed enums where the C functions take ViInt32. These name the type a COM
// member expects for one of its arguments, so a C value is carried in exactly that type.
#include <cstddef>
#include <tuple>
#include <type_traits>

#include "platform/ComTypes.h"

namespace ivic {

template <class M> struct MemberArguments;
template <class I, class... A> struct MemberArguments<HRESULT (I::*)(A...)> {
    using types = std::tuple<A...>;
    static constexpr std::size_t count = sizeof...(A);
};

// The type of argument N of member M.
template <auto M, std::size_t N>
using ArgumentOf = std::tuple_element_t<N, typename MemberArguments<decltype(M)>::types>;

// The type of M's last argument, and what it points to for a getter's out-argument.
template <auto M> using LastArgumentOf = ArgumentOf<M, MemberArguments<decltype(M)>::count - 1>;
template <auto M> using OutValueOf = std::remove_pointer_t<LastArgumentOf<M>>;

} // namespace ivic
