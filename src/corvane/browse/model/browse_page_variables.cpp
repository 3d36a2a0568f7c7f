// The page's context variables: the repository's paths, the selected commits and HEAD, which the
// commands, menus and buttons run from the page receive.
#include "corvane/browse/model/browse_page.h"

#include "ostrel/refs/refs.h"

void context_variables(page_parts<const browse_location_state, const browse_repository_state,
                                  const browse_history_state, const browse_mode_state>
                           page,
                       context_variable_map& variables) {
    const browse_location_state& location = page.location();
    // Native paths on this platform are the internal ones.
    variables["working_dir"] = location.working_dir;
    variables["native_working_dir"] = location.working_dir;
    variables["native_git_dir"] = location.git_dir;
    variables["git_dir"] = location.git_dir;

    const commit_summary* top = top_commit(page);
    const commit_summary* bottom = bottom_commit(page);
    const ostrel::object_id commit = top ? top->id : ostrel::object_id{};
    variables["commit"] = ostrel::to_hex(commit);
    variables["last_selected_commit"] = ostrel::to_hex(bottom ? bottom->id : ostrel::object_id{});
    variables["short_commit"] = ostrel::to_short_hex(commit);

    const browse_repository_state& repository = page.repository();
    if (repository.head_ref.symbolic) {
        const std::string name = ostrel::parse_ref(substring(repository.head_ref.target)).name.to_string();
        variables["head"] = name;
        variables["head_ref"] = name;
    } else {
        variables["head"] = ostrel::to_hex(repository.head);
        variables["head_ref"] = "HEAD";
    }
}
