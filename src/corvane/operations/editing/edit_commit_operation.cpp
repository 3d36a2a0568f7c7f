// Commit editing: the path search from HEAD to the target under the graph's lock, then with the
// lock released the breadth-first rewrite and the ref update.
#include "corvane/operations/editing/edit_commit_operation.h"

#include "core/concurrency/work_queue.h"
#include "core/text/substring.h"
#include "corvane/operations/dates/date_text.h"
#include "corvane/operations/git/git_run.h"
#include "corvane/operations/graph/locked_graph.h"
#include "ostrel/config/config.h"
#include "ostrel/objects/commit_parser.h"
#include "ostrel/objects/object_store.h"
#include "ostrel/objects/signature.h"

#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

constexpr int max_older_steps = 100;
constexpr int max_depth = 1000;
constexpr size_t hex_id_length = 40;

template <class T>
using id_map = std::unordered_map<ostrel::object_id, T, object_id_hasher>;
using node_set = std::unordered_set<const commit_summary*>;

// What the rewrite needs of the graph, read under one lock so that it runs without the graph:
// the commits on the paths from HEAD down to the target, by id (the graph keeps one node per id),
// each with its children on the paths in the graph's child order.
struct edit_paths {
    ostrel::object_id head;
    ostrel::object_id target;
    id_map<std::vector<ostrel::object_id>> children_on_paths; // a key for every commit on a path
};

// Each commit on a path, mapped to its rewritten id (zero until written).
using rewrite_map = id_map<ostrel::object_id>;

// Finds the commits on the paths from HEAD to the target within the two budgets: every parent
// step spends depth, and a step through a commit older than the target spends one of the older
// steps, which a newer commit gives back in full. Walks under the graph's lock.
class path_search {
public:
    path_search(const commit_summary* target, node_set& on_path) : target_(target), on_path_(on_path) {}

    bool reaches_target(const commit_summary* node, int steps_left, int depth_left) {
        if (steps_left == 0 || depth_left == 0) {
            dead_ends_.insert(node);
            return false;
        }
        if (node == target_) {
            on_path_.insert(node);
            return true;
        }
        if (on_path_.count(node))
            return true;
        if (dead_ends_.count(node))
            return false;
        // An unloaded node's parents are not known yet: it leads nowhere.
        if (node->is_unloaded()) {
            dead_ends_.insert(node);
            return false;
        }
        const uint32_t parent_count = node->parent_count;
        const bool older = commit_time_key(node) < commit_time_key(target_);
        const int next_steps = older ? steps_left - 1 : max_older_steps;
        bool any = false;
        for (uint32_t i = 0; i < parent_count; ++i)
            any |= reaches_target(node->parent(i), next_steps, depth_left - 1);
        if (any)
            on_path_.insert(node);
        else
            dead_ends_.insert(node);
        return any;
    }

private:
    const commit_summary* target_;
    node_set& on_path_;
    node_set dead_ends_;
};

// HEAD's and the target's nodes, the paths between them and their child links, read under the
// lock the caller holds.
result<edit_paths> find_edit_paths(const locked_graph& graph, const ostrel::object_id& head_id,
                                   const ostrel::object_id& target_id) {
    // The zero id would find the graph's placeholder root, which names no commit.
    const commit_summary* head = ostrel::object_id_is_zero(head_id) ? nullptr : graph.find_commit(head_id);
    const commit_summary* target =
        ostrel::object_id_is_zero(target_id) ? nullptr : graph.find_commit(target_id);
    if (!head || head->is_unloaded())
        return error("Unable to find HEAD");
    if (!target || target->is_unloaded())
        return error("Unable to find target commit");

    node_set on_path;
    path_search(target, on_path).reaches_target(head, max_older_steps, max_depth);
    // Nothing is written for a commit HEAD does not reach.
    if (!on_path.count(head))
        return error("This commit is not reachable from HEAD, so cannot be edited");

    edit_paths paths{head->id, target->id, {}};
    for (const commit_summary* node : on_path) {
        std::vector<ostrel::object_id>& children = paths.children_on_paths[node->id];
        graph.for_each_child(const_cast<commit_summary*>(node), [&](commit_summary* child) {
            if (on_path.count(child))
                children.push_back(child->id);
        });
    }
    return paths;
}

