// The file diff builder's update and the focus path it keeps across a body replacement.
#include "corvane/diff/file/file_diff_builder.h"

#include "ui/builders/lazy/lazy_container_control.h"
#include "ui/controls/tree/focus.h"

// Turns the description of one changed file into a control, and later applies a new description to
// the same control. make only constructs the control and then calls update, so a fresh control and
// a reused one get their header, state and body the same way. update installs the header first,
// then the collapsed state, then a body from one of the two body builders. A body that can be
// updated stays in place; when the permanent body has to be replaced, the two focus functions
// carry the focus over by child positions.
file_diff_builder::file_diff_builder(std::string path, std::unique_ptr<control_builder> header,
                                     std::unique_ptr<control_builder> body,
                                     std::function<void(bool)> on_toggle, bool collapsed)
    : path(std::move(path)), header(std::move(header)), body(std::move(body)),
      on_toggle(std::move(on_toggle)), collapsed(collapsed) {}

// With the focus in the first child of the third child of c, the result is {2, 0}. It is empty
// when c has no focused child.
std::vector<size_t> focus_positions_below(control& c) {
    std::vector<size_t> positions;
    for (control* level = &c; control* focused = level->focused_child(); level = focused) {
        size_t index = 0;
        for (control* sibling = level->first_child(); sibling && sibling != focused;
             sibling = sibling->next_sibling())
            ++index;
        positions.push_back(index);
    }
    return positions;
}

void focus_at_positions(control& c, const std::vector<size_t>& positions) {
    control* reached = &c;
    for (size_t wanted : positions) {
        control* child = reached->first_child();
        if (!child)
            return;
        for (size_t i = 0; i < wanted && child->next_sibling(); ++i)
            child = child->next_sibling();
        reached = child;
    }
    if (reached != &c)
        focus(*reached, &c);
}

SP<control> file_diff_builder::make() {
    SP<file_diff_control> made(new file_diff_control(path, on_toggle, collapsed));
    made->zero_width_measure = zero_width_measure;
    update(*made);
    return made;
}

void file_diff_builder::update(control& existing) {
    auto& diff = static_cast<file_diff_control&>(existing);
    diff.set_visible(visible);
    diff.set_class(theme_class);
    diff.discard_commands();
    diff.added_commands = added_commands;
    diff.is_staged = is_staged;
    diff.is_submodule = is_submodule;

    diff.set_header(header ? create_or_update_child(header.get(), diff.header()).get() : nullptr);
    diff.set_collapsed(collapsed);

    if (body) {
        if (diff.body() && body->can_update(diff.body())) {
            body->update(*diff.body());
            return;
        }
        // The positions are read before set_body, because the old body and the focus path through
        // it are gone afterwards. A file diff that is not its parent's focused child leaves the
        // focus alone.
        const bool on_focus_path = diff.parent() && diff.parent()->focused_child() == &diff;
        std::vector<size_t> positions;
        if (on_focus_path)
            positions = focus_positions_below(diff);
        const SP<control> made = body->create();
        diff.set_body(made.get());
        if (on_focus_path)
            focus_at_positions(diff, positions);
        return;
    }
    // Collapsing drops a deferred body altogether, so the next expansion creates it again.
    if (collapsed || !deferred_body) {
        diff.set_body(nullptr);
        return;
    }
    if (diff.body() && deferred_body->can_update(diff.body())) {
        // The key is set before the update below, so the lazy container is already keyed by this
        // file's path when it runs.
        if (auto* lazy = dynamic_cast<lazy_container_control<std::string>*>(diff.body()))
            lazy->key = diff.path();
        deferred_body->update(*diff.body());
        return;
    }
    const SP<control> made = deferred_body->create();
    diff.set_body(made.get());
}

bool file_diff_builder::accepts(control* existing) {
    return dynamic_cast<file_diff_control*>(existing) != nullptr;
}
