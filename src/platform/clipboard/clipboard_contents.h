// What a copy puts on a clipboard: the targets a reader may ask for, each with its bytes, and the
// private block's framing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/text/substring.h"

inline constexpr const char* clipboard_targets_target = "TARGETS";
inline constexpr const char* clipboard_utf8_target = "UTF8_STRING";
inline constexpr const char* clipboard_utf8_plain_target = "text/plain;charset=utf-8";
inline constexpr const char* clipboard_plain_target = "text/plain";
inline constexpr const char* clipboard_latin1_target = "STRING";
inline constexpr const char* clipboard_html_target = "text/html";

// One target and its bytes; the text forms share theirs.
struct clipboard_block {
    std::string target;
    std::shared_ptr<const std::string> data;
};
using clipboard_contents = std::vector<clipboard_block>;

// The targets of a copy, in the order TARGETS lists them: the UTF-8 text forms and STRING when the
// text is not empty, text/html (the text itself) when type is "text/html", and the private block
// under extra_type when both it and the data are not empty.
clipboard_contents make_clipboard_contents(substring text, substring type, substring extra_type,
                                           substring extra_data);

const clipboard_block* find_clipboard_block(const clipboard_contents& contents, substring target);

// Latin-1 for STRING: characters outside it, and bytes that are not UTF-8, become '?'.
std::string latin1_from_utf8(substring text);
// The text with every malformed or cut-off sequence replaced by U+FFFD.
std::string valid_utf8(substring text);

// A private block: a 32-bit little-endian count n, then n bytes.
std::string make_private_block(substring data);
// The bytes after the count, never more than the block holds; empty when the block is shorter than
// its count field.
std::string private_block_data(substring block);
