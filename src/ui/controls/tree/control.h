// The retained user-interface element: every window, page, container and widget is a control in a
// tree under its window's root. Children are ordered by layer; the state and layout passes visit only
// marked subtrees; bounds changes invalidate; a subtree follows its root onto a window.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/base/color.h"
#include "core/containers/tracked_vector.h"
#include "core/memory/ref_counted.h"
#include "platform/geometry.h"
#include "platform/px_event.h"
#include "ui/controls/commands/command.h"
#include "ui/controls/input/gesture_recognizer.h"
#include "ui/controls/registry/property.h"
#include "ui/controls/tree/control_animation.h"
#include "ui/controls/tree/control_key.h"
#include "ui/controls/tree/drag_handler.h"

class command_map;
class control_class_info;
class control_listener;
class px_input_client;
class px_render_context;
class theme;
class theme_match_result;
class window;
struct context_rule;
struct control_message;
struct drag_data;
struct resize_handle;
enum class message_kind : int32_t;

class control;
// The lists the dispatchers build hold a reference to each control, so a handler may take
// controls out of the tree while the list is walked.
using control_list = std::vector<SP<control>>;

// The sizes a control answers for an offered size.
struct measure_result {
    vec2 minimum;
    vec2 maximum{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    vec2 preferred;
};

// Main thread only. Reference-counted: the parent holds one reference to each child.
class control : public ref_counted, public property_holder {
public:
    control();

    // The record of "control" (no properties of its own), the root of every class chain.
    static const control_class_info& class_record();

    // --- The tree ---

    // The child must have no parent. Takes a reference, matches the subtree against this control's
    // theme, attaches it to this control's window and links it after the siblings of its layer.
    void add_child(control* child);
    // The child must be this control's. The child may be destroyed here.
    void remove_child(control* child);
    // Puts one of this control's children after the other children of its layer. It stays in the
    // tree: focus, theme and window are untouched.
    void move_child_to_end(control* child);
    // Relinks (and themes again) only when the neighbours no longer fit the new layer.
    void set_layer(int32_t layer);

    int32_t layer() const { return layer_; }
    control* parent() const { return parent_; }
    control* first_child() const { return first_child_; }
    control* last_child() const { return last_child_; }
    control* next_sibling() const { return next_sibling_; }
    control* prev_sibling() const { return prev_sibling_; }
    // The focus path's link. Only the focus operations set it; this sets the link alone, with no
    // notices.
    void set_focused_child(control* child) { focused_child_ = child; }

    // --- Geometry ---

    // In the parent's coordinates; for a root, in window coordinates.
    const rect& bounds() const { return bounds_; }
    void set_bounds(const rect& r);
    // Keeps the size.
    void set_position(vec2 p);
    rect local_rect() const { return {0, 0, width(), height()}; }
    double width() const { return bounds_.x1 - bounds_.x0; }
    double height() const { return bounds_.y1 - bounds_.y0; }
    rect bounds_in_window() const;
    // As bounds_in_window, clamped to every ancestor's bounds on the way up.
    rect visible_bounds_in_window() const;
    void invalidate();
    bool visible() const { return visible_; }
    void set_visible(bool v);

    // --- Passes ---

    void mark_layout_dirty();
    void mark_state_dirty();
    // The state pass over this subtree: on_update_state where marked.
    void update_state();
    // The layout pass over this subtree: on_layout where marked, a parent before its children.
    void update_layout();
    bool state_dirty() const { return state_dirty_; }
    bool descendant_state_dirty() const { return descendant_state_dirty_; }
    bool layout_dirty() const { return layout_dirty_; }
    bool descendant_layout_dirty() const { return descendant_layout_dirty_; }

    // --- Window ---

    ::window* window() const { return window_; }
    // Moves the subtree to w (or detaches it), carrying running animations along.
    void set_window(::window* w);
    // Device pixels per unit: the native window's scale in the per-monitor modes, else the system's.
    double dpi_scale() const;
    // Called by the window when its scale changes.
    void scale_changed();

    // --- Theming ---

    // The theme class text (not copied; it must outlive the control's use of it), or null for the
    // class record's name.
    const char* class_text() const { return class_text_; }
    // class_text, else the class record's name.
    const char* class_name() const;
    ::theme* theme() const { return theme_.get(); }
    uint64_t attributes() const { return attributes_; }
    // Resets the themed properties of the old theme, then matches this subtree against the new one.
    void set_theme(::theme* t);
    // Stores the pointer; the same pointer changes nothing, even when the text it points to did.
    // With a theme, the old rules' values are reset and the subtree matched again (descendants'
    // parent selectors may name the class).
    void set_class(const char* text);
    // Matches the control again; false without a theme or when no rule matched.
    bool rematch(bool animate);
    // The children first, then the control; answers the control's own rematch.
    bool rematch_subtree(bool animate);
    void rematch_and_invalidate();
    // Every property the control accepts from themes goes back to its default, its running animation
    // cancelled first.
    void reset_themed_properties();
    // Attribute changes match the subtree again (hover on a parent reaches rules that name it in
    // their parent selectors). set_attribute_mask answers whether the bits changed.
    bool set_attribute_mask(uint64_t bits, bool animate);
    void add_attributes(uint64_t bits, bool animate);
    void remove_attributes(uint64_t bits, bool animate);
    void set_attributes(uint64_t bits, bool on, bool animate);
    void toggle_attributes(uint64_t bits, bool animate);
    // Replaces the lightness bit by the one the colour's HSV value picks, without animation.
    void set_lightness_attributes(rgba8 color);

