// The text control's construction, callbacks, handler, theme properties and deferred work.
#include "text/view/control/skyline_text_control.h"

#include "platform/px_clipboard.h"
#include "platform/px_event.h"
#include "platform/px_input.h"
#include "platform/px_timeouts.h"
#include "render/texture/texture_cache.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/selection/region_keys.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/view/completions/auto_complete_handler.h"
#include "text/view/control/fold_button_control.h"
#include "text/view/control/text_control_parts.h"
#include "text/view/popup/annotation_html_control.h"
#include "text/view/popup/text_control_popup_window.h"
#include "ui/controls/commands/command.h"
#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/registry/property_kinds.h"
#include "ui/controls/tree/animation_clock.h"
#include "ui/controls/tree/focus.h"
#include "ui/controls/tree/window.h"
#include "ui/resources/settings/settings.h"

namespace {

// Both entries write through the class's own setters, so a value set by name gets the same
// equality test, texture counting and repaint as a direct call. The last argument is the default:
// no texture (0) and an unchanged color_modifier.
property_table make_text_control_properties() {
    property_table table;
    register_property<skyline_text_control, uint32_t>(
        table, "deleted_line_texture", [](const skyline_text_control& c) { return c.deleted_line_texture(); },
        [](skyline_text_control& c, uint32_t t) { c.set_deleted_line_texture(t); }, 0u);
    register_property<skyline_text_control, color_modifier>(
        table, "background_modifier", [](const skyline_text_control& c) { return c.background_modifier(); },
        [](skyline_text_control& c, color_modifier m) { c.set_background_modifier(m); }, color_modifier{});
    return table;
}

} // namespace

// The record is a function-local static: built on the first call, then shared, and chained to the
// base class's record.
const control_class_info& skyline_text_control::class_record() {
    static const control_class_info record =
        make_class_record("skyline_text_control", make_text_control_properties(), &control::class_record());
    return record;
}

const control_class_info& skyline_text_control::get_class_record() const {
    return class_record();
}

skyline_text_control::skyline_text_control(TextBufferView* view, text_control_init_data init)
    : view_(view), init_(init) {
    register_callbacks();
    if (init_.parts && init_.parts->install_inline_diff)
        init_.parts->install_inline_diff(view_->buffer(), view_->services(), init_);
    // The view tells its control where to scroll: through the scroll area when there is one.
    view_->scroll_handler = [this](vec2 position, bool animate) {
        if (parent())
            parent()->child_measure_changed(this);
        if (scroller_) {
            scroller_->scroll_to(position, animate, true);
            return;
        }
        // Without a scroll area the position is kept here, and the view's scroll anchor starts over.
        scroll_anchor_offset = position;
        scroll_anchor_point = position;
        // The anchor region is put at text position 0, so the offset from the anchored line equals
        // the whole position: scrolling to y 300 stores offset 300 from the first line. Leaving an
        // older region there would add that line's own place to the offset.
        region_entry& anchor = view_->selection()->keyed_regions()[region_key("scroll_position")];
        anchor.regions.regions = {{0, 0}};
        anchor.flags = 4096;
    };
    view_->add_refresh_callback(this, [this] { view_changed(); });
    // Carets and phantoms are placed in layout coordinates, so a new layout makes both stale, and
    // the parent has to measure the control again.
    view_->add_layout_callback(this, [this] {
        invalidate();
        mark_carets_dirty();
        mark_phantoms_dirty();
        if (parent())
            parent()->child_measure_changed(this);
    });
    // No scroller, completion list or popup exists yet, so this first call just records the
    // background and the lightness attributes derived from it.
    apply_color_scheme();
}

// The callbacks capture a raw this and are registered under it as their key; the destructor's
// remove_callbacks(this) takes them off by that key. The owner's handler uses its own address as
// key, so it can be swapped without touching these.
void skyline_text_control::register_callbacks() {
    TextBuffer& buffer = view_->buffer();
    buffer.add_load_callback(this, [this] {
        text_changed();
        mark_carets_dirty();
        check_indentation();
    });
    buffer.addModifiedCallback(this, [this] {
        text_changed();
        maybe_cancel_auto_complete();
    });
    // The view is passed along because the selection belongs to a view, not to the buffer.
    buffer.add_selection_callback(this, view_.get(), [this] {
        selection_changed();
        maybe_cancel_auto_complete();
    });
    buffer.add_handler_callback_a(this, [this] { hide_auto_complete(); });
    buffer.add_spelling_callback(this, [this] { invalidate(); });
    buffer.add_phantoms_callback(this, [this] {
        mark_phantoms_dirty();
        mark_carets_dirty();
        invalidate();
        if (parent())
            parent()->child_measure_changed(this);
    });
}

