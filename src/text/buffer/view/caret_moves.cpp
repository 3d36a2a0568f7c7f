// Caret movement: each move computes a new selection from the old one and applies it.
#include "text/buffer/view/caret_moves.h"

#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/regions/region_ops.h"
#include "text/buffer/view/grapheme_cursor.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/buffer/view/view_lines.h"
#include "text/buffer/view/view_scrolling.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace {

// As a preferred x it lies past every line's end, so a caret sent to the end of a line keeps to
// line ends in later vertical moves.
constexpr double far_right = std::numeric_limits<double>::max();

const region_set& selection_of(TextBufferView& view) {
    return view.selection()->regions();
}

// Every region mapped through f, merged where they meet.
region_set map_regions(TextBufferView& view, const std::function<text_region(const text_region&)>& f) {
    region_set out;
    for (const text_region& r : selection_of(view).regions)
        region_set_add(out, f(r));
    return out;
}

double preferred_x(TextBufferView& view, const text_region& r) {
    return r.xpos != -1.0 ? r.xpos : view.text_to_layout(r.b).x;
}

// A non-empty region without extend collapses to its end in the direction of movement.
text_region collapsed(const text_region& r, bool forward) {
    const int64_t p = forward ? region_end(r) : region_begin(r);
    return {p, p, -1.0};
}

text_region line_move(TextBufferView& view, const text_region& r, bool forward, bool extend, bool clamp) {
    double x = preferred_x(view, r);
    int64_t from = r.b;
    if (r.a != r.b && !extend) {
        // Without extend a selection moves from its edge in the direction of travel: (3, 8) goes
        // down from 8 and up from 3. An x of -1 makes vertical_step use that edge's own x.
        from = forward ? region_end(r) : region_begin(r);
        x = -1.0;
    }
    const int64_t t = vertical_step(view, from, forward ? 1 : -1, clamp, x);
    return {extend ? r.a : t, t, x != -1.0 ? x : r.xpos};
}

} // namespace

// Call it after apply_selection: it edits the stored regions in place, and a later replacement
// would bring in its own xpos values.
void forget_preferred_x(TextBufferView& view) {
    view.buffer().stop_merging();
    for (text_region& r : region_set_elements(view.selection()->regions()))
        r.xpos = -1.0;
}

void apply_selection(TextBufferView& view, const region_set& regions) {
    show_regions(view, regions, show_flag::animate);
    replace_selection(view, regions);
}

// Works in layout space: the caret's point moves by n line heights and is turned back into a text
// position, so visual lines count, not line feeds. Without clamp, a step with nowhere to go
// returns pos.
int64_t vertical_step(TextBufferView& view, int64_t pos, int64_t n, bool clamp, double xpos) {
    if (n == 0)
        return pos;
    const int64_t size = view.buffer().size();
    if (clamp && n < 0 && pos == 0)
        return 0;
    if (clamp && n > 0 && pos == size)
        return size;
    vec2 point = xpos == -1.0 ? view.text_to_layout(pos) : view.text_to_layout_at_x(pos, xpos);
    if (xpos != -1.0)
        point.x = xpos;
    point.y += double(n) * double(view.line_height());
    int64_t result = pos;
    // Below the last line there is no line to go to, whatever the layout answers there.
    if (point.y >= 0 && !(n > 0 && point.y >= view.layout_extent().y))
        result = n < 0 ? view.layout_to_text_upward(point) : view.layout_to_text_downward(point);
    // Unchanged means no line was there. With line height 20 and an extent of 60, a caret at y 40
    // moved down reaches 60, is refused above and goes to size; without clamp it stays.
    if (clamp && result == pos)
        result = n <= 0 ? 0 : size;
    return result;
}

void move_by_characters(TextBufferView& view, bool forward, bool extend) {
    apply_selection(view, map_regions(view, [&](const text_region& r) -> text_region {
                        if (extend)
                            return {r.a, step_character(view, r.b, forward), -1.0};
                        // Collapsing is the whole move: (3, 8) moved forward gives a caret at 8,
                        // not 9.
                        if (r.a != r.b)
                            return collapsed(r, forward);
                        const int64_t t = step_character(view, r.b, forward);
                        return {t, t, -1.0};
                    }));
    forget_preferred_x(view);
}