    // --- The builder's key ---

    // The key of the builder that made this control (none for an unkeyed one); a render matches a
    // keyed builder only with a control of an equal key.
    const control_key& key() const { return key_; }
    void set_key(control_key key) { key_ = std::move(key); }

    // --- Listeners and animations ---

    void add_listener(control_listener* l);
    // A listener that goes away before its control leaves with this; safe while the listeners are
    // being told something.
    void remove_listener(control_listener* l);
    tracked_vector<control_listener*>& listeners() { return listeners_; }
    // Calls f on every listener present when the walk starts; f may remove listeners or add others
    // (those it adds are not visited).
    template <class F>
    void for_each_listener(F&& f) {
        for (auto it = listeners_.begin(), end = listeners_.end(); !(it == end); ++it)
            f(**it);
    }
    tracked_vector<std::unique_ptr<control_animation>>& animations() { return animations_; }
    // Replaces the running animation of the same property name in its place, else appends; the
    // first animation puts the control into its window's animated set.
    void add_animation(std::unique_ptr<control_animation> animation);
    // Deletes the first animation of the name and invalidates; the last one leaving takes the
    // control out of its window's animated set.
    void cancel_animation(substring property_name);
    control_animation* find_animation(substring property_name);
    // The window's timer: advances every animation, drops the finished ones and answers whether any
    // remains (the window forgets the control on false).
    bool advance_animations(double time);

    // --- Commands ---

    // Makes the command map from create_commands; the later of two commands with one name wins.
    void build_command_map();
    // Deletes the commands; the next find_command builds the map again.
    void discard_commands();

    // --- Focus navigation ---

    // Moves the focus to the next (or previous) visible focusable descendant, trying each at most
    // once; out receives the control that took it. False when none could take it.
    bool focus_next(bool forward, control** out);

    // --- Touch ---

    // None before the first touch event.
    gesture_recognizer* gestures() const { return gestures_.get(); }

    // --- Virtual operations ---

