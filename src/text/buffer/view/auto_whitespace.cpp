// Automatic indentation and the bookkeeping of automatically inserted whitespace.
#include "text/buffer/view/auto_whitespace.h"

#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/indent/auto_indent.h"
#include "text/buffer/regions/region_ops.h"
#include "text/buffer/selection/region_keys.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/buffer/view/view_lines.h"

#include <algorithm>

namespace {

bool is_blank(char32_t c) {
    return c == U' ' || c == U'\t';
}

// The run of blanks the text starts with; for a line of blanks alone that is the whole line, and
// callers compare the two lengths to detect this.
std::u32string leading_of(const std::u32string& text) {
    size_t n = 0;
    while (n < text.size() && is_blank(text[n]))
        ++n;
    return text.substr(0, n);
}

bool has_content(const std::u32string& text) {
    return std::any_of(text.begin(), text.end(), [](char32_t c) { return !is_blank(c); });
}

std::u32string line_text(TextBuffer& buffer, int64_t pos) {
    return buffer.substr({buffer.line_start(pos), buffer.line_end(pos), -1.0});
}

// Rules asked at a position whose scope the storage cannot name answer false.
template <class F>
bool at_scope(TextBuffer& buffer, int64_t pos, F&& rule) {
    const scope_name* scope = buffer.scope_at(pos);
    return scope && rule(*scope);
}

// Kept at 1 or more so that unindent_once still removes a space when the setting is 0 or negative.
int32_t tab_size_of(TextBuffer& buffer) {
    return std::clamp(buffer.settings.tab_size, 1, 1024);
}

region_entry& records_of(TextBufferView& view) {
    return view.selection()->keyed_regions()[region_key(auto_whitespace_key())];
}

// A record covers the n blanks at a line's start and repeats n in xpos, so a later mismatch with
// the line shows that the blanks were changed. A negative xpos keeps the length but bars the
// record from reindent_auto_whitespace. Records stay sorted by start, which the binary search
// relies on.
void add_record(TextBufferView& view, int64_t start, int64_t n, double xpos) {
    region_set& set = records_of(view).regions;
    std::vector<text_region>& v = region_set_elements(set);
    text_region r{start, start + n, xpos};
    auto at = std::lower_bound(v.begin(), v.end(), r, [](const text_region& x, const text_region& y) {
        return std::min(x.a, x.b) < std::min(y.a, y.b);
    });
    // One record per line start.
    if (at != v.end() && std::min(at->a, at->b) == start)
        *at = r;
    else
        v.insert(at, r);
}

} // namespace

const char* auto_whitespace_key() {
    return "autows";
}

// Walks upwards past blank lines and lines the rules call unindented, and returns the end of the
// line found. In "ab\n\nfoo", starting from 4, the empty line at 3 is skipped and the result is 2
// with "ab". A result of 0 with empty text means none was found; a line with content always ends
// after 0.
int64_t previous_content_line(TextBufferView& view, int64_t line_start, std::u32string& text) {
    TextBuffer& buffer = view.buffer();
    AutoIndent& rules = buffer.auto_indent();
    int64_t start = line_start;
    while (start > 0) {
        const int64_t end = start - 1;
        start = buffer.line_start(end);
        std::u32string candidate = buffer.substr({start, end, -1.0});
        if (!has_content(candidate))
            continue;
        if (at_scope(buffer, end, [&](const scope_name& s) { return rules.is_unindented(candidate, s); }))
            continue;
        text = std::move(candidate);
        return end;
    }
    text.clear();
    return 0;
}

// Takes off one trailing tab, or else up to tab_size trailing spaces, stopping at a tab. With a
// size of 4, six spaces become two, and a tab followed by two spaces becomes the tab alone.
std::u32string unindent_once(std::u32string indent, int32_t tab_size) {
    if (!indent.empty() && indent.back() == U'\t') {
        indent.pop_back();
        return indent;
    }
    for (int32_t i = 0; i < tab_size && !indent.empty() && indent.back() == U' '; ++i)
        indent.pop_back();
    return indent;
}

std::u32string line_indentation(TextBufferView& view, int64_t pos) {
    return leading_of(line_text(view.buffer(), pos));
}

