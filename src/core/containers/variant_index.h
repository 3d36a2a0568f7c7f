// The position of a type among a std::variant's alternatives, found at compile time: a kind
// derived from the variant's own list rather than declared beside it in a second one.
#pragma once

#include <cstddef>
#include <type_traits>
#include <variant>

template <class alternative, class variant_type>
struct variant_index;

template <class alternative, class... alternatives>
struct variant_index<alternative, std::variant<alternatives...>> {
    static_assert((std::is_same_v<alternative, alternatives> + ... + 0) == 1,
                  "the type is exactly one of the variant's alternatives");
    static constexpr size_t value = [] {
        constexpr bool same[] = {std::is_same_v<alternative, alternatives>...};
        size_t i = 0;
        while (!same[i])
            ++i;
        return i;
    }();
};

template <class alternative, class variant_type>
inline constexpr size_t variant_index_v = variant_index<alternative, variant_type>::value;
