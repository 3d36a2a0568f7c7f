// The smart expansion: one syntactic step wider, from the characters and the common scope names
// of the highlighting (strings, comments, punctuation, operators, groups).
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/commands/markup_tags.h"
#include "text/buffer/commands/paragraphs.h"
#include "text/buffer/commands/selection_expansion.h"
#include "text/buffer/regions/region_ops.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/buffer/view/view_lines.h"

#include "core/text/unicode_properties.h"

#include <algorithm>

namespace {

// Widens one region by one step, with the case chosen from the characters and scopes around it.
// run tries the cases in a fixed order and the first that fits decides: neighbouring brackets, the
// inside of a pair, strings, a caret, comments, groups, and last whole lines and enclosing pairs.
// The helpers read the original ends a and b and write the grown region to x. Those returning bool
// leave x untouched when they answer false, so the next case starts from the same region. Repeated
// calls step outwards, for instance from a word to a string's content and then to its quotes.
constexpr const char* pd = "punctuation.definition";
constexpr const char* pds = "punctuation.definition.string";
constexpr const char* pdc = "punctuation.definition.comment";
constexpr const char* ko = "keyword.operator";
constexpr const char* punct = "punctuation";

// What stopped the scan on one side of the region in argument_lists. An operator counts as a
// separator on the left but as a closer on the right; none stands for ordinary text, other
// punctuation or the end of the buffer.
enum class side { none, separator, closer, opener };

// Made for a single region: size and bracket kinds are read once at construction, so the text must
// not change while it is in use.
class expansion {
public:
    explicit expansion(TextBufferView& view)
        : view_(view), b_(view.buffer()), size_(b_.size()), kinds_(uint32_t(b_.bracket_flags)) {}

    text_region run(const text_region& r);

private:
    // Gives 0 outside the buffer, which is neither blank nor a line feed, so the scans can look
    // past either end.
    char32_t ch(int64_t p) { return p >= 0 && p < size_ ? b_.char_at(p) : 0; }
    // Only Unicode space separators count. Tabs and line feeds do not, which is why the scans test
    // for U'\n' separately.
    static bool blank(char32_t c) { return c != 0 && unicode_category(uint32_t(c)) == category_zs; }
    // Unlike ch, this accepts the position at the very end, because a region's end b can equal the
    // buffer size.
    bool S(int64_t p, const char* selector) { return p >= 0 && p <= size_ && b_.match_selector(p, selector); }
    bool open(int64_t p) { return is_open_bracket_at(view_, p, kinds_); }
    bool close(int64_t p) { return is_close_bracket_at(view_, p, kinds_); }
    bool bracket(int64_t p) { return open(p) || close(p); }
    // A dot or a minus counts by its character alone; > needs the accessor scope, since it can
    // also be a comparison or a bracket.
    bool accessor(int64_t p) {
        const char32_t c = ch(p);
        return c == U'.' || c == U'-' || (c == U'>' && S(p, "punctuation.accessor"));
    }
    text_region brackets(const text_region& r) { return bracket_expansion(view_, kinds_, r); }
    text_region at(int64_t p) { return {p, p, -1.0}; }
    text_region scope_region(int64_t p, const char* selector, const text_region& fallback) {
        text_region out;
        return b_.selector_region(p, selector, out) ? out : fallback;
    }
    // The run of one scope holding the character at p.
    text_region token_run(int64_t p) { return b_.token_region(p, true); }
    static text_region cover(const text_region& x, const text_region& y) {
        return {std::min(region_begin(x), region_begin(y)), std::max(region_end(x), region_end(y)), -1.0};
    }
    // On a line with only blanks this returns the line's end, while line_text_end returns its
    // start.
    int64_t line_text_start(int64_t p) {
        const int64_t end = view_line_end(view_, p);
        int64_t s = view_line_start(view_, p);
        while (s < end && blank(ch(s)))
            ++s;
        return s;
    }
    int64_t line_text_end(int64_t p) {
        const int64_t start = view_line_start(view_, p);
        int64_t e = view_line_end(view_, p);
        while (e > start && blank(ch(e - 1)))
            --e;
        return e;
    }
    bool comment_segment(int64_t s, int64_t e) { return is_comment_line(b_, {s, e, -1.0}); }
    bool prev_line_is_comment(int64_t p) {
        const int64_t start = view_line_start(view_, p);
        return start > 0 && is_comment_line(b_, view_line(view_, start - 1));
    }
    bool next_line_is_comment(int64_t p) {
        const int64_t next = view_full_line_end(view_, p);
        // The full end lies beyond the plain end only if the line has a line feed; without that
        // check the last line would be taken as its own successor.
        return next < size_ && next > view_line_end(view_, p) && is_comment_line(b_, view_line(view_, next));
    }
    bool in_p_or_ko(int64_t p) { return S(p, punct) || S(p, ko); }

