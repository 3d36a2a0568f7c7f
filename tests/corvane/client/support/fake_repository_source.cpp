/*
 * Turns each request into a recorded entry and a handle, then lets a test answer the entry by its
 * index. An answer does not call back directly: it posts a task to the delivery queue, and the
 * task looks at the cancel state when it runs, so a cancel made after the answer but before the
 * queue runs still suppresses the callback. Commands take the same route through a listener, and
 * the diff provider through its own request objects. The service world hooks both fakes into a
 * service setup and keeps raw pointers to the latest pair, so a test can reach them once the
 * service has opened a repository.
 */
#include "corvane/client/support/fake_repository_source.h"

#include "corvane/operations/commands/git_command.h"
#include "ostrel/repository/repository_snapshot.h"

namespace {

// Turns an error text into a result. Empty text leaves the result as constructed, which the
// answers below use for success; "bad object" goes through set_error.
operation_result result_of(const std::string& error) {
    operation_result r;
    if (!error.empty())
        r.set_error(error);
    return r;
}

} // namespace

// The raw handle goes back to the caller while owned_ keeps the object, so the caller must not
// delete it. The callback is stored beside the handle and not inside it, which leaves the answer
// functions as its one route to being called.
rescan_operation* fake_repository_source::rescan(uint32_t flags, rescan_operation::callback done) {
    auto* op = new rescan_operation(flags, nullptr);
    owned_.emplace_back(op);
    rescans.push_back({flags, op, std::move(done)});
    return op;
}

// The id is kept as the key because answer_commit builds its commit from it.
load_commit_operation* fake_repository_source::load_commit(const ostrel::object_id& id,
                                                           load_commit_operation::callback done) {
    auto* op = new load_commit_operation(id, nullptr);
    owned_.emplace_back(op);
    commits.push_back({id, op, std::move(done)});
    return op;
}

load_tree_operation* fake_repository_source::load_tree(const ostrel::object_id& id,
                                                       load_tree_operation::callback done) {
    auto* op = new load_tree_operation(id, nullptr);
    owned_.emplace_back(op);
    trees.push_back({id, op, std::move(done)});
    return op;
}

// The key holds the old id first and the new id second, so a test can check the direction of the
// comparison.
load_diff_operation* fake_repository_source::load_diff(const ostrel::object_id& old_id,
                                                       const ostrel::object_id& new_id,
                                                       load_diff_operation::callback done) {
    auto* op = new load_diff_operation(old_id, new_id, nullptr);
    owned_.emplace_back(op);
    tree_diffs.push_back({{old_id, new_id}, op, std::move(done)});
    return op;
}

// The graph is passed to the operation but left out of the key; a test can compare start, target
// and path.
blame_operation* fake_repository_source::blame(commit_graph* graph, const ostrel::object_id& start,
                                               const ostrel::object_id& target, const std::string& path,
                                               blame_operation::callback done) {
    auto* op = new blame_operation(graph, start, target, path, nullptr);
    owned_.emplace_back(op);
    blames.push_back({{start, target, path}, op, std::move(done)});
    return op;
}

verify_signature_operation*
fake_repository_source::verify_signature(const ostrel::object_id& id,
                                         verify_signature_operation::callback done) {
    auto* op = new verify_signature_operation(id, git_process_settings{}, nullptr);
    owned_.emplace_back(op);
    signatures.push_back({id, op, std::move(done)});
    return op;
}

// Records the operation itself and not a request entry, because a command reports through a
// listener with several events. The operation takes over the listener, so cancelling it can drop
// the listener, and commands holds a second, non-owning pointer.
repository_operation* fake_repository_source::run_command(const git_command& command,
                                                          const file_diff_texts& texts,
                                                          std::unique_ptr<run_command_events> listener) {
    auto* op = new fake_command_operation;
    op->command = command;
    op->texts = texts;
    op->listener = std::move(listener);
    owned_.emplace_back(op);
    commands.push_back(op);
    return op;
}

// Each call replaces graph_loader, so a test sees the latest loader. The graph and both callbacks
// are ignored, and the loader just collects the requests set on it.
SP<load_commit_graph_repository_operation>
fake_repository_source::load_commit_graph(commit_graph*, commit_graph_loaded_callback,
                                          commit_graph_idle_callback) {
    graph_loader = new fake_graph_loader;
    return graph_loader;
}

// An index with no recorded request throws here, at the call, and not later in the queue.
void fake_repository_source::answer_rescan(size_t index, ostrel::repository_snapshot snapshot,
                                           std::string error) {
    auto& r = rescans.at(index);
    // The handle and callback are copied out of the entry, because a request made before the task
    // runs may grow the vector and invalidate r. Copying also leaves the entry intact, so one
    // request can be answered again. The source must still exist when the task runs, since op
    // points at an object it owns.
    delivery_.post([op = r.operation, done = r.done, s = std::move(snapshot), error]() mutable {
        if (!op->is_cancelled())
            done(result_of(error), std::move(s));
    });
}

// A failed answer still carries a commit with the requested id and the message "subject"; the
// result alone tells the two cases apart.
void fake_repository_source::answer_commit(size_t index, bool success) {
    auto& r = commits.at(index);
    delivery_.post([op = r.operation, done = r.done, id = r.key, success] {
        if (op->is_cancelled())
            return;
        commit c;
        c.id = id;
        c.message = "subject";
        done(result_of(success ? "" : "bad object"), c);
    });
}

