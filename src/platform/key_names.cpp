// Key-code names, name lookup and keystroke texts.
#include "platform/key_names.h"

#include "core/concurrency/thread.h"
#include "core/text/unicode.h"
#include "core/text/utf8_decode.h"

#include <cstring>
#include <string_view>
#include <unordered_map>

#include "platform/px_event.h"

namespace {

// Translates key codes to names and back, and builds binding texts from them. A positive code is a
// Unicode code point; a named key is 0x80000000 plus its table number, which makes it negative as
// int32_t. The reverse lookup uses a map that is filled on first use by running key_name over the
// named range, so both directions share one table. keystroke_text also goes through key_name and
// then capitalises the result for display.
struct named_key {
    uint32_t number; // below 0x80000000
    const char* name;
};

// clang-format off
constexpr named_key key_name_table[] = {
    {0x08, "backspace"}, {0x09, "tab"}, {0x0C, "clear"}, {0x0D, "enter"},
    {0x13, "pause"}, {0x1B, "escape"}, {0x20, "space"}, {0x7F, "delete"},
    {0x100, "keypad0"}, {0x101, "keypad1"}, {0x102, "keypad2"}, {0x103, "keypad3"}, {0x104, "keypad4"},
    {0x105, "keypad5"}, {0x106, "keypad6"}, {0x107, "keypad7"}, {0x108, "keypad8"}, {0x109, "keypad9"},
    {0x10A, "keypad_period"}, {0x10B, "keypad_divide"}, {0x10C, "keypad_multiply"},
    {0x10D, "keypad_minus"}, {0x10E, "keypad_plus"}, {0x10F, "keypad_enter"}, {0x110, "keypad_equals"},
    {0x111, "up"}, {0x112, "down"}, {0x113, "right"}, {0x114, "left"},
    {0x115, "insert"}, {0x116, "home"}, {0x117, "end"}, {0x118, "pageup"}, {0x119, "pagedown"},
    {0x11A, "f1"}, {0x11B, "f2"}, {0x11C, "f3"}, {0x11D, "f4"}, {0x11E, "f5"}, {0x11F, "f6"},
    {0x120, "f7"}, {0x121, "f8"}, {0x122, "f9"}, {0x123, "f10"}, {0x124, "f11"}, {0x125, "f12"},
    {0x126, "f13"}, {0x127, "f14"}, {0x128, "f15"}, {0x129, "f16"}, {0x12A, "f17"}, {0x12B, "f18"},
    {0x12C, "f19"}, {0x12D, "f20"}, {0x12E, "f21"}, {0x12F, "f22"}, {0x130, "f23"}, {0x131, "f24"},
    {0x136, "ctrl"}, {0x137, "shift"}, {0x138, "alt"}, {0x139, "super"},
    {0x13E, "sysreq"}, {0x140, "context_menu"},
    {0x145, "browser_back"}, {0x146, "browser_forward"}, {0x147, "browser_refresh"},
    {0x148, "browser_stop"}, {0x149, "browser_search"}, {0x14A, "browser_favorites"},
    {0x14B, "browser_home"},
    {0x14C, "copy"}, {0x14D, "cut"}, {0x14E, "paste"}, {0x14F, "undo"}, {0x150, "redo"}, {0x151, "find"},
    {0x152, "cancel"}, {0x153, "back"}, {0x154, "forward"}, {0x155, "stop"}, {0x156, "refresh"},
    {0x157, "open"}, {0x158, "close"}, {0x159, "save"}, {0x15A, "reload"},
};

// Names that only the lookup knows; they name printable keys by their character ("break" last, so
// it maps to the same code as "pause").
constexpr named_key lookup_only_names[] = {
    {',', "comma"}, {'.', "period"}, {'\\', "back_slash"}, {'/', "forward_slash"},
    {';', "semicolon"}, {'\'', "quote"}, {'`', "backquote"}, {'+', "plus"}, {'-', "minus"},
    {'=', "equals"}, {'[', "left_bracket"}, {']', "right_bracket"}, {0x80000013, "break"},
};
// clang-format on

const char* named_key_name(int32_t key_code) {
    // Viewed as unsigned, named keys are the codes from 0x80000000 up. For example, 0x80000111
    // leaves number 0x111, which is "up"; code 0 falls below the range and has no name.
    const uint32_t code = static_cast<uint32_t>(key_code);
    if (code < 0x80000000u)
        return nullptr;
    const uint32_t number = code - 0x80000000u;
    for (const named_key& entry : key_name_table) {
        if (entry.number == number)
            return entry.name;
    }
    return nullptr;
}

// Shared by all lookups; an empty map means it has not been filled yet.
std::unordered_map<std::string_view, int32_t>& key_name_codes() {
    static std::unordered_map<std::string_view, int32_t> codes;
    return codes;
}

void fill_key_name_codes(std::unordered_map<std::string_view, int32_t>& codes) {
    char scratch[8];
    // The bound must stay above the highest number in key_name_table, now 0x15A, or keys added
    // there get a name but cannot be looked up.
    for (uint32_t code = 0x80000000u; code < 0x8000015Cu; ++code) {
        const int32_t key_code = static_cast<int32_t>(code);
        const char* name = key_name(key_code, scratch);
        // Numbers without a table entry come back as "unknown" and are left out. The map keeps
        // views, not copies; that holds because these codes are negative, so key_name returns
        // string literals and never scratch.
        if (std::strcmp(name, "unknown") != 0)
            codes[name] = key_code;
    }
    // Added after the table names. "break" gets the code of "pause", while key_name still answers
    // "pause" for that code.
    for (const named_key& entry : lookup_only_names)
        codes[entry.name] = static_cast<int32_t>(entry.number);
}

// The key name as menus show it: first letter and every letter after "_" in upper case, "_" as a
// space.
void append_capitalised(std::string& out, const char* name) {
    // For example, "keypad_enter" becomes "Keypad Enter" and "f10" becomes "F10".
    bool capitalise = true;
    for (const char* p = name; *p; ++p) {
        char c = *p;
        if (c == '_') {
            out += ' ';
            capitalise = true;
            continue;
        }
        if (capitalise && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        // Cleared after any character, letter or not, so only the one directly after a start or
        // "_" can be raised.
        capitalise = false;
        out += c;
    }
}

} // namespace

// The result may point into scratch, so it lasts only until the caller's next use of that buffer.
const char* key_name(int32_t key_code, char* scratch) {
    if (key_code > 0) {
        if (!utf8_encode_terminated(static_cast<uint32_t>(key_code), scratch))
            return "<invalid char>";
        return scratch;
    }
    const char* name = named_key_name(key_code);
    return name ? name : "unknown";
}

int32_t key_code_from_name(const char* name) {
    assert_main_thread();
    auto& codes = key_name_codes();
    if (codes.empty())
        fill_key_name_codes(codes);
    // Whole names are tried first, so "tab" finds its key. A text such as "a" is not in the map
    // and goes on to the code point test, while an unknown longer word ends as 0.
    const std::string_view text(name);
    if (auto found = codes.find(text); found != codes.end())
        return found->second;
    // Otherwise a name that is exactly one code point is that character.
    uint32_t code_point = 0;
    if (!single_code_point(text, code_point))
        return 0;
    return static_cast<int32_t>(code_point);
}

// Feeds the decoder byte by byte until it completes a code point or rejects the input.
bool single_code_point(std::string_view text, uint32_t& code_point) {
    uint32_t state = utf8_accept;
    uint32_t decoded = 0;
    size_t used = 0;
    while (used < text.size()) {
        utf8_decode_step(state, decoded, static_cast<uint8_t>(text[used++]));
        if (state == utf8_accept || state == utf8_reject)
            break;
    }
    // Three different failures: empty text would otherwise pass, because the decoder starts in the
    // accepting state; a truncated sequence ends in another state; and extra text leaves bytes
    // unused, as "ab" stops after one of two.
    if (text.empty() || state != utf8_accept || used != text.size())
        return false;
    code_point = decoded;
    return true;
}

// Modifiers come out in the fixed order Win, Ctrl, Alt, Shift, whatever their bit values. The key
// code 'k' with ctrl and shift gives "Ctrl+Shift+K".
std::string keystroke_text(const keystroke* first, const keystroke* end) {
    std::string out;
    char scratch[8];
    for (const keystroke* k = first; k != end; ++k) {
        if (k != first)
            out += ", ";
        if (k->modifiers & px_mod_super)
            out += "Win+";
        if (k->modifiers & px_mod_ctrl)
            out += "Ctrl+";
        if (k->modifiers & px_mod_alt)
            out += "Alt+";
        if (k->modifiers & px_mod_shift)
            out += "Shift+";
        if (k->key_code != 0) {
            const char* name = key_name(k->key_code, scratch);
            // One key without a name discards the whole text, including the keystrokes already
            // written, so a partial binding is never returned.
            if (*name == 0 || std::strcmp(name, "unknown") == 0)
                return {};
            // With ctrl held, the pause key is shown as "Ctrl+Break". The comparison relies on
            // key_code, as the name alone would be "pause".
            if ((k->modifiers & px_mod_ctrl) && k->key_code == px_key_pause)
                name = "Break";
            append_capitalised(out, name);
            continue;
        }
        // Written as a word because a bare blank would be invisible in a menu.
        if (k->character == 32) {
            out += "Space";
            continue;
        }
        // Neither a key nor a character: there is nothing to show, so the whole text is dropped.
        if (k->character == 0)
            return {};
        // Negative values, such as -1 for any character, add no text of their own.
        if (k->character > 0 && utf8_encode_terminated(static_cast<uint32_t>(k->character), scratch))
            out += scratch;
    }
    return out;
}