// The view and buffer are shared and may outlive the control, so whatever points back here is
// undone while the members still exist. Virtual calls made from here stop at this class's
// versions, whatever a subclass overrides.
skyline_text_control::~skyline_text_control() {
    px_forget_input_client(this);
    hide_popup();
    hide_auto_complete();
    auto_complete_.reset();
    // This goes straight to px_cancel_timeout, so a subclass whose set_timeout returns handles of
    // its own has to call drop_timers before destruction gets here.
    if (caret_timer_)
        px_cancel_timeout(caret_timer_);
    if (lexing_timer_)
        px_cancel_timeout(lexing_timer_);
    view_->scroll_handler = nullptr;
    TextBuffer& buffer = view_->buffer();
    // The handler's callbacks hold a raw pointer to it and must be gone before the delete below.
    if (handler_)
        buffer.remove_callbacks(handler_);
    buffer.remove_callbacks(this);
    view_->remove_callbacks(this);
    if (deleted_line_texture_)
        px_release_texture(deleted_line_texture_);
    delete handler_;
}

// Takes ownership of h; null just detaches the current handler. Passing the handler already in
// place registers it afresh and does not delete it.
void skyline_text_control::assign_handler(handler* h) {
    TextBuffer& buffer = view_->buffer();
    // Unhooking comes before registering: with the same handler passed again, the reverse order
    // would strip the callbacks just added.
    if (handler_)
        buffer.remove_callbacks(handler_);
    if (h) {
        buffer.addModifiedCallback(h, [h] { h->text_modified(); });
        buffer.add_selection_callback(h, view_.get(), [h] { h->selection_modified(); });
        buffer.add_handler_callback_a(h, [h] { h->buffer_notice_a(); });
        buffer.add_handler_callback_b(h, [h] { h->buffer_notice_b(); });
        buffer.add_load_callback(h, [h] { h->text_loaded(); });
        buffer.add_revert_callback(h, [h] { h->reverted(); });
        buffer.add_reload_callback(h, [h] { h->reloaded(); });
    }
    // The member is switched before the old handler is deleted, so code reached from its
    // destructor does not find a dangling pointer here.
    handler* previous = handler_;
    handler_ = h;
    if (previous != h)
        delete previous;
}

void skyline_text_control::set_placeholder(std::u32string text) {
    if (text == placeholder_)
        return;
    placeholder_ = std::move(text);
    invalidate();
}

// The modifier is copied into the view's settings record first, because the effective background
// is computed from that record. When the four resulting bytes are unchanged nothing else is
// refreshed. There is no repaint from here; a caller that needs one invalidates itself.
void skyline_text_control::apply_color_scheme() {
    view_->settings_record.background_modifier = background_modifier_;
    const std::array<uint8_t, 4> rgba = background_rgba(view_->settings_record);
    if (rgba == background_rgba_)
        return;
    background_rgba_ = rgba;
    set_lightness_attributes(view_->settings_record.globals.background.to_rgba8());
    // The scroll bars and the completion list are drawn against this background too.
    if (scroller_)
        scroller_->refresh_bar_style();
    if (auto_complete_)
        auto_complete_->update_appearance();
    if (popup && popup->refresh_style())
        reposition_popup();
}

void skyline_text_control::hide_auto_complete() {
    // The timer goes before the state test: a typed request may still be waiting while the list is
    // idle (state 0), and the early return below would let it fire later.
    if (auto_complete_timer_) {
        cancel_timeout(auto_complete_timer_);
        auto_complete_timer_ = nullptr;
    }
    if (!auto_complete_ || auto_complete_->state() == 0)
        return;
    // A request deferred behind the one being computed would open the list again.
    completion_pending_ = false;
    completion_pending_reason_ = 0;
    completion_pending_flags_ = 0;
    completion_pending_default_.clear();
    auto_complete_->hide();
    // A popup placed beside the list goes back to its own place.
    if (popup)
        reposition_popup();
}

// The control holds one reference to its texture, released on replacement or in the destructor; 0
// means none. The equality test also protects the count: given texture 7 while holding 7,
// releasing first could drop the last reference before the retain.
void skyline_text_control::set_deleted_line_texture(uint32_t texture) {
    if (texture == deleted_line_texture_)
        return;
    if (deleted_line_texture_)
        px_release_texture(deleted_line_texture_);
    deleted_line_texture_ = texture;
    if (texture)
        px_retain_texture(texture);
    invalidate();
}