// The status is valid whatever the text, so a test can vary the text but not the verdict.
void fake_repository_source::answer_signature(size_t index, std::string text) {
    auto& r = signatures.at(index);
    delivery_.post([op = r.operation, done = r.done, text]() mutable {
        if (!op->is_cancelled())
            done({ostrel::signature_verify_status::valid, text});
    });
}

// Entries and error are independent: a failed answer hands over its entries as well.
void fake_repository_source::answer_tree_diff(size_t index, std::vector<ostrel::diff_summary_entry> entries,
                                              std::string error) {
    auto& r = tree_diffs.at(index);
    delivery_.post([op = r.operation, done = r.done, entries = std::move(entries), error]() mutable {
        if (!op->is_cancelled())
            done(result_of(error), std::move(entries));
    });
}

void fake_repository_source::answer_blame(size_t index, blame_data data, std::string error) {
    auto& r = blames.at(index);
    delivery_.post([op = r.operation, done = r.done, data = std::move(data), error]() mutable {
        if (!op->is_cancelled())
            done(result_of(error), std::move(data));
    });
}

// The tree handed over is default-constructed on success and on failure, so this serves tests of
// delivery and not of tree contents.
void fake_repository_source::answer_tree(size_t index, std::string error) {
    auto& r = trees.at(index);
    delivery_.post([op = r.operation, done = r.done, error]() mutable {
        if (!op->is_cancelled())
            done(result_of(error), tree_data{});
    });
}

// No cancel flag is checked here, because cancelling the command resets its listener and the null
// test covers that case.
void fake_repository_source::start_command(size_t index) {
    fake_command_operation* op = commands.at(index);
    delivery_.post([op] {
        if (op->listener)
            op->listener->started();
    });
}

// Does not require an earlier start_command, and leaves the listener in place afterwards.
void fake_repository_source::finish_command(size_t index, bool success) {
    fake_command_operation* op = commands.at(index);
    delivery_.post([op, success] {
        if (op->listener)
            op->listener->finished(result_of(success ? "" : "git failed"));
    });
}

// The whitespace flag is not recorded, so a test cannot tell from the request which mode was asked
// for.
provider_request* fake_diff_provider::request_diff(const file_diff_key& key, bool, diff_callback done) {
    auto r = std::make_unique<request>();
    r->key = key;
    r->done = std::move(done);
    requests.push_back(std::move(r));
    return requests.back().get();
}

bool fake_diff_provider::text_sides(const file_diff& diff, file_diff_texts& out) const {
    return plain_text_sides(diff, out);
}

shared_file_diff fake_diff_provider::replace_side(const file_diff& base, bool new_side,
                                                  const predicted_side& side, bool ignore_whitespace,
                                                  bool& has_changes) {
    return plain_replace_side(base, new_side, side, ignore_whitespace, has_changes);
}

shared_file_diff fake_diff_provider::text_diff(const std::string& old_text, const std::string& new_text) {
    file_diff_texts sides;
    sides.old_text = decode_side(old_text, encoding_utf8, false);
    sides.new_text = decode_side(new_text, encoding_utf8, false);
    return compare_sides(std::move(sides), false);
}

// Status 2 makes has_content return false, since it accepts just 0.
shared_file_diff fake_diff_provider::failed_diff() {
    auto diff = std::make_shared<file_diff>();
    diff->status = 2;
    diff->error = "too large";
    return diff;
}

// Captures the request and not its callback, so a cancel that clears the callback before the task
// runs is seen. The request's address stays good because the vector holds it through a unique_ptr.
void fake_diff_provider::answer(size_t index, shared_file_diff diff) {
    request* r = requests.at(index).get();
    delivery_.post([r, diff = std::move(diff)]() mutable {
        if (!r->cancelled && r->done)
            r->done(std::move(diff));
    });
}

fake_service_world::fake_service_world(work_queue& q, timer_scheduler& t) : queue(q), timers(t) {}

// The callbacks capture this world, so it must stay at its address for as long as the service may
// call them.
repository_service_setup fake_service_world::setup() {
    repository_service_setup s;
    s.timers = &timers;
    s.ui_queue = &queue;
    s.open_source = [this](const repository_location&) -> result<std::unique_ptr<repository_source>> {
        ++opens;
        // The raw pointer is taken before ownership moves to the caller. A second open therefore
        // points source at the new fake.
        auto made = std::make_unique<fake_repository_source>(queue);
        source = made.get();
        return std::unique_ptr<repository_source>(std::move(made));
    };
    // The provider posts to the queue passed in by the service, while the source above posts to
    // the world's own queue.
    s.make_diff_provider = [this](repository_source&, work_queue& q) {
        auto made = std::make_unique<fake_diff_provider>(q);
        diffs = made.get();
        return std::unique_ptr<file_diff_provider>(std::move(made));
    };
    // The handle is a number and not a real watch: the first path gives 16 and the second 32, so
    // it is never null and must not be dereferenced.
    s.start_watch = [this](const std::string& path, bool, px_watch_callback, void*) {
        watched.push_back(path);
        return reinterpret_cast<px_watch_t*>(static_cast<uintptr_t>(watched.size() * 16));
    };
    // Reverses the numbering: 32 / 16 - 1 is index 1, the second path. Entries are not removed
    // from watched when a watch stops, so later handles keep their meaning. A null handle wraps to
    // a huge index and throws.
    s.stop_watch = [this](px_watch_t* watch) {
        stopped.push_back(watched.at(reinterpret_cast<uintptr_t>(watch) / 16 - 1));
    };
    s.advise_watch = [this](px_watch_t*, const std::string& path) { advised.push_back(path); };
    return s;
}
