// Branch and ref name rules.
#include "corvane/commands/arguments/ref_names.h"

#include "corvane/browse/model/browse_page.h"

#include <algorithm>

namespace {

bool is_trimmed(char c) {
    // Tabs and line breaks are not trimmed; they stay in the name.
    return c == ' ' || c == '\0';
}

bool holds_name(const std::vector<page_ref>& refs, const std::string& name) {
    return std::any_of(refs.begin(), refs.end(), [&](const page_ref& ref) { return ref.name == name; });
}

} // namespace

std::string branch_name_from_input(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && is_trimmed(text[begin]))
        ++begin;
    while (end > begin && is_trimmed(text[end - 1]))
        --end;
    std::string name = text.substr(begin, end - begin);
    // Done after the trimming, so spaces at the ends do not turn into dashes: " my new branch "
    // becomes "my-new-branch". Two spaces in a row give two dashes, and a blank input gives an
    // empty name.
    std::replace(name.begin(), name.end(), ' ', '-');
    return name;
}

std::string remote_branch_local_name(const std::string& text) {
    const size_t slash = text.find('/');
    // Cuts at the first slash only: "origin/feature/x" gives "feature/x". Both "origin" and
    // "origin/" give an empty text.
    return slash == std::string::npos ? std::string() : text.substr(slash + 1);
}

ostrel::owning_parsed_ref resolve_ref_name(const browse_refs_state& page, const std::string& name) {
    ostrel::owning_parsed_ref ref = ostrel::parse_ref(substring(name)).to_owning();
    // A name whose kind the parser already knows is returned without a look at the page's lists.
    if (ref.kind != ostrel::ref_kind::other)
        return ref;
    // The order settles ties: a name that is both a local branch and a tag counts as the branch. A
    // name in none of the lists keeps the kind other.
    if (holds_name(page.local_branches, ref.name))
        ref.kind = ostrel::ref_kind::local_branch;
    else if (holds_name(page.remote_branches, ref.name))
        ref.kind = ostrel::ref_kind::remote_branch;
    else if (holds_name(page.tags, ref.name))
        ref.kind = ostrel::ref_kind::tag;
    return ref;
}
