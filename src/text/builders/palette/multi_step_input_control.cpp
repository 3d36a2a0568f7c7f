// Drawing a multi-step input's current step and passing keys, clicks and typing to its steps.
#include "text/builders/palette/multi_step_input_control.h"

#include <algorithm>
#include <cmath>

#include "platform/font/font_lookup.h"
#include "platform/pixel_snap.h"
#include "platform/px_event.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/view/control/skyline_text_control.h"
#include "text/view/control/text_line_control.h"
#include "text/view/phantoms/html_phantom.h"
#include "ui/controls/tree/focus.h"
#include "ui/html/color/color_palette.h"
#include "ui/resources/theme/compiled_theme.h"
#include "ui/widgets/filter/filter_label_control.h"
#include "ui/widgets/filter/quick_panel_list.h"
#include "ui/widgets/html/html_control.h"
#include "ui/widgets/scroll/scroll_area_control.h"
#include "ui/widgets/scroll/scroll_area_factory.h"
#include "ui/widgets/table/table_control.h"

multi_step_input_control::multi_step_input_control(std::unique_ptr<multi_step_input_data_source> data_source,
                                                   text_control_factory factory, const value& initial)
    : steps_(std::make_unique<multi_step_input_steps>(std::move(data_source))), factory_(std::move(factory)),
      initial_(initial), gap_(ui_scaled(4)) {
    set_class("overlay_control command_palette");
    steps_->set_listener(this);
}

multi_step_input_control::~multi_step_input_control() {
    if (text_input_)
        text_input_->view().buffer().remove_callbacks(this);
    clear_children();
}

void multi_step_input_control::start() {
    steps_->start(initial_);
}

void multi_step_input_control::clear_children() {
    while (control* child = first_child())
        remove_child(child);
    if (list_)
        list_->set_handler(nullptr);
    text_line_ = nullptr;
    text_input_ = nullptr;
    list_ = nullptr;
    list_container_ = nullptr;
    preview_area_ = nullptr;
}

namespace {

// A chip reads as a tag in the field's own face and size, its body without the document margin
// that would push the text below the line.
html_control_style_info chip_style(const TextBufferView& view) {
    html_control_style_info info;
    info.css = phantom_css(view) +
               " body { border-radius: 3px; padding: 0px 4px; "
               "background-color: color(var(--foreground) alpha(0.12)); color: var(--foreground); }";
    return info;
}

// The preview reads as the list's own text: the theme's palette as CSS variables, no background of
// its own (the panel's shows through, in a dark theme as in a light one) and the face, size and
// colour the theme gives a quick-panel label of the class "preview", which a probe label learns.
html_control_style_info preview_style(control& owner) {
    html_control_style_info info;
    ::theme* current = owner.theme();
    color_palette palette{};
    if (const auto* compiled = dynamic_cast<const compiled_theme*>(current))
        palette = compiled->css_palette();
    write_root_css_variables(palette, info.css);
    SP<filter_label_control> probe(new filter_label_control(false, false));
    probe->set_class("quick_panel_label preview");
    owner.add_child(probe.get());
    const px_font* font = probe->font().font();
    info.css += "html {background-color: #00000000; font-family: \"" + font->name +
                "\"; font-size: " + std::to_string(std::lround(font->size)) +
                "px; color: " + palette_color_text(probe->fg()) + "; }";
    owner.remove_child(probe.get());
    info.classes = dark_or_light(palette.background);
    info.font_options = current && current->font_options() > 0 ? current->font_options() : 0;
    return info;
}

} // namespace

void multi_step_input_control::add_chips() {
    TextBufferView& view = text_input_->view();
    TextBuffer& buffer = view.buffer();
    for (const std::string& chip : steps_->chips()) {
        if (chip.empty())
            continue;
        auto phantom = std::make_unique<html_phantom>();
        phantom->html = chip;
        // Chips hold repository text (ref names, subjects): their links never run commands.
        phantom->document_is_own = false;
        phantom->margin = {0, 0, 4, 0};
        // The field's control goes with its view, and the chips with the field.
        const TextBufferView* shown_in = &view;
        phantom->style_function = [shown_in] { return chip_style(*shown_in); };
        phantom->refresh();
        buffer.add_phantom(this, text_region{0, 0}, std::move(phantom), 0);
    }
}

void multi_step_input_control::show_preview() {
    if (!preview_area_)
        return;
    const input_preview& preview = steps_->preview();
    // Styled when shown rather than once: the first step is built before the panel is in a window,
    // and the theme may have changed since.
    if (!preview.text.empty())
        preview_area_->set_style(preview_style(*this));
    preview_area_->set_html(preview.text, preview.plain ? 1 : 0);
    preview_area_->set_visible(!preview.text.empty());
    mark_layout_dirty();
}

