// skyline_text_control: the multi-line text control that shows and edits one TextBufferView. Its
// owner follows it through a handler; its construction record carries the shared text services.
#pragma once

#include "core/json/json_value.h"
#include "platform/px_clipboard.h"
#include "platform/px_input_client.h"
#include "render/text/canvas.h"
#include "text/view/completions/completion_owner.h"
#include "text/view/control/caret_control.h"
#include "ui/controls/tree/control.h"
#include "ui/html/color/color_modifier.h"
#include "ui/widgets/scroll/scroll_target.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class FontFactory;
class fold_button_control;
class MetaInfoManager;
class SnippetManager;
class SyntaxFinder;
class TextBufferView;
class command;
class completion_loader;
class recent_entry_list;
class resource_loader;
class settings_loader;
class text_control_popup_window;
class annotation_html_control;
class auto_complete_handler;
struct typing_settings;
class window_factory;
struct context_rule;
struct text_control_parts;

// The services a text control is made with; none is owned by the control.
struct text_control_init_data {
    resource_loader* resources = nullptr;
    settings_loader* settings = nullptr;
    recent_entry_list* recent_completions = nullptr;
    SyntaxFinder* syntax_finder = nullptr;
    SnippetManager* snippet_manager = nullptr;
    MetaInfoManager* meta_info_manager = nullptr;
    completion_loader* completions = nullptr;
    // Kept for the controls the text control makes; not read by it.
    window_factory* windows = nullptr;
    FontFactory* fonts = nullptr;
    // Its text commands and its buffer's inline diff phantoms (text_control_parts.h); without them
    // the control answers no text command and its buffer shows no inline diff.
    const text_control_parts* parts = nullptr;
};

class settings;

// The widget settings files, in the order their layers are added.
const std::array<const char*, 6>& widget_settings_files();
// The view's "syntax" setting is exactly path.
bool syntax_is(const SP<settings>& values, substring path);

