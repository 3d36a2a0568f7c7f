// The text layout of a view: registration, the geometry queries and the walks behind them.
#include "text/view/render/token_renderer.h"

#include "text/view/render/line_tracker.h"

#include "platform/pixel_snap.h"
#include "render/text/cached_char_advance.h"
#include "text/storage/layout/layout_walks.h"
#include "text/storage/model/token_storage.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

// Registers a view's font, paddings and wrap width with the token storage and answers geometry
// questions through the layout index of that registration. Point and position queries go straight
// to the storage, while visible ranges, line bands, fold buttons and phantoms come from walks that
// report to small sinks. Walks by logical line feed a tracker, which calls back with lines and is
// finished by hand after the walk.
double whole(double v) {
    return std::floor(v + 0.5);
}

class range_collector : public walk_sink {
public:
    void node_entered(const line_layout&, int64_t begin, int64_t end) override {
        first = std::min(first, begin);
        last = std::max(last, end);
    }
    int64_t first = std::numeric_limits<int64_t>::max();
    int64_t last = -1;
};

} // namespace

TokenRenderer::TokenRenderer(const token_layout_request& request) : request_(request) {
    const layout_settings& s = request.settings;
    if (s.base_font)
        font_ = std::make_unique<unicode_layout_font>(*s.base_font);
    // The parameters keep a bare pointer to the font, so font_ has to be made before this and must
    // outlive the registration.
    params_.font = font_.get();
    params_.tab_width = s.tab_width;
    params_.pad_above = std::floor(s.line_padding_top);
    params_.pad_below = std::floor(s.line_padding_bottom);
    params_.indent_wrapped_lines = s.indent_subsequent_lines ? 1 : 0;
    params_.folds = request.folds;
    if (s.word_wrap) {
        const float available = std::max(1.0f, request.width - request.mark_width);
        float wrap = available;
        // With 790 pixels available, a wrap width of 600 gives 600 in style 1 and 790 in style 2.
        // Other styles take the width as it is, even beyond the available space; zero or less
        // wraps at the available width.
        if (s.wrap_width > 0)
            wrap = s.wrap_width_style == 1   ? std::min(s.wrap_width, available)
                   : s.wrap_width_style == 2 ? std::max(s.wrap_width, available)
                                             : s.wrap_width;
        params_.wrap_width = wrap;
    }
    if (request.storage)
        handle_ = request.storage->register_layout(params_);
}

// Unregisters in the body, while font_ still exists, since members are destroyed only afterwards.
// A negative index means there is nothing to unregister.
TokenRenderer::~TokenRenderer() {
    if (request_.storage && handle_.index() >= 0)
        request_.storage->unregister_layout(handle_.index());
}

int64_t TokenRenderer::point_to_position(vec2 point, hit_mode mode) {
    return request_.storage->layout_to_text(layout_index(), {point.x, point.y}, int32_t(mode));
}

vec2 TokenRenderer::position_to_point(int64_t pos) {
    const layout_point p = request_.storage->text_to_layout(layout_index(), pos);
    return {whole(p.x), whole(p.y)};
}

vec2 TokenRenderer::position_to_point_at_x(int64_t pos, double x) {
    const layout_point p = request_.storage->text_to_layout_near(layout_index(), pos, x);
    return {whole(p.x), whole(p.y)};
}

vec2 TokenRenderer::extent() {
    const layout_point e = request_.storage->layout_extent(layout_index());
    return {e.x, e.y + std::max(1, request_.selection_border_width)};
}

// Works in whole nodes, so the range can reach past the area on both sides. When the walk enters
// no node, last is still -1 and the result is 0 to 0.
text_region TokenRenderer::visible_range(const rect& area) {
    range_collector nodes;
    band_walk(*request_.storage, layout_index(), {area.y0, area.y1, false, nullptr, area.x0, area.x1}, nodes);
    if (nodes.last < 0)
        return {0, 0, -1.0};
    return {nodes.first, nodes.last, -1.0};
}

// The digits must fit the line count: 99 lines give log10(100) = 2, and 100 lines round up to 3.
// Each digit is taken to be as wide as a zero.
float TokenRenderer::line_numbers_width(bool line_numbers) {
    const double marks = ui_scaled(request_.mark_width);
    if (!line_numbers || !request_.settings.base_font)
        return float(ui_scaled(14) + marks);
    // At least two digits are reserved, so the column does not jump between 9 and 10 lines.
    const double digits = std::max(2.0, std::ceil(std::log10(double(request_.storage->line_count()) + 1)));
    const double zero = cached_char_advance(*request_.settings.base_font, '0');
    return float(ui_scaled(3) + std::ceil(ui_scaled(14) + digits * zero) + marks);
}