void move_by_stops(TextBufferView& view, bool forward, bool extend, boundary_flags mask) {
    TextBuffer& buffer = view.buffer();
    move_by_stops(view, forward, extend, mask, buffer.word_separators, buffer.sub_word_separators);
}

void move_by_stops(TextBufferView& view, bool forward, bool extend, boundary_flags mask,
                   const std::u32string& word_separators, const std::u32string& sub_word_separators) {
    apply_selection(view, map_regions(view, [&](const text_region& r) -> text_region {
                        const int64_t t =
                            find_boundary(view, r.b, forward, mask, word_separators, sub_word_separators);
                        return {extend ? r.a : t, t, r.xpos};
                    }));
    forget_preferred_x(view);
}

void move_by_line_boundaries(TextBufferView& view, bool forward, bool extend) {
    TextBuffer& buffer = view.buffer();
    apply_selection(view, map_regions(view, [&](const text_region& r) -> text_region {
                        int64_t t = 0;
                        if (forward) {
                            t = buffer.line_end(r.b);
                            // Already at the end: look from one position further, past the line
                            // feed, so repeated moves walk on line by line. With "ab" and "cd" on
                            // two lines, 2 goes to line_end(3) = 5; backward, 3 looks from 2 and
                            // goes to 0.
                            if (t == r.b)
                                t = buffer.line_end(std::min(r.b + 1, buffer.size()));
                        } else {
                            t = buffer.line_start(r.b);
                            if (t == r.b)
                                t = buffer.line_start(std::max<int64_t>(r.b - 1, 0));
                        }
                        return {extend ? r.a : t, t, r.xpos};
                    }));
    forget_preferred_x(view);
}

bool move_by_lines(TextBufferView& view, bool forward, bool extend, bool move_to_limit) {
    const region_set moved = map_regions(view, [&](const text_region& r) {
        // An extended move clamps even without move_to_limit, so the last line can be selected to
        // the end of the text.
        return line_move(view, r, forward, extend, extend || move_to_limit);
    });
    // Compare before applying: selection_of refers to the live selection and would afterwards
    // return the moved regions.
    const bool changed = !region_set_equal(moved, selection_of(view));
    apply_selection(view, moved);
    return changed;
}

bool move_lines_dry_run(TextBufferView& view, bool forward, bool extend, bool move_to_limit) {
    const region_set moved = map_regions(view, [&](const text_region& r) {
        return line_move(view, r, forward, extend, extend || move_to_limit);
    });
    return !region_set_equal(moved, selection_of(view));
}

void move_by_whole_lines(TextBufferView& view, bool forward) {
    TextBuffer& buffer = view.buffer();
    apply_selection(
        view, map_regions(view, [&](const text_region& r) -> text_region {
            // Leaves off the last character, so a selection that ends just after a line feed does
            // not count the line after it.
            const text_region inner = r.a == r.b ? text_region{r.b, r.b, -1.0}
                                                 : text_region{region_begin(r), region_end(r) - 1, -1.0};
            const text_region lines = view_full_lines(view, inner);
            // Partly covered lines are completed first, with the caret at the end in the direction
            // of movement; only a selection already made of whole lines grows by another.
            if (lines.a < region_begin(r) || lines.b > region_end(r))
                return forward ? text_region{lines.a, lines.b, -1.0} : text_region{lines.b, lines.a, -1.0};
            // Forward, r.b - 1 lies in the last selected line and m.b starts the next one, whose
            // full end becomes the caret: with lines "ab" and "cd", (0, 3) looks at 2, gets m.b =
            // 3 and grows over "cd". Backward, a caret at a line's start looks into the line
            // above.
            const int64_t c = r.a != r.b ? r.b - 1 : r.b;
            const text_region m = view_full_lines(view, {c, c, -1.0});
            if (forward)
                return {r.a, buffer.full_line_end(m.b), r.xpos};
            return {r.a, buffer.line_start(m.a), r.xpos};
        }));
}