// Works out the blanks the line at pos should start with, without changing the text. It picks a
// base line above, copies its indentation, then moves it by at most one level in or out according
// to the indent rules and the unmatched brackets, after undoing a level that was meant for one
// line.
std::u32string compute_auto_indent(TextBufferView& view, int64_t pos, bool single) {
    TextBuffer& buffer = view.buffer();
    AutoIndent& rules = buffer.auto_indent();
    const int64_t ls = buffer.line_start(pos);
    const int64_t le = buffer.line_end(pos);
    const std::u32string cur = buffer.substr({ls, le, -1.0});
    std::u32string prev_text;
    const int64_t prev_end = previous_content_line(view, ls, prev_text);
    // The line found ends before ls, so both are equal only when ls is 0: the first line has
    // nothing to follow and keeps its indentation.
    if (prev_end == ls)
        return leading_of(cur);
    if (at_scope(buffer, le, [&](const scope_name& s) { return rules.keeps_indent(s); }))
        return leading_of(cur);
    // A bit set of the brackets to count: 1 for parentheses, 2 for square brackets.
    uint32_t kinds = 0;
    if (at_scope(buffer, le, [&](const scope_name& s) { return rules.counts_parens(s); }))
        kinds |= 1;
    if (at_scope(buffer, le, [&](const scope_name& s) { return rules.counts_square_brackets(s); }))
        kinds |= 2;

    std::u32string base_text = prev_text;
    int64_t base_end = prev_end;
    int64_t bpos = 0;
    const int32_t balance =
        buffer.unmatched_brackets({buffer.line_start(prev_end), prev_end, -1.0}, kinds, bpos);
    bool pending_one_line = false;
    // The previous line closes more than it opens, so its own indentation may be that of a
    // continuation. The line holding the opening bracket becomes the base: after "foo(a,\n    b);"
    // the next line follows "foo".
    if (balance < 0) {
        const text_region pair = buffer.find_enclosing_brackets(bpos + 1, kinds, 4000);
        const int64_t lower = std::min(pair.a, pair.b);
        base_end = buffer.line_end(lower);
        base_text = line_text(buffer, lower);
    }
    if (balance <= 0) {
        std::u32string before_text;
        const int64_t before = previous_content_line(view, buffer.line_start(base_end), before_text);
        if (before > 0 || !before_text.empty()) {
            int64_t upos = 0;
            int64_t e = before;
            if (buffer.unmatched_brackets({buffer.line_start(before), before, -1.0}, kinds, upos) < 0) {
                const text_region pair = buffer.find_enclosing_brackets(upos + 1, kinds, 1000);
                e = buffer.line_end(std::min(pair.a, pair.b));
            }
            const std::u32string e_text = line_text(buffer, e);
            int64_t ignored = 0;
            // True when the line before the base indents just the line after it, as a braceless
            // "if (x)" can. The base was that one line, so the indentation it carries has to end
            // with it. A line that opens a full level or leaves a bracket open does not count,
            // since its level goes on.
            pending_one_line =
                at_scope(buffer, e,
                         [&](const scope_name& s) { return rules.indents_next_line(e_text, s); }) &&
                !at_scope(buffer, e,
                          [&](const scope_name& s) { return rules.should_increase(e_text, s, single); }) &&
                buffer.unmatched_brackets({buffer.line_start(e), before, -1.0}, kinds, ignored) <= 0;
        }
    }
    std::u32string indent = leading_of(base_text);
    // A line the rules hold to be unindented, judged at its start, stays where it is.
    if (has_content(cur) &&
        at_scope(buffer, ls, [&](const scope_name& s) { return rules.is_unindented(cur, s); }))
        return leading_of(cur);

    const int32_t tab_size = tab_size_of(buffer);
    const bool a = at_scope(buffer, prev_end,
                            [&](const scope_name& s) { return rules.should_increase(prev_text, s, single); });
    const bool b =
        at_scope(buffer, le, [&](const scope_name& s) { return rules.should_decrease(cur, s, single); });
    const bool c = at_scope(buffer, base_end,
                            [&](const scope_name& s) { return rules.indents_next_line(base_text, s); });
    // Weaker reasons to indent: a bracket left open, or a base line that indents its successor.
    const bool d = balance > 0 || c;
    // After "if (x)\n\tfoo();" this drops the tab copied from foo. It is skipped when the previous
    // line asks for a level itself.
    if (pending_one_line && !d && !a)
        indent = unindent_once(indent, tab_size);
    // When a and b both hold they cancel, as for "}" right below "{", and the base indentation is
    // kept. The third branch is therefore reached with effect only when neither holds.
    if (a && !b) {
        indent += U'\t';
    } else if (b && !a) {
        indent = unindent_once(indent, tab_size);
    } else if (d && !b && buffer.settings.smart_indent && !at_scope(buffer, le, [&](const scope_name& s) {
                   return rules.blocks_next_line_indent(cur, s);
               })) {
        if (balance > 0 && buffer.settings.indent_to_bracket) {
            // Pads to one past the bracket, counting characters and not widths: for "foo(a," the
            // bracket is at 3 and the indent becomes 4 spaces. A tab copied from the base line
            // counts as one character.
            const int64_t column = bpos - buffer.line_start(bpos);
            while (int64_t(indent.size()) < column + 1)
                indent += U' ';
        } else {
            indent += U'\t';
        }
    }
    return indent;
}

