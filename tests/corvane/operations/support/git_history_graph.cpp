// Test graphs from `git log`.
#include "corvane/operations/support/git_history_graph.h"

#include "support/run_command.h"

#include <sstream>
#include <vector>

namespace test_support {

namespace {

// Turns the text of one `git log` call into filled commit nodes: lines are split into fields, ids
// and times are parsed, and each commit still unloaded is filled with its author, times and
// parents. The public overload without a lock wraps the graph and passes it to the one that does
// the work.
ostrel::object_id id_from(const std::string& hex) {
    return ostrel::object_id_from_hex(hex.data(), hex.data() + hex.size());
}

// Empty parts in the middle are kept, but an empty last part is dropped: "a,,b" gives three parts
// and "a," gives one.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream(text);
    while (std::getline(stream, part, separator))
        parts.push_back(part);
    return parts;
}

} // namespace

void fill_graph_from_git(commit_graph& graph, const std::string& repository, bool with_subjects) {
    // The temporary lives until the call returns, so one locked_graph covers the whole fill.
    fill_graph_from_git(locked_graph(graph), repository, with_subjects);
}

void fill_graph_from_git(const locked_graph& graph, const std::string& repository, bool with_subjects) {
    const std::string listed =
        git_ok(repository, {"log", "--all", "HEAD", "--format=%H%x01%P%x01%ct%x01%at%x01%an%x01%ae%x01%s"});
    for (const std::string& line : split(listed, '\n')) {
        const std::vector<std::string> fields = split(line, '\x01');
        // Six fields are enough, because an empty subject, being last, is dropped by split.
        if (fields.size() < 6)
            continue;
        std::vector<ostrel::object_id> parents;
        // A root commit has an empty parent field and ends up with no parents.
        for (const std::string& parent : split(fields[1], ' '))
            if (!parent.empty())
                parents.push_back(id_from(parent));
        commit_fields filled;
        filled.author = graph.intern_author(fields[4], fields[5]);
        filled.commit_time = ostrel::pack_time(std::stoll(fields[2]), 0);
        filled.author_time = ostrel::pack_time(std::stoll(fields[3]), 0);
        const std::string subject_text = fields.size() > 6 ? fields[6] : std::string();
        const substring subject(subject_text);
        commit_summary* node = graph.get_or_add_commit(id_from(fields[0]));
        // Filled by an earlier call: filling it again would link it twice into its parents'
        // child lists.
        if (!node->is_unloaded())
            continue;
        graph.fill_commit(node, filled, parents.data(), static_cast<uint32_t>(parents.size()),
                          with_subjects ? &subject : nullptr);
    }
}

} // namespace test_support