void move_by_pages(TextBufferView& view, bool forward, bool extend) {
    const double line_height = double(view.line_height());
    const int64_t lines = line_height > 0 ? int64_t(std::floor(view.viewport_size.y / line_height)) : 0;
    const int64_t h = forward ? 1 : -1;
    // A pass of its own, so that the next one reads the collapsed carets from the stored
    // selection.
    if (!extend)
        apply_selection(view, map_regions(view, [&](const text_region& r) { return collapsed(r, forward); }));
    apply_selection(view, map_regions(view, [&](const text_region& r) -> text_region {
                        const double x = preferred_x(view, r);
                        const int64_t t = vertical_step(view, r.b, h * lines, true, x);
                        return {extend ? r.a : t, t, x};
                    }));
    const double overflow = view.text_overflow().y;
    const vec2 at = view.target_position;
    double y = at.y;
    // At the bottom already, the viewport stays. The inner max keeps the upper bound from falling
    // below 0 when overflow is negative, a range for which std::clamp is undefined.
    if (!(forward && y >= overflow))
        y = std::clamp(y + double(h * lines) * line_height, 0.0, std::max(overflow, 0.0));
    view.set_viewport_position({at.x, y}, true);
    if (selection_of(view).size() == 1)
        show_position(view, selection_of(view)[0].b, show_flag::animate | show_flag::center);
}

void select_lines(TextBufferView& view, bool forward) {
    // A copy, because apply_selection overwrites the set that selection_of refers to.
    const region_set old = region_set_copy(selection_of(view));
    region_set grown = map_regions(view, [&](const text_region& r) -> text_region {
        double x = preferred_x(view, r);
        int64_t from = r.b;
        if (r.a != r.b) {
            from = forward ? region_end(r) : region_begin(r);
            x = -1.0;
        }
        // No clamp: on the last line the step returns its starting position, so no stray caret
        // appears at the end of the text.
        const int64_t t = vertical_step(view, from, forward ? 1 : -1, false, x);
        return {t, t, x};
    });
    apply_selection(view, grown);
    // The old regions go back in after the new carets were shown, so the view follows the added
    // line and not the whole selection.
    region_set& selection = view.selection()->regions();
    for (const text_region& r : old.regions)
        region_set_add(selection, r);
}

void scroll_lines(TextBufferView& view, double amount) {
    const double line_height = double(view.line_height());
    const double y = std::clamp(view.target_position.y - amount * line_height, 0.0, view.scroll_limit().y);
    view.set_viewport_y(y, true);
    // Only a lone caret is pulled along; a selection or several carets stay as they are, even out
    // of view. line_height is checked because it divides below.
    const region_set& selection = selection_of(view);
    if (amount == 0 || selection.size() != 1 || selection[0].a != selection[0].b || line_height <= 0)
        return;
    const double zoom = double(view.zoom);
    const double first = std::ceil(y * zoom / line_height);
    const double last = std::floor((y + view.viewport_size.y) * zoom / line_height);
    text_region caret = selection[0];
    const int64_t size = view.buffer().size();
    for (int64_t guard = 0; guard < size + 1; ++guard) {
        const double line = std::floor(view.text_to_layout(caret.b).y / line_height);
        int64_t next = caret.b;
        // Without line > first, a viewport too low for one whole line would send the caret up and
        // down in turn.
        if (line >= last && line > first)
            next = vertical_step(view, caret.b, -1, false, caret.xpos);
        else if (line < first)
            next = vertical_step(view, caret.b, 1, false, caret.xpos);
        // Either the caret is in view or there is no line to go to, as vertical_step without clamp
        // then returns the same position.
        if (next == caret.b)
            break;
        caret.a = caret.b = next;
    }
    apply_selection(view, region_set_from_region(caret));
}

