// Boundary classes between characters, and the searches for the next boundary of a kind.
#include "text/buffer/view/boundary_flags.h"

#include "core/text/unicode_properties.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/regions/region_ops.h"
#include "text/buffer/view/grapheme_cursor.h"
#include "text/buffer/view/text_buffer_view.h"

namespace {

using namespace boundary;

// A side of a position: word character, separator, white space outside the separator list, and
// white space inside it (where the outside of the text belongs).
enum side : int { word = 0, separator = 1, space = 2, separating_space = 3 };

// Rows are the side before the position, columns the side after, both in the order of side's
// values. In "a+" position 1 goes from word to separator: word_end | punct_begin.
constexpr boundary_flags word_table[4][4] = {
    {inside_word, word_end | punct_begin, word_end, word_end | punct_begin},
    {word_begin | punct_end, 0, punct_end | punct_then_space, punct_end | punct_then_space},
    {word_begin, punct_begin | space_then_punct, 0, punct_begin | space_then_punct},
    {word_begin | punct_end, punct_begin | space_then_punct, punct_end | punct_then_space,
     space_then_punct | punct_then_space},
};

// 0 counts as white because char_reader returns it outside the text; listed accepts it too, so
// both ends of the text read as separating_space.
bool white(char32_t c) {
    return c == 0 || c == U'\t' || c == U'\n' || c == U' ';
}

bool listed(char32_t c, const std::u32string& list) {
    return c == 0 || list.find(c) != std::u32string::npos;
}

side side_of(char32_t c, const std::u32string& separators) {
    if (white(c))
        return listed(c, separators) ? separating_space : space;
    return listed(c, separators) ? separator : word;
}

// A character is upper when lowering changes it, so digits, punctuation and 0 are not.
bool upper(char32_t c) {
    return to_lower_codepoint(c) != c;
}

bool ascii_lower(char32_t c) {
    return c >= U'a' && c <= U'z';
}

struct char_reader {
    TextBuffer& buffer;
    int64_t size;
    char32_t operator()(int64_t pos) const { return pos < 0 || pos >= size ? 0 : buffer.char_at(pos); }
};

boundary_flags sub_word_bits(char32_t prev2, char32_t prev, char32_t next, char32_t next2, bool word_prev,
                             bool word_next, const std::u32string& subs) {
    boundary_flags f = 0;
    // With _ in subs, "foo_bar" gets sub_word_end at 3 and sub_word_begin at 4.
    if (word_next && !listed(next, subs) && listed(prev, subs))
        f |= sub_word_begin;
    if (word_prev && !listed(prev, subs) && listed(next, subs))
        f |= sub_word_end;
    if (word_next && upper(next) && !upper(prev))
        f |= sub_word_begin | sub_word_end;
    // A run of capitals leaves its last letter to the word that follows: "HTTPServer" breaks at 4,
    // since S is upper and e is lower. A run also ends before a character that is neither upper
    // nor a-z, so "AB1" breaks at 2.
    if (word_prev && word_next && upper(prev) && upper(prev2) &&
        ((upper(next) && ascii_lower(next2)) || (!upper(next) && !ascii_lower(next))))
        f |= sub_word_begin | sub_word_end;
    return f;
}

boundary_flags bracket_bits(TextBuffer& buffer, int64_t pos, char32_t prev, char32_t next) {
    boundary_flags f = 0;
    if (prev == U')' || prev == U']' || prev == U'}')
        f |= closing_stop;
    if (next == U'(' || next == U'[' || next == U'{')
        f |= opening_stop;
    // The inner sides of a pair are stops too, but not the middle of an empty pair. In "f(x)" 1
    // and 2 are opening stops, 3 and 4 closing stops; in "f()" position 2 is neither.
    for (const char32_t* pair : {U"()", U"[]", U"{}"}) {
        if (prev == pair[0] && next != pair[1])
            f |= opening_stop;
        if (next == pair[1] && prev != pair[0])
            f |= closing_stop;
    }
    // A comma is a stop only where text touches it: "a,b" stops on both sides of it, "a, b" only
    // before it.
    if (prev == U',' && !white(next) && next != U',')
        f |= opening_stop;
    if (next == U',' && !white(prev) && prev != U',')
        f |= closing_stop;
    // Tags of markup: text outside source code.
    if ((prev == U'>' || next == U'<') && buffer.match_selector(pos, "-source")) {
        if (prev == U'>')
            f |= closing_stop;
        if (next == U'<')
            f |= opening_stop;
    }
    return f;
}

} // namespace