class skyline_text_control : public control,
                             public scroll_target,
                             public px_selection_callback,
                             public px_input_client,
                             public completion_owner {
public:
    // The owner's view of the control; every operation does nothing (or answers false) by default.
    class handler {
    public:
        virtual ~handler() = default;
        virtual void add_commands(std::vector<std::unique_ptr<command>>& /*list*/) {}
        virtual void text_modified() {}
        virtual void selection_modified() {}
        virtual void text_loaded() {}
        virtual void reverted() {}
        virtual void reloaded() {}
        virtual void buffer_notice_a() {}
        virtual void buffer_notice_b() {}
        virtual void focus_gained() {}
        virtual void focus_lost() {}
        // A non-empty name replaces the command about to run.
        virtual std::pair<std::string, value> rewrite_command(const std::string& /*name*/,
                                                              const value& /*args*/) {
            return {};
        }
        virtual void command_ran(const std::string& /*name*/, const value& /*args*/) {}
        virtual bool query_context(const context_rule& /*rule*/) { return false; }
        virtual void hover(int64_t /*position*/, int32_t /*side*/) {}
    };

    // The view must have a buffer; the control keeps a reference to it.
    skyline_text_control(TextBufferView* view, text_control_init_data init);

    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    // Replaces (and deletes) the handler; null is allowed.
    void assign_handler(handler* h);
    handler* current_handler() const { return handler_; }
    void set_placeholder(std::u32string text);
    const std::u32string& placeholder() const { return placeholder_; }
    // The foreground a quarter of the way to the background, as the placeholder is drawn.
    rgba8 placeholder_color() const;
    // Re-derives what depends on the effective background colour.
    void apply_color_scheme();
    // Cancels a pending typed auto-complete request and hides the completion list.
    void hide_auto_complete();
    // The completion list: its handler, committing its row, and what the move commands ask of it.
    auto_complete_handler& completion_handler();
    int commit_completion();
    void maybe_cancel_auto_complete();
    bool auto_complete_shown() { return auto_complete_state() == 3; }
    bool auto_complete_moved();
    bool auto_complete_first_selected();
    bool auto_complete_last_selected();
    void auto_complete_select_next();
    void auto_complete_select_previous();
    // 0 explicit (the command), 1 typing; the default text goes in when an explicit request finds nothing.
    virtual void show_auto_complete_window(int reason, int flags, std::string default_text);

    TextBufferView& view() const { return *view_; }
    const text_control_init_data& init_data() const { return init_; }

    uint32_t deleted_line_texture() const { return deleted_line_texture_; }
    void set_deleted_line_texture(uint32_t texture);
    const color_modifier& background_modifier() const { return background_modifier_; }
    void set_background_modifier(const color_modifier& modifier);

    void mark_carets_dirty();
    void mark_phantoms_dirty();
    void mark_annotations_dirty();

    // The view's gutter width, on whole device pixels; controls that draw a gutter of their own
    // answer its width.
    double gutter_width() override;
    // Where layout point (0, 0) of the text lies in the control: after the gutter and the centring
    // offset, on whole device pixels.
    vec2 text_origin();
    // The left edge of the part of the control the scroll area shows.
    double visible_origin_x = 0;
    // The scroll anchor: the remembered point, and its offset from the start of the anchored line.
    vec2 scroll_anchor_offset;
    vec2 scroll_anchor_point;
    // Typing replaces the character after the caret.
    bool overwrite = false;
    // Bits of the open popup: 1 hide on focus loss, 2 on a selection change, 4 and 8 on a click or
    // wheel, 0x10 while completing, 32 on typing.
    uint32_t popup_flags = 0;
    // The one popup; shown by show_popup, gone after hide_popup.
    SP<text_control_popup_window> popup;
    // The closest the pointer came to the popup since it was shown.
    double popup_min_distance = 0;
    // The notes shown at the right of the visible lines, by their text.
    const std::unordered_map<const std::string*, SP<annotation_html_control>>& annotation_controls() const {
        return annotation_controls_;
    }
    bool annotation_popup_open() const { return annotation_popup_open_; }
    // Opens the popup listing every annotation of the note's row.
    void add_annotation_popup(annotation_html_control* note) override;
    // Where a point of the control lies: 1 text, 2 gutter, 3 beyond the line's end; and the position.
    std::pair<int32_t, int64_t> hover_zone(vec2 point);
    // The CSS of the notes: the view's face and size, the scheme's popup CSS, the notes' own CSS.
    std::string annotation_stylesheet();
    // Hides any popup first, then places this one; flags as popup_flags.
    void show_popup(text_control_popup_window* window, uint32_t flags);
    void hide_popup() override;
    // Places the popup again; hides it when its place cannot be shown.
    void reposition_popup() override;
    // popup_owner
    control& popup_anchor() override { return *this; }
    TextBufferView& popup_view() override { return *view_; }
    bool shows_popup(const text_control_popup_window* window) const override { return popup.get() == window; }
    uint32_t open_popup_flags() const override { return popup_flags; }
    bool text_background(rgba8& color) override { return background_color(color); }
    // completion_owner
    SnippetManager* completion_snippets() const override { return init_.snippet_manager; }
    completion_loader* completion_files() const override { return init_.completions; }
    recent_entry_list* recent_completions() const override { return init_.recent_completions; }
    // The fold buttons: 0 shown, 1 about to show, 2 fading out, 3 hidden.
    int32_t fold_button_state = 3;
    double fold_button_fade_start = 0;
    // One button per foldable visible line, in the gutter left of the line numbers
    // (text_control_fold_buttons.cpp).
    virtual void update_fold_buttons();
    virtual void start_fold_button_animation();
    // Gives every button the opacity of the state at time; whether the fade must keep running.
    bool update_fold_button_opacity(double time);
    const std::vector<SP<fold_button_control>>& fold_buttons() const { return fold_buttons_; }
    // The pointer left the control: shown buttons start fading, buttons about to show stay hidden.
    bool mouse_exit() override;

    // The name, and a blank and the compact JSON of args unless they are null.
    static std::string format_command_text(substring name, const value& args);

    // Rebuilds the layers values reads through: the general files, the syntax's own file, then the
    // widget files it already had. The caller announces the change.
    virtual void load_settings_files(const SP<settings>& values, substring syntax_path);
    // The whole text as UTF-8.
    std::string text() const;
    // Replaces the text and forgets the undo history.
    void set_text(substring text, bool select_all);

    // Sizes: the preferred height follows the text, with room past the end when the view asks.
    measure_result measure(vec2 available) override;
    measure_result size_for_width(vec2 available);
    double min_line_height();
    // The body of "toggle_overwrite".
    void toggle_overwrite_mode();
    scroller* current_scroller() const { return scroller_; }
    vec2 visible_text_size() const { return visible_text_size_; }

    // scroll_target
    void set_scroller(scroller* s) override { scroller_ = s; }
    void set_visible_rect(const rect& visible, const rect& destination) override;
    // Anchors the line at the top of the point, so edits above it do not move what is shown.
    void set_scroll_position(vec2 position) override;
    vec2 scroll_position() override;
    vec2 line_step() override;
    vec2 overscroll_after() override;
    bool keeps_overscroll() override;
    bool scrolls_horizontally() override;
    bool has_light_background() override;
    bool background_color(rgba8& color) override;
    // One per shown caret, in region order (placed by the caret pass).
    struct caret_entry {
        int32_t region_index = 0;
        float width = 0;
        bool empty = true;
        SP<caret_control> caret;
        // Layout coordinates on device pixels.
        vec2 position;
    };
    std::vector<caret_entry> carets;
    // The wrappers of the visible phantoms, by phantom id.
    const std::unordered_map<uint64_t, SP<phantom_wrapper_control>>& phantom_controls() const {
        return phantom_controls_;
    }
    // A drag hovers over the control: its caret shows where a drop would go (drag_point, in the
    // control's own coordinates).
    bool drag_hover = false;
    vec2 drag_point;

    // Pointer selection. Points are in window coordinates. A press selects through a drag handler
    // the window runs until the release; without a window nothing is selected.
    void drag_select_normal(vec2 point, int32_t button, bool additive, bool subtractive, bool extend,
                            bool by_lines);
    // Also opens a result of build or search output ("result_file_regex", "result_line_regex").
    void drag_select_words(vec2 point, int32_t button, bool additive, bool subtractive);
    void drag_select_columns(vec2 point, int32_t button, bool additive, bool subtractive);
    // Installed by an owner that opens results: (path, line, column, message).
    std::function<void(const std::string& path, int32_t line, int32_t column, const std::u32string& message)>
        result_callback;
    // Focuses the control as the focus leaf.
    void take_focus();
    // Layout point (0, 0) of the text in window coordinates.
    vec2 window_text_origin();
    // The text position under a window point.
    int64_t position_at_window_point(vec2 point);
    // The field shows bullets for its text ("password"): it never serves it to other programs.
    bool masks_text() const;
    // Selected text may be dragged out ("drag_text", on by default), unless the text is masked.
    bool drags_text() const;
    // 2 on a dark colour scheme, else 1: the I-beam kinds.
    int32_t text_cursor_kind() const;

    // Drop target: plain text is inserted where it is dropped.
    std::string accepted_drop_format(vec2 point, const std::vector<std::string>& formats,
                                     int32_t flags) override;
    int32_t drag_enter(vec2 point, const drag_data& drag, int32_t operation) override;
    int32_t drag_over(vec2 point, const drag_data& drag, int32_t operation) override;
    void drag_leave() override;
    int32_t drop(vec2 point, const drag_data& drag) override;
    // The arrow over a selection that can be dragged and over the gutter, else the I-beam.
    bool cursor_at(vec2 point, int32_t& cursor) override;
    // Where a drop at a window point lands, or -1 when the point is inside the selection (a drop
    // there is refused). The refusal and the insert position use the same point.
    int64_t drop_position(vec2 point);

    // px_selection_callback: the selection clipboard serves the "primary" regions.
    void primary_text(std::string& out) override;
    void retain() override { add_ref(); }
    void lose_primary() override;

    // control
    // Key presses hide the pointer while typing; the event always passes on.
    bool preview_event(const px_event_t& event) override;
    // Typed characters, pointer moves for the fold buttons and popups, the selection clipboard;
    // touch through the base.
    bool handle_event(const px_event_t& event) override;
    // A sideways swipe drags (selects, as the left button would); any other swipe scrolls.
    void configure_gestures(gesture_recognizer& recogniser) override { recogniser.horizontal_drag = true; }
    // Context rules about the text, its selection, completion, popups and the view's settings.
    bool query_context(const context_rule& rule) override;
    void draw(px_render_context& context, rect clip) override;
    void draw_over(px_render_context& context, rect clip) override;
    void on_layout() override;
    bool is_focusable() override { return true; }
    void create_commands(std::vector<std::unique_ptr<command>>& list) override;
    bool run_command(substring name, const value& args, const context_variable_map& context) override;
    void on_scale_changed() override { mark_carets_dirty(); }
    // Out of its window the control no longer serves the selection clipboard.
    void on_window_changed() override;
    void on_focus_gained() override;
    void on_focus_lost() override;
    // Hovering a note opens its row's popup; the handler hears the zone and position.
    bool mouse_hover(vec2 point) override;

    // Provisional input: tentative edits kept or undone as a whole.
    bool begin_composition(control_message& message) override;
    bool commit_composition(control_message& message) override;
    bool cancel_composition(control_message& message) override;
    px_input_client* input_client() override { return this; }

    // px_input_client (text_control_input_method.cpp).
    bool has_marked_text() override;
    px_text_range marked_range() override;
    void unmark_text() override;
    px_text_range selected_range() override;
    std::vector<px_text_range> selected_ranges() override;
    void set_selected_ranges(const std::vector<px_text_range>& ranges) override;
    void begin_composition() override;
    void commit_composition() override;
    void cancel_composition() override;
    void insert_text(std::string_view utf8, px_text_range range) override;
    void replace_ranges(const std::u32string& text, std::vector<px_text_range>& ranges) override;
    void set_marked_text(std::string_view utf8, px_text_range selected) override;
    std::string text_in_range(px_text_range range) override;
    vec2 point_for_position(int64_t position) override;
    int64_t position_at_point(vec2 window_point) override;
    rect rect_for_position(int64_t position) override;
    std::pair<std::string, double> font() override;
    double line_height() override;

    // Operations of this class.
    virtual bool paints_background() { return true; }
    // Paints under the text; blame and merge views use it.
    virtual void draw_background(px_render_context&, Canvas&) {}
    // Draws the gutter in the column; the rectangles behind caret lines go to highlights.
    virtual void draw_gutter(Canvas& canvas, rect dirty, rect column, bool focused,
                             std::vector<rect>& highlights);
    virtual bool is_multi_line() { return true; }
    // Runs the newest recorded command with edits again, as often as it was merged.
    void repeat_last_command();
    // Pastes the selection clipboard at the text under a window point (nothing in the gutter);
    // the caret then follows the pasted text and the control takes the focus.
    void paste_selection_clipboard(vec2 point);
    // Opens the context menu at point (window units); (-1, -1) opens it under the last caret. A
    // misspelt word under the point heads the menu with its corrections.
    void show_context_menu(vec2 point);
    // A pointer move over the control or its completion list. Flag 4 hides the popup at once;
    // flag 8 once the pointer moved half a line further than it came.
    void popup_pointer_moved(const px_event_t& event) override;

protected:
    ~skyline_text_control() override;
    // Placing carets, phantoms and annotations: their own passes.
    virtual void update_carets();
    // Keeps one wrapper per visible phantom, reused by phantom id.
    virtual void update_phantoms();
    // Keeps one note per annotated visible row, at the right of its line.
    virtual void update_annotations();
    // Hooks of the popup, the completion list and the input method; nothing to do without them.
    virtual bool has_popup();
    virtual bool popup_follows_view();
    virtual void hide_popup_on_focus_loss();
    virtual bool completion_anchor_out_of_view() { return false; }
    virtual void end_text_input();
    // After hide_popup forgot the popup.
    virtual void popup_hidden() {}
    // The selection clipboard's copy (no status text) and its paste at the carets.
    virtual void copy_to_primary();
    virtual void paste_primary();
    // The completion list: 0 idle, 1 requested, 2 a list, 3 a list in its window.
    virtual int auto_complete_state();
    virtual bool snippet_has_next_field();
    virtual bool snippet_has_prev_field();
    // A snippet's tab trigger right before the carets names exactly one snippet.
    virtual bool has_snippet_to_expand();
    // The control's timers (the typed completion request, the caret's blink); tests run them by hand.
    virtual SP<ref_counted> set_timeout(std::function<void()> function, int delay_ms);
    virtual void cancel_timeout(const SP<ref_counted>& handle);
    void update_caret_animation();
    // Forgets the pending timers without cancelling them (their maker cancels them itself).
    void drop_timers() {
        auto_complete_timer_ = nullptr;
        caret_timer_ = nullptr;
    }
    // The control is the focus leaf of a window.
    virtual bool holds_focus() const;

private:
    void register_callbacks();
    void view_changed();
    bool type_character(uint32_t code_point);
    bool completion_space_refused(const std::u32string& text);
    void decide_auto_complete(const typing_settings& t, char32_t c, char32_t prev);
    void pointer_moved(const px_event_t& event);
    bool query_table_key(int key, const context_rule& rule);
    // which: 0 the region's text, 1 from its line's start, 2 to its line's end.
    bool text_test(int which, const context_rule& rule);
    bool in_documentation_comment(int64_t position);
    double caret_blink_period() const;
    int32_t caret_shape(bool empty_region) const;
    bool wraps_at_visible_width() const;
    vec2 preferred_size(vec2 extent, double visible_height);
    void text_changed();
    void selection_changed();
    // Lines that still owe their highlighting are lexed in slices between input events, and the
    // control repaints when a slice changed lines it shows.
    void schedule_background_lexing();
    void lex_in_background();
    void check_indentation();

    SP<TextBufferView> view_;
    text_control_init_data init_;
    handler* handler_ = nullptr;
    bool carets_dirty_ = false;
    bool phantoms_dirty_ = false;
    bool annotations_dirty_ = false;
    double caret_blink_start_ = 0;
    bool inverse_caret_seen_ = false;
    scroller* scroller_ = nullptr;
    SP<ref_counted> auto_complete_timer_;
    SP<ref_counted> caret_timer_;
    SP<ref_counted> lexing_timer_;
    vec2 visible_text_size_;
    std::array<uint8_t, 4> background_rgba_{};
    std::u32string placeholder_;
    // An input method's composition is open in the buffer; the control itself is changing it.
    bool composing_ = false;
    bool own_composition_edit_ = false;
    color_modifier background_modifier_;
    uint32_t deleted_line_texture_ = 0;
    std::unordered_map<uint64_t, SP<phantom_wrapper_control>> phantom_controls_;
    bool showing_popup_ = false;
    std::unordered_map<const std::string*, SP<annotation_html_control>> annotation_controls_;
    // In order of their lines.
    std::vector<SP<fold_button_control>> fold_buttons_;
    bool annotation_popup_open_ = false;
    double annotation_line_height_ = 0;
    vec2 annotation_max_size_;
    // The completion list and the request waiting for the one being computed.
    std::unique_ptr<auto_complete_handler> auto_complete_;
    bool completion_pending_ = false;
    int completion_pending_reason_ = 0;
    int completion_pending_flags_ = 0;
    std::string completion_pending_default_;
    void completion_result(int result, int reason, const std::string& default_text);
};