void move_to(TextBufferView& view, move_target to, bool extend, bool force_outer) {
    TextBuffer& buffer = view.buffer();
    bool forget = true;
    region_set out;
    for (const text_region& r : selection_of(view).regions) {
        int64_t target = r.b;
        double xpos = -1.0;
        switch (to) {
        case move_target::bol: {
            const double y = view.text_to_layout_at_x(r.b, r.xpos).y;
            const int64_t v = view.layout_to_text({0, y});
            const int64_t ls = buffer.line_start(r.b);
            // On the first visual line, or already at the start of a wrapped one, the target is
            // the end of the indentation, and from there the line start: after four spaces, 6 goes
            // to 4, 4 to 0 and 0 to 4. Elsewhere on a wrapped line its visual start comes first.
            if (v == ls || r.b == v) {
                int64_t f = ls;
                while (f < buffer.size() && (buffer.char_at(f) == U' ' || buffer.char_at(f) == U'\t'))
                    ++f;
                target = r.b == f ? ls : f;
            } else {
                target = v;
            }
            // A wrap point is both the end of one visual line and the start of the next; the
            // caret belongs to the start, so the next move reads the right visual line.
            xpos = target == v ? 0.0 : view.text_to_layout(target).x;
            forget = false;
            break;
        }
        case move_target::eol: {
            const double y = view.text_to_layout_at_x(r.b, r.xpos).y;
            const int64_t e = view.layout_to_text({far_right, y});
            // A second move from the visual end goes on to the end of the whole line.
            target = r.b == e ? buffer.line_end(r.b) : e;
            xpos = far_right;
            forget = false;
            break;
        }
        case move_target::hardbol:
            target = buffer.line_start(r.b);
            break;
        case move_target::hardeol:
            target = buffer.line_end(r.b);
            break;
        case move_target::bof:
            target = 0;
            break;
        case move_target::eof:
            target = buffer.size();
            break;
        case move_target::brackets: {
            const text_region pair =
                buffer.find_enclosing_brackets(r.b, uint32_t(buffer.bracket_flags), 1 << 30);
            if (pair.a == pair.b)
                break;
            const int64_t o = pair.a;
            const int64_t e = pair.b;
            const int64_t c = r.b;
            // o is before the opening bracket, e after the closing one. In "f(abc)" they are 1 and
            // 6: 1 and 6 swap, 2 and 5 swap, and other places inside go to 5. With force_outer 2
            // goes to 6, 5 to 1 and the rest to 6.
            if (c == o)
                target = e;
            else if (c == e)
                target = o;
            else if (c == o + 1)
                target = force_outer ? e : e - 1;
            else if (c + 1 == e)
                target = force_outer ? o : o + 1;
            else
                target = force_outer ? e : e - 1;
            break;
        }
        }
        region_set_add(out, {extend ? r.a : target, target, xpos});
    }
    // region_set_add drops xpos when regions merge; the moves that keep one set it again.
    if (!forget)
        for (text_region& r : region_set_elements(out))
            if (r.xpos == -1.0)
                r.xpos = to == move_target::eol ? far_right : view.text_to_layout(r.b).x;
    apply_selection(view, out);
    if (forget)
        forget_preferred_x(view);
}

bool can_move_by_characters(TextBufferView& view, bool forward) {
    const int64_t size = view.buffer().size();
    // A non-empty region counts even at the end of the text, because a move without extend still
    // collapses it.
    for (const text_region& r : selection_of(view).regions)
        if (r.a != r.b || (forward ? r.b != size : r.b != 0))
            return true;
    return false;
}

void replace_selection(TextBufferView& view, const region_set& regions) {
    view.buffer().stop_merging();
    region_set& selection = view.selection()->regions();
    // Saved first, as the assignment brings in the new set's own counter; the selection's count
    // has to go up by one from its old value.
    const int32_t counter = selection.counter;
    selection = region_set_copy(regions);
    selection.counter = counter + 1;
}

void view_select_all(TextBufferView& view) {
    replace_selection(view, region_set_from_region({0, view.buffer().size(), -1.0}));
}

void view_invert_selection(TextBufferView& view) {
    region_set gaps;
    int64_t prev_end = 0;
    for (const text_region& r : selection_of(view).regions) {
        // Relies on regions in text order that do not overlap. With size 10, (2, 4) and a caret at
        // 6 give (0, 2), (4, 6) and (6, 10): a caret splits the gap around it.
        if (region_begin(r) != prev_end)
            region_set_push_back(gaps, {prev_end, region_begin(r), -1.0});
        prev_end = region_end(r);
    }
    if (prev_end != view.buffer().size())
        region_set_push_back(gaps, {prev_end, view.buffer().size(), -1.0});
    if (gaps.empty())
        region_set_push_back(gaps, {0, 0, -1.0});
    replace_selection(view, gaps);
}