boundary_flags classify_boundary(TextBufferView& view, const std::u32string& word_separators,
                                 const std::u32string& sub_word_separators, int64_t pos) {
    TextBuffer& buffer = view.buffer();
    const char_reader at{buffer, buffer.size()};
    const char32_t prev2 = at(pos - 2), prev = at(pos - 1), next = at(pos), next2 = at(pos + 1);
    const side before = side_of(prev, word_separators);
    const side after = side_of(next, word_separators);
    boundary_flags f = word_table[before][after];
    f |= sub_word_bits(prev2, prev, next, next2, before == word, after == word, sub_word_separators);
    if (prev == U'\n' || prev == 0)
        f |= line_begin;
    if (next == U'\n' || next == 0)
        f |= line_end;
    if ((f & line_begin) && (f & line_end))
        f |= empty_line;
    return f | bracket_bits(buffer, pos, prev, next);
}

boundary_flags boundary_class(TextBufferView& view, int64_t pos) {
    return classify_boundary(view, view.buffer().word_separators, view.buffer().sub_word_separators, pos);
}

int64_t find_boundary(TextBufferView& view, int64_t pos, bool forward, boundary_flags mask) {
    return find_boundary(view, pos, forward, mask, view.buffer().word_separators,
                         view.buffer().sub_word_separators);
}

int64_t find_boundary(TextBufferView& view, int64_t pos, bool forward, boundary_flags mask,
                      const std::u32string& word_separators, const std::u32string& sub_word_separators) {
    const int64_t end = forward ? view.buffer().size() : 0;
    grapheme_cursor cursor(view.buffer(), view.folds(), pos, forward);
    for (;;) {
        // The cursor steps before the first test, so a match at pos itself does not count and
        // repeated moves advance. Reaching end finishes the loop whatever the mask.
        const int64_t at = cursor.step();
        if (at == end || (classify_boundary(view, word_separators, sub_word_separators, at) & mask))
            return at;
    }
}

text_region view_word(TextBufferView& view, int64_t pos) {
    const boundary_flags f = boundary_class(view, pos);
    // Without this the searches below would step off the empty line into its neighbours.
    if (f & empty_line)
        return make_region(pos, pos);
    // In "foo bar" 4 gives (4, 7) and 3 gives (0, 3); 1 is inside the word and searches both ways
    // for (0, 3).
    if (f & word_begin)
        return make_region(pos, find_boundary(view, pos, true, word_end | line_end));
    if (f & word_end)
        return make_region(find_boundary(view, pos, false, word_begin | line_begin), pos);
    // Two white characters of one kind have no word or punctuation bit between them, so the line
    // bits keep a run of blanks within its line.
    const boundary_flags m = word_begin | word_end | punct_begin | punct_end | line_begin | line_end;
    return make_region(find_boundary(view, pos, false, m), find_boundary(view, pos, true, m));
}

text_region view_inner_word(TextBufferView& view, int64_t pos) {
    // inside_word needs a word character on both sides, so the edge of a word gives the empty
    // region, unlike in view_word.
    if (!(boundary_class(view, pos) & inside_word))
        return make_region(pos, pos);
    const boundary_flags m = word_begin | word_end | line_begin | line_end;
    return make_region(find_boundary(view, pos, false, m), find_boundary(view, pos, true, m));
}

text_region word_cover(TextBufferView& view, const text_region& r) {
    // Each end is widened on its own, so r may point either way: in "foo bar" (1, 5) and (5, 1)
    // both give (0, 7).
    const text_region first = view_word(view, r.a);
    const text_region second = view_word(view, r.b);
    return make_region(std::min(region_begin(first), region_begin(second)),
                       std::max(region_end(first), region_end(second)));
}
