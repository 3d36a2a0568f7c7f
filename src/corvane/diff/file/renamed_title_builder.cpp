// The renamed title's labels from a character diff of the two paths.
#include "corvane/diff/file/renamed_title_builder.h"

#include "core/diff/char_diff.h"
#include "core/text/unicode.h"
#include "render/text/invisible_characters.h"
#include "ui/controls/containers/line_container_control.h"
#include "ui/widgets/labels/label_control.h"

#include <vector>

namespace {

// Builds the title of a renamed file as one line of labels: the old path, an arrow and the new
// path. The paths are decoded to characters and compared once, and the resulting changes are then
// walked twice, once for each path's side. Each walk cuts its path into plain and marked labels
// that together give the whole path. If either path cannot be decoded, both are shown uncut.
void add_label(control& line, const std::u32string& text, size_t begin, size_t end, const char* theme_class) {
    if (end <= begin)
        return;
    // The text is cut first and made displayable afterwards, because the change positions count
    // characters of the raw path.
    SP<control> label(new label_control(
        inert_display_text(utf32_to_utf8(u32_range(text.data() + begin, text.data() + end)))));
    label->set_class(theme_class);
    line.add_child(label.get());
}

void add_plain(control& line, const std::string& text, const char* theme_class = nullptr) {
    if (text.empty())
        return;
    SP<control> label(new label_control(inert_display_text(text)));
    label->set_class(theme_class);
    line.add_child(label.get());
}

void add_arrow(control& line) {
    add_plain(line, " \u2192 ", "label_control diff_separator");
}

// One path's labels: the unchanged stretches plain, the changed characters in marked labels.
// mine_start and mine_count pick the path's side of each change.
template <class Start, class Count>
void add_path(control& line, const std::u32string& path, const std::vector<char_diff_hunk>& changes,
              Start mine_start, Count mine_count, const char* changed_class) {
    // For "a/b.c" renamed to "a/x.c", the change starts at 2 with count 1 on both sides. The old
    // path becomes "a/", marked "b" and ".c". at marks the end of what has been shown, so the
    // changes must come in ascending order without overlap.
    size_t at = 0;
    for (const char_diff_hunk& change : changes) {
        const size_t start = size_t(mine_start(change));
        const size_t count = size_t(mine_count(change));
        add_label(line, path, at, start, nullptr);
        // A pure insertion has count 0 on the old side, so add_label gets an empty range there and
        // adds no label.
        add_label(line, path, start, start + count, changed_class);
        at = start + count;
    }
    add_label(line, path, at, path.size(), nullptr);
}

} // namespace

SP<control> renamed_title_builder::make() {
    SP<line_container_control> line(new line_container_control);
    line->set_class("renamed_file_container");
    const std::u32string old_text = utf8_to_utf32(old_path);
    const std::u32string new_text = utf8_to_utf32(new_path);
    // A path that is not valid UTF-8 cannot be compared by characters: both show whole.
    const bool decoded = (old_text.empty() == old_path.empty()) && (new_text.empty() == new_path.empty());
    // A decoded text that is empty while its path is not marks a failed decoding; a path that is
    // empty itself still counts as decoded.
    if (!decoded) {
        add_plain(*line, old_path);
        add_arrow(*line);
        add_plain(*line, new_path);
        return line;
    }
    // The character ranges point into old_text and new_text, which stay alive and unchanged until
    // both paths have been added.
    const std::vector<char_diff_hunk> changes =
        diff_characters({old_text.data(), old_text.data() + old_text.size()},
                        {new_text.data(), new_text.data() + new_text.size()}, false);
    add_path(
        *line, old_text, changes, [](const char_diff_hunk& h) { return h.old_start; },
        [](const char_diff_hunk& h) { return h.old_count; }, "label_control deleted");
    add_arrow(*line);
    add_path(
        *line, new_text, changes, [](const char_diff_hunk& h) { return h.new_start; },
        [](const char_diff_hunk& h) { return h.new_count; }, "label_control inserted");
    return line;
}

bool renamed_title_builder::accepts(control* existing) {
    return dynamic_cast<line_container_control*>(existing) != nullptr;
}
