// The submodule commands and their steps.
#include "corvane/commands/submodules/submodule_commands.h"

#include "core/fs/path.h"
#include "corvane/browse/model/browse_page.h"
#include "corvane/commands/arguments/command_arguments.h"
#include "corvane/commands/browse_page/missing_arguments.h"

#include <algorithm>
#include <utility>

namespace {

// The name a submodule gets from its URL: the last component, a trailing "/" ignored.
std::string name_from_url(std::string url) {
    // The empty() test comes first because back() may not be called on an empty string. A URL made
    // of slashes alone therefore ends as an empty name instead of failing.
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return path_file_name(substring(url)).to_string();
}

// The result points into the list passed in, so it must not be kept after that list changes or
// goes away. It is null when no entry has the path.
const ostrel::submodule_state* find_submodule(const std::vector<ostrel::submodule_state>& list,
                                              const std::string& path) {
    // The page keeps them sorted by path in byte order.
    const auto at =
        std::lower_bound(list.begin(), list.end(), path,
                         [](const ostrel::submodule_state& s, const std::string& p) { return s.path < p; });
    // lower_bound gives the first entry whose path is not less than the wanted one, so equality
    // still has to be tested. With "a" and "c" listed, a search for "b" lands on "c" and gives
    // null; a search for "d" lands on end(), which must not be read.
    return at != list.end() && at->path == path ? &*at : nullptr;
}

} // namespace

// When the caller already gave the name, the URL is the last step. Otherwise the name step
// follows, which reads the URL back from the arguments.
next_step add_submodule_command::submodule_repository_path_input_handler::next_input(const value& args) {
    if (find_plain_string(args, "submodule_name"))
        return next_step::done();
    return next_step::to(std::make_unique<submodule_name_input_handler>());
}

input_preview add_submodule_command::submodule_repository_path_input_handler::preview(const value&) {
    return {"The URL to the submodule origin repository", true};
}

// Adds no rows and only offers a text to edit. It depends on "repository_path" being in the
// arguments by now, which is why the URL step comes first: "vendor/parser/" offers "parser".
int32_t add_submodule_command::submodule_name_input_handler::items(const value& args,
                                                                   const context_variable_map&,
                                                                   input_items& out) {
    out.caption = "Submodule Name";
    out.text = name_from_url(plain_text(args, "repository_path"));
    return 0;
}

input_preview add_submodule_command::submodule_name_input_handler::preview(const value&) {
    return {"The name that will be stored in the .gitmodules file", true};
}

// An empty name cannot be confirmed in the palette. The check belongs to this step, as run does
// not test the name.
bool add_submodule_command::submodule_name_input_handler::is_valid(const value& entry) {
    return is_non_empty_text(entry);
}

void add_submodule_command::run(const value& args, const context_variable_map& context) {
    std::string url, submodule_name;
    // A URL that is absent and one that expands to nothing are treated alike: the user is asked
    // and no git command is posted.
    if (!find_expanded_string(args, context, "repository_path", url) || url.empty()) {
        ask_for_missing_arguments(post_, *this, name(), args, context);
        return;
    }
    // The result is not checked because the name is optional here. When it is absent, the payload
    // goes out with an empty name.
    find_expanded_string(args, context, "submodule_name", submodule_name);
    post(
        browse_messages::run_git_command{{add_submodule_payload{std::move(url), std::move(submodule_name)}}});
}

// Picks the first step still needed, with the URL before the name because the name step derives
// its text from the URL. Null means both are present. The text read here is thrown away, as run
// expands the arguments again.
std::unique_ptr<command_input_handler>
add_submodule_command::input_in_context(const value& args, const context_variable_map& context) {
    std::string text;
    if (!find_expanded_string(args, context, "repository_path", text))
        return std::make_unique<submodule_repository_path_input_handler>();
    if (!find_expanded_string(args, context, "submodule_name", text))
        return std::make_unique<submodule_name_input_handler>();
    return nullptr;
}

