// Costs are small signed numbers added per placed character: negative where a reader's eye lands
// (word starts, humps, the file name), growing with the distance into the text and the word.
#include "ui/controls/match/filter_entry.h"

#include "core/memory/memory_arena.h"
#include "core/text/unicode_properties.h"
#include "ui/controls/match/match_text.h"

#include <algorithm>
#include <cstring>

namespace {

// Lower totals rank first, so a bonus is negative. A character after a dot gets less than half of
// what a word start gets.
constexpr int word_start_bonus = -85;
constexpr int dot_bonus = -40;

// Goes through unsigned char because plain char may be signed: a byte above 127 would otherwise
// become a huge code point.
inline char32_t code_of(char c) {
    return static_cast<unsigned char>(c);
}
inline char32_t code_of(char32_t c) {
    return c;
}

inline bool is_whitespace(char32_t c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}
inline bool is_upper(char c) {
    return c >= 'A' && c <= 'Z';
}
// Any character that has a different lower-case form counts as upper case, not just A to Z.
inline bool is_upper(char32_t c) {
    return to_lower_codepoint(c) != c;
}
inline bool is_path_separator(char32_t c) {
    return c == '/' || c == '\\';
}
inline bool ends_word_before(char32_t next) {
    return is_whitespace(next) || next == '-' || next == '.' || next == '/' || next == ':' || next == '\\' ||
           next == '_';
}
// The bonus the character after a word separator gets, 0 for other characters.
inline int path_separator_bonus(char32_t c) {
    if (c == '-' || c == '/' || c == ':' || c == '\\' || c == '_')
        return word_start_bonus;
    return c == '.' ? dot_bonus : 0;
}
inline int completion_separator_bonus(char32_t c) {
    if (c == '-' || c == ':' || c == '_')
        return word_start_bonus;
    return c == '.' ? dot_bonus : 0;
}

// True for the last character, one before a separator or space, and one before a hump. In "fooBar"
// the second 'o' ends a word; in "HTTPServer" the 'P' does not, since both it and the 'S' are
// upper case.
template <typename Char>
bool is_word_end(const Char* text, size_t n, size_t i) {
    if (i + 1 == n)
        return true;
    const Char next = text[i + 1];
    return ends_word_before(code_of(next)) || (is_upper(next) && !is_upper(text[i]));
}

// Counts humps and characters that follow a separator, a run of capitals once: "fooBar_baz" gives
// 3, "HTTPServer" gives 1. Slashes do not start words here; path_costs passes in just the file
// name.
template <typename Char>
int count_word_starts(const Char* text, size_t n) {
    int count = 0;
    for (size_t i = 0; i < n; ++i) {
        const char32_t c = code_of(text[i]);
        const bool previous_upper = i > 0 && is_upper(text[i - 1]);
        if (is_upper(text[i]) && !previous_upper) {
            ++count;
            continue;
        }
        if (is_whitespace(c) || c == '-' || c == ':' || c == '_')
            continue;
        if (i == 0)
            ++count;
        else {
            const char32_t p = code_of(text[i - 1]);
            if (is_whitespace(p) || p == '-' || p == '.' || p == ':' || p == '_')
                ++count;
        }
    }
    return count;
}

// Costs are stored in one byte, so far into a long word they level off at 127 instead of wrapping
// round to a bonus.
inline int8_t clamp_cost(int v) {
    return static_cast<int8_t>(std::clamp(v, -128, 127));
}

// Path entries weigh the directory part and the file name apart; completion entries weigh the
// whole text as one word list and may favour its first character.
struct cost_rules {
    bool path;
    // All path separators of the text, a trailing one included; completions leave it at 0.
    int separators;
    size_t file_start;
    // In the file name for paths, in the whole text for completions.
    int word_starts;
    // Added to the cost of index 0 alone, and read for completions only.
    int first_bias;
};

// One pass in which h is the weight of the current directory, s the separators passed in this path
// segment, w the start of the current word and m the bonus left by the previous character. For
// "src/a.c" there is one separator and the file name has two word starts, so 's' costs 1 + 41 - 85
// = -43 and 'r' 42 + 1 = 43. 'a' costs 3 + 4 + 3 - 85 - 1 - 4 = -80, and 'c', after the dot, 3 + 6
// + 6 - 40 - 1 - 6 = -32.
template <typename Char>
void walk_costs(const Char* text, size_t n, const cost_rules& rules, int8_t* out) {
    int h = 40 + rules.separators;
    int s = 0;
    int w = 0;
    int m = word_start_bonus;
    bool previous_upper = false;
    for (size_t i = 0; i < n; ++i) {
        const char32_t c = code_of(text[i]);
        // A space is free and gives the next character the word start bonus. It leaves w and s
        // alone, so the distance within the word keeps growing across it.
        if (is_whitespace(c)) {
            out[i] = 0;
            m = word_start_bonus;
            continue;
        }
        const bool upper = is_upper(text[i]);
        const int base = rules.path ? rules.separators + (i < rules.file_start ? h : rules.word_starts)
                                    : rules.word_starts + (i == 0 ? rules.first_bias : 0);
        // A hump takes the full bonus whatever came before it: in "foo.Bar" the 'B' gets -85,
        // while a 'b' there would get the dot's -40.
        const int b = upper && !previous_upper ? word_start_bonus : m;
        const int e = is_word_end(text, n, i) ? 1 : 0;
        out[i] = clamp_cost(base + int(i) + 3 * s + b - e - w);
        // Runs after the separator's own cost is stored, so the separator still counts as part of
        // the directory it ends. Deeper directories weigh one less each.
        if (rules.path && is_path_separator(c)) {
            w = int(i) + 1;
            --h;
            s = 0;
        }
        previous_upper = upper;
        // Must come before the test below: the old bonus is used up, and only a separator sets a
        // new one.
        m = 0;
        if (const int bonus = rules.path ? path_separator_bonus(c) : completion_separator_bonus(c)) {
            w = int(i) + 1;
            ++s;
            m = bonus;
        }
    }
}

// For "a/b/" this counts two separators but starts the file name at index 2, so the name is "b/"
// and not empty.
template <typename Char>
void path_costs(const Char* text, size_t n, int8_t* out) {
    cost_rules rules{true, 0, 0, 0, 0};
    // The file name starts after the last separator, not counting one that ends the text.
    const size_t search_end = n > 0 && is_path_separator(code_of(text[n - 1])) ? n - 1 : n;
    for (size_t i = 0; i < n; ++i) {
        if (is_path_separator(code_of(text[i]))) {
            ++rules.separators;
            if (i < search_end)
                rules.file_start = i + 1;
        }
    }
    rules.word_starts = count_word_starts(text + rules.file_start, n - rules.file_start);
    walk_costs(text, n, rules, out);
}

template <typename Char>
void completion_costs(const Char* text, size_t n, bool boost_first_character, int8_t* out) {
    const cost_rules rules{false, 0, 0, count_word_starts(text, n), boost_first_character ? -50 : -10};
    walk_costs(text, n, rules, out);
}

bool is_ascii(substring text) {
    for (const char* p = text.begin; p != text.end; ++p)
        if ((static_cast<unsigned char>(*p) & 0x80) != 0)
            return false;
    return true;
}

// The limit is the largest value of a uint16_t, so the byte lengths stored in entries fit without
// loss. The cut counts bytes and may fall inside a multi-byte character.
substring cut(substring text) {
    return text.size() > filter_max_text ? substring(text.begin, filter_max_text) : text;
}

// The entry points at the arena's copy, so the caller's text may go away afterwards.
void set_display_text(filter_entry& entry, substring display_text, memory_arena& arena) {
    const substring copy = arena.copy(cut(display_text));
    entry.text = copy.begin;
    entry.text_length = static_cast<uint16_t>(copy.size());
}

// Asks for at least one byte, so an empty text never makes a request of size zero.
int8_t* allocate_costs(memory_arena& arena, size_t n) {
    return static_cast<int8_t*>(arena.allocate(std::max<size_t>(n, 1)));
}

// The cut match text, decoded into scratch.
u32_range decode_into_scratch(substring match_text, std::u32string& scratch) {
    scratch.clear();
    decode_match_text(cut(match_text), match_text.size() > filter_max_text, scratch);
    // The range points into scratch and holds only until scratch next changes; callers copy what
    // they keep into the arena.
    return u32_range(scratch);
}

// Different characters can share a bit: 'a' (97) and '!' (33) both use bit 33. A missing bit
// therefore rules a match out, but a present one does not prove the character is there.
template <typename Char>
uint64_t letters_of(const Char* chars, size_t n) {
    uint64_t letters = 0;
    for (size_t i = 0; i < n; ++i) {
        const char32_t c = code_of(chars[i]);
        // Some other characters fold to ASCII ones (the Kelvin sign to k).
        letters |= letter_bit(c) | (c >= 128 ? letter_bit(to_lower_codepoint(c)) : 0);
    }
    return letters;
}

char32_t* allocate_code_points(memory_arena& arena, size_t n) {
    return static_cast<char32_t*>(
        arena.allocate_aligned(alignof(char32_t), std::max<size_t>(n, 1) * sizeof(char32_t)));
}

} // namespace

