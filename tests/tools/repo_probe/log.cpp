// repo_probe log DIR [QUERY]: the history as the program loads it for display, one line per
// commit with its parent ids: a repository source over DIR, a git-directory rescan, the commit
// graph's loader given the snapshot's refs, and the complete order it delivers. With a query,
// the commits the history search matches instead, rooted at HEAD as the browse page's search is.
#include "core/concurrency/queue_runner.h"
#include "core/concurrency/work_queue.h"
#include "corvane/operations/graph/commit_graph.h"
#include "corvane/operations/query/commit_query.h"
#include "corvane/operations/reads/filter_commit_graph_operation.h"
#include "corvane/operations/reads/graph_request.h"
#include "corvane/operations/source/ostrel_repository_source.h"
#include "ostrel/repository/repository.h"
#include "ostrel/repository/repository_snapshot.h"
#include "probe_command.h"
#include "probe_repository.h"

#include <cstdio>
#include <string>

namespace {

// Drains the delivery queue on this thread and sleeps between posts until one wakes it: polling
// on a short timer cost the whole load a tenth of its time on a busy machine.
class waiting_runner final : public basic_queue_runner {
public:
    using basic_queue_runner::basic_queue_runner;

    // Runs the queue until done() holds.
    template <class Predicate>
    void run_until(Predicate done) {
        for (;;) {
            int64_t next_due = 0;
            run_pass(next_due);
            if (done())
                return;
            wait_for_signal(next_due);
        }
    }
    void run_until_idle() {
        for (;;) {
            int64_t next_due = 0;
            size_t ran = 0;
            run_pass(next_due, &ran);
            if (ran == 0)
                return;
        }
    }
};

// Written in pieces through one small buffer: a whole 100,000-commit history in one string
// would touch several MiB of fresh memory for nothing.
void print_history(const std::vector<commit_summary*>& commits) {
    std::string out;
    constexpr size_t piece = 64 * 1024;
    out.reserve(piece + 512);
    for (const commit_summary* node : commits) {
        out += ostrel::to_hex(node->id);
        const uint32_t parents = node->is_loaded() ? node->parent_count : 0;
        for (uint32_t i = 0; i < parents; ++i) {
            out += ' ';
            out += ostrel::to_hex(node->parent(i)->id);
        }
        out += '\n';
        if (out.size() >= piece) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
}

} // namespace

REPO_PROBE_COMMAND("log", log_history) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: repo_probe log DIR [QUERY]\n");
        return 1;
    }
    if (argc == 3) {
        std::string message;
        uint64_t offset = 0;
        const query_node query = parse_commit_query(argv[2], &message, &offset);
        if (!message.empty()) {
            std::string text = "Error: " + message + " at position " + std::to_string(offset);
            if (message.rfind("Unexpected", 0) == 0)
                text += ". Perhaps you need some quotes?";
            std::fprintf(stderr, "%s\n", text.c_str());
            return 1;
        }
    }

    repo_probe::opened_repository opened;
    if (!repo_probe::open_repository(argv[1], opened))
        return 2;
    ostrel::repository_location location;
    location.git_dir = opened.git_dir;
    location.work_tree = opened.work_tree;
    location.work_tree_from_config = opened.work_tree_from_config;
    git_process_settings settings;
    work_queue delivery;
    waiting_runner runner(delivery);
    auto created = create_repository_source(location, &settings, &delivery);
    if (!created.ok()) {
        std::fprintf(stderr, "%s\n", created.error().message.c_str());
        return 2;
    }
    std::unique_ptr<ostrel_repository_source> source = created.release_value();

    commit_graph graph;
    std::vector<commit_summary*> history;
    bool idle = false;
    SP<load_commit_graph_repository_operation> loading = source->load_commit_graph(
        &graph,
        [&history](bool, bool complete, std::vector<commit_summary*>&& commits) {
            if (complete)
                history = std::move(commits);
        },
        [&idle] { idle = true; });
    bool scanned = false;
    bool scan_failed = false;
    commit_graph_request request;
    SP<ostrel::attribute_store> attributes;
    // The history needs the git directory alone; a query's search also needs the attributes
    // that the working-tree pass loads.
    const ostrel::reload_mask scan =
        argc == 3 ? ostrel::reload_mask::git_dir
                  : ostrel::reload_mask::git_dir | ostrel::reload_mask::skip_working_tree;
    source->rescan(static_cast<uint32_t>(scan),
                   [&](const operation_result& result, ostrel::repository_snapshot&& snapshot) {
                       scanned = true;
                       if (!result.success) {
                           std::fprintf(stderr, "%s\n", result.message.c_str());
                           scan_failed = true;
                           return;
                       }
                       request = commit_graph_request_of(snapshot);
                       attributes = snapshot.stores.attributes;
                       loading->set_request(request);
                   });
    runner.run_until([&] { return scanned; });
    if (!scan_failed)
        runner.run_until([&] { return idle; });
    if (!scan_failed && argc == 3) {
        // The whole history is loaded: the search never waits for the loader.
        bool complete = false;
        std::vector<commit_summary*> matches;
        SP<filter_commit_graph_repository_operation> search = source->filter_commit_graph(
            &graph, argv[2], request.head,
            [&](std::string, bool, bool last, std::vector<commit_summary*>&& found,
                std::vector<filter_commit_data>&&) {
                matches.insert(matches.end(), found.begin(), found.end());
                complete = last;
            });
        filter_commit_graph_request filter_request = filter_request_of(request, attributes);
        filter_request.loader_idle = true;
        search->set_request(std::move(filter_request));
        runner.run_until([&] { return complete; });
        search->cancel();
        history = std::move(matches);
    }
    loading->cancel();
    source.reset();
    runner.run_until_idle();
    if (scan_failed)
        return 2;
    print_history(history);
    return 0;
}