// Rows are added in the order of submodules_ with none left out. item_value turns a row index
// straight back into an index of that vector, so a filter or sort added here would have to be
// matched there.
int32_t open_submodule_command::select_submodule_input_handler::items(const value&,
                                                                      const context_variable_map&,
                                                                      input_items& out) {
    out.caption = "Submodule Name";
    for (const ostrel::submodule_state& submodule : submodules_)
        out.items.push_back({submodule.name, {}});
    return 1;
}

value open_submodule_command::select_submodule_input_handler::item_value(int32_t index,
                                                                         const std::string& text) {
    // The row shows the name but the value is the path, which can differ: row 0 may read "parser"
    // and store "libs/parser". An index outside the list, such as a negative one, keeps the text
    // as the value. The sign is tested before the cast, which would turn -1 into a huge number.
    if (index >= 0 && static_cast<size_t>(index) < submodules_.size())
        return value(submodules_[static_cast<size_t>(index)].path);
    return value(text);
}

void open_submodule_command::run(const value& args, const context_variable_map& context) {
    std::string path;
    if (!find_expanded_string(args, context, "submodule_path", path) || path.empty()) {
        ask_for_missing_arguments(post_, *this, name(), args, context);
        return;
    }
    post(browse_messages::open_submodule{std::move(path)});
}

// Looks at the page's list and not at the arguments, so a given path is not checked against the
// known submodules.
bool open_submodule_command::is_enabled_in_context(const value&, const context_variable_map&) const {
    return !page_->refs().submodules.empty();
}

std::unique_ptr<command_input_handler>
open_submodule_command::input_in_context(const value& args, const context_variable_map& context) {
    std::string path;
    if (find_expanded_string(args, context, "submodule_path", path))
        return nullptr;
    // The step gets a vector of its own, so its row indexes keep their meaning even if the page's
    // list changes while the step is open.
    return std::make_unique<select_submodule_input_handler>(page_->refs().submodules);
}

void update_submodule_command::run(const value& args, const context_variable_map& context) {
    const bool recursive = read_bool(args, "recursive", false);
    std::string path;
    // The path is looked up before the recursive flag is tested, so it is filled in for both kinds
    // of update. With neither a path nor the flag, nothing is posted and no question is asked.
    if (!find_expanded_string(args, context, "submodule_path", path) && !recursive)
        return;
    post(browse_messages::run_git_command{
        {update_submodule_payload{recursive ? submodule_reach::recursive : submodule_reach::one_path,
                                  read_bool(args, "initialize", false), std::move(path)}}});
}

bool update_submodule_command::is_visible_in_context(const value& args,
                                                     const context_variable_map& context) const {
    // The base class must be named in this call. is_visible is overridden to call this method, so
    // an unqualified call would recurse without end.
    if (!read_bool(args, "initialize", false))
        return command::is_visible(args);
    // A recursive initialise is shown while at least one submodule is not loaded. With no
    // submodules any_of is false and the command is hidden.
    if (read_bool(args, "recursive", false))
        return std::any_of(page_->refs().submodules.begin(), page_->refs().submodules.end(),
                           [](const ostrel::submodule_state& s) { return !s.loaded; });
    const ostrel::submodule_state* submodule =
        find_submodule(page_->refs().submodules, expanded_text(args, context, "submodule_path"));
    // An unknown or missing path finds no entry and hides the command, as does a submodule that is
    // already loaded.
    return submodule && !submodule->loaded;
}

std::span<const page_command_row> sync_submodule_command_rows() {
    // Static storage is needed because the returned span refers to these rows without owning them.
    static constexpr page_command_row rows[] = {
        {.name = "sync_submodule",
         .make = [](const page_command_call& call) -> std::optional<browse_page_message> {
             const bool recursive = read_bool(call.args, "recursive", false);
             std::string path;
             // Follows the same rule as update_submodule_command::run: one of the two arguments is
             // required. If both are given, recursive decides the reach and the path is still
             // carried in the payload.
             if (!find_expanded_string(call.args, call.context, "submodule_path", path) && !recursive)
                 return std::nullopt;
             return browse_messages::run_git_command{{sync_submodule_payload{
                 recursive ? submodule_reach::recursive : submodule_reach::one_path, std::move(path)}}};
         }},
    };
    return rows;
}
