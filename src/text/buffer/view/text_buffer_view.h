// TextBufferView: one view of a TextBuffer, what a text control shows and edits: its settings
// record, selection and folds, scroll position and zoom, the layout it shares with equal views,
// and the callbacks that tell its control to redraw or lay out again. Main thread only.
#pragma once

#include "core/json/json_value.h"

#include "core/memory/ref_counted.h"
#include "core/text/substring.h"
#include "platform/geometry.h"
#include "text/buffer/callbacks/callback_list.h"
#include "text/buffer/regions/region_set.h"
#include "text/buffer/view/token_layout.h"
#include "text/buffer/view/view_settings.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class FontFactory;
class Styler;
struct scope_style;
class StylerManager;
class TextBuffer;
class TextBufferSelection;
class settings;
class work_queue;

// What views are made with; every pointer may be null and must outlive the views.
struct view_services {
    FontFactory* fonts = nullptr;
    token_layout_factory* layouts = nullptr;
    view_syntax_source* syntaxes = nullptr;
    StylerManager* schemes = nullptr;
    // Where the refresh after applying settings is posted.
    work_queue* main_queue = nullptr;
};

class TextBufferView : public ref_counted {
public:
    TextBufferView(SP<TextBuffer> buffer, const view_services& services);
    // A view that shares another view's selection, and so its folds.
    TextBufferView(SP<TextBuffer> buffer, const view_services& services, SP<TextBufferSelection> shared);

    // From 1 for the life of the process.
    const int32_t view_id;
    // Told where to scroll, and whether to animate.
    std::function<void(vec2, bool)> scroll_handler;
    vec2 viewport_size;
    view_settings settings_record;
    SP<Styler> styler;
    bool caret_blink_phase = false;
    // The scroll position being moved to, and the one shown (moved by the control's animation).
    vec2 target_position;
    vec2 displayed_position;
    // Layout coordinates are window coordinates times the zoom.
    float zoom = 1.0f;

    // Settings: attaching applies at once and again on every change of the object.
    void options(SP<settings> values, bool refresh);
    void applyOptions(bool refresh);
    // The face and pixel size the settings ask for.
    std::pair<std::string, float> font_settings() const;
    // The style of a scope text in the view's colour scheme, interned in the syntax's path table
    // (realising the syntax first when needed); null without a styler or a table.
    const scope_style* style_for_scope(substring name);

    TextBuffer& buffer() const { return *buffer_; }
    const SP<TextBufferSelection>& selection() const { return selection_; }
    const SP<token_layout>& renderer() const { return renderer_; }
    float view_width() const { return view_width_; }
    const SP<settings>& attached_settings() const { return settings_; }
    // The view's state as a JSON object; keep_mode keeps "command_mode" and "inverse_caret_state".
    value getSessionOptions(bool keep_mode);
    // Applies a state: settings, zoom and scroll now, the selection and saved regions once the text
    // has loaded (at once for a buffer that has nothing to load).
    void readSessionOptions(const value& state);

    // Layout (text_buffer_view_layout.cpp).
    vec2 layout_extent();
    vec2 layout_extent_for_width(float width);
    vec2 scroll_limit();
    vec2 text_overflow();
    int64_t layout_to_text(vec2 point);
    int64_t window_to_text(vec2 point) { return layout_to_text({point.x * zoom, point.y * zoom}); }
    int64_t layout_to_text_upward(vec2 point);
    int64_t layout_to_text_downward(vec2 point);
    vec2 text_to_layout(int64_t pos);
    vec2 text_to_layout_at_x(int64_t pos, double xpos);
    bool point_in_selection(vec2 point);
    rect visible_rect() const;
    text_region visible_region();
    text_region visible_text_region();
    float line_numbers_width(bool line_numbers);
    float gutter_width();
    float layout_width() { return wrap_width_for(view_width_); }
    float wrap_width_for(float width);
    void set_view_width(float width);
    // What the view was made with; views made beside it share them.
    const view_services& services() const { return services_; }
    // The font's line height and both paddings.
    float line_height() const;
    // Pixels kept for the modification marks: 0 with the mini diff off.
    float mark_width() const;

    // Scrolling.
    void set_viewport_position(vec2 pos, bool animate);
    void set_viewport_y(double y, bool animate);

    // Renderers (text_buffer_view_layout.cpp).
    void make_renderer();
    void release_renderer() { renderer_ = nullptr; }
    void update_renderer();

    // Folds (text_buffer_view_folds.cpp).
    const region_set& folds() const;
    bool fold(text_region& r);
    bool fold_all(const std::vector<text_region>& regions);
    bool unfold(const text_region& r, std::vector<text_region>* removed = nullptr);
    void set_folds(SP<FoldData> folds);
    // What the folding rules offer: the foldable regions starting in r, folded text skipped; an
    // end of -1 is a fold still open where r ends.
    std::vector<text_region> list_folds(const text_region& r);
    std::vector<text_region> fold_buttons();
    int64_t fold_end_at(int64_t pos);
    int64_t enclosing_fold_start(const text_region& r);

    // The status text of the selection, find results and snippet field, such as "Line 3, Column 7"
    // or "2 of 5 matches" (selection_status_text.cpp).
    std::string selection_description();

    // Callbacks.
    void add_activation_callback(const void* owner, std::function<void()> callback);
    void add_refresh_callback(const void* owner, std::function<void()> callback);
    void add_layout_callback(const void* owner, std::function<void()> callback);
    void remove_callbacks(const void* owner);
    void activated();
    void run_refresh_callbacks() { notify_callbacks(refresh_callbacks_); }
    void run_layout_callbacks() { notify_callbacks(layout_callbacks_); }

protected:
    ~TextBufferView() override;

private:
    // Takes the state a reload of the buffer keeps, and returns what reads it back.
    std::function<void()> keep_state_for_reload();

    view_services services_;
    SP<TextBuffer> buffer_;
    SP<settings> settings_;
    float view_width_ = 0;
    SP<token_layout> renderer_;
    SP<TextBufferSelection> selection_;
    callback_list<void()> activation_callbacks_;
    callback_list<void()> refresh_callbacks_;
    callback_list<void()> layout_callbacks_;
};

// rect with its left edge moved right by x, and centred text when the view asks for it.
rect centred_text_rect(TextBufferView& view, float x, rect area);
