// The console panel's tree, its log lines and where it scrolls.
#include "text/builders/fields/console_control.h"

#include "core/concurrency/log_message_router.h"
#include "core/text/unicode.h"
#include "core/text/url_passwords.h"
#include "platform/px_event.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/builders/fields/text_builder.h"
#include "text/builders/fields/widget_settings.h"
#include "text/view/environment/text_control_environment.h"
#include "ui/controls/containers/themed_container_control.h"
#include "ui/controls/containers/themed_grid_container_control.h"
#include "ui/controls/tree/focus.h"
#include "ui/resources/settings/settings.h"
#include "ui/widgets/scroll/scroll_area_control.h"

namespace {

// One for every console: a line logged from inside an append (by the buffer, the layout or a
// listener) would otherwise append into the append under way.
bool appending_line = false;

SP<builder_text_control> make_log_view(text_control_environment& environment) {
    SP<TextBufferView> view = make_sp<TextBufferView>(environment.create_buffer(), environment.views);
    SP<builder_text_control> text =
        make_sp<builder_text_control>(view.get(), environment.init_data(), builder_text_control::flags{});
    SP<settings> values = make_sp<settings>();
    values->set(substring("word_wrap"), value(true));
    values->set(substring("spell_check"), value(false));
    if (environment.settings_files)
        add_widget_settings_layers(*values, *environment.settings_files);
    view->options(values, true);
    text->set_class("text_area_control");
    view->buffer().read_only = true;
    return text;
}

} // namespace

console_control::console_control(log_message_router* router, text_control_environment* environment)
    : router_(router), text_(make_log_view(*environment)) {
    SP<themed_container_control> panel(new themed_container_control);
    panel->set_class("panel_control console_panel");
    SP<themed_grid_container_control> grid(new themed_grid_container_control(1, 1));
    grid->set_class("panel_grid_control");
    grid->row_weights()[0] = 1.0f;
    grid->column_weights()[0] = 1.0f;
    SP<scroll_area_control> area(new scroll_area_control(text_.get(), text_.get()));
    // Growing text keeps a view at the end there; one scrolled to the top may move.
    area->keep_top = false;
    grid->add_child(area.get(), 0, 0, 5);
    panel->add_child(grid.get());
    add_child(panel.get());
    focus(*text_, this);

    if (!router_)
        return;
    router_->add_listener(this);
    router_->replay(this);
}

console_control::~console_control() {
    if (router_)
        router_->remove_listener(this);
}

measure_result console_control::measure(vec2 available) {
    return first_child() ? first_child()->measure(available) : control::measure(available);
}

void console_control::on_layout() {
    control* panel = first_child();
    if (!panel)
        return;
    const bool first_layout = panel->bounds().y1 - panel->bounds().y0 == 0;
    panel->set_bounds(local_rect());
    // A console that is just being shown opens at its last line.
    if (first_layout)
        scroll_to_end();
}

bool console_control::preview_event(const px_event_t& event) {
    if (event.kind != px_event_key || !event.key.down || (event.key.modifiers & px_mod_keys) != 0)
        return false;
    if (event.key.key_code != px_key_enter && event.key.key_code != px_key_keypad_enter)
        return false;
    scroll_to_end();
    return true;
}

void console_control::scroll_to_end() {
    TextBufferView& view = text_->view();
    view.set_viewport_position({view.target_position.x, view.scroll_limit().y}, false);
}

void console_control::on_log(const source_location&, const char* line) {
    if (appending_line)
        return;
    appending_line = true;
    SP<TextBufferView> view(&text_->view());
    TextBuffer& buffer = view->buffer();
    buffer.read_only = false;

    // Log lines may carry remote URLs; their passwords are not shown.
    std::string shown = strip_url_passwords(line);
    if (shown.empty() || shown.back() != '\n')
        shown.push_back('\n');
    const std::u32string characters = utf8_to_utf32(substring(shown));
    buffer.insertCharacters(buffer.size(), u32_range(characters), true, false);
    // The text always ends in a line break, so its last line is empty and not a log line.
    const int64_t excess = buffer.line_count() - 1 - kept_lines;
    if (excess > 0) {
        text_region oldest{0, buffer.text_point(int32_t(excess), 0, 1), -1.0};
        buffer.eraseCharacters(oldest);
    }
    if (buffer.edit_depth() == 0)
        buffer.clear_undo();

    buffer.read_only = true;
    appending_line = false;
}

SP<control> console_builder::make() {
    SP<console_control> made = make_sp<console_control>(router, text_environment);
    update(*made);
    return made;
}

void console_builder::update(control& existing) {
    update_basic(existing);
}

bool console_builder::accepts(control* existing) {
    return dynamic_cast<console_control*>(existing) != nullptr;
}
