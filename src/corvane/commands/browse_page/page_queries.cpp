// The page questions repository commands ask beyond the page's own queries.
#include "corvane/commands/browse_page/page_queries.h"

#include "corvane/browse/model/browse_page.h"

// Answers small read-only questions from the page's state: its selection, HEAD, configuration and
// refs. The configuration lookups build on each other, from config_text through branch_remote to
// branch_upstream_ref. Missing data comes back as an empty string or a zero id, so callers test
// for that instead of handling errors.
uint64_t selected_row_count(const browse_history_state& page) {
    return page.history_selection.count();
}

std::string current_branch_name(const browse_repository_state& page) {
    if (!page.head_ref.symbolic)
        return {};
    const ostrel::parsed_ref ref = ostrel::parse_ref(substring(page.head_ref.target));
    // HEAD on "refs/heads/topic" gives "topic"; a symbolic HEAD naming another kind of ref gives
    // an empty string.
    return ref.kind == ostrel::ref_kind::local_branch ? ref.name.to_string() : std::string();
}

std::string config_text(const browse_location_state& page, const std::string& key) {
    std::string text;
    if (!page.repository_config || !page.repository_config->get_string_copy(substring(key), &text))
        return {};
    return text;
}

std::string branch_remote(const browse_location_state& page, const std::string& branch) {
    return config_text(page, "branch." + branch + ".remote");
}

std::string branch_upstream_ref(const browse_location_state& page, const std::string& branch) {
    const std::string merge = config_text(page, "branch." + branch + ".merge");
    const std::string remote = branch_remote(page, branch);
    if (merge.empty() || remote.empty())
        return {};
    // Merge ref "refs/heads/main" with remote "origin" becomes "refs/remotes/origin/main".
    return "refs/remotes/" + remote + "/" + ostrel::parse_ref(substring(merge)).name.to_string();
}

bool revert_in_progress(const browse_repository_state& page) {
    return !ostrel::object_id_is_zero(page.revert_head);
}

ostrel::object_id ref_commit_id(const browse_refs_state& page, const std::string& short_name) {
    // The order of the lists settles shared names: a branch wins over a tag called the same.
    for (const std::vector<page_ref>* refs : {&page.local_branches, &page.remote_branches, &page.tags})
        for (const page_ref& ref : *refs)
            if (ref.name == short_name)
                return ref.id;
    return {};
}

size_t branch_count(const browse_refs_state& page) {
    return page.local_branches.size() + page.remote_branches.size();
}
