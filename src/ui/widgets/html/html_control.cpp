// The HTML control: building the document, layout per width and the measure cache, links, tool tips,
// the link cursor and its scroll-target answers.
#include "ui/widgets/html/html_control.h"

#include "ui/widgets/html/html_link.h"

#include "core/base/color.h"
#include "platform/pixel_snap.h"
#include "platform/px_event.h"
#include "ui/controls/registry/property_kinds.h"
#include "ui/controls/tree/window.h"
#include "ui/html/dom/html_atoms.h"
#include "ui/html/layout/layout.h"
#include "ui/html/style/cascade.h"
#include "ui/html/style/style_state.h"
#include "ui/widgets/labels/make_tool_tip.h"

#include <cmath>
#include <limits>

namespace {

// Holds an HTML text as a document, lays it out for a width on demand and answers measuring,
// clicks, tool tips and background queries from the result. set_html and set_style lead to
// build_document, which styles the document, drops the width caches and notifies the parent.
// layout_for_width then replaces layout_ only when the width differs from the last one. Measuring
// can leave layout_ at a trial width, so link_at and title_element_at first lay out for the
// control's own width.
constexpr std::int32_t primary_button = px_button_left;

property_table make_html_properties() {
    property_table table;
    register_property<html_control, color_modifier>(
        table, "background_modifier", [](const html_control& c) { return c.background_modifier(); },
        [](html_control& c, color_modifier m) { c.set_background_modifier(m); }, color_modifier{});
    return table;
}

} // namespace

html_control::html_control(image_source_reader image_reader) : image_reader_(std::move(image_reader)) {}

html_control::~html_control() {
    // Pending reads keep the loader alive; they must not call back into a control that is gone.
    if (image_loader_)
        image_loader_->on_all_loaded = nullptr;
    // The layout's runs point at nodes and styles of the document, so it is emptied first.
    layout_ = {};
    document_.reset();
}

const control_class_info& html_control::class_record() {
    static const control_class_info record =
        make_class_record("html_control", make_html_properties(), &control::class_record());
    return record;
}

const control_class_info& html_control::get_class_record() const {
    return class_record();
}

void html_control::set_background_modifier(const color_modifier& modifier) {
    if (!modifier.differs(background_modifier_))
        return;
    background_modifier_ = modifier;
    invalidate();
}

void html_control::set_html(std::string text, std::int32_t parse_mode) {
    // Without the document_ test, an empty text set first would equal the initial source_ and no
    // document would be built.
    if (document_ && text == source_ && parse_mode == parse_mode_)
        return;
    // The old layout and document view the old text: they go before it does.
    layout_ = {};
    document_.reset();
    source_ = std::move(text);
    parse_mode_ = parse_mode;
    build_document();
}

void html_control::set_style(const html_control_style_info& style) {
    if (style == style_)
        return;
    style_ = style;
    // Before the first set_html there is nothing to restyle; build_document uses the stored style
    // later.
    if (document_)
        build_document();
}

void html_control::drop_layout_caches() {
    laid_out_width_ = -1;
    for (measure_entry& entry : measure_cache_)
        entry.width = -1;
}

