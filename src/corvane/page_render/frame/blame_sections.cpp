// The page's blame sections over the blame view of the diff library.
#include "corvane/page_render/frame/blame_sections.h"

#include "corvane/browse/model/browse_page.h"
#include "corvane/client/messages/repo_client_context.h"
#include "corvane/diff/blame/blame_builder.h"
#include "corvane/diff/container/hunk_with_child.h"
#include "corvane/diff/file/file_diff_header.h"
#include "corvane/lexed/text/lexed_file.h"
#include "corvane/operations/reads/blame_operation.h"
#include "corvane/page_render/frame/header_body_container.h"
#include "corvane/page_render/frame/page_builders.h"
#include "ui/builders/containers/scroll_area_builder.h"
#include "ui/builders/controls/button_builders.h"

#include <algorithm>

namespace {

// In place of the lines of a file whose text could not be read: why, in the words the diff uses,
// rather than an empty file. Null when the text was read.
std::unique_ptr<control_builder> blame_read_failure(const page_render_call& call, const lexed_file* file) {
    if (!file || file->read_failure.empty() || !call.client.text_environment)
        return nullptr;
    const std::string text =
        file->over_size_limit ? std::string("<blame disabled - file size limit exceeded>")
                              : "<blame disabled - the file could not be read: " + file->read_failure + ">";
    return hunk_description_builder(*call.client.text_environment, text);
}

} // namespace

std::unique_ptr<control_builder> render_blame_details(const page_render_call& call,
                                                      const ostrel::object_id& commit) {
    const browse_delivered_state& delivered = call.page.delivered();
    const browse_mode_state& mode = call.page.mode();
    const blame_data* blame = delivered.find_loaded_blame(mode.blame.commit_id, commit, mode.blame.path);
    // The blame follows the file through renames: its text is read under the path it had here.
    const std::string& path = blame ? blame->path : mode.blame.path;
    const uint64_t line = uint64_t(std::max<int64_t>(mode.blame.line, 0));
    const std::shared_ptr<lexed_file> file = delivered.find_loaded_blob(commit, path);
    std::unique_ptr<control_builder> failure = blame_read_failure(call, file.get());
    auto contents =
        failure ? nullptr
                : render_blame_contents(call.post, path, line, commit, blame, file, mode.lend_graph(),
                                        call.page.location().time_format, call.client.text_environment);

    auto header = std::make_unique<file_diff_header_builder>(path + " at commit " + ostrel::to_hex(commit),
                                                             nullptr, "file_diff_header");
    const browse_page_post post = call.post;
    auto close = std::make_unique<button_builder>("Close", [post] {
        if (post)
            post(browse_messages::exit_blame{});
    });
    close->theme_class = "button_control file_button";
    header->right_action = std::move(close);

    std::unique_ptr<control_builder> body;
    if (failure) {
        body = std::move(failure);
    } else if (contents) {
        auto area = std::make_unique<scroll_area_builder>(std::move(contents));
        // Neither edge holds the view while the text grows: the first scroll shows the line asked
        // for, and a blame must not open at the file's end.
        area->stick_to_top = 0;
        area->stick_to_bottom = 0;
        body = std::move(area);
    } else {
        body = std::make_unique<noop_builder>();
    }
    return std::make_unique<header_body_container_builder>(nullptr, std::move(header), std::move(body));
}

std::unique_ptr<control_builder> render_blame_contents(const page_render_call& call,
                                                       const ostrel::object_id& commit,
                                                       const std::string& path) {
    const browse_delivered_state& delivered = call.page.delivered();
    const std::shared_ptr<lexed_file> file = delivered.find_loaded_blob(commit, path);
    if (std::unique_ptr<control_builder> failure = blame_read_failure(call, file.get()))
        return failure;
    auto contents = render_blame_contents(
        call.post, path, 0, commit, delivered.find_loaded_blame(commit, commit, path), file,
        call.page.mode().lend_graph(), call.page.location().time_format, call.client.text_environment);
    if (!contents)
        return render_loading_indicator();
    return contents;
}
