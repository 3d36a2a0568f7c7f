// The control that shows a small HTML document (release notes, commit and annotation popups, hints,
// dialog texts): laid out per width with a measure cache, painted, scrolled, with links, "title" tool
// tips and a link cursor.
#pragma once

#include "core/memory/ref_counted.h"
#include "ui/controls/html/px_font_factory.h"
#include "ui/controls/html/px_image_loader.h"
#include "ui/controls/tree/control.h"
#include "ui/html/color/color_modifier.h"
#include "ui/html/dom/document.h"
#include "ui/html/layout/layout_result.h"
#include "ui/widgets/scroll/scroll_target.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class control_class_info;
class px_render_context;

struct html_control_style_info {
    // A style sheet added to every document.
    std::string css;
    // Class names given to the root element.
    std::string classes;
    // Option bits for every font.
    std::int32_t font_options = 0;

    friend bool operator==(const html_control_style_info&, const html_control_style_info&) = default;
};

// Main thread.
class html_control : public control, public scroll_target {
public:
    static constexpr const char* broken_image_path = "res://Packages/Duduz - Uvozuzu/common/broken_image.png";

    // The loader made on the first build reads non-"data:" images through `image_reader`.
    explicit html_control(image_source_reader image_reader = nullptr);
    ~html_control() override;

    // "html_control" (parent "control") with "background_modifier".
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    // parse_mode 0 is HTML, 1 plain text shown as it is. The same text and mode change nothing once
    // a document exists.
    void set_html(std::string text, std::int32_t parse_mode = 0);
    void set_style(const html_control_style_info& style);
    const html_control_style_info& style() const { return style_; }

    // Whether the host wrote the document itself. Only then do "velv:" links run program commands;
    // documents carrying outside text (commit messages, annotations, downloaded notes) leave it off.
    void set_document_is_own(bool own) { document_is_own_ = own; }
    bool document_is_own() const { return document_is_own_; }

    // Receives every clicked link's target when set.
    std::function<void(substring target)> on_link;
    // After the loader's asynchronous images have all arrived.
    std::function<void()> on_images_loaded;

    const color_modifier& background_modifier() const { return background_modifier_; }
    void set_background_modifier(const color_modifier& modifier);

    // Lays the document out for a width in control units; nothing happens for the width laid out last.
    virtual void layout_for_width(double width);
    const zarirevu::layout_result& layout() const { return layout_; }
    zarirevu::document* document() const { return document_.get(); }

    // The "href" of the nearest link element under a point in window coordinates.
    std::optional<std::string> link_at(vec2 window_point);
    // Starts reading every image of the document.
    void preload_images();
    // Some image of the document is still being read.
    bool loading_images() const { return image_loader_ && image_loader_->pending() > 0; }

    bool handle_event(const px_event_t& event) override;
    bool has_tool_tip(vec2 point) override;
    SP<control> create_tool_tip(vec2 point, rect& anchor) override;
    bool cursor_at(vec2 point, int32_t& cursor) override;
    void draw(px_render_context& context, rect clip) override;
    measure_result measure(vec2 available) override;

    void set_scroller(scroller*) override {}
    void set_visible_rect(const rect&, const rect&) override {}
    void set_scroll_position(vec2 position) override { scroll_position_ = position; }
    vec2 scroll_position() override { return scroll_position_; }
    vec2 line_step() override;
    vec2 overscroll_before() override { return {1, 1}; }
    vec2 overscroll_after() override { return {1, 1}; }
    vec2 overscroll_margin() override { return {-1, -1}; }
    bool keeps_overscroll() override { return true; }
    bool scrolls_vertically() override { return true; }
    bool scrolls_horizontally() override { return true; }
    bool has_light_background() override;
    bool background_color(rgba8& color) override;

protected:
    void build_document();
    void drop_layout_caches();
    void draw_image(px_render_context& context, rect r, substring source);
    // For subclasses whose laid-out extent covers more than the document (room beside it).
    zarirevu::layout_result& editable_layout() { return layout_; }
    // The width last laid out for; -1 after the caches were dropped.
    double laid_out_width() const { return laid_out_width_; }

private:
    struct measure_entry {
        double width = -1;
        vec2 size;
    };

    // The element with a non-empty "title" under a point in window coordinates, and the point in
    // document units.
    const zarirevu::element_node* title_element_at(vec2 window_point,
                                                   zarirevu::document_point& document_point);
    zarirevu::document_point to_document(vec2 window_point) const;
    void run_link(const std::string& target, const px_event_t& event);
    // The root element's background; transparent without a document.
    argb_color root_background() const;

    image_source_reader image_reader_;
    zarirevu::layout_result layout_;
    double laid_out_width_ = -1;
    std::int32_t parse_mode_ = 0;
    std::unique_ptr<px_font_factory> font_factory_;
    // Declared after the factory and the loader: it goes first and gives its faces back.
    std::unique_ptr<zarirevu::document> document_;
    measure_entry measure_cache_[4];
    int next_measure_entry_ = 0;
    // The document's text nodes view it.
    std::string source_;
    // The root element's "class" attribute views it.
    std::string root_classes_;
    html_control_style_info style_;
    SP<px_image_loader> image_loader_;
    vec2 scroll_position_;
    color_modifier background_modifier_;
    bool document_is_own_ = false;
};
