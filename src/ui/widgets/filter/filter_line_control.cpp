// Filter rows: building the row, measuring it and placing its labels on one baseline.
#include "ui/widgets/filter/filter_line_control.h"

#include <algorithm>
#include <cmath>

#include "core/text/grapheme.h"
#include "platform/font/font_lookup.h"
#include "platform/font/font_measure.h"
#include "ui/widgets/filter/faux_filter_label_control.h"
#include "ui/widgets/filter/filter_label_control.h"
#include "ui/widgets/filter/manual_layout_container_control.h"

namespace {

// Builds a list row and places its parts by hand: a kind column on the left, and a main box with
// the entry label, the right and hint labels and the detail lines. Measuring and layout both start
// from offsets, which shifts the first-line labels onto a common baseline. Layout then shares out
// the width in a fixed order: the entry label first, the right label from what is left, and the
// hint last. Both side labels are cut to their room by fit_faux_label.
double char_width(label_control& l) {
    return font_em_width(*l.font().font());
}

// Takes part in measuring and layout: present, and with a text or a reserved width.
bool takes_part(faux_filter_label_control* l) {
    return l && (!l->text().empty() || l->min_chars() != 0);
}

vec2 preferred_at(control& c, vec2 available) {
    return c.measure(available).preferred;
}

bool is_ascii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return (unsigned char)c < 0x80; });
}

// The width of the longest prefix of whole clusters (at most max_clusters) that does not end in a
// space and is no wider than limit; 0 when there is none.
double longest_fitting_prefix(const px_font& font, const std::string& text, uint64_t max_clusters,
                              double limit) {
    const substring whole(text);
    double best = 0;
    // A cluster has at least one byte, so the byte count bounds the loop even for a huge
    // max_clusters.
    const uint64_t n = std::min<uint64_t>(text.size(), max_clusters);
    for (uint64_t k = 1; k <= n; ++k) {
        const substring prefix = grapheme_substring(whole, 0, k);
        // The prefix stops growing once the clusters run out: for one two-byte letter, k = 2 gives
        // the same prefix as k = 1 and the loop ends.
        if (prefix.size() == 0 || (k > 1 && prefix.size() == grapheme_substring(whole, 0, k - 1).size()))
            break;
        if (prefix.end[-1] == ' ')
            continue;
        const double w = font_text_width(font, std::string_view(prefix.begin, prefix.size()));
        if (w > limit)
            break;
        best = w;
    }
    return best;
}

} // namespace

vec2 fit_faux_label(faux_filter_label_control& label, vec2 available, uint64_t max_chars) {
    if (available.x <= 0)
        return {0, 0};
    const double c = char_width(label);
    const vec2 p = preferred_at(label, available);
    const double limit = std::min(available.x, double(max_chars) * c);
    if (p.x <= limit) {
        label.set_tool_tip(std::string());
        return p;
    }
    const std::string& text = label.text();
    label.set_tool_tip(text);
    const px_font& font = *label.font().font();
    double width;
    // One ASCII byte fills one cell here, so division replaces measuring. With cells of 8 and a
    // limit of 50, six characters fit and the width is 48; if the sixth is a space, it is dropped
    // and the width is 40.
    if (font_is_monospace(font) && is_ascii(text)) {
        size_t k = c > 0 ? size_t(std::floor(limit / c)) : 0;
        k = std::min(k, text.size());
        while (k > 0 && text[k - 1] == ' ')
            --k;
        width = double(k) * c;
    } else if (font_is_monospace(font)) {
        // Bytes no longer equal cells, so whole clusters are measured instead.
        width = longest_fitting_prefix(font, text, max_chars, limit);
    } else {
        width = std::min(limit, double(font_text_width(font, text)));
    }
    return {width, p.y};
}

