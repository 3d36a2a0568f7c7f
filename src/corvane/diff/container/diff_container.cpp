// Reconciling the diff container and keeping its scroll anchor.
#include "corvane/diff/container/diff_container.h"

#include "corvane/diff/hunk/hunk_container.h"
#include "corvane/diff/hunks/render_hunks.h"
#include "corvane/diff/text/diff_text_control.h"
#include "text/buffer/view/text_buffer_view.h"
#include "ui/builders/containers/scroll_lookup.h"
#include "ui/controls/tree/focus.h"
#include "ui/widgets/scroll/scroll_target.h"

#include <cmath>
#include <cstdlib>

size_t diff_hunk_count(const lexed_diff& diff, file_diff_style style) {
    return style == file_diff_style::inline_hunks ? diff.inline_blocks.size()
                                                  : diff.side_by_side_blocks.size();
}

diff_container_builder::diff_container_builder(std::shared_ptr<lexed_diff> diff,
                                               diff_hunk_factory hunk_factory, file_diff_key key,
                                               file_diff_style style)
    : diff(std::move(diff)), hunk_factory(std::move(hunk_factory)), key(std::move(key)), style(style),
      revision(this->diff ? this->diff->revision : 0) {}

SP<control> diff_container_builder::create() {
    SP<diff_container_control> made(new diff_container_control);
    made->diff = diff;
    made->key = key;
    made->style = style;
    made->revision = revision;
    update(*made);
    return made;
}

bool diff_container_builder::can_update(control* existing) {
    auto* container = dynamic_cast<diff_container_control*>(existing);
    return container && container->key == key;
}

void diff_container_builder::update(control& existing) {
    auto& container = static_cast<diff_container_control&>(existing);
    update_basic(container);
    const bool unchanged = container.key == key && container.diff == diff && container.revision == revision &&
                           container.style == style && !container.ordered_children().empty();
    container.key = key;
    container.diff = diff;
    container.revision = revision;
    container.style = style;
    if (diff)
        container.set_entire_file(diff->entire_file);
    if (unchanged || !diff)
        return;
    while (!container.ordered_children().empty())
        container.remove_child(container.ordered_children().back().get());
    const size_t count = diff_hunk_count(*diff, style);
    for (size_t i = 0; i < count; ++i)
        if (const SP<control> made = hunk_factory ? hunk_factory(diff, i, style) : nullptr)
            container.insert_child(made.get(), int32_t(i));
    if (!container.focused_child() && !container.ordered_children().empty())
        focus(*container.ordered_children().front(), &container);
    container.restore_anchor();
}

namespace {

int64_t hunk_start(const lexed_diff& diff, file_diff_style style, size_t index) {
    return style == file_diff_style::inline_hunks ? inline_line_offset(diff, index)
                                                  : side_by_side_line_offset(diff, index);
}

diff_text_control* first_text_under(control* c) {
    return c && c->first_child() ? first_diff_text_control(*c->first_child()) : nullptr;
}

control* root_of(control& c) {
    control* root = &c;
    while (root->parent())
        root = root->parent();
    return root;
}

} // namespace

void diff_container_control::set_entire_file(bool entire_file) {
    if (entire_file == entire_file_)
        return;
    const bool leaving = entire_file_;
    entire_file_ = entire_file;
    scroll_data_source* source = parent() ? find_scroll_data_source(parent()) : nullptr;
    if (!source || ordered_children().empty())
        return;
    const double top = source->scroll_offset(true).y;
    if (leaving) {
        diff_text_control* text = first_text_under(this);
        if (!text || !diff)
            return;
        const rect r = visible_rect_in_scroll_areas(source, text);
        const double line_height = text->view().line_height();
        if (line_height <= 0)
            return;
        const double middle = top + source->viewport_size().y / 2;
        const int64_t line = std::max<int64_t>(0, int64_t(std::floor((middle - r.y0) / line_height)));
        const size_t count = diff_hunk_count(*diff, style);
        if (count == 0)
            return;
        size_t nearest = 0;
        for (size_t i = 1; i < count; ++i)
            if (std::llabs(hunk_start(*diff, style, i) - line) <
                std::llabs(hunk_start(*diff, style, nearest) - line))
                nearest = i;
        anchor_hunk = int32_t(nearest);
        anchor_line = std::max<int64_t>(0, line - hunk_start(*diff, style, nearest));
        anchor_offset = {0, r.y0 + row_position(*text, line).y - top};
    } else {
        const size_t index =
            anchor_hunk >= 0 && size_t(anchor_hunk) < ordered_children().size() ? size_t(anchor_hunk) : 0;
        auto* box = dynamic_cast<hunk_container*>(ordered_children()[index].get());
        diff_text_control* text = first_text_under(box);
        if (!box || !text)
            return;
        anchor_hunk = 0;
        anchor_line = box->line_offset();
        anchor_offset = {0, visible_rect_in_scroll_areas(source, text).y0 - top};
    }
    anchor_pending = true;
}

void diff_container_control::restore_anchor() {
    if (!anchor_pending)
        return;
    control* box = anchor_hunk >= 0 && size_t(anchor_hunk) < ordered_children().size()
                       ? ordered_children()[size_t(anchor_hunk)].get()
                       : nullptr;
    diff_text_control* text = first_text_under(box ? box : this);
    scroll_data_source* source = parent() ? find_scroll_data_source(parent()) : nullptr;
    if (text && source) {
        // The new hunk boxes have no place yet: lay the tree out before measuring where they are.
        root_of(*this)->update_layout();
        const rect r = visible_rect_in_scroll_areas(source, text);
        const double y = r.y0 + row_position(*text, anchor_line).y - anchor_offset.y;
        source->scroll_to({source->scroll_offset(true).x, y}, false, true);
    }
    if (box)
        focus(*box, this);
    anchor_pending = false;
    anchor_hunk = 0;
    anchor_line = 0;
    anchor_offset = {};
}
