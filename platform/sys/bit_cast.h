#pragma once
/// @file std::bit_cast for every target: libc++ 14 (the browser build's) lacks it,
/// while both compilers have the builtin it is made of.

#include <type_traits>

namespace engine {

/// The bits of `from` read as a `To` of the same size.
template <class To, class From>
constexpr To bitCast(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From), "bitCast needs types of one size");
    static_assert(std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>);
    return __builtin_bit_cast(To, from);
}

}  // namespace engine