// Breaks the line at pos and indents the new one by copying the old line's leading blanks, plus a
// tab where the rules call for it. Other characters, or a newline with auto_indent off, go in
// plainly, and 0 inserts nothing.
void insert_newline(TextBufferView& view, int64_t pos, char32_t character) {
    TextBuffer& buffer = view.buffer();
    if (character != U'\n' || !buffer.settings.auto_indent) {
        if (character != 0) {
            const char32_t one[1] = {character};
            buffer.insertCharacters(pos, u32_range(one, one + 1), false, true);
        }
        return;
    }
    const int64_t ls = buffer.line_start(pos);
    const int64_t le = buffer.line_end(pos);
    const std::u32string before = buffer.substr({ls, pos, -1.0});
    const std::u32string lead = leading_of(before);
    const bool text_before = pos > ls && int64_t(lead.size()) < pos - ls;
    const std::u32string whole = buffer.substr({ls, le, -1.0});
    // Asked before the insertion, while pos and le still describe the unbroken line. Splitting a
    // line in its middle adds no level.
    const bool add_level = pos == le && at_scope(buffer, pos, [&](const scope_name& s) {
                               return buffer.auto_indent().should_increase(whole, s, true);
                           });
    const int64_t whole_lead = int64_t(leading_of(whole).size());

    const std::u32string lf(1, U'\n');
    buffer.insertCharacters(pos, u32_range(lf), true, true);
    // Counts the blanks inserted after the line feed. Breaking "\t{" at its end, where the rules
    // add a level, copies one tab and adds another, giving n = 2 and a record from pos + 1 to pos
    // + 3.
    int64_t n = 0;
    if (!lead.empty())
        n += buffer.insertCharacters(pos + 1, u32_range(lead), false, true);
    if (add_level) {
        const std::u32string tab(1, U'\t');
        n += buffer.insertCharacters(pos + 1 + n, u32_range(tab), false, true);
    }

    // Whether the line being left still has the automatic blanks recorded for it; a negative
    // record does not match unless the length is 0.
    bool untouched_line = false;
    for (const text_region& r : records_of(view).regions.regions)
        if (std::min(r.a, r.b) == ls && int64_t(r.xpos) == whole_lead)
            untouched_line = true;
    // Below text or untouched automatic blanks the record is positive, even for n = 0, so that
    // reindenting may still add to the line. Below blanks typed by hand it is negative and keeps
    // them as copied.
    if (untouched_line || text_before)
        add_record(view, pos + 1, n, double(n));
    else if (n > 0)
        add_record(view, pos + 1, n, double(-n));
}

void reindent_auto_whitespace(TextBufferView& view) {
    TextBuffer& buffer = view.buffer();
    const int32_t tab_size = tab_size_of(buffer);
    // Runs from the last record to the first, so edits and removals do not disturb the indices
    // still to come. The elements are fetched anew on each pass and after each edit because the
    // edits can change the set.
    for (size_t i = records_of(view).regions.size(); i-- > 0;) {
        std::vector<text_region>& v = region_set_elements(records_of(view).regions);
        if (i >= v.size())
            continue;
        const text_region record = v[i];
        const int64_t s = std::min(record.a, record.b);
        const int64_t ls = buffer.line_start(s);
        const int64_t le = buffer.line_end(s);
        const std::u32string line = buffer.substr({ls, le, -1.0});
        const std::u32string lead = leading_of(line);
        const int64_t count = int64_t(lead.size());
        const int64_t length = std::max(record.a, record.b) - s;
        // Skips records whose blanks were edited since, which no longer start a line, or which
        // carry a negative xpos.
        if (int64_t(record.xpos) != count || s != ls || int64_t(record.xpos) != length)
            continue;
        const std::u32string wanted = compute_auto_indent(view, le, true);
        // Compares widths rather than characters, so a tab is not exchanged for spaces that reach
        // the same column.
        if (indentation_width(u32_range(wanted), tab_size) == indentation_width(u32_range(lead), tab_size))
            continue;
        text_region old{ls, ls + count, -1.0};
        buffer.eraseCharacters(old);
        const int64_t k = buffer.insertCharacters(ls, u32_range(wanted), false, true);
        std::vector<text_region>& after = region_set_elements(records_of(view).regions);
        if (i >= after.size())
            continue;
        // Nothing is left to track when the line was all blanks and no new ones went in. Otherwise
        // the record takes the new length k.
        if (k == 0 && count == int64_t(line.size()))
            after.erase(after.begin() + std::ptrdiff_t(i));
        else
            after[i] = {ls, ls + k, double(k)};
    }
}

