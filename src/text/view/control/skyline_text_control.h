// skyline_text_control: the multi-line text control that shows and edits one TextBufferView. Its
// owner follows it through a handler; its construction record carries the shared text services.
#pragma once

#include "core/json/json_value.h"
#include "render/text/canvas.h"
#include "ui/controls/tree/control.h"
#include "ui/html/color/color_modifier.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class FontFactory;
class MetaInfoManager;
class SnippetManager;
class SyntaxFinder;
class TextBufferView;
class caret_control;
class command;
class completion_loader;
class recent_entry_list;
class resource_loader;
class settings_loader;
class window_factory;
struct context_rule;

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
};

class skyline_text_control : public control {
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
        virtual bool unused_query() { return false; }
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
    // Re-derives what depends on the effective background colour.
    void apply_color_scheme();
    // Cancels a pending typed auto-complete request.
    void hide_auto_complete();

    TextBufferView& view() const { return *view_; }
    const text_control_init_data& init_data() const { return init_; }

    uint32_t deleted_line_texture() const { return deleted_line_texture_; }
    void set_deleted_line_texture(uint32_t texture);
    const color_modifier& background_modifier() const { return background_modifier_; }
    void set_background_modifier(const color_modifier& modifier);

    void mark_carets_dirty();
    void mark_phantoms_dirty();
    void mark_annotations_dirty();

    // The view's gutter width, on whole device pixels.
    double gutter_width();
    // The left edge of the part of the control the scroll area shows.
    double visible_origin_x = 0;
    // Where the view last asked to scroll to.
    vec2 scroll_anchor_offset;
    vec2 scroll_position;
    // The caret children (placed by the caret pass).
    std::vector<caret_control*> carets;

    // control
    // Key presses hide the pointer while typing; the event always passes on.
    bool preview_event(const px_event_t& event) override;
    void draw(px_render_context& context, rect clip) override;
    void draw_over(px_render_context& context, rect clip) override;
    void on_layout() override;
    bool is_focusable() override { return true; }
    void create_commands(std::vector<std::unique_ptr<command>>& list) override;
    bool run_command(substring name, const value& args, const context_variable_map& context) override;
    void on_scale_changed() override { mark_carets_dirty(); }
    void on_window_changed() override { hide_auto_complete(); }
    void on_focus_gained() override;
    void on_focus_lost() override;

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

protected:
    ~skyline_text_control() override;
    // Placing carets, phantoms and annotations: their own passes.
    virtual void update_carets() {}
    virtual void update_phantoms() {}
    virtual void update_annotations() {}

private:
    void register_callbacks();
    void text_changed();
    void selection_changed();
    void check_indentation();
    bool focused() const;

    SP<TextBufferView> view_;
    text_control_init_data init_;
    handler* handler_ = nullptr;
    bool carets_dirty_ = false;
    bool phantoms_dirty_ = false;
    bool annotations_dirty_ = false;
    double caret_blink_start_ = 0;
    std::array<uint8_t, 4> background_rgba_{};
    std::u32string placeholder_;
    color_modifier background_modifier_;
    uint32_t deleted_line_texture_ = 0;
};