    // Message kind 0 goes to preview_event; other kinds answer false.
    virtual bool preview_message(message_kind kind, control_message& message);
    // Calls the operation of the kind and writes its answer into the message.
    virtual bool dispatch_message(message_kind kind, control_message& message);
    virtual bool preview_event(const px_event_t&) { return false; }
    // Touch events go through the control's gesture recogniser and come back as the mouse and wheel
    // events they stand for; other kinds answer false.
    virtual bool handle_event(const px_event_t& event);
    // Answers the key "control" with the class name.
    virtual bool query_context(const context_rule& query);
    virtual bool begin_composition(control_message&) { return false; }
    virtual bool commit_composition(control_message&) { return false; }
    virtual bool cancel_composition(control_message&) { return false; }
    virtual bool has_tool_tip(vec2 /*point*/) { return false; }
    // A non-zero key naming the spot under the point whose tool tip would show, so that moving to
    // another spot of one control (a table cell) changes the tip; 0 for none. Controls with one tip
    // answer 1 where has_tool_tip does.
    virtual uint64_t tool_tip_key(vec2 point) { return has_tool_tip(point) ? 1 : 0; }
    // The anchor comes in as the control's own rectangle; the tool tip is placed against it.
    virtual SP<control> create_tool_tip(vec2 point, rect& anchor);
    // Empty: the offered formats are refused.
    virtual std::string accepted_drop_format(vec2 /*point*/, const std::vector<std::string>& /*formats*/,
                                             int32_t /*flags*/) {
        return {};
    }
    virtual int32_t drag_enter(vec2 /*point*/, const drag_data& /*drag*/, int32_t /*operation*/) { return 0; }
    virtual int32_t drag_over(vec2 /*point*/, const drag_data& /*drag*/, int32_t /*operation*/) { return 0; }
    virtual void drag_leave() {}
    virtual int32_t drop(vec2 /*point*/, const drag_data& /*drag*/) { return 0; }
    // A drag inside the program: the target that follows the rest of the drag, or none.
    virtual SP<ref_counted> drop_target(vec2 /*point*/, const drag_data& /*drag*/, vec2 /*offset*/) {
        return nullptr;
    }
    virtual bool mouse_enter() { return false; }
    virtual bool mouse_hover(vec2 /*point*/) { return false; }
    virtual bool mouse_exit() { return false; }
    // Runs the named command when it is found and enabled in the context.
    virtual bool run_command(substring name, const value& args, const context_variable_map& context);
    virtual bool cursor_at(vec2 /*point*/, int32_t& cursor) {
        cursor = 0;
        return true;
    }
    // Builds the command map on first use.
    virtual command* find_command(substring name);
    virtual px_input_client* input_client() { return nullptr; }
    virtual const control_class_info& get_class_record() const;
    // Called once, when the first touch event makes the control's recogniser.
    virtual void configure_gestures(gesture_recognizer& /*recogniser*/) {}
    virtual void draw(px_render_context&, rect /*clip*/) {}
    virtual void draw_over(px_render_context&, rect /*clip*/) {}
    virtual bool clip_children_to_parent(px_render_context&, rect /*clip*/, vec2 /*offset*/) { return false; }
    virtual bool query_flag() { return false; }
    virtual bool needs_own_paint_scope() { return true; }
    virtual vec2 anchor_point() { return {0, height()}; }
    virtual measure_result measure(vec2 /*available*/) { return {}; }
    virtual void child_measure_changed(control*) {}
    // The point is in own coordinates; an override may adjust it.
    virtual bool hit_test(vec2& /*point*/) { return true; }
    virtual void on_window_changed() {}
    virtual void on_children_changed() {}
    virtual void on_ancestors_changed() {}
    // Passes the rectangle (own coordinates) up to the window; see the definition.
    virtual void invalidate_rect(rect r);
    virtual void on_update_state() {}
    virtual void on_layout() {}
    virtual bool prefers_unbatched_paint() { return false; }
    virtual bool is_focusable() { return false; }
    // Itself, then its focused child's chain: the root first, the focused control last.
    virtual void append_self_and_focus_chain(control_list& list);
    // Every control under the point (own coordinates) whose hit test succeeds, parents first.
    virtual void controls_at_point(vec2 point, control_list& list);
    // The focusable descendants in order; a focusable control's own descendants are left out.
    virtual void collect_focusable(control_list& list);
    virtual control* focused_child() const { return focused_child_; }
    virtual rect content_rect() { return local_rect(); }
    // The rectangle a focus highlight outlines, in own coordinates.
    virtual rect focus_highlight_rect() { return local_rect(); }
    // Appends newly made commands; the base asks every listener.
    virtual void create_commands(std::vector<std::unique_ptr<command>>& list);
    // point: in the root's (window) coordinates, or none for the focus chain.
    virtual void add_context_variables(context_variable_map& /*map*/, const vec2* /*point*/) {}
    // Appends the drag-tracking rectangles of the visible subtree in window coordinates: offset is
    // this control's place in the window, and every rectangle is clamped to clip (those left empty
    // are dropped).
    virtual void collect_resize_handles(vec2 offset, rect clip, std::vector<resize_handle>& list);
    // This control's own rectangles, in its own coordinates.
    virtual void add_resize_handles(std::vector<resize_handle>& /*list*/) {}
    // A press landed in one of this control's rectangles: the handler of the drag it starts, if any.
    virtual SP<drag_handler> drag_tracking_rect(int32_t id, const px_mouse_button_event_t& event);
    virtual void on_theme_changed() {}
    virtual void on_theme_properties_applied() {}
    virtual bool accepts_theme_property(substring /*name*/) { return true; }
    virtual void on_attributes_changed() {}
    virtual void on_focus_gained() {}
    virtual void on_focus_lost() {}
    virtual void on_scale_changed() {}
    virtual void add_theme_match_properties(theme_match_result&) {}

protected:
    // Stores a size a measure reads (a minimum size, a spacing), given in device-independent units,
    // as pixels; when that changes anything, the parent measures this control again.
    void set_scaled_measure_input(vec2& field, vec2 size);
    // Deletes the running animations and tells every listener.
    ~control() override;
    // The last reference went: the children are unlinked and released (they keep their window and
    // invalidate nothing), then the control is destroyed.
    void destroy() override;

private:
    void link_child(control* child);
    void unlink_child(control* child);
    void add_theme_to_subtree(control* child);
    // Sets a descendant flag on from and its ancestors.
    static void mark_descendant_dirty(control* from, bool control::*flag);

    int32_t layer_ = 0;
    ::window* window_ = nullptr;
    control* parent_ = nullptr;
    control* first_child_ = nullptr;
    control* last_child_ = nullptr;
    control* next_sibling_ = nullptr;
    control* prev_sibling_ = nullptr;
    control* focused_child_ = nullptr;
    tracked_vector<std::unique_ptr<control_animation>> animations_;
    tracked_vector<control_listener*> listeners_;
    control_key key_;
    rect bounds_;
    std::unique_ptr<::command_map> command_map_;
    std::unique_ptr<gesture_recognizer> gestures_;
    const char* class_text_ = nullptr;
    SP<::theme> theme_;
    uint64_t attributes_ = 0;
    bool visible_ = true;
    bool state_dirty_ = false;
    bool descendant_state_dirty_ = false;
    bool layout_dirty_ = false;
    bool descendant_layout_dirty_ = false;
};

// Calls f on every control of the subtree, children before their parent.
template <class F>
void for_each_post_order(control* root, F&& f) {
    for (control* c = root->first_child(); c; c = c->next_sibling())
        for_each_post_order(c, f);
    f(root);
}