void TokenRenderer::line_bands(const rect& area, bool word_wrap,
                               const std::vector<std::pair<int64_t, int64_t>>& lines,
                               std::vector<rect>& out) {
    auto emit = [&](const logical_line& line) {
        if (!(line.bottom > line.top) || line.bottom <= area.y0 || line.top >= area.y1)
            return;
        if (line_listed(line, word_wrap, lines))
            out.push_back({0, line.top, area.x1 - area.x0, line.bottom - 1});
    };
    line_tracker tracker(*request_.storage, emit);
    band_walk(*request_.storage, layout_index(), {area.y0, area.y1, true}, tracker);
    tracker.finish(tracker.last_bottom, request_.storage->size());
}

void TokenRenderer::fold_button_places(const rect& area, const std::vector<foldable_region>& regions,
                                       std::vector<fold_button_place>& out) {
    // The cursor never moves back, so lines must arrive in text order to be matched with the
    // sorted regions in one pass.
    size_t cursor = 0;
    auto emit = [&](const logical_line& line) {
        if (line.first < 0 || !(line.bottom > line.top) || line.bottom <= area.y0 || line.top >= area.y1)
            return;
        while (cursor < regions.size() && regions[cursor].begin < line.first)
            ++cursor;
        const foldable_region* chosen = nullptr;
        for (; cursor < regions.size() && regions[cursor].begin < line.end; ++cursor) {
            const foldable_region& r = regions[cursor];
            // A region that closes within the line gets no button; an end of -1 means open and
            // passes.
            if (r.end != -1 && r.end <= line.end)
                continue;
            // A later region replaces the chosen one unless it is of kind 1. Kind 0 at 3 followed
            // by kind 1 at 8 keeps the one at 3; in the reverse order the kind 0 region at 8 wins.
            if (chosen && r.kind == 1)
                continue;
            chosen = &r;
        }
        if (chosen)
            out.push_back({line.text_y, chosen->begin, chosen->end, chosen->value});
    };
    line_tracker tracker(*request_.storage, emit);
    band_walk(*request_.storage, layout_index(), {area.y0, area.y1, true}, tracker);
    tracker.finish(tracker.last_bottom, request_.storage->size());
}

void TokenRenderer::phantom_places(const rect& area, std::vector<phantom_place>& out) {
    if (request_.storage->phantoms().empty())
        return;
    struct collector : walk_sink {
        std::vector<phantom_place>& out;
        explicit collector(std::vector<phantom_place>& o) : out(o) {}
        void object(const line_layout&, const phantom_chunk& phantom, int64_t, double x0, double y0,
                    double x1, double y1, double) override {
            out.push_back({{x0, y0, x1, y1}, phantom.object.get()});
        }
    } sink(out);
    const text_region visible = visible_range(area);
    // In a buffer with text, 0 to 0 means that nothing is visible. In an empty buffer it is the
    // whole text, and is still walked for phantoms.
    if (visible.a == visible.b && visible.a == 0 && request_.storage->size() != 0)
        return;
    range_walk(*request_.storage, layout_index(), visible.a, visible.b, sink);
}

// A line with a known start is matched by that start alone. One whose first is negative can match
// only by its end, and only with word wrap on.
bool line_listed(const logical_line& line, bool word_wrap,
                 const std::vector<std::pair<int64_t, int64_t>>& lines) {
    for (const auto& [begin, end] : lines)
        if (line.first >= 0 ? line.first == begin : (word_wrap && line.end == end))
            return true;
    return false;
}

// Either end of a region may be the larger. For 5 to 10 against the regions 0-5, 7-8, 10-12 and
// 14-15 the result is 0 to 3; when nothing touches, both indices are equal.
std::pair<size_t, size_t> regions_touching(text_region region, const std::vector<text_region>& regions) {
    const int64_t lo = std::min(region.a, region.b);
    const int64_t hi = std::max(region.a, region.b);
    const auto first = std::partition_point(regions.begin(), regions.end(),
                                            [&](const text_region& r) { return std::max(r.a, r.b) < lo; });
    const auto end = std::partition_point(first, regions.end(),
                                          [&](const text_region& r) { return std::min(r.a, r.b) <= hi; });
    return {size_t(first - regions.begin()), size_t(end - regions.begin())};
}
