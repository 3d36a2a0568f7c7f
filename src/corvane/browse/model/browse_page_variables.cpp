// The page's context variables: the repository's paths, the selected commits and HEAD, which the
// commands, menus and buttons run from the page receive.
#include "corvane/browse/model/browse_page.h"

#include "ostrel/refs/refs.h"

void browse_page::context_variables(context_variable_map& variables) const {
    // Native paths on this platform are the internal ones.
    variables["working_dir"] = working_dir;
    variables["native_working_dir"] = working_dir;
    variables["native_git_dir"] = git_dir;
    variables["git_dir"] = git_dir;

    const commit_summary* top = top_commit(*this);
    const commit_summary* bottom = bottom_commit(*this);
    const ostrel::object_id commit = top ? top->id : ostrel::object_id{};
    variables["commit"] = ostrel::to_hex(commit);
    variables["last_selected_commit"] = ostrel::to_hex(bottom ? bottom->id : ostrel::object_id{});
    variables["short_commit"] = ostrel::to_short_hex(commit);

    if (head_ref.symbolic) {
        const std::string name = ostrel::parse_ref(substring(head_ref.target)).name.to_string();
        variables["head"] = name;
        variables["head_ref"] = name;
    } else {
        variables["head"] = ostrel::to_hex(head);
        variables["head_ref"] = "HEAD";
    }
}
