// Temporary status marks: an icon of the status's class in a file icon box.
#include "corvane/views/commit_dialog/standin_file_badges.h"

#include "ui/builders/containers/sizing_containers.h"
#include "ui/builders/controls/icon_builders.h"

namespace {

// Builds the small status marks that file rows show before a file's name: a public function per
// status picks an icon and a tooltip, and a shared helper puts the icon in a "file_icon" box. A
// deletion looks the same whether it is staged or not.
std::unique_ptr<control_builder> badge(const char* icon, const char* tool_tip) {
    auto box =
        std::make_unique<min_size_themed_container_builder>(std::make_unique<icon_builder>(icon, tool_tip));
    box->theme_class = "file_icon";
    return box;
}

} // namespace

std::unique_ptr<control_builder> render_unmerged_badge() {
    return badge("icon_unmerged", "Unmerged");
}

std::unique_ptr<control_builder> render_modified_badge(bool deleted) {
    return deleted ? badge("icon_deleted", "Deleted") : badge("icon_modified", "Modified");
}

std::unique_ptr<control_builder> render_staged_badge(bool deleted) {
    return deleted ? badge("icon_deleted", "Deleted") : badge("icon_staged", "Staged");
}
