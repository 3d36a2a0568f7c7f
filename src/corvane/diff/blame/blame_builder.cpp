// Making and updating the blame view's text control.
#include "corvane/diff/blame/blame_builder.h"

#include "core/fs/path.h"
#include "corvane/diff/hunks/hunk_text.h"
#include "corvane/lexed/text/lexed_file.h"
#include "corvane/operations/reads/blame_operation.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/storage/model/token_storage.h"
#include "text/syntax/loading/syntax_loader.h"
#include "text/view/environment/text_control_environment.h"
#include "ui/resources/settings/settings.h"
#include "ui/resources/settings_loader/settings_loader.h"

#include <vector>

// Turns a lexed file and its blame into a read-only text control and connects the control's links
// to the browse page. render_blame_contents fills a builder from the page's state; make then
// derives syntax, settings, buffer and view in turn and copies the remaining fields to the
// control. On an existing control, update renews only the link handler, the blame and the line, so
// the text, path and commit stay as make set them. Its static_cast relies on the control being of
// the type that accepts tests for.
SP<control> blame_builder::make() {
    if (!environment || !file)
        return nullptr;
    // A file with no syntax of its own is shown as plain text, so the settings lookup below still
    // has a syntax to describe.
    const SP<Syntax> syntax = file->syntax ? file->syntax : environment->syntax_loader->plain_text();
    const std::string syntax_path = describe_syntax(*syntax).path;
    SP<settings> values = diff_view_settings(environment->settings_files, syntax_path);

    std::vector<char32_t> code_points;
    std::vector<token_run> runs =
        widened_runs(std::vector<lexed_token>(file->tokens.begin(), file->tokens.end()), code_points);
    SP<TextBuffer> buffer = environment->create_buffer();
    buffer->set_storage(TokenStorage::create_from_runs(syntax, runs.data(), runs.size()));
    SP<TextBufferView> view = make_sp<TextBufferView>(buffer, environment->views);
    view->options(values, true);
    buffer->read_only = true;

    SP<blame_text_control> made = make_sp<blame_text_control>(view.get(), environment->init_data());
    made->path = path;
    made->line = line;
    made->commit = commit;
    made->graph = graph;
    made->clock = clock;
    made->navigate = navigate;
    // While the blame is loading the control is made without it, and a later update supplies it.
    if (blame)
        made->set_blame_data(*blame);
    return made;
}

void blame_builder::update(control& existing) {
    auto& text = static_cast<blame_text_control&>(existing);
    text.navigate = navigate;
    // A null blame leaves the data the control already has in place; it doesn't clear it.
    if (blame)
        text.set_blame_data(*blame);
    text.set_line(line);
}

bool blame_builder::accepts(control* existing) {
    // dynamic_cast of a null pointer gives null, so a missing control is not accepted.
    return dynamic_cast<blame_text_control*>(existing) != nullptr;
}

std::unique_ptr<blame_builder> render_blame_contents(const browse_page_post& post, const std::string& path,
                                                     uint64_t line, const ostrel::object_id& commit,
                                                     const blame_data* blame,
                                                     std::shared_ptr<lexed_file> file, graph_handle graph,
                                                     clock_format clock,
                                                     text_control_environment* environment) {
    if (!file)
        return nullptr;
    auto builder = std::make_unique<blame_builder>();
    builder->path = path;
    builder->line = line;
    builder->commit = commit;
    // Only the pointer is kept, so the blame data must stay alive until make or update has read
    // it.
    builder->blame = blame;
    builder->file = std::move(file);
    builder->graph = graph;
    builder->clock = clock;
    builder->environment = environment;
    // The handler captures a copy, since the post reference may be gone by the time a link is
    // followed.
    browse_page_post poster = post;
    builder->navigate = [poster](const ostrel::object_id& id, const std::string& to_path, uint64_t to_line) {
        if (!poster)
            return;
        // Limited before the cast, so a line above INT64_MAX becomes INT64_MAX and not a negative
        // number.
        const int64_t shown_line = int64_t(std::min<uint64_t>(to_line, uint64_t(INT64_MAX)));
        // An empty path means that the link stays in the same file. Then the commit is selected
        // first and the line is posted after it.
        if (!to_path.empty()) {
            poster(browse_messages::blame_file_at{id, to_path, shown_line});
            return;
        }
        poster(browse_messages::navigate_to_commit{id});
        poster(browse_messages::set_blame_line{shown_line});
    };
    return builder;
}
