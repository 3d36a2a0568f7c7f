// The program's build number, spelled once: the usage and "--version", crash reports, the session
// files, the update check and the palette's About row all say it from here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr char program_build[] = "2079";

// Literals joined at compile time, for texts that carry the build number.
template <size_t... sizes>
constexpr std::array<char, (sizes + ...) - sizeof...(sizes) + 1>
join_literals(const char (&... parts)[sizes]) {
    std::array<char, (sizes + ...) - sizeof...(sizes) + 1> joined{};
    size_t at = 0;
    auto append = [&](const char* part, size_t size) {
        for (size_t i = 0; i + 1 < size; ++i)
            joined[at++] = part[i];
    };
    (append(parts, sizes), ...);
    return joined;
}

// The build number as a number, read from its text.
constexpr int64_t build_number_of(const char* text) {
    int64_t number = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        number = number * 10 + (*text - '0');
    return number;
}

inline constexpr int64_t program_build_number = build_number_of(program_build);
