// The fold buttons of a text control's gutter: placed on every foldable visible line, each
// folding or unfolding its line's region, shown while the pointer is over the gutter and faded
// out after it leaves.
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/regions/region_ops.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/view/control/fold_button_control.h"
#include "text/view/control/skyline_text_control.h"

#include "platform/pixel_snap.h"
#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/tree/animation_clock.h"

#include <algorithm>
#include <cmath>

namespace {

// The fade after the pointer left, and the delay before buttons show.
constexpr double fade_seconds = 0.18;
constexpr double show_delay = 1.0 / 30.0;

// One candidate button. y is the line's top in layout coordinates, and a region whose b is -1 has
// an end that is not yet known and is looked up on the first click.
struct fold_point {
    double y = 0;
    text_region region;
    bool folded = false;
};

// The foldable and the folded regions starting on the visible lines, one per line, in order.
std::vector<fold_point> visible_fold_points(TextBufferView& view) {
    TextBuffer& buffer = view.buffer();
    std::vector<fold_point> points;
    const text_region visible = view.visible_text_region();
    auto row_of = [&](int64_t p) {
        int32_t row = 0, column = 0;
        buffer.row_col(p, row, column);
        return row;
    };
    for (const text_region& fold : view.folds().regions)
        if (region_begin(fold) >= region_begin(visible) && region_begin(fold) <= region_end(visible))
            points.push_back({0, fold, true});
    for (const text_region& r : view.list_folds(visible)) {
        // A region that begins and ends on one row would hide no line, so it gets no button. An
        // end of -1 is let through, since it cannot be compared yet.
        if (r.b != -1 && row_of(r.b) == row_of(r.a))
            continue;
        points.push_back({0, r, false});
    }
    for (fold_point& p : points)
        p.y = view.text_to_layout(p.region.a).y;
    // Folded points first among equal lines, so that a folded block keeps the button that opens it.
    std::stable_sort(points.begin(), points.end(), [](const fold_point& x, const fold_point& y) {
        // A folded and an unfolded point at y = 40 come out folded first, and the pass below keeps
        // only the first point of each y.
        return x.y < y.y || (x.y == y.y && x.folded && !y.folded);
    });
    std::vector<fold_point> out;
    for (const fold_point& p : points)
        if (out.empty() || out.back().y != p.y)
            out.push_back(p);
    return out;
}

// The attribute is more than looks: the click handler reads it to decide between folding and
// unfolding.
void set_expanded(fold_button_control& button, bool folded) {
    if (folded)
        button.remove_attributes(fold_button_expanded, false);
    else
        button.add_attributes(fold_button_expanded, false);
}

} // namespace

const control_class_info& fold_button_control::class_record() {
    static const control_class_info record =
        make_class_record("fold_button_control", property_table(), &button_control::class_record());
    return record;
}

const control_class_info& fold_button_control::get_class_record() const {
    return class_record();
}

// Passes on whether the opacity still has steps to go, which is true during the delay and the
// fade.
bool fold_button_animation::advance(double time) {
    return owner_->update_fold_button_opacity(time);
}