void html_control::build_document() {
    drop_layout_caches();
    if (!image_loader_) {
        image_loader_ = SP<px_image_loader>(new px_image_loader(image_reader_));
        // The loader is kept for later documents too. The callback holds a bare this, which is why
        // the destructor clears it.
        image_loader_->on_all_loaded = [this](bool used_placeholder) {
            // Sizes measured with a placeholder no longer hold, so the caches go before the parent
            // is told and may measure again. Otherwise a repaint is enough.
            if (used_placeholder) {
                drop_layout_caches();
                if (parent())
                    parent()->child_measure_changed(this);
            }
            invalidate();
            if (on_images_loaded)
                on_images_loaded();
        };
    }
    if (!font_factory_)
        font_factory_ = std::make_unique<px_font_factory>();
    // Set before the document is made and styled, since its faces come from this factory.
    font_factory_->font_options = theme_font_options(style_.font_options);

    layout_ = {};
    document_ = std::make_unique<zarirevu::document>(font_factory_.get(), image_loader_.get());
    if (parse_mode_ == 1)
        document_->load_text(substring(source_));
    else
        document_->load_html(substring(source_));

    zarirevu::element_node* root = document_->root();
    if (root && !style_.classes.empty()) {
        const atom* class_name = zarirevu::predefined_atoms().class_name;
        // The attribute only views its text, so the joined names live in a member. Style classes
        // "popup" and an own class "dark" give "popup dark".
        root_classes_ = style_.classes;
        if (const substring* own = root->attribute(class_name)) {
            root_classes_ += ' ';
            root_classes_.append(own->begin, own->length());
        }
        // Has to precede apply_styles, or selectors naming these classes would not match the root.
        root->set_attribute(class_name, substring(root_classes_));
    }

    zarirevu::style_state initial;
    initial.line_height = {1, css_unit::em};
    document_->apply_styles(substring(zarirevu::builtin_style_sheet), substring(style_.css), initial);

    // Reads the root's computed background, so it has to follow apply_styles.
    set_lightness_attributes(color_from_argb(root_background()).to_rgba8());
    invalidate();
    if (parent())
        parent()->child_measure_changed(this);
}

argb_color html_control::root_background() const {
    if (!document_ || !document_->root())
        return zarirevu::no_color;
    return document_->root()->style.background_color;
}

void html_control::layout_for_width(double width) {
    if (width == laid_out_width_)
        return;
    // Recorded even without a document; build_document resets it, so a document made later is
    // still laid out for the same width.
    laid_out_width_ = width;
    if (!document_) {
        layout_ = {};
        return;
    }
    // No width, or an unbounded one, lays out as wide as the content wants.
    const double document_width =
        width > 0 && std::isfinite(width) ? width / ui_scale : std::numeric_limits<double>::max();
    // A control width of 300 at ui_scale 1.5 lays out 200 document units wide.
    layout_ = zarirevu::layout_document(*document_, document_width);
}

measure_result html_control::measure(vec2 available) {
    // An entry measured at 500 with a content width of 320 also answers 400, but not 300. A hit
    // returns without touching layout_, which may belong to another width.
    for (const measure_entry& entry : measure_cache_) {
        if (entry.width < 0)
            continue;
        // A narrower width at which the content still fits lays out the same.
        if (entry.width == available.x || (available.x < entry.width && available.x >= entry.size.x))
            return {{0, 0}, entry.size, entry.size};
    }
    layout_for_width(available.x);
    const double dpi = dpi_scale();
    // Rounds up to whole device pixels so that the reported size does not cut the content: 100.2
    // at a dpi scale of 2 becomes 201 / 2 = 100.5.
    const vec2 size{std::ceil(layout_.size.x * ui_scale * dpi) / dpi,
                    std::ceil(layout_.size.y * ui_scale * dpi) / dpi};
    measure_cache_[next_measure_entry_] = {available.x, size};
    // The 4 must match the length of measure_cache_. Entries are overwritten in turn, so a fifth
    // new width replaces the first.
    next_measure_entry_ = (next_measure_entry_ + 1) % 4;
    return {{0, 0}, size, size};
}

zarirevu::document_point html_control::to_document(vec2 window_point) const {
    const rect origin = bounds_in_window();
    return {(window_point.x - origin.x0) / ui_scale, (window_point.y - origin.y0) / ui_scale};
}

std::optional<std::string> html_control::link_at(vec2 window_point) {
    layout_for_width(width());
    const zarirevu::dom_node* node = zarirevu::node_at_point(layout_, to_document(window_point));
    const zarirevu::element_node* link = zarirevu::find_ancestor_by_tag(node, zarirevu::predefined_atoms().a);
    if (!link)
        return std::nullopt;
    // A link element without "href" counts as no link, and the search does not go on to an outer
    // one.
    const substring* href = link->attribute(zarirevu::predefined_atoms().href);
    if (!href)
        return std::nullopt;
    // Copied, because the attribute views memory of the document, which a link handler may replace
    // through set_html.
    return href->to_string();
}

