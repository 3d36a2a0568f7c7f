// Names of key codes (the vocabulary of key-binding files and the input log) and keystroke texts
// as menus and tool tips show a command's binding.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// One entry of a key sequence: a key with modifiers (character 0), or a typed character (key code
// 0, modifiers 0, the code point as character; -1 stands for any character).
struct keystroke {
    int32_t key_code;
    uint32_t modifiers;
    int32_t character;
};

// The name of a key code. A positive code is written as UTF-8 into scratch (at least 5 bytes) and
// returned from there, or "<invalid char>" when it cannot be encoded; a named key gives its name;
// anything else "unknown".
const char* key_name(int32_t key_code, char* scratch);

// The key code a name stands for, 0 when the name is not a key. Names are case-sensitive; a name
// that is exactly one code point is that code point. Main thread only (the table fills unlocked).
int32_t key_code_from_name(const char* name);

// True when the text is exactly one well-formed UTF-8 code point, which is stored.
bool single_code_point(std::string_view text, uint32_t& code_point);

// "Ctrl+K, Ctrl+B" for a sequence; empty when any keystroke cannot be named.
std::string keystroke_text(const keystroke* first, const keystroke* end);