void compute_path_position_costs(u32_range text, int8_t* out) {
    path_costs(text.begin, text.size(), out);
}

// The result points into buffer, so it is valid until the buffer is resized or destroyed.
const int8_t* compute_path_position_costs(u32_range text, std::vector<int8_t>& buffer) {
    buffer.resize(text.size());
    compute_path_position_costs(text, buffer.data());
    return buffer.data();
}

void make_path_filter_entry(filter_entry& entry, substring display_text, substring match_text,
                            memory_arena& arena, std::u32string& scratch, bool fold_case) {
    entry = filter_entry{};
    set_display_text(entry, display_text, arena);
    const substring match = cut(match_text);
    // Tests the cut text, so a character outside ASCII beyond the limit does not make the entry
    // wide.
    if (is_ascii(match)) {
        const size_t n = match.size();
        char* chars = static_cast<char*>(arena.allocate(std::max<size_t>(n, 1)));
        // Each character is replaced by exactly one, which keeps chars and costs in step by index.
        for (size_t i = 0; i < n; ++i) {
            char c = match.begin[i];
            if (is_whitespace(code_of(c)))
                c = ' ';
            else if (c == '\\')
                c = '/';
            else if (fold_case && is_upper(c))
                c = char(c + ('a' - 'A'));
            chars[i] = c;
        }
        int8_t* costs = allocate_costs(arena, n);
        // Costs come from the text as given, not from chars: folding has already removed the
        // capitals that mark humps.
        path_costs(match.begin, n, costs);
        entry.chars = chars;
        entry.costs = costs;
        entry.char_count = static_cast<uint16_t>(n);
        entry.letters = letters_of(chars, n);
        return;
    }
    // Takes the uncut text, because the helper makes the cut itself and compares sizes to tell the
    // decoder about it.
    const u32_range decoded = decode_into_scratch(match_text, scratch);
    char32_t* chars = allocate_code_points(arena, decoded.size());
    const size_t n = normalize_match_text(decoded, chars, fold_case);
    int8_t* costs = allocate_costs(arena, n);
    compute_path_position_costs(decoded, costs);
    entry.chars = chars;
    entry.costs = costs;
    entry.char_count = static_cast<uint16_t>(n);
    entry.flags = filter_entry_wide;
    entry.letters = letters_of(chars, n);
}