filter_line_control::filter_line_control(const char* kind_class, label_control* kind_label,
                                         const char* main_class, filter_label_control* label,
                                         faux_filter_label_control* right_label,
                                         faux_filter_label_control* hint_label,
                                         std::vector<SP<control>> details)
    : kind_label_(kind_label), label_(label), right_label_(right_label), hint_label_(hint_label),
      details_(std::move(details)) {
    if (kind_label_) {
        kind_box_ = new manual_layout_container_control;
        kind_box_->set_class(kind_class);
        add_child(kind_box_.get());
        kind_box_->add_child(kind_label_);
    }
    main_box_ = new manual_layout_container_control;
    main_box_->set_class(main_class ? main_class : "control");
    add_child(main_box_.get());
    main_box_->add_child(label_);
    if (hint_label_) {
        main_box_->add_child(hint_label_);
        hint_label_->set_faded(true);
    }
    if (right_label_) {
        main_box_->add_child(right_label_);
        right_label_->set_faded(true);
    }
    for (const SP<control>& detail : details_)
        main_box_->add_child(detail.get());
}

double filter_line_control::kind_width() {
    if (!kind_label_)
        return 0;
    const rect& m = kind_box_->content_margin();
    return std::ceil(char_width(*kind_label_)) + m.x0 + m.x1;
}

double filter_line_control::text_left() {
    return kind_width() + main_box_->content_margin().x0;
}

void filter_line_control::set_right_text(const std::string& text) {
    if (right_label_)
        right_label_->set_text(text);
}

double filter_line_control::right_label_width() {
    return right_label_ ? preferred_at(*right_label_, {0, 0}).x : 0;
}

void filter_line_control::set_label_matches_and_text(const match_position_set& positions, substring text) {
    // Matches go first: set_text reports to the parent, and measuring uses them to choose bold
    // advances.
    label_->matches = positions;
    label_->set_text(text);
}

filter_line_control::baseline_offsets filter_line_control::offsets() {
    const double main_top = main_box_->content_margin().y0;
    const double a_label = label_->font().ascent() + main_top;
    const double a_kind =
        kind_label_ ? kind_label_->font().ascent() + kind_box_->content_margin().y0 : a_label;
    const double a_right = right_label_ ? right_label_->font().ascent() + main_top : a_label;
    const double a_hint = hint_label_ ? hint_label_->font().ascent() + main_top : a_label;
    // The greatest ascent plus top margin sets the baseline. With 14 for the entry and 17 for the
    // kind, the entry moves down by 3 and the kind by 0. An absent label borrows the entry's value
    // and so cannot move the line.
    const double m = std::max({a_label, a_kind, a_right, a_hint});
    return {m - a_kind, m - a_label, m - a_right, m - a_hint};
}

measure_result filter_line_control::measure(vec2 available) {
    const baseline_offsets o = offsets();
    const rect& mm = main_box_->content_margin();
    double width = main_box_->measure(available).preferred.x + kind_width();
    double height = 0;
    if (kind_label_) {
        const rect& km = kind_box_->content_margin();
        height = std::max(0.0, o.kind + km.y0 + preferred_at(*kind_label_, {0, 0}).y + km.y1);
    }
    height = std::max(height, o.label + mm.y0 + preferred_at(*label_, {0, 0}).y + mm.y1);
    const auto side_label = [&](faux_filter_label_control* l, double offset) {
        if (!takes_part(l))
            return;
        const double c = char_width(*l);
        const vec2 p = preferred_at(*l, {0, 0});
        // The preferred width is capped at max_chars, then raised to min_chars. With c = 8, a
        // minimum of 5 and a maximum of 20, a preferred 200 becomes 160 and a preferred 24 becomes
        // 40. A gap of two characters is added on top.
        const double w = std::max(double(l->min_chars()) * c, std::min(double(l->max_chars()) * c, p.x));
        if (w > 0)
            width += 2 * c + w;
        height = std::max(height, offset + mm.y0 + p.y + mm.y1);
    };
    side_label(right_label_, o.right);
    side_label(hint_label_, o.hint);
    for (const SP<control>& detail : details_)
        height += main_box_->spacing() + preferred_at(*detail, {0, 0}).y;
    measure_result result;
    result.preferred = {width, height};
    return result;
}

