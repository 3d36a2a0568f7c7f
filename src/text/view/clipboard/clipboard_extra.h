// The private record a copy puts beside its text, so that a later paste knows whether whole lines
// were copied, from which syntax and after which indentation.
#pragma once

#include "core/text/substring.h"

#include <cstdint>
#include <string>

// The clipboard format the record is stored under.
inline constexpr const char* clipboard_extra_format = "quillon-extra";
inline constexpr uint32_t clipboard_extra_version = 3;

struct clipboard_extra {
    // Every region was empty, so the copy holds whole lines.
    bool whole_lines = false;
    // The source view's "syntax" setting.
    std::string syntax;
    // The blanks and tabs before a single copied region on its line.
    std::string indentation;
};

// Version, whole-lines byte, then both strings as a 32-bit length and UTF-8 bytes, little-endian.
std::string write_clipboard_extra(const clipboard_extra& record);
// A record of another version, shorter than its version field, or whose lengths run past its end
// reads as the empty record: the paste then treats the text as plain text.
clipboard_extra read_clipboard_extra(substring bytes);