void multi_step_input_control::step_rebuilt(bool notify_parent) {
    if (text_input_)
        text_input_->view().buffer().remove_callbacks(this);
    clear_children();
    text_input_ = factory_();
    text_line_ = new_text_line_control(text_input_);
    if (!steps_->text().empty())
        text_input_->set_text(steps_->text(), true);
    add_chips();
    text_input_->set_placeholder(std::u32string(steps_->placeholder().begin(), steps_->placeholder().end()));
    preview_area_ = SP<html_control>(new html_control());
    // Previews are made from repository text: "velv:" links in them stay inert.
    preview_area_->set_document_is_own(false);
    text_input_->view().buffer().addModifiedCallback(this, [this] { mark_state_dirty(); });
    add_child(text_line_.get());
    if (value_filter_source* source = steps_->list()) {
        list_ = make_quick_panel_list(SP<table_data_source>(source), "quick_panel", "mini_quick_panel_row");
        list_->set_auto_rows(std::min<double>(1.5, source->row_count()));
        list_->set_handler(this);
        list_container_ = SP<control>(make_scroll_area(list_.get(), true));
        set_class(source->details().show_kinds ? "overlay_control command_palette kind_info"
                                               : "overlay_control command_palette");
        add_child(list_container_.get());
        update_widest_row();
    }
    add_child(preview_area_.get());
    show_preview();
    focus(*text_input_, this);
    if (notify_parent && parent())
        parent()->child_measure_changed(this);
}

void multi_step_input_control::update_widest_row() {
    value_filter_source* source = steps_->list();
    if (!source || !list_)
        return;
    // The rows as the list would draw them, at most the first 10000; the width only grows.
    const int32_t count = std::min<int32_t>(source->row_count(), 10000);
    for (int32_t row = 0; row < count; ++row) {
        SP<control> cell = source->create_cell(row, true);
        cell->set_theme(theme());
        widest_row_ = std::max(widest_row_, cell->measure({0, 0}).preferred.x);
    }
}

void multi_step_input_control::on_theme_properties_applied() {
    themed_container_control::on_theme_properties_applied();
    update_widest_row();
}

void multi_step_input_control::rows_changed() {
    if (parent())
        parent()->child_measure_changed(this);
}

void multi_step_input_control::move_selection(bool forward) {
    steps_->move_selection(forward);
    show_preview();
}

void multi_step_input_control::on_update_state() {
    themed_container_control::on_update_state();
    if (!text_input_)
        return;
    const std::string text = text_input_->text();
    if (text == steps_->text())
        return;
    steps_->set_text(text);
    show_preview();
}

void multi_step_input_control::selection_changed() {
    // The list's own selection moves go through the steps, which already previewed them.
    show_preview();
}

bool multi_step_input_control::row_mouse_event(int32_t index, const px_mouse_button_event_t& event) {
    if (event.button != 1 || event.click_count != 0)
        return false;
    if (text_input_)
        steps_->set_text(text_input_->text());
    // May destroy this control.
    steps_->click_row(index, event.modifiers);
    return true;
}

bool multi_step_input_control::preview_event(const px_event_t& event) {
    if (event.kind != px_event_key)
        return false;
    const int32_t key = event.key.key_code;
    if (key == px_key_enter || key == px_key_keypad_enter) {
        if (event.key.down) {
            if (text_input_)
                steps_->set_text(text_input_->text());
            // May destroy this control.
            steps_->press_enter(event.key.modifiers);
        }
        return true;
    }
    if (key == px_key_backspace && text_input_ && text_input_->text().empty()) {
        if (event.key.down)
            steps_->press_backspace();
        return true;
    }
    return false;
}

void multi_step_input_control::on_layout() {
    const rect m = content_margin();
    const double x0 = m.x0;
    const double x1 = std::max(x0, width() - m.x1);
    double top = m.y0;
    double bottom = height() - m.y1;
    if (text_line_) {
        const double h = text_line_->measure({x1 - x0, 0}).preferred.y;
        text_line_->set_bounds({x0, top, x1, top + h});
        top += h + gap_;
    }
    if (preview_area_ && preview_area_->visible()) {
        const double h = preview_area_->measure({x1 - x0, 0}).preferred.y;
        preview_area_->set_bounds({x0, bottom - h, x1, bottom});
        bottom -= h + gap_;
    }
    if (list_container_)
        list_container_->set_bounds({x0, top, x1, std::max(top, bottom)});
}

measure_result multi_step_input_control::measure(vec2 available) {
    const rect m = content_margin();
    measure_result result;
    double width = std::max(ui_scaled(600), widest_row_ + ui_scaled(8) + m.x0 + m.x1);
    if (available.x > 0)
        width = std::min(width, std::floor(available.x * 4 / 5));
    double minimum = m.y0 + m.y1;
    double preferred = minimum;
    if (text_line_) {
        const double h = text_line_->measure({width, 0}).preferred.y;
        minimum += h;
        preferred += h;
    }
    if (preview_area_ && preview_area_->visible()) {
        const double h = preview_area_->measure({width, 0}).preferred.y + gap_;
        minimum += h;
        preferred += h;
    }
    if (list_container_) {
        const measure_result list = list_container_->measure({width, 0});
        minimum += list.minimum.y + gap_;
        preferred += list.preferred.y + gap_;
    }
    result.minimum = {width, minimum};
    result.preferred = {width, preferred};
    return result;
}

void multi_step_input_control::append_self_and_focus_chain(control_list& chain) {
    if (list_)
        chain.push_back(SP<control>(list_.get()));
    control::append_self_and_focus_chain(chain);
}
