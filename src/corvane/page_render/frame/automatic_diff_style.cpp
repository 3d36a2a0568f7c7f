// The automatic diff style's wrapper: its threshold from the diff settings and its report after
// layout.
#include "corvane/page_render/frame/automatic_diff_style.h"

#include "core/concurrency/work_queue.h"
#include "corvane/diff/hunks/hunk_text.h"
#include "corvane/operations/settings/preference_defaults.h"
#include "platform/px_platform.h"
#include "render/text/unicode_font.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/view/environment/text_control_environment.h"
#include "ui/resources/settings/settings.h"

namespace {

// Room per column for the line numbers and the change mark.
constexpr int32_t column_extra_chars = 4;

} // namespace

void automatic_diff_style_handler::on_layout() {
    basic_container_control::on_layout();
    const file_diff_style wanted =
        width() >= threshold ? file_diff_style::side_by_side : file_diff_style::inline_hunks;
    if (wanted == current_style)
        return;
    current_style = wanted;
    if (!report)
        return;
    // After the layout pass: the report re-renders the page, which must not happen mid-layout.
    px_main_queue.post([report = report, wanted] { report(wanted); });
}

double automatic_diff_style_threshold(text_control_environment& environment) {
    // No syntax: the diff layers alone decide the font.
    const SP<settings> values = diff_view_settings(environment.settings_files, std::string());
    const SP<TextBufferView> view = make_sp<TextBufferView>(environment.create_buffer(), environment.views);
    view->options(values, false);
    auto min_chars = int32_t(prefs::auto_diff_style_min_chars.default_value);
    values->get_int(prefs::auto_diff_style_min_chars.key, min_chars);
    UnicodeFont* font = view->settings_record.layout.base_font;
    const float char_width = font ? font->char_width() : 0.0f;
    return double(2.0f * float(min_chars + column_extra_chars) * char_width);
}

SP<control> automatic_diff_style_builder::make() {
    SP<automatic_diff_style_handler> handler(new automatic_diff_style_handler(report, current_style));
    // The child is made by update's reconcile, as every later render brings it up to date.
    update(*handler);
    return handler;
}

void automatic_diff_style_builder::update(control& existing) {
    auto& handler = static_cast<automatic_diff_style_handler&>(existing);
    handler.report = report;
    handler.current_style = current_style;
    const double threshold = automatic_diff_style_threshold(environment);
    if (threshold != handler.threshold) {
        handler.threshold = threshold;
        handler.mark_layout_dirty();
    }
    if (child)
        reconcile_single_child(handler, *child);
    else if (control* old = handler.first_child())
        handler.remove_child(old);
}

bool automatic_diff_style_builder::accepts(control* existing) {
    return dynamic_cast<automatic_diff_style_handler*>(existing) != nullptr;
}
