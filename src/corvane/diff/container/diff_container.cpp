// Reconciling the diff container and keeping its scroll anchor.
#include "corvane/diff/container/diff_container.h"

#include "ui/controls/tree/focus.h"

size_t diff_hunk_count(const lexed_diff& diff, file_diff_style style) {
    return style == file_diff_style::inline_hunks ? diff.inline_blocks.size() : diff.side_by_side_blocks.size();
}

diff_container_builder::diff_container_builder(std::shared_ptr<lexed_diff> diff, diff_hunk_factory hunk_factory,
                                               file_diff_key key, file_diff_style style)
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
