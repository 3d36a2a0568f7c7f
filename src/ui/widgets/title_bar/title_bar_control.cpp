// The title bar: its theme properties, colour updates, the custom title bar request and the layout of
// bar and content.
#include "ui/widgets/title_bar/title_bar_control.h"

#include <memory>
#include <string>
#include <utility>

#include "platform/px_appearance.h"
#include "platform/px_window.h"
#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/registry/property_value.h"
#include "ui/controls/theme/theme.h"
#include "ui/controls/tree/focus.h"
#include "ui/widgets/title_bar/caption_palette.h"
#include "ui/widgets/title_bar/title_bar_background_control.h"
#include "ui/widgets/title_bar/title_bar_window.h"

namespace {

// Colours and heights travel in a loop with the platform. Theme properties are only stored by the
// setters; update_colors then resolves them against the system colours and the focus, recolours
// the bar and asks the native window for a custom title bar. The two heights it gets back are
// kept, and a difference marks the layout dirty, so that on_layout can place the bar above the
// content. Window, focus, theme and appearance changes all lead to update_colors, while full
// screen and maximising only need a new layout.
constexpr char title_bar_class[] = "title_bar";
// "fg" and "bg": the string "system" or a colour; unreadable values change nothing.
class title_bar_color_property final : public property {
public:
    using getter = const title_bar_color& (title_bar_control::*)() const;
    using setter = void (title_bar_control::*)(const title_bar_color&);

    // The member pointers let one class serve both "fg" and "bg"; the getter and setter must
    // belong to the same colour.
    title_bar_color_property(std::string name, getter get, setter set)
        : property(std::move(name)), get_(get), set_(set) {}

    // The flag takes precedence: while it is set, the stored colour is not reported. Either result
    // can be given back to set_value.
    value get_value(const property_holder& holder) const override {
        const title_bar_color& c = (owner(holder).*get_)();
        return c.system ? value(std::string("system")) : to_property_value(c.color);
    }
    // The value is read into a fresh colour and handed over only when it was understood, so a
    // failed conversion leaves the control as it was. Choosing "system" also drops an earlier
    // explicit colour, since the new one starts at zero.
    void set_value(property_holder& holder, const value& v) const override {
        title_bar_color c;
        if (v.is_string() && v.string_value() == "system") {
            c.system = true;
        } else if (!from_property_value(v, c.color)) {
            return;
        }
        (static_cast<title_bar_control&>(holder).*set_)(c);
    }
    // The default is colour 0 without the system flag, so "system" counts as a value that was set.
    bool is_default(const property_holder& holder) const override {
        return (owner(holder).*get_)() == title_bar_color{};
    }
    void reset_to_default(property_holder& holder) const override {
        (static_cast<title_bar_control&>(holder).*set_)(title_bar_color{});
    }

private:
    // The cast is unchecked. It holds because the table of these properties is built for the class
    // record of title_bar_control alone.
    static const title_bar_control& owner(const property_holder& holder) {
        return static_cast<const title_bar_control&>(holder);
    }

    getter get_;
    setter set_;
};

// The position in this array is the numeric value of the style: set_value casts the index to
// px_title_bar_style_t, and get_value indexes with the style. The order must therefore match that
// enumeration.
constexpr const char* style_names[] = {"system", "dark", "light"};

// "style": one of the three names; other values change nothing.
class title_bar_style_property final : public property {
public:
    title_bar_style_property() : property("style") {}

    value get_value(const property_holder& holder) const override {
        // A style outside 0 to 2 is reported as "system" instead of reading past the array.
        const int32_t style = static_cast<const title_bar_control&>(holder).style();
        return value(std::string(style_names[style >= 0 && style <= 2 ? style : 0]));
    }
    void set_value(property_holder& holder, const value& v) const override {
        if (!v.is_string())
            return;
        // Names must match exactly, including case; "dark" is found at index 1 and stored as style
        // 1.
        for (int32_t i = 0; i < 3; ++i) {
            if (v.string_value() == style_names[i]) {
                static_cast<title_bar_control&>(holder).set_style(static_cast<px_title_bar_style_t>(i));
                return;
            }
        }
    }
    bool is_default(const property_holder& holder) const override {
        return static_cast<const title_bar_control&>(holder).style() == px_title_bar_style_system;
    }
    void reset_to_default(property_holder& holder) const override {
        static_cast<title_bar_control&>(holder).set_style(px_title_bar_style_system);
    }
};

property_table make_title_bar_properties() {
    property_table table;
    table.add(
        std::make_unique<title_bar_color_property>("fg", &title_bar_control::fg, &title_bar_control::set_fg));
    table.add(
        std::make_unique<title_bar_color_property>("bg", &title_bar_control::bg, &title_bar_control::set_bg));
    table.add(std::make_unique<title_bar_style_property>());
    return table;
}

} // namespace

// The bar is added before the content, which fixes the order of the children. The content may be
// null; the bar then stands alone and no focus is set.
title_bar_control::title_bar_control(control* content)
    : background_(new title_bar_background_control), content_(content) {
    set_class(title_bar_class);
    add_child(background_.get());
    if (content_) {
        add_child(content_.get());
        focus(*content_, this);
    }
}

title_bar_control::~title_bar_control() = default;

