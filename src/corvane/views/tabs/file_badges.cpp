// File status badges: a letter or icon in a minimum-size box, centred.
#include "corvane/views/tabs/file_badges.h"

#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/containers/simple_container_builders.h"
#include "ui/builders/containers/sizing_containers.h"
#include "ui/builders/controls/icon_builders.h"
#include "ui/builders/controls/label_builders.h"
#include "ui/controls/containers/linear_container_control.h"

#include <string>
#include <utility>

namespace {

// The content centred in a minimum-size box of the badge's class.
std::unique_ptr<control_builder> badge(std::unique_ptr<control_builder> content, vec2 offset,
                                       const char* theme_class) {
    // The wrapping runs from the inside out: the content is centred and shifted by offset, then
    // the box carrying the theme class goes around it. The offset therefore moves the content
    // inside the mark, not the mark itself.
    auto aligned = std::make_unique<aligned_container_builder>(std::move(content));
    aligned->alignment = alignment_flags::centre;
    aligned->size_mode = aligned_size_mode::preferred;
    aligned->offset = offset;
    auto box = std::make_unique<min_size_themed_container_builder>(std::move(aligned));
    box->theme_class = theme_class;
    return box;
}

// Letters pass a second offset component of -0.5 where the icon badges pass 0, so only text is
// shifted from the exact centre.
std::unique_ptr<control_builder> letter_badge(const char* letter, const char* tool_tip,
                                              const char* theme_class) {
    auto label = std::make_unique<label_builder>(letter);
    label->tool_tip = tool_tip;
    return badge(std::move(label), {0, -0.5}, theme_class);
}

// The letter badge beside the deleted icon, as one split mark.
std::unique_ptr<control_builder> split_badge(std::unique_ptr<control_builder> letter,
                                             const char* right_class) {
    // Each half is a complete badge with its own box, class and tool tip, which lets the theme
    // style the left and right parts separately. The letter must be added first to stand on the
    // left, as its left_badge class expects.
    auto split = std::make_unique<linear_container_builder>(linear_container_control::row);
    split->theme_class = "file_badge_split_container";
    split->add_centred(std::move(letter));
    split->add_centred(badge(std::make_unique<icon_builder>("icon_deleted", "Deleted"), {0, 0}, right_class));
    return split;
}

} // namespace

std::unique_ptr<control_builder> render_unmerged_badge() {
    return badge(std::make_unique<icon_builder>("icon_unmerged", "Unmerged"), {0, 0},
                 "file_badge unmerged_badge");
}

// A deleted file swaps the single M for the split mark, and the letter's tool tip then reads
// "Modified - Deleted" while the icon half says "Deleted".
std::unique_ptr<control_builder> render_modified_badge(bool deleted) {
    if (!deleted)
        return letter_badge("M", "Modified", "file_badge modified_badge");
    return split_badge(letter_badge("M", "Modified - Deleted", "file_badge left_badge modified_badge"),
                       "file_badge right_badge modified_badge");
}

// Here the letter's tool tip is "Staged" in both forms; only the icon half tells of the deletion.
std::unique_ptr<control_builder> render_staged_badge(bool deleted) {
    if (!deleted)
        return letter_badge("S", "Staged", "file_badge staged_badge");
    return split_badge(letter_badge("S", "Staged", "file_badge left_badge staged_badge"),
                       "file_badge right_badge staged_badge");
}

std::unique_ptr<control_builder> render_untracked_badge() {
    return letter_badge("U", "Untracked", "file_badge untracked_badge");
}