void skyline_text_control::set_background_modifier(const color_modifier& modifier) {
    if (modifier == background_modifier_)
        return;
    background_modifier_ = modifier;
    apply_color_scheme();
    invalidate();
}

// Marking sets a flag and asks for layout; on_layout does the work, so several marks before one
// layout cost a single pass.
void skyline_text_control::mark_carets_dirty() {
    carets_dirty_ = true;
    mark_layout_dirty();
}

void skyline_text_control::mark_phantoms_dirty() {
    phantoms_dirty_ = true;
    mark_layout_dirty();
}

void skyline_text_control::mark_annotations_dirty() {
    annotations_dirty_ = true;
    mark_layout_dirty();
}

// Each flag is cleared before its pass runs, so a mark made during the pass survives to the next
// layout. A pass that marks a later one, carets marking phantoms for instance, is served in this
// same layout.
void skyline_text_control::on_layout() {
    if (carets_dirty_) {
        carets_dirty_ = false;
        update_carets();
    }
    if (phantoms_dirty_) {
        phantoms_dirty_ = false;
        update_phantoms();
    }
    if (annotations_dirty_) {
        annotations_dirty_ = false;
        update_annotations();
    }
}

void skyline_text_control::text_changed() {
    invalidate();
    mark_annotations_dirty();
    if (parent())
        parent()->child_measure_changed(this);
    // An edit from elsewhere ends a composition the input method still shows. Undoing the
    // composition would undo that edit too, as it came later: what was composed is kept instead.
    if (composing_ && !own_composition_edit_)
        view_->buffer().commit_provisional_edits();
    if (window() && holds_focus() && !focused_child())
        if (px_window_t* native = window()->native_window())
            px_cancel_composition(native);
}

// Carets alone leave the "primary" regions as they were, so the last real selection stays on
// offer. One non-empty region is enough: {3,3} with {5,9} replaces them.
void skyline_text_control::selection_changed() {
    if (window()) {
        TextBufferSelection& selection = *view_->selection();
        bool any = false;
        for (const text_region& r : selection.regions().regions)
            any = any || r.a != r.b;
        // A masked field never hands its text to other programs.
        if (any && !masks_text()) {
            selection.keyed_regions()[region_key("primary")].regions = selection.regions();
            px_announce_primary_selection(this);
        }
    }
    // The blink starts its period again from each selection change.
    caret_blink_start_ = animation_time();
    mark_carets_dirty();
    invalidate();
}

bool skyline_text_control::holds_focus() const {
    return window() && is_focus_leaf(*this);
}

// Runs after a load. A view without attached settings is left alone, and detection counts as on
// unless the setting turns it off.
void skyline_text_control::check_indentation() {
    const SP<settings>& layer = view_->attached_settings();
    if (!layer)
        return;
    bool detect = true;
    layer->get_bool("detect_indentation", detect);
    if (!detect)
        return;
    // Only the view's own layer counts: a parent's "tab_size" is a default, not the file's choice.
    const value own = layer->to_value();
    // A layer holding "tab_size": 2 stops here, even if detection would find another width; a
    // layer with neither key goes on to the command.
    if (own.is_object() &&
        (own.members().count("tab_size") || own.members().count("translate_tabs_to_spaces")))
        return;
    value::object args;
    // A message is asked for when the control has the focus, so a text loaded in the background is
    // handled quietly.
    args["show_message"] = value(holds_focus());
    run_command("detect_indentation", value(std::move(args)), {});
}

// The handler's commands come from the handler in place at this call; one assigned afterwards is
// not in the list built here.
void skyline_text_control::create_commands(std::vector<std::unique_ptr<command>>& list) {
    control::create_commands(list);
    bool is_widget = false;
    if (const SP<settings>& values = view_->attached_settings())
        values->get_bool("is_widget", is_widget);
    if (init_.parts && init_.parts->append_commands)
        init_.parts->append_commands(this, is_widget, list);
    if (handler_)
        handler_->add_commands(list);
}

bool skyline_text_control::preview_event(const px_event_t& event) {
    // Releases, events with key code 0 and a control outside a window leave the pointer as it is.
    if (event.kind != 0 || event.key.key_code == 0 || !event.key.down || !window())
        return false;
    bool hide = true;
    if (const SP<settings>& values = view_->attached_settings())
        values->get_bool("hide_pointer_while_typing", hide);
    if (hide)
        px_hide_cursor_while_typing(event.window);
    return false;
}