void html_control::preload_images() {
    if (!document_ || !image_loader_)
        return;
    const zarirevu::html_atoms& names = zarirevu::predefined_atoms();
    // The returned textures are not needed here; asking for them is what starts the reads.
    for (const zarirevu::element_node* image : document_->elements_by_tag(names.img))
        if (const substring* source = image->attribute(names.src))
            image_loader_->get_texture(*source);
}

void html_control::run_link(const std::string& target, const px_event_t& event) {
    follow_html_link(*this, target, event, document_is_own_, on_link);
}

bool html_control::handle_event(const px_event_t& event) {
    if (event.kind != px_event_mouse_button || event.button.button != primary_button)
        return control::handle_event(event);
    // Primary-button events are consumed either way, but a link runs only for a click_count of 0.
    if (event.button.click_count != 0)
        return true;
    if (const std::optional<std::string> target = link_at(event.button.position))
        run_link(*target, event);
    return true;
}

bool html_control::cursor_at(vec2 point, int32_t& cursor) {
    if (link_at(point))
        cursor = link_cursor_kind;
    // True off a link as well, with cursor left as the caller set it.
    return true;
}

const zarirevu::element_node* html_control::title_element_at(vec2 window_point,
                                                             zarirevu::document_point& document_point) {
    layout_for_width(width());
    document_point = to_document(window_point);
    const atom* title = zarirevu::predefined_atoms().title;
    const zarirevu::dom_node* node = zarirevu::node_at_point(layout_, document_point);
    // Climbs from the innermost node, so a nested title wins over an outer one, and an empty title
    // falls through to the next ancestor.
    for (const zarirevu::dom_node* at = node; at; at = at->parent) {
        if (!at->is_element())
            continue;
        const auto* element = static_cast<const zarirevu::element_node*>(at);
        const substring* text = element->attribute(title);
        if (text && !text->empty())
            return element;
    }
    return nullptr;
}

bool html_control::has_tool_tip(vec2 point) {
    zarirevu::document_point document_point;
    return title_element_at(point, document_point) != nullptr;
}

SP<control> html_control::create_tool_tip(vec2 point, rect& anchor) {
    zarirevu::document_point document_point;
    const zarirevu::element_node* element = title_element_at(point, document_point);
    if (!element)
        return {};
    const zarirevu::document_rect span = zarirevu::line_span_at(layout_, document_point);
    const rect origin = bounds_in_window();
    // The inverse of to_document: scale first, then add the control's origin. At ui_scale 2 with
    // the origin at 30, a span starting at 10 is anchored at 50.
    anchor = {span.x0 * ui_scale + origin.x0, span.y0 * ui_scale + origin.y0, span.x1 * ui_scale + origin.x0,
              span.y1 * ui_scale + origin.y0};
    // The attribute needs no null check, since title_element_at returns only elements that have a
    // title.
    return make_tool_tip(theme(), element->attribute(zarirevu::predefined_atoms().title)->view());
}

vec2 html_control::line_step() {
    return {ui_scaled(10), ui_scaled(10)};
}

bool html_control::background_color(rgba8& out) {
    const bool has_document = document_ != nullptr;
    // Without a document, out still receives the modified white, so has_light_background can
    // ignore the returned flag.
    const ::color base = has_document ? color_from_argb(root_background()) : ::color{1, 1, 1, 1};
    out = background_modifier_.apply(base).to_rgba8();
    return has_document;
}

bool html_control::has_light_background() {
    rgba8 color;
    background_color(color);
    // One channel at 0x80 or above is enough: pure blue counts as light, a grey of 0x7F does not.
    return color.red() >= 0x80 || color.green() >= 0x80 || color.blue() >= 0x80;
}