void filter_line_control::child_measure_changed(control*) {
    mark_layout_dirty();
}

void filter_line_control::on_layout() {
    const double W = width(), H = height();
    const baseline_offsets o = offsets();
    const double K = kind_width();
    if (K != 0) {
        kind_box_->set_bounds({0, 0, K, H});
        const rect& km = kind_box_->content_margin();
        const vec2 space{K - km.x0 - km.x1, H - km.y0 - km.y1};
        const vec2 p = preferred_at(*kind_label_, space);
        // The italic allowance is taken off so that it does not push the centred text aside. With
        // 14 of room, a preferred 12 and an allowance of 2, the text is 10 wide and starts 2 in.
        const double w = p.x - italic_allowance(*kind_label_->font().font());
        const double x = km.x0 + (space.x - w) / 2;
        const double y = o.kind + km.y0;
        kind_label_->set_bounds({x, y, x + w, y + p.y});
    }
    main_box_->set_bounds({K, 0, W, H});
    const rect& mm = main_box_->content_margin();
    const double l = mm.x0, t = mm.y0, r = mm.x1;
    const vec2 inner{W - K - l - r, H - t - mm.y1};
    const vec2 lp = preferred_at(*label_, inner);
    const double u = std::min(inner.x, lp.x);
    double v = inner.x - u;
    double R = W - K - r;
    double hint_limit = R;
    if (takes_part(right_label_)) {
        const double c = char_width(*right_label_);
        const vec2 fit = fit_faux_label(*right_label_, {v - 2 * c, inner.y}, right_label_->max_chars());
        const double y = o.right + t;
        right_label_->set_bounds({R - fit.x, y, R, y + fit.y});
        // m reserves at least min_chars, so far as v allows, and must be computed before v
        // shrinks. R, the hint's right edge, moves by this reserved width, while hint_limit moves
        // only by the width in use. With R = 400, c = 8, a minimum of 10 and a fit of 40, R
        // becomes 304 and hint_limit 344.
        const double m = std::max(fit.x, std::min(double(right_label_->min_chars()) * c, v));
        if (fit.x > 0) {
            v -= 2 * c + fit.x;
            hint_limit = R - fit.x - 2 * c;
        }
        if (m > 0)
            R -= 2 * c + m;
    }
    if (takes_part(hint_label_)) {
        const double c2 = char_width(*hint_label_);
        vec2 fit = fit_faux_label(*hint_label_, {v - 2 * c2, inner.y}, hint_label_->max_chars());
        double x = R - fit.x;
        // The hint keeps two characters away from the entry text, moving right into unused reserve
        // if needed. Continuing the numbers above, with the entry ending at 250 and a hint 60
        // wide, x goes from 244 to 266; the end, 326, is below 344, so nothing is cut.
        if (x < l + u + 2 * c2) {
            x = l + u + 2 * c2;
            if (x + fit.x > hint_limit)
                fit.x = std::max(0.0, hint_limit - x);
        }
        const double y = o.hint + t;
        hint_label_->set_bounds({x, y, x + fit.x, y + fit.y});
    }
    const double ly = o.label + t;
    label_->set_bounds({l, ly, l + u, ly + lp.y});
    double y = ly + lp.y;
    for (const SP<control>& detail : details_) {
        y += main_box_->spacing();
        const vec2 p = preferred_at(*detail, {0, 0});
        // With a kind column the details line up with the entry text; otherwise they are indented
        // under it.
        const double x = K != 0 ? l : l + main_box_->indent();
        detail->set_bounds({x, y, std::min(W - r, x + p.x), y + p.y});
        y += p.y;
    }
}
