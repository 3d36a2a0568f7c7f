// Building a hunk pane's buffer and view from the lexed tokens.
#include "corvane/diff/hunks/hunk_text.h"

#include "core/fs/path.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/storage/model/token_storage.h"
#include "text/syntax/loading/syntax_loader.h"
#include "text/view/environment/text_control_environment.h"
#include "ui/resources/settings/settings.h"
#include "ui/resources/settings_loader/settings_loader.h"

#include <string>

namespace {

// Walks each token's half-open range character by character, so a token that spans several lines
// counts every one of its line feeds.
size_t line_feeds(const std::vector<lexed_token>& tokens) {
    size_t count = 0;
    for (const lexed_token& t : tokens)
        for (uint32_t at = t.begin; at != t.end; ++at)
            count += t.text->at(at) == U'\n';
    return count;
}

} // namespace

SP<settings> layered_view_settings(settings_loader* loader, const std::string& syntax_path,
                                   const std::string& view_file) {
    SP<settings> values = make_sp<settings>();
    if (loader) {
        // Only the file name of the path is kept, with its extension replaced: "a/b/Name.ext"
        // looks up "Name.velvane-settings". An empty path gives an empty name, which the loop
        // skips.
        const std::string syntax_file = syntax_path.empty()
                                            ? std::string()
                                            : path_replace_extension(path_file_name(substring(syntax_path)),
                                                                     substring("velvane-settings"));
        // The order of the names is the order of precedence, so moving one changes which layer
        // wins.
        for (const std::string& name :
             {std::string("Base File.velvane-settings"), std::string("Preferences.velvane-settings"),
              syntax_file, view_file, std::string("Diff - Theme.velvane-settings")}) {
            if (name.empty())
                continue;
            // A layer the loader has no settings for is left out, and the rest still apply.
            if (SP<settings> layer = loader->load(substring(name)))
                values->add_parent(layer);
        }
    }
    // Set on the result itself and not on a shared layer, and also done when there is no loader.
    values->set("syntax", value(syntax_path));
    return values;
}

SP<settings> diff_view_settings(settings_loader* loader, const std::string& syntax_path) {
    return layered_view_settings(loader, syntax_path, "Diff.velvane-settings");
}

SP<settings> hunk_settings(settings_loader* loader, const Syntax* syntax) {
    return diff_view_settings(loader, syntax ? describe_syntax(*syntax).path : std::string());
}

bool has_closing_row(const std::vector<lexed_token>& tokens, size_t number_count) {
    // Two lines, each with its line feed, count 2: a list of three numbers has a closing row, a
    // list of two has none.
    return number_count > line_feeds(tokens);
}

SP<TextBufferView> make_hunk_view(text_control_environment& environment, const SP<settings>& values,
                                  const SP<Syntax>& syntax, const std::vector<lexed_token>& tokens,
                                  bool keep_closing_line) {
    std::vector<char32_t> code_points;
    // The runs point into code_points, which must stay alive and unchanged until the storage has
    // been created from them.
    std::vector<token_run> runs = widened_runs(tokens, code_points);
    if (!keep_closing_line) {
        // Empty runs at the end go first, because reading end[-1] of one would look before its own
        // text.
        while (!runs.empty() && runs.back().begin == runs.back().end)
            runs.pop_back();
        // Takes off one line feed at most: a last run "b\n" shrinks to "b", and one holding only
        // "\n" becomes empty and is removed. A text ending in two line feeds keeps the first.
        if (!runs.empty() && runs.back().end[-1] == U'\n' && --runs.back().end == runs.back().begin)
            runs.pop_back();
    }
    // The storage goes in before any view lays the buffer out: a layout keeps handles into it.
    SP<TextBuffer> buffer = environment.create_buffer();
    // The storage needs a syntax even when the hunk has none, so plain text stands in.
    const SP<Syntax> storage_syntax = syntax ? syntax : environment.syntax_loader->plain_text();
    buffer->set_storage(TokenStorage::create_from_runs(storage_syntax, runs.data(), runs.size()));
    SP<TextBufferView> view = make_sp<TextBufferView>(buffer, environment.views);
    view->options(values, true);
    buffer->read_only = true;
    return view;
}