bool is_hex_id(substring text) {
    if (text.size() != hex_id_length)
        return false;
    for (char c : text.view())
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

// Writes one commit anew with "commit-tree": its tree, author and message (the payload's for the
// target), the given parents and the payload's committer.
struct commit_writer {
    const edit_commit_payload& payload;
    const git_process_settings& settings;
    const std::string& common_dir;
    bool sign = false;

    result<ostrel::object_id> write(const ostrel::commit& parsed, bool is_target,
                                    const std::vector<ostrel::object_id>& parents,
                                    const std::string& hex) const {
        git_run run;
        // git records the message bytes as it is given them, under the encoding the config
        // names. The new message is the text the user edited, in UTF-8; every other commit keeps
        // its bytes and the encoding they are in, whatever the repository's config says.
        const std::string encoding =
            is_target || parsed.encoding.empty() ? std::string("UTF-8") : parsed.encoding.to_string();
        run.arguments = {"git",         "-c", "i18n.commitEncoding=" + encoding,
                         "commit-tree", "-m", is_target ? payload.message : parsed.message.to_string()};
        run.message_option = 4;
        for (const ostrel::object_id& parent : parents) {
            run.arguments.emplace_back("-p");
            run.arguments.push_back(ostrel::to_hex(parent));
        }
        if (sign)
            run.arguments.emplace_back("-S");
        run.arguments.push_back(ostrel::to_hex(parsed.tree));
        const ostrel::signature author = ostrel::parse_signature(parsed.author);
        const std::vector<environment_variable> own = {
            {"GIT_AUTHOR_DATE", format_git_date(ostrel::pack_time(author.seconds, author.offset_minutes))},
            {"GIT_AUTHOR_NAME", author.name.to_string()},
            {"GIT_AUTHOR_EMAIL", author.email.to_string()},
            {"GIT_COMMITTER_DATE", format_git_date(payload.committer_date)},
            {"GIT_COMMITTER_NAME", payload.committer_name},
            {"GIT_COMMITTER_EMAIL", payload.committer_email},
        };
        run.environment = with_user_environment(own, settings.git_env);
        run.working_directory = common_dir;
        run.settings = &settings;
        // The new id is what "commit-tree" prints on standard output; warnings on standard
        // error (gpg, encodings, a wrapper) must not hide it.
        run.standard_output_only = true;
        const git_run_result outcome = run_git(run);
        const substring printed = trim(outcome.output, " \t\r\n");
        // A failed run writes no ref, whatever it printed.
        if (!outcome.failure.empty() || !is_hex_id(printed))
            return error("Failed to update commit " + hex);
        return ostrel::object_id_from_hex(printed.begin, printed.end);
    }
};

// Writes every commit of the paths anew, breadth first from the target, each once all of its
// rewritten parents are written; the rewritten HEAD.
result<ostrel::object_id> rewrite_paths(const commit_writer& writer, ostrel::object_store& objects,
                                        const edit_paths& paths,
                                        const std::vector<ostrel::object_id>& target_parents) {
    rewrite_map rewritten;
    for (const auto& [id, children] : paths.children_on_paths)
        rewritten.emplace(id, ostrel::object_id());
    std::deque<ostrel::object_id> pending{paths.target};
    while (!pending.empty()) {
        const ostrel::object_id id = pending.front();
        pending.pop_front();
        const auto entry = rewritten.find(id);
        if (entry == rewritten.end() || !ostrel::object_id_is_zero(entry->second))
            continue;
        const bool is_target = id == paths.target;
        const std::string hex = ostrel::to_hex(id);
        auto found = objects.find_object(id, nullptr, ostrel::size_limit::object);
        if (!found.ok())
            return error("Unable to find commit " + hex);
        const ostrel::commit parsed = found.value().type == ostrel::object_type::commit
                                          ? ostrel::parse_commit(found.value().content->bytes())
                                          : ostrel::commit();
        if (!parsed.valid)
            return error("Unable to parse commit " + hex);

        std::vector<ostrel::object_id> parents;
        bool parents_ready = true;
        if (is_target) {
            parents = target_parents;
        } else {
            for (uint64_t i = 0; i < parsed.parent_count() && parents_ready; ++i) {
                const auto mapped = rewritten.find(parsed.parent(i));
                if (mapped == rewritten.end())
                    parents.push_back(parsed.parent(i));
                else if (ostrel::object_id_is_zero(mapped->second))
                    parents_ready = false; // queued again once that parent is written
                else
                    parents.push_back(mapped->second);
            }
        }
        if (!parents_ready)
            continue;
        rewritten[id] = TRY(writer.write(parsed, is_target, parents, hex));
        for (const ostrel::object_id& child : paths.children_on_paths.at(id))
            pending.push_back(child);
    }
    const ostrel::object_id& new_head = rewritten[paths.head];
    if (ostrel::object_id_is_zero(new_head))
        return error("Failed to update commit " + ostrel::to_hex(paths.head));
    return new_head;
}

} // namespace

edit_commit_operation::edit_commit_operation(const edit_commit_payload& payload,
                                             const git_process_settings& settings,
                                             std::unique_ptr<run_command_events> listener)
    : command_operation(std::move(listener), cancel_before_run::runs), payload_(payload),
      settings_(settings) {}

void edit_commit_operation::work(work_queue& delivery, const edit_commit_repository& repository) {
    result<void> edited = edit(delivery, repository);
    if (!edited.ok())
        result_.set_error(edited.take_error().message);
}

result<void> edit_commit_operation::edit(work_queue& delivery, const edit_commit_repository& repository) {
    if (!payload_.graph)
        return error("Unable to find HEAD");
    // The lock ends with the walk: the writes and git's runs below go without it.
    const edit_paths paths = TRY(find_edit_paths(payload_.graph.lock(), repository.head_id, payload_.commit));

    commit_writer writer{payload_, settings_, repository.common_dir};
    if (repository.config)
        repository.config->get_bool("commit.gpgsign", writer.sign);
    const ostrel::object_id new_head =
        TRY(rewrite_paths(writer, *repository.objects, paths, payload_.parents));

    // The starting HEAD as the old value: a commit made meanwhile makes the update fail rather
    // than leave that commit behind.
    git_run update;
    update.arguments = {"git",
                        "update-ref",
                        "-m",
                        "amend",
                        "--end-of-options",
                        repository.head_ref.empty() ? std::string("HEAD") : repository.head_ref,
                        ostrel::to_hex(new_head),
                        ostrel::to_hex(repository.head_id)};
    update.environment = with_user_environment({{"GIT_REFLOG_ACTION", "edit"}}, settings_.git_env);
    // A linked work tree has its own HEAD: from the common directory "HEAD" is the main one's.
    update.working_directory = repository.git_dir.empty() ? repository.common_dir : repository.git_dir;
    update.settings = &settings_;
    update.on_output = [this, &delivery](const std::string& output) { post_output(delivery, output); };
    const git_run_result outcome = run_git(update);
    if (!outcome.failure.empty())
        return error(outcome.failure);
    return {};
}
