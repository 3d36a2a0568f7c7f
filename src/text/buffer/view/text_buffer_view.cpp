// The view's life, its settings and callbacks, and where it is scrolled to.
#include "text/buffer/view/text_buffer_view.h"

#include "core/concurrency/work_queue.h"
#include "render/text/unicode_font.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/view/view_fonts.h"
#include "text/syntax/schemes/styler_manager.h"
#include "ui/resources/settings/settings.h"

#include <atomic>
#include <cmath>
#include <mutex>

namespace {

// Ties a view to its buffer, selection, settings object and control for as long as it lives. The
// constructors register the view with the buffer and make its first layout; the destructor undoes
// those ties, since the callbacks hold a bare pointer to the view. Attached settings flow through
// applyOptions into the settings record, the syntax, the styler and the layout, and then on to the
// refresh callbacks. Scrolling records a target position and leaves the movement to
// scroll_handler. View ids come from an atomic counter that is raised before it is read, so the
// first is 1.
int32_t next_view_id() {
    static std::atomic<int32_t> counter{0};
    return ++counter;
}

} // namespace

TextBufferView::TextBufferView(SP<TextBuffer> buffer, const view_services& services)
    : TextBufferView(buffer, services, nullptr) {}

TextBufferView::TextBufferView(SP<TextBuffer> buffer, const view_services& services,
                               SP<TextBufferSelection> shared)
    : view_id(next_view_id()), settings_record(services.fonts), services_(services),
      buffer_(std::move(buffer)) {
    if (services_.schemes)
        styler = services_.schemes->default_styler();
    // Must be set before make_renderer, which reads the selection's folds both to look for a
    // layout to share and to make a new one.
    selection_ = shared ? std::move(shared) : buffer_->add_selection();
    buffer_->add_view(this);
    buffer_->add_reload_keeper(this, [this] { return keep_state_for_reload(); });
    make_renderer();
}

TextBufferView::~TextBufferView() {
    buffer_->remove_callbacks(this);
    buffer_->remove_view(this);
    release_renderer();
    // The settings object is shared and may outlive the view, while its change callback captures
    // this.
    if (settings_)
        settings_->clear_on_change(this);
}

// Attaching the object already held does nothing, so its values are not applied again. Passing
// null detaches and leaves the last applied values in the record. The refresh flag is kept in the
// callback and so governs later changes too.
void TextBufferView::options(SP<settings> values, bool refresh) {
    if (values == settings_)
        return;
    if (settings_)
        settings_->clear_on_change(this);
    settings_ = std::move(values);
    if (!settings_)
        return;
    settings_->add_on_change(this, [this, refresh] { applyOptions(refresh); });
    applyOptions(refresh);
}

void TextBufferView::applyOptions(bool refresh) {
    if (!settings_)
        return;
    buffer_->apply_settings(settings_);
    // Read before the record is overwritten, so that wrapping being switched on can be told from
    // wrapping that was on already.
    const bool wrapped = settings_record.layout.word_wrap;
    apply_view_settings(settings_record, settings_, services_.syntaxes, services_.schemes);
    const std::string& path = settings_record.layout.syntax_path;
    // A buffer with syntax_locked set keeps its syntax whatever path the settings name.
    if (!path.empty() && !buffer_->syntax_locked && services_.syntaxes) {
        SP<Syntax> syntax = services_.syntaxes->get_syntax(path);
        if (syntax && syntax != buffer_->storage().syntax())
            buffer_->set_syntax(syntax);
    }
    if (services_.schemes) {
        const std::string& name = settings_record.layout.color_scheme_name;
        SP<Styler> loaded =
            name.empty() ? services_.schemes->default_styler() : services_.schemes->load_color_scheme(name);
        // Stylers are compared by the selector styler behind them, so a reload that yields the
        // same one keeps the current object.
        if (!styler || &loaded->selector_styler() != &styler->selector_styler())
            styler = loaded;
    }
    update_renderer();
    // When wrapping has just come on, a sideways scroll goes back to 0 and the height is kept.
    // This follows update_renderer, so a handler that asks for the layout meets the new one.
    if (!wrapped && settings_record.layout.word_wrap && target_position.x != 0)
        set_viewport_position({0, target_position.y}, false);
    if (refresh && services_.main_queue) {
        // Weak: a refresh still queued must not keep the view past its owner and the services.
        weak_ref<TextBufferView> self(this);
        services_.main_queue->post([self] {
            if (SP<TextBufferView> view = self.lock())
                view->run_refresh_callbacks();
        });
    }
}

std::pair<std::string, float> TextBufferView::font_settings() const {
    if (!settings_)
        return {"Consolas", font_request_pixels(10)};
    const font_request request = read_font_request(*settings_);
    return {request.face, font_request_pixels(request.size)};
}

const scope_style* TextBufferView::style_for_scope(substring name) {
    if (!styler)
        return nullptr;
    Syntax& syntax = *buffer_->storage().syntax();
    const scope_name* path = nullptr;
    {
        // The lock is held while the lexer is realised and the name interned, and released before
        // the style lookup, which needs just the path pointer.
        std::lock_guard<std::mutex> lock(syntax.lock());
        path = realised_lexer(syntax).intern_path(name);
    }
    return path ? styler->style_for_scope(path) : nullptr;
}

float TextBufferView::line_height() const {
    const UnicodeFont* font = settings_record.layout.base_font;
    return (font ? font->line_height : 0) + settings_record.layout.line_padding_top +
           settings_record.layout.line_padding_bottom;
}

void TextBufferView::set_viewport_position(vec2 pos, bool animate) {
    if (pos == target_position)
        return;
    // With the view at rest, a move of at most one line height plus 1 jumps instead of animating:
    // at a line height of 20, a distance of 21 jumps and 22 may animate. During a running scroll
    // the caller's choice stands.
    if (displayed_position == target_position) {
        const double distance = std::hypot(pos.x - target_position.x, pos.y - target_position.y);
        if (distance <= double(line_height()) + 1.0)
            animate = false;
    }
    target_position = pos;
    if (scroll_handler) {
        scroll_handler(pos, animate);
        // The handler can write to target_position itself; for an animated move the destination is
        // put back afterwards.
        if (animate)
            target_position = pos;
    }
}

void TextBufferView::set_viewport_y(double y, bool animate) {
    set_viewport_position({target_position.x, std::floor(y)}, animate);
}

void TextBufferView::add_activation_callback(const void* owner, std::function<void()> callback) {
    activation_callbacks_.add(owner, std::move(callback));
}

void TextBufferView::add_refresh_callback(const void* owner, std::function<void()> callback) {
    refresh_callbacks_.add(owner, std::move(callback));
}

void TextBufferView::add_layout_callback(const void* owner, std::function<void()> callback) {
    layout_callbacks_.add(owner, std::move(callback));
}

void TextBufferView::remove_callbacks(const void* owner) {
    activation_callbacks_.remove_owner(owner);
    refresh_callbacks_.remove_owner(owner);
    layout_callbacks_.remove_owner(owner);
}

// Moving a pending file read to the front of the queue belongs to the file source; a buffer
// without one has nothing to hurry.
void TextBufferView::activated() {
    notify_callbacks(activation_callbacks_);
}