// Sets up a scratch string on each call; code that builds many entries can share one through
// make_path_filter_entry.
void make_filter_entry(filter_entry& entry, substring text, memory_arena& arena, bool fold_case) {
    std::u32string scratch;
    make_path_filter_entry(entry, text, text, arena, scratch, fold_case);
}

void make_completion_filter_entry(filter_entry& entry, substring display_text, substring match_text,
                                  uint8_t flag_bits, uint8_t priority, bool boost_first_character,
                                  memory_arena& arena, std::u32string& scratch) {
    entry = filter_entry{};
    set_display_text(entry, display_text, arena);
    entry.priority = priority;
    const substring match = cut(match_text);
    if (is_ascii(match)) {
        const size_t n = match.size();
        char* chars = static_cast<char*>(arena.allocate(std::max<size_t>(n, 1)));
        // Unlike path entries, completions keep their case, whitespace and backslashes as given.
        std::memcpy(chars, match.begin, n);
        int8_t* costs = allocate_costs(arena, n);
        completion_costs(match.begin, n, boost_first_character, costs);
        entry.chars = chars;
        entry.costs = costs;
        entry.char_count = static_cast<uint16_t>(n);
        entry.letters = letters_of(chars, n);
        // Clears the wide bit even if the caller passed it: with it set, the matcher would read
        // these single bytes as 32-bit code points.
        entry.flags = static_cast<uint8_t>(flag_bits & ~filter_entry_wide);
        return;
    }
    const u32_range decoded = decode_into_scratch(match_text, scratch);
    const size_t n = decoded.size();
    char32_t* chars = allocate_code_points(arena, n);
    std::copy(decoded.begin, decoded.end, chars);
    int8_t* costs = allocate_costs(arena, n);
    completion_costs(decoded.begin, n, boost_first_character, costs);
    entry.chars = chars;
    entry.costs = costs;
    entry.char_count = static_cast<uint16_t>(n);
    entry.letters = letters_of(chars, n);
    entry.flags = static_cast<uint8_t>(flag_bits | filter_entry_wide);
}