    bool strings(int64_t a, int64_t b, text_region& x);
    bool block_comments(int64_t a, int64_t b, text_region& x);
    bool line_comments(int64_t a, int64_t b, text_region& x);
    void argument_lists(int64_t a, int64_t b, text_region& x);
    void lines_and_brackets(int64_t a, int64_t b, text_region& x);

    TextBufferView& view_;
    TextBuffer& b_;
    int64_t size_;
    uint32_t kinds_;
};

text_region expansion::run(const text_region& r) {
    const int64_t a = region_begin(r);
    const int64_t b = region_end(r);
    text_region x{a, b, -1.0};
    // 1. A closing bracket just before the region.
    if (close(a - 1)) {
        // An empty pair is looked up from between its brackets. In "f()x" with x selected, a is 3,
        // the caret at 2 yields the pair 1-3, and x becomes 1-4.
        x = cover(x, brackets(open(a - 2) ? at(a - 1) : at(a)));
        if (open(x.a - 1))
            --x.a;
        return x;
    }
    // 2. An opening bracket after it: the bracketed list joins.
    int64_t n = b;
    while (n < size_ && (blank(ch(n)) || ch(n) == U'\n'))
        ++n;
    if (open(n)) {
        x = cover(x, brackets(at(n)));
        // If only the inside came back, the closer is still missing: in "f (x)" with f selected,
        // an inside of 3-4 gives 0-4, and the bracket at 4 makes it 0-5.
        if (close(x.b))
            ++x.b;
        return x;
    }
    // 3. Right inside a pair.
    int64_t m = a - 1;
    // Blanks and line feeds after the opener are skipped, but the closer has to stand directly at
    // b.
    while (m >= 0 && (blank(ch(m)) || ch(m) == U'\n'))
        --m;
    if (open(m) && close(b))
        return brackets({a, b, -1.0});
    if (strings(a, b, x))
        return x;
    // 5. A caret: the operand around it.
    if (a == b) {
        // Grows both ways up to a blank, a line feed, punctuation or an operator: in "sum = foo" a
        // caret at 7 selects 6-9.
        int64_t s = a;
        while (s > 0 && !blank(ch(s - 1)) && ch(s - 1) != U'\n' && !in_p_or_ko(s - 1))
            --s;
        int64_t e = b;
        while (e < size_ && !blank(ch(e)) && ch(e) != U'\n' && !in_p_or_ko(e))
            ++e;
        return {s, e, -1.0};
    }
    if (block_comments(a, b, x) || line_comments(a, b, x))
        return x;
    if (S(a, "meta.group") && S(b, "meta.group")) {
        argument_lists(a, b, x);
        return x;
    }
    lines_and_brackets(a, b, x);
    return x;
}

bool expansion::strings(int64_t a, int64_t b, text_region& x) {
    // True inside the text of a string, not on its delimiter.
    const bool at_content = S(a, "string") && !S(a, pds);
    if (!(S(a - 1, "string") || at_content || S(b, "string")))
        return false;
    if (at_content)
        x = cover(x, scope_region(a, "string", x));
    else if (S(b, "string"))
        x = cover(x, scope_region(b, "string", x));
    else if (S(a - 1, pds))
        x = cover(x, token_run(a - 1));
    else if (S(b, pds))
        x = cover(x, token_run(b));
    // Stops at the content first: in a quoted abc at 0-5, selecting 2-3 gives 1-4. From 1-4 both
    // neighbours are delimiters, so the trimming is skipped and the quotes join as 0-5. One
    // character is cut from each end.
    if (S(x.a, pds) && S(x.b - 1, pds) && !(S(a - 1, pds) && S(b, pds)) && x.a != a && x.b != b)
        x = {x.a + 1, x.b - 1, -1.0};
    return true;
}

bool expansion::block_comments(int64_t a, int64_t b, text_region& x) {
    if (!(S(a - 1, "comment.block") || (S(a, "comment.block") && !S(a, pdc)) || S(b, "comment.block")))
        return false;
    if (S(a, "comment.block"))
        x = cover(x, scope_region(a, "comment.block", x));
    else if (S(b, "comment.block"))
        x = cover(x, scope_region(b, "comment.block", x));
    else if (S(a - 1, pdc))
        x = cover(x, token_run(a - 1));
    else if (S(b, pdc))
        x = cover(x, token_run(b));
    if (S(x.a, pdc) && S(x.b - 1, pdc) && !(S(a - 2, pdc) && S(b + 1, pdc)) && x.a != a && x.b != b)
        x = {x.a + 2, x.b - 2, -1.0};
    return true;
}

bool expansion::line_comments(int64_t a, int64_t b, text_region& x) {
    if (!(S(a, "comment.line") || S(b, "comment.line")))
        return false;
    // A lone comment selected from its delimiter is treated as code.
    if (S(a, pd) && !prev_line_is_comment(a) && !next_line_is_comment(b))
        return false;
    const int64_t ls = line_text_start(a);
    const int64_t le = line_text_end(b);
    // The first step takes the comment text of the lines touched. Only when the region is exactly
    // that does the next branch reach for neighbouring lines.
    if (comment_segment(ls, le) && (x.a != ls || x.b != le)) {
        x = {ls, le, -1.0};
    } else if (comment_segment(ls, le)) {
        while (true) {
            bool grew = false;
            const int64_t first = view_line_start(view_, x.a);
            if (first > 0 && is_comment_line(b_, view_line(view_, first - 1))) {
                x.a = line_text_start(first - 1);
                grew = true;
            }
            const int64_t next = view_full_line_end(view_, x.b);
            if (next < size_ && next > view_line_end(view_, x.b) &&
                is_comment_line(b_, view_line(view_, next))) {
                x.b = line_text_end(next);
                grew = true;
            }
            if (!grew)
                break;
        }
    } else {
        // The line holds code as well, so only the comment's own scope is taken.
        x = cover(x, scope_region(b, "comment.line", x));
    }
    // A result on one line leaves the delimiter out, two characters for "//" and one for "#". If
    // the region already started right after the delimiter, it stays in, so the following step can
    // select it.
    if (S(x.a, pdc) && view_line_start(view_, x.a) == view_line_start(view_, x.b) && !S(a - 1, pdc) &&
        x.a != a)
        x.a += S(x.a + 1, pdc) ? 2 : 1;
    return true;
}

// Scans outwards over blanks and line feeds on both sides, notes what stops each scan, and picks
// the step from that pair. L and R then mark the inner edges of whatever stopped them.
void expansion::argument_lists(int64_t a, int64_t b, text_region& x) {
    side left = side::none;
    int64_t L = a;
    while (L > 0) {
        const char32_t c = ch(L - 1);
        // A comma, semicolon or bracket is considered only if the highlighting marks it as
        // punctuation or an operator; otherwise it ends the scan like ordinary text.
        if (!blank(c) && c != U'\n' && !S(L - 1, ko) && !S(L - 1, punct))
            break;
        if (c == U',' || c == U';' || open(L - 1) || S(L - 1, ko)) {
            left = side::separator;
            break;
        }
        if (close(L - 1)) {
            left = side::closer;
            break;
        }
        if (accessor(L - 1) || S(L - 1, punct))
            break;
        --L;
    }
    side right = side::none;
    int64_t R = b;
    while (R < size_) {
        const char32_t c = ch(R);
        if (!blank(c) && c != U'\n' && !S(R, ko) && !S(R, punct))
            break;
        if (c == U',' || c == U';') {
            right = side::separator;
            break;
        }
        if (close(R) || S(R, ko)) {
            right = side::closer;
            break;
        }
        if (open(R)) {
            right = side::opener;
            break;
        }
        if (accessor(R) || S(R, punct))
            break;
        ++R;
    }
    const char32_t before_end = ch(b - 1);
    if (left == side::separator && (right == side::closer || before_end == U';' || before_end == U',')) {
        // The last argument, or one that already has its separator, grows to the whole list: in
        // "f(a, b)" with b selected, 5-6 becomes 2-6.
        x = brackets(x);
    } else if (left == side::separator && (right == side::separator || accessor(b))) {
        // Takes the following separator along: in "f(a, b)", a at 2-3 becomes 2-4. If an accessor
        // stands at b, R is still b, so just that character joins.
        x.b = R + 1;
    } else if ((left == side::separator || left == side::closer) && right == side::opener) {
        x = {L, R, -1.0};
    } else if (left == side::closer) {
        x.a = L;
    } else if (left == side::none) {
        // Steps back over separators and accessors first, then over one operand: with bar selected
        // in "foo.bar" and the dot marked as punctuation, s goes from 4 to 3 and on to 0.
        int64_t s = x.a;
        while (s > 0 && (blank(ch(s - 1)) || ch(s - 1) == U'\n' || ch(s - 1) == U',' || ch(s - 1) == U';' ||
                         accessor(s - 1)))
            --s;
        while (s > 0) {
            const char32_t c = ch(s - 1);
            if (S(s - 1, pd) || S(s - 1, ko) || bracket(s - 1) || blank(c) || c == U',' || c == U';' ||
                accessor(s - 1))
                break;
            --s;
        }
        x.a = s;
    } else if (left == side::separator && right == side::none) {
        // The same towards the right: in "(foo.bar)" with "foo." selected, 1-5 grows to 1-8 and
        // stops at the bracket.
        int64_t e = x.b;
        while (e < size_ && (blank(ch(e)) || ch(e) == U'\n' || accessor(e)))
            ++e;
        while (e < size_) {
            const char32_t c = ch(e);
            if (S(e, pd) || S(e, ko) || bracket(e) || blank(c) || c == U',' || c == U';' || c == U'\n' ||
                accessor(e))
                break;
            ++e;
        }
        x.b = e;
    }
}

// The last resort of run. It grows to the left within the line first, to the right only once the
// region starts at the line's text, and past the line when both sides are reached.
void expansion::lines_and_brackets(int64_t a, int64_t b, text_region& x) {
    const int64_t ls = line_text_start(a);
    const int64_t le = line_text_end(b);
    auto plain_bracket = [&](int64_t p) { return bracket(p) && !S(p, "string") && !S(p, "comment"); };
    if (open(a) && close(b - 1) && ls == a) {
        // A bracketed block that starts a line joins its header line.
        const int64_t start = view_line_start(view_, a);
        // The region now starts right after the last non-blank character of the line above; the
        // first line has none above and stays as it is.
        if (start > 0)
            x.a = line_text_end(start - 1);
    } else if (ls < a) {
        int64_t p = a - 1;
        while (p >= ls && !plain_bracket(p))
            --p;
        if (p < ls) {
            x.a = ls;
        } else {
            const text_region y = brackets(at(p + 1));
            x = cover(x, y);
            // The pair closes inside the region, so its opener must join to keep the brackets
            // balanced: in "(a+b) c" with 2-7 selected, y is 1-4, x becomes 1-7 and then 0-7.
            if (open(x.a - 1) && region_end(y) < b)
                --x.a;
        }
    } else if (le > b) {
        int64_t p = b;
        while (p < le && !plain_bracket(p))
            ++p;
        if (p >= le) {
            x.b = le;
        } else {
            const text_region y = brackets(at(p));
            x = cover(x, y);
            // The mirror case: the pair opens inside the region, so its closer joins.
            if (close(x.b) && region_begin(y) > a)
                ++x.b;
        }
    } else {
        const text_region y = brackets(x);
        // No pair is left around the region: markup goes on to the enclosing tag, other text to
        // the whole buffer.
        if ((y.a == 0 && y.b == 0) || (region_begin(y) == 1 && region_end(y) == b - 1)) {
            if (S(a, "text.html"))
                x = expand_to_tag(b_, x);
            else
                x = {0, size_, -1.0};
        } else {
            x = cover(x, y);
        }
    }
}

} // namespace

text_region smart_expansion(TextBufferView& view, const text_region& r) {
    return expansion(view).run(r);
}
