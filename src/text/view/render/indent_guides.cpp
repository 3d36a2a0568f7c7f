// Completing the line records and drawing the three kinds of indent guides.
#include "text/view/render/indent_guides.h"

#include "render/text/canvas.h"
#include "text/buffer/view/view_settings.h"
#include "text/storage/layout/layout_walks.h"
#include "text/storage/model/token_storage.h"
#include "text/view/render/token_renderer.h"

#include <algorithm>

namespace {

// How far the searches for a line's first non-blank character go.
constexpr int64_t search_limit = 4000;

// The first position from the start of pos's row that is not a space, tab or line feed; -1 when
// the search reaches the limit or the end of the text.
int64_t first_non_blank(TokenStorage& storage, int64_t pos) {
    const int64_t start = storage.row_start(storage.row_at(pos));
    const int64_t end = std::min(storage.size(), start + search_limit);
    TokenStorage::iterator it = storage.iterator_at(start);
    for (int64_t p = start; p < end; ++p, ++it) {
        const char32_t c = *it;
        if (c != U' ' && c != U'\t' && c != U'\n')
            return p;
    }
    return -1;
}

// The levels of the line holding pos, laid out on its own.
bool levels_at(TokenRenderer& renderer, int64_t pos, line_record& out) {
    struct sink : walk_sink {
        line_record& record;
        bool found = false;
        explicit sink(line_record& r) : record(r) {}
        void indent_measured(const line_layout& l, uint16_t) override {
            record.level = l.level;
            std::copy(l.closed_levels, l.closed_levels + 32, record.counters);
            found = true;
        }
    } levels(out);
    range_walk(renderer.storage(), renderer.layout_index(), pos, pos, levels);
    return levels.found;
}

bool same_counters(const line_record& a, const line_record& b, int from, int to) {
    for (int l = from; l < to && l < 32; ++l)
        if (a.counters[l] != b.counters[l])
            return false;
    return true;
}

void guide(Canvas& canvas, double x, double y0, double y1, rgba8 colour, bool dashed) {
    if (dashed)
        canvas.draw_stippled_line({x, y0}, {x, y1}, colour, 1, 1);
    else
        canvas.draw_line({x, y0}, {x, y1}, colour);
}

} // namespace

void draw_indent_guides(TokenRenderer& renderer, Canvas& canvas, std::vector<line_record>& lines,
                        const line_draw_request& request, text_region visible) {
    const view_settings& s = *request.settings;
    const uint8_t options = s.indent_guides;
    TokenStorage& storage = renderer.storage();

    line_record active;
    bool have_active = false;
    const bool wants_active =
        options & (indent_guide_flag::draw_active | indent_guide_flag::draw_active_single);
    if ((request.flags & draw_flag::focused) && wants_active && request.selections.size() == 1 &&
        request.selections[0].a == request.selections[0].b) {
        const int64_t at = first_non_blank(storage, request.selections[0].a);
        have_active = at >= 0 && levels_at(renderer, at, active);
    }
    // The line after the view decides what blank lines at its bottom show.
    line_record after;
    after.drawn = false;
    after.tab_width = renderer.tab_width();
    const int64_t next = first_non_blank(storage, std::min(visible.b, storage.size()));
    if (next < 0 || !levels_at(renderer, next, after))
        after.level = 0;
    lines.push_back(after);
    for (size_t i = lines.size(); i-- > 0;) {
        if (!lines[i].white || i + 1 == lines.size())
            continue;
        line_record& line = lines[i];
        const line_record& below = lines[i + 1];
        line.level = below.level;
        std::copy(below.counters, below.counters + 32, line.counters);
    }

    const scheme_globals& g = s.globals;
    const int m = have_active ? active.level : 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const line_record& line = lines[i];
        const int n = line.level;
        const double bottom = line.top + line.height;
        // The walk lays out whole nodes: lines outside the area are not drawn.
        if (!line.drawn || n <= 0 || bottom <= request.area.y0 || line.top >= request.area.y1)
            continue;
        auto top_of = [&](int level) {
            const bool lower = i == 0 || lines[i - 1].level < level + 1;
            return line.top + (lower ? 2 : 0);
        };
        if (options & indent_guide_flag::draw_normal)
            for (int l = 0; l < n; ++l)
                guide(canvas, l * line.tab_width, top_of(l), bottom, g.guide.to_rgba8(),
                      options & indent_guide_flag::normal_stippled);
        if (!have_active)
            continue;
        if (options & indent_guide_flag::draw_active)
            for (int l = 0; l < n && l < m && same_counters(line, active, l, l + 1); ++l)
                guide(canvas, l * line.tab_width, top_of(l), bottom, g.stack_guide.to_rgba8(),
                      options & indent_guide_flag::active_stippled);
        if (m >= 1 && m <= n && same_counters(line, active, 0, m))
            guide(canvas, (m - 1) * line.tab_width, top_of(m - 1), bottom, g.active_guide.to_rgba8(),
                  options & indent_guide_flag::active_single_stippled);
    }
}