// Matches the existing buttons to the wanted points by their vertical position: a button already
// in place is reused, one without a point is removed, and a point without a button gets a new one.
void skyline_text_control::update_fold_buttons() {
    const view_settings& s = view_->settings_record;
    std::vector<fold_point> points;
    // With the gutter or the buttons switched off, or once they have faded out, points stays empty
    // and the loop below removes every button.
    if (s.gutter && s.fold_buttons && (fold_button_state != 3 || !s.fade_fold_buttons))
        points = visible_fold_points(*view_);
    const double x = view_->line_numbers_width(s.line_numbers) - ui_scaled(4) + visible_origin_x;
    const double h = view_->line_height();
    const double top = text_origin().y;

    std::vector<SP<fold_button_control>> kept;
    std::vector<bool> placed(points.size(), false);
    size_t cursor = 0;
    for (const SP<fold_button_control>& button : fold_buttons_) {
        const rect b = button->bounds();
        const double v = std::floor((h - (b.y1 - b.y0)) * 0.5);
        // Buttons and points are both ordered from top to bottom, so the cursor only moves
        // forward. Points it passes stay unplaced and get new buttons further down.
        while (cursor < points.size() && top + points[cursor].y + v < b.y0)
            ++cursor;
        if (cursor == points.size() || top + points[cursor].y + v != b.y0) {
            // The button is only detached here; fold_buttons_ still owns it until the list is
            // replaced at the end.
            remove_child(button.get());
            continue;
        }
        set_expanded(*button, points[cursor].folded);
        // The click handler reads the region through the button, so refreshing it here is enough
        // for a reused button to act on the right text.
        button->region = points[cursor].region;
        button->set_position({x, b.y0});
        placed[cursor] = true;
        kept.push_back(button);
        ++cursor;
    }
    SP<TextBufferView> view = view_;
    for (size_t i = 0; i < points.size(); ++i) {
        if (placed[i])
            continue;
        SP<fold_button_control> button = make_sp<fold_button_control>(this);
        button->region = points[i].region;
        set_expanded(*button, points[i].folded);
        fold_button_control* raw = button.get();
        // The handler shares ownership of the view but holds the button by plain pointer: a
        // counted pointer to the button inside its own handler would keep it alive for good.
        button->set_on_click([view, raw] {
            // The end is looked up at the first click and stored for later ones; if none is found,
            // the click does nothing.
            if (raw->region.b == -1) {
                const int64_t end = view->fold_end_at(raw->region.a);
                if (end == -1)
                    return;
                raw->region.b = end;
            }
            text_region r{raw->region.a, raw->region.b, -1.0};
            if (raw->attributes() & fold_button_expanded)
                view->fold(r);
            else
                view->unfold(r);
        });
        button->set_theme(theme());
        // The size must be settled before the bounds are read, since the button is centred by its
        // height: 11 in a line of 20 gives an offset of floor(4.5) = 4.
        button->size_to_minimum();
        const rect b = button->bounds();
        const double v = std::floor((h - (b.y1 - b.y0)) * 0.5);
        button->set_position({x, top + points[i].y + v});
        add_child(button.get());
        kept.push_back(std::move(button));
    }
    // New buttons were appended after the reused ones, and the forward walk of the next call
    // relies on their order.
    std::sort(kept.begin(), kept.end(),
              [](const SP<fold_button_control>& p, const SP<fold_button_control>& q) {
                  return p->bounds().y0 < q->bounds().y0;
              });
    fold_buttons_ = std::move(kept);
    // Gives new buttons the current opacity at once, without waiting for an animation step.
    update_fold_button_opacity(animation_time());
}

void skyline_text_control::start_fold_button_animation() {
    add_animation(std::make_unique<fold_button_animation>(this));
}

// Works as a small state machine: 0 is shown, 1 waits out the show delay, 2 fades out and 3 is
// hidden. The result tells the animation whether to go on.
bool skyline_text_control::update_fold_button_opacity(double time) {
    const bool fading = view_->settings_record.fade_fold_buttons;
    double opacity = 0;
    switch (fold_button_state) {
    case 0:
        opacity = 1;
        break;
    case 1:
        if (time > fold_button_fade_start + show_delay) {
            fold_button_state = 0;
            opacity = 1;
        }
        break;
    case 2: {
        const double c = std::max(0.0, 1 - (time - fold_button_fade_start) / fade_seconds);
        // Eases the fade at both ends. After 0.09 of the 0.18 seconds c is 0.5 and so is the
        // opacity; after 0.045 c is 0.75 and the opacity about 0.84. The max above keeps late
        // calls at 0.
        opacity = (3 - 2 * c) * c * c;
        break;
    }
    default:
        break;
    }
    // Without fading the buttons are opaque whatever the state, and no further steps are asked
    // for.
    if (!fading)
        opacity = 1;
    for (const SP<fold_button_control>& button : fold_buttons_)
        button->set_opacity(float(opacity));
    if (!fading)
        return false;
    if (opacity != 0)
        return fold_button_state == 1 || fold_button_state == 2;
    // Zero opacity during the delay is not the end of a fade, so the animation must go on until
    // the buttons appear.
    if (fold_button_state == 1)
        return true;
    fold_button_state = 3;
    return false;
}

bool skyline_text_control::mouse_exit() {
    // Leaving during the delay hides the buttons before they were shown, so there is nothing to
    // fade. Only fully shown buttons start a fade, and states 2 and 3 are left as they are.
    if (fold_button_state == 1) {
        fold_button_state = 3;
    } else if (fold_button_state == 0) {
        fold_button_state = 2;
        // The start time is set before the animation is added, because the opacity is computed
        // from it.
        fold_button_fade_start = animation_time();
        start_fold_button_animation();
    }
    return control::mouse_exit();
}