const control_class_info& title_bar_control::class_record() {
    // Built on the first call and kept from then on; the parent's record is obtained during that
    // construction.
    static const control_class_info record =
        make_class_record("title_bar_control", make_title_bar_properties(), &control::class_record());
    return record;
}

const control_class_info& title_bar_control::get_class_record() const {
    return class_record();
}

// Only stores. The colour shows after the next update_colors, which on_theme_properties_applied
// runs once a theme's values are in; code that sets a colour by itself has to call update_colors
// too.
void title_bar_control::set_fg(const title_bar_color& c) {
    fg_ = c;
}

void title_bar_control::set_bg(const title_bar_color& c) {
    bg_ = c;
}

// The new value is stored before the theme is told, so the same style coming back from there would
// stop at the comparison. The native window receives the style in update_colors, not here.
void title_bar_control::set_style(px_title_bar_style_t style) {
    if (style == style_)
        return;
    style_ = style;
    if (::theme* t = theme())
        t->set_title_bar_style(style);
}

void title_bar_control::update_caption_text() {
    px_window_t* native = native_window_of(*this);
    background_->caption()->set_text(native ? px_get_window_title(native) : std::string());
}

// Text and bar are resolved independently: with a given text colour and a system bar colour, only
// the bar follows the system. The system colours are not queried when neither needs them.
void title_bar_control::update_colors() {
    px_window_t* native = native_window_of(*this);
    rgba8 text = fg_.color;
    rgba8 bar = bg_.color;
    const bool active = is_focused(*this);
    if (fg_.system || bg_.system) {
        const px_title_bar_colors system = px_system_accent_color();
        if (fg_.system)
            text = active ? system.active_text : system.inactive_text;
        if (bg_.system)
            bar = active ? system.active_background : system.inactive_background;
    }

    // The inactive flag is part of the comparison, so gaining or losing the focus rebuilds the
    // button palette even when both colours are fixed.
    const bool changed = background_->set_colors(text, bar, !active);
    if (changed) {
        update_caption_text();
        background_->apply_palette(make_caption_palette(px_windows_generation(), text, !active));
    }

    // The request is made on every call, not just after a colour change, because a newly attached
    // native window needs it even when the bar already holds these colours. Without a native
    // window both heights become 0 and the bar collapses.
    std::pair<double, double> heights{0, 0};
    if (native) {
        heights = px_set_custom_title_bar(native, color::from_rgba8(bar), color::from_rgba8(text));
        px_set_title_bar_style(native, style_);
    }
    // The first height is for the restored window, the second for the maximised one. Layout is
    // redone only when one of them differs.
    if (heights.first != caption_height_ || heights.second != maximized_caption_height_) {
        caption_height_ = heights.first;
        maximized_caption_height_ = heights.second;
        mark_layout_dirty();
    }
    if (changed)
        invalidate();
}

// The event goes straight to the bar, and the bar's answer is returned unchanged.
bool title_bar_control::preview_event(const px_event_t& event) {
    return background_->preview_event(event);
}

bool title_bar_control::handle_event(const px_event_t& event) {
    switch (event.kind) {
    case px_event_full_screen_entered:
        hidden_ = true;
        mark_layout_dirty();
        break;
    case px_event_full_screen_left:
        hidden_ = false;
        mark_layout_dirty();
        break;
    // Both heights are already stored, so no new platform request is needed; on_layout picks the
    // one that fits.
    case px_event_maximized:
    case px_event_restored:
        // The bar is taller or shorter while maximised.
        mark_layout_dirty();
        break;
    case px_event_frame_appearance_changed:
        update_colors();
        // Needed although update_colors can refresh the caption, as it does so only after a colour
        // change and the title may have changed alone.
        update_caption_text();
        break;
    default:
        break;
    }
    return false;
}

void title_bar_control::on_window_changed() {
    update_colors();
    // The colours may not change on attaching (a window shown inactive), and the title must show.
    update_caption_text();
}

void title_bar_control::on_theme_properties_applied() {
    update_colors();
}

void title_bar_control::on_focus_gained() {
    update_colors();
}

void title_bar_control::on_focus_lost() {
    update_colors();
}

void title_bar_control::on_layout() {
    if (!first_child())
        return;
    const double W = width();
    const double H = height();
    // The flag comes from events, so it is checked against the window's real state. In full screen
    // the bar gets no height and the content the whole area; if the window is not full screen, the
    // flag is cleared and the normal layout follows.
    if (hidden_) {
        if (window_is_full_screen(*this)) {
            background_->set_bounds({0, 0, W, 0});
            if (content_)
                content_->set_bounds({0, 0, W, H});
            return;
        }
        hidden_ = false;
    }
    const bool maximized = window_is_maximized(*this);
    const double h = maximized ? maximized_caption_height_ : caption_height_;
    // For a restored window of 800 by 600 with a caption height of 32, the bar takes {0, 0, 800,
    // 32}. The content takes {1, 32, 799, 599} from generation 11 on and {0, 32, 800, 600} before
    // it. A height of 0 leaves no inset.
    background_->set_bounds({0, 0, W, h});
    if (!content_)
        return;
    // Generation 11 leaves the window's one-pixel border visible around a restored window.
    if (px_windows_generation() >= 11 && h > 0 && !maximized)
        content_->set_bounds({1, h, W - 1, H - 1});
    else
        content_->set_bounds({0, h, W, H});
}