void erase_auto_whitespace(TextBufferView& view) {
    TextBuffer& buffer = view.buffer();
    for (size_t i = records_of(view).regions.size(); i-- > 0;) {
        std::vector<text_region>& v = region_set_elements(records_of(view).regions);
        if (i >= v.size())
            continue;
        text_region& record = v[i];
        const int64_t ls = buffer.line_start(std::min(record.a, record.b));
        const int64_t le = buffer.line_end(ls);
        const int64_t l = int64_t(std::abs(record.xpos));
        const int64_t count = int64_t(leading_of(buffer.substr({ls, le, -1.0})).size());
        const int64_t length = std::max(record.a, record.b) - std::min(record.a, record.b);
        // The blanks no longer match the record. With none left it is dropped; otherwise it turns
        // negative, so reindenting leaves the user's blanks alone, and the caret check below still
        // applies.
        if (l != count || l != length) {
            if (count == 0) {
                v.erase(v.begin() + std::ptrdiff_t(i));
                continue;
            }
            record.xpos = double(-l);
        }
        // While a selection end is on the line, its ends included, the record waits for a later
        // call.
        bool caret_here = false;
        for (const text_region& r : view.selection()->regions().regions)
            if ((r.a >= ls && r.a <= le) || (r.b >= ls && r.b <= le))
                caret_here = true;
        if (caret_here)
            continue;
        // The record goes once the carets have left, whether or not the blanks are trimmed. The
        // local reference to it must not be used after this.
        v.erase(v.begin() + std::ptrdiff_t(i));
        // Trims only lines consisting wholly of blanks; indentation in front of text stays.
        if (buffer.settings.trim_automatic_white_space && le > ls && le - ls == count) {
            text_region blank{ls, le, -1.0};
            buffer.eraseCharacters(blank);
        }
    }
}

void reindent_lines(TextBufferView& view, bool single_line, bool force_indent) {
    TextBuffer& buffer = view.buffer();
    region_set work = region_set_copy(view.selection()->regions());
    // A lone caret means the whole buffer unless one line was asked for.
    if (!single_line && work.size() == 1 && work[0].a == work[0].b)
        region_set_push_back(work, {0, buffer.size(), -1.0});
    region_set lines;
    bool all_empty = true;
    for (const text_region& r : work.regions) {
        // A caret brings in its line even when empty, whereas empty lines inside a selected range
        // are left out below.
        if (r.a == r.b) {
            region_set_add(lines, {buffer.line_start(r.a), buffer.line_end(r.a), -1.0});
            continue;
        }
        all_empty = false;
        region_set split;
        buffer.split_lines({buffer.line_start(std::min(r.a, r.b)), buffer.line_end(std::max(r.a, r.b)), -1.0},
                           split);
        for (const text_region& line : split.regions)
            if (line.a != line.b)
                region_set_add(lines, line);
    }
    // The collected positions are those before any edit; this is the sum of changes made so far.
    // If the first line grows from 1 to 3 blanks, a line collected at 10 is found at 12.
    int64_t shift = 0;
    for (const text_region& original : lines.regions) {
        const int64_t ls = std::min(original.a, original.b) + shift;
        const std::u32string lead = leading_of(line_text(buffer, ls));
        const int64_t count = int64_t(lead.size());
        // Lines above have already been changed, so each indentation builds on the new one before
        // it.
        std::u32string wanted = compute_auto_indent(view, ls + count, false);
        bool record = true;
        // With carets only, a forced call puts in a tab where the rules want nothing. It was asked
        // for and is not automatic, so it gets no record.
        if (wanted.empty() && single_line && force_indent && all_empty) {
            wanted = U"\t";
            record = false;
        }
        if (wanted == lead)
            continue;
        // The new blanks go in behind the old, which leaves the old range at ls to ls + count
        // valid for the erase that follows.
        const int64_t k = buffer.insertCharacters(ls + count, u32_range(wanted), false, true);
        text_region old{ls, ls + count, -1.0};
        buffer.eraseCharacters(old);
        shift += k - count;
        if (record)
            add_record(view, ls, k, double(k));
    }
}
