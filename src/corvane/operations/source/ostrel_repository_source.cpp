// The repository source: queues, tasks, deliveries and the synchronous reads.
#include "corvane/operations/source/ostrel_repository_source.h"

#include "corvane/operations/commands/command_environment.h"
#include "corvane/operations/commands/git_command_records.h"
#include "corvane/operations/commands/unstage_all.h"
#include "corvane/operations/editing/edit_commit_operation.h"
#include "corvane/operations/editing/interactive_edit_commit_operation.h"
#include "corvane/operations/git/git_binary.h"
#include "corvane/operations/operations/update_file_mode_operation.h"
#include "corvane/operations/patches/patch_operations.h"
#include "corvane/operations/source/hand_back.h"
#include "corvane/operations/source/queued_operation.h"
#include "corvane/operations/source/repository_trust.h"
#include "ostrel/config/config_locations.h"
#include "ostrel/content/filter.h"
#include "ostrel/diff/tree_diff.h"
#include "ostrel/io/posix_file_system.h"
#include "ostrel/objects/commit_parser.h"
#include "ostrel/objects/object_store.h"
#include "ostrel/repository/repository.h"

#include <type_traits>

namespace {

// Working-file content that a filter produced.
class string_mem_region final : public ostrel::mem_region {
public:
    explicit string_mem_region(std::string text) : text_(std::move(text)) {}
    const uint8_t* data() const override { return reinterpret_cast<const uint8_t*>(text_.data()); }
    uint64_t size() const override { return text_.size(); }

private:
    // Owned by the region: data() points into this string, so the bytes last exactly as long as
    // the region does.
    std::string text_;
};

// An LFS object is named by its SHA-256 in hex: 32 bytes make 64 digits, lower case only. A slash
// or a dot fails the test, so an accepted name is a single plain path component.
bool is_lfs_object_name(const std::string& name) {
    if (name.size() != 64)
        return false;
    for (char c : name)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// Borrows the string's buffer, so path must outlive the result. For "src/a/b.txt" the last slash
// is at 5, name points at "b.txt" and length is 11, the length of the whole path; without a slash,
// name and path are the same pointer.
ostrel::match_path match_path_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    ostrel::match_path match;
    match.path = path.data();
    match.name = slash == std::string::npos ? path.data() : path.data() + slash + 1;
    match.length = path.size();
    return match;
}

} // namespace

// The paths are copied out of the repository parameter before repository_ takes it over, and
// release_ then reads the member. Members are initialised in the order the class declares them,
// not in the order of this list, so moving a declaration can break this.
ostrel_repository_source::ostrel_repository_source(std::unique_ptr<ostrel::posix_file_system> fs,
                                                   std::unique_ptr<ostrel::repository> repository,
                                                   const git_process_settings* settings, work_queue& delivery)
    : git_dir_(repository->paths.git_dir), common_dir_(repository->paths.common_dir),
      work_tree_(repository->paths.work_tree), explicit_git_dir_(repository->paths.work_tree_from_config),
      settings_(settings), fs_(std::move(fs)), repository_(std::move(repository)), delivery_(delivery),
      release_(delivery, repository_->stores.objects), command_runner_(command_queue_, "git_queue"),
      read_runner_(read_queue_, "read_queue") {
    // A read may be asked for before the first rescan, so what the repository holds now is
    // published at once.
    publish_stores();
}

// Ends the threads first and lets go of the data afterwards, because the work on each of them uses
// this object.
ostrel_repository_source::~ostrel_repository_source() {
    if (graph_loader_) {
        // Normally cancelled by the caller already; the thread would never end otherwise.
        graph_loader_->cancel();
        // The thread's ending callback captures this and calls after_operation(), so it has to be
        // over before any member goes.
        join_thread(graph_thread_);
        graph_loader_.reset();
    }
    if (search_) {
        search_->cancel();
        join_thread(search_thread_);
        search_.reset();
    }
    // Items on both queues capture this, and those of the command queue use repository_ directly,
    // so both runners are joined before the stores and the repository are dropped.
    command_runner_.join();
    read_runner_.join();
    release_.cancel_pending();
    {
        // The published references go before the repository they were taken from. The repository
        // in turn goes before fs_, which it was given as a raw pointer in
        // create_repository_source.
        std::lock_guard<std::mutex> lock(stores_mutex_);
        stores_ = {};
    }
    repository_.reset();
    fs_.reset();
}

// Returns a copy, not a reference: the caller's own pointers keep the three stores alive while it
// works, even if a rescan publishes new ones meanwhile. The single lock also makes sure that all
// three come from the same publication.
ostrel_repository_source::published_stores ostrel_repository_source::stores() const {
    std::lock_guard<std::mutex> lock(stores_mutex_);
    return stores_;
}

// Reads repository_ without a lock, so it must run where nothing else changes the repository: in
// the constructor, or on the command queue, as rescan() and queue_interactive_edit() do.
void ostrel_repository_source::publish_stores() {
    published_stores fresh{repository_->stores.objects, repository_->stores.attributes,
                           repository_->configuration.filter_drivers};
    // The new set is put together before the lock is taken, so readers on other threads wait only
    // for the move.
    std::lock_guard<std::mutex> lock(stores_mutex_);
    stores_ = std::move(fresh);
}

// The queued item owns the operation, and the delivery item owns it after that and destroys it
// once the callback has run. The returned pointer is a handle for cancelling until then and must
// not be used afterwards.
rescan_operation* ostrel_repository_source::rescan(uint32_t flags, rescan_operation::callback done) {
    release_.cancel_pending();
    auto* operation = new rescan_operation(flags, std::move(done));
    command_queue_.post([this, queued = queued_operation<rescan_operation>(operation)]() mutable {
        std::unique_ptr<rescan_operation> owned(queued.take());
        // A rescan cancelled while it waited is not run; owned destroys it at the end of the item,
        // and after_operation() is still called.
        if (!owned->is_cancelled()) {
            owned->run(*repository_);
            // Published before the hand-back, so that a read made from the callback already finds
            // the rescanned stores.
            publish_stores();
            hand_back(delivery_, std::move(owned));
        }
        after_operation();
    });
    return operation;
}

// Affects reads asked for from now on: they collect in held_reads_ until release_reads(). Reads
// already posted to the queue run as usual.
void ostrel_repository_source::hold_reads() {
    std::lock_guard<std::mutex> lock(held_reads_mutex_);
    holding_reads_ = true;
}

void ostrel_repository_source::release_reads() {
    // Posted under the lock, so that a read asked for meanwhile on another thread queues behind.
    std::lock_guard<std::mutex> lock(held_reads_mutex_);
    holding_reads_ = false;
    // Posted in the order they were asked for. The loop leaves moved-from handles behind, which
    // the clear below removes.
    for (queued_operation<read_repository_operation>& queued : held_reads_)
        post_read(std::move(queued));
    held_reads_.clear();
}

// Takes ownership of the operation. The flag is tested and the read stored or posted under one
// lock; otherwise a read could be put in held_reads_ just after release_reads() had emptied it and
// would wait there until the next release.
void ostrel_repository_source::queue_read(read_repository_operation* operation) {
    release_.cancel_pending();
    std::lock_guard<std::mutex> lock(held_reads_mutex_);
    if (holding_reads_)
        held_reads_.emplace_back(operation);
    else
        post_read(queued_operation<read_repository_operation>(operation));
}

// Reads have a queue and a runner of their own, so they do not wait for a long git command on the
// command queue.
void ostrel_repository_source::post_read(queued_operation<read_repository_operation> queued) {
    read_queue_.post([this, queued = std::move(queued)]() mutable {
        std::unique_ptr<read_repository_operation> owned(queued.take());
        if (!owned->is_cancelled()) {
            // The stores are taken when the read starts, not when it was asked for, so a read that
            // waited behind a rescan gets the new ones. The copy holds them until the read is
            // done. The object store must exist, while attributes may be null.
            published_stores held = stores();
            run_read_operation(*owned, *held.objects, held.attributes.get());
            hand_back(delivery_, std::move(owned));
        }
        after_operation();
    });
}

// This and the four requests after it, up to blame(), differ only in the operation they build.
// queue_read() becomes the owner, and the pointer returned is good for cancelling until the
// callback has run.
load_commit_operation* ostrel_repository_source::load_commit(const ostrel::object_id& id,
                                                             load_commit_operation::callback done) {
    auto* operation = new load_commit_operation(id, std::move(done));
    queue_read(operation);
    return operation;
}

load_tag_operation* ostrel_repository_source::load_tag(const ostrel::object_id& id,
                                                       load_tag_operation::callback done) {
    auto* operation = new load_tag_operation(id, std::move(done));
    queue_read(operation);
    return operation;
}

load_tree_operation* ostrel_repository_source::load_tree(const ostrel::object_id& commit_id,
                                                         load_tree_operation::callback done) {
    auto* operation = new load_tree_operation(commit_id, std::move(done));
    queue_read(operation);
    return operation;
}

load_diff_operation* ostrel_repository_source::load_diff(const ostrel::object_id& old_commit,
                                                         const ostrel::object_id& new_commit,
                                                         load_diff_operation::callback done) {
    auto* operation = new load_diff_operation(old_commit, new_commit, std::move(done));
    queue_read(operation);
    return operation;
}

blame_operation* ostrel_repository_source::blame(commit_graph* graph, const ostrel::object_id& start,
                                                 const ostrel::object_id& target, const std::string& path,
                                                 blame_operation::callback done) {
    auto* operation = new blame_operation(graph, start, target, path, std::move(done));
    queue_read(operation);
    return operation;
}

// Unlike the other reads this one goes to the command queue, so it takes its turn with rescans and
// git commands, and hold_reads() does not hold it back.
verify_signature_operation*
ostrel_repository_source::verify_signature(const ostrel::object_id& commit_id,
                                           verify_signature_operation::callback done) {
    release_.cancel_pending();
    auto* operation = new verify_signature_operation(commit_id, *settings_, std::move(done));
    command_queue_.post([this, queued = queued_operation<verify_signature_operation>(operation)]() mutable {
        std::unique_ptr<verify_signature_operation> owned(queued.take());
        if (!owned->is_cancelled()) {
            owned->run(git_dir_);
            hand_back(delivery_, std::move(owned));
        }
        after_operation();
    });
    return operation;
}

// Returns null when the thread cannot be started, and also for a second call: cancelling the first
// loader does not clear graph_loader_, so it still counts.
SP<load_commit_graph_repository_operation>
ostrel_repository_source::load_commit_graph(commit_graph* graph, commit_graph_loaded_callback loaded,
                                            commit_graph_idle_callback idle) {
    release_.cancel_pending();
    if (graph_loader_)
        return nullptr; // one loader per source
    auto started = start_commit_graph_loader(graph, std::move(loaded), std::move(idle), delivery_,
                                             [this] { after_operation(); });
    if (!started.ok())
        return nullptr;
    commit_graph_loader loader = started.release_value();
    // The source keeps a reference beside the caller's, because the destructor has to cancel the
    // loader and join its thread even if the caller has let go.
    graph_loader_ = loader.operation;
    graph_thread_ = std::move(loader.thread);
    return graph_loader_;
}

// One search at a time: the earlier one is cancelled, joined and dropped before the new one
// starts. When the new thread cannot be started the result is null and no search is left, since
// the old one is already gone.
SP<filter_commit_graph_repository_operation>
ostrel_repository_source::filter_commit_graph(commit_graph* graph, const std::string& query,
                                              const ostrel::object_id& root,
                                              filter_commit_graph_callback callback) {
    release_.cancel_pending();
    // Normally cancelled by the caller already; joining a search that still runs would never end.
    if (search_)
        search_->cancel();
    // Not joinable before the first search, or when the last attempt to start one failed after the
    // previous thread was joined.
    if (search_thread_.joinable())
        join_thread(search_thread_);
    search_.reset();
    auto started = start_commit_graph_filter(graph, query, root, work_tree_, std::move(callback), delivery_,
                                             [this] { after_operation(); });
    if (!started.ok())
        return nullptr;
    commit_graph_filter filter = started.release_value();
    search_ = filter.operation;
    search_thread_ = std::move(filter.thread);
    return search_;
}

// The raw pointer is taken before the move, which leaves operation null. The queued item owns the
// operation from then on; the pointer is the caller's handle for cancelling. The other queue
// functions below follow the same pattern.
exec_operation* ostrel_repository_source::queue_command(std::unique_ptr<exec_operation> operation) {
    exec_operation* queued = operation.get();
    post_command([this, owned = std::move(operation)]() mutable {
        run_command_operation(std::move(owned), delivery_, work_tree_);
    });
    return queued;
}

reported_command_operation*
ostrel_repository_source::queue_reported(std::unique_ptr<reported_command_operation> operation) {
    reported_command_operation* queued = operation.get();
    post_command([this, owned = std::move(operation)]() mutable {
        run_command_operation(std::move(owned), delivery_);
    });
    return queued;
}

// The paths are not known to the caller: the operation comes with the start of its command line,
// and the rest is added when its turn on the queue comes.
exec_operation* ostrel_repository_source::queue_unstage_all(std::unique_ptr<exec_operation> operation) {
    exec_operation* queued = operation.get();
    post_command([this, owned = std::move(operation)]() mutable {
        // Read here, on the queue that rescans, rather than on the caller's thread while a
        // rescan may be rewriting the lists; it also sees what earlier commands changed once a
        // rescan queued between them has run.
        std::vector<std::string> paths;
        add_unstage_all_arguments(paths, repository_->working_tree.working_changes,
                                  repository_->working_tree.staged_changes);
        owned->append_arguments(paths);
        run_command_operation(std::move(owned), delivery_, work_tree_);
    });
    return queued;
}

// Hands the operation a view of the repository that is put together when its turn comes, not when
// it was queued, so it builds on the HEAD that an earlier rescan in the queue has found.
edit_commit_operation*
ostrel_repository_source::queue_edit_commit(std::unique_ptr<edit_commit_operation> operation) {
    edit_commit_operation* queued = operation.get();
    post_command([this, owned = std::move(operation)]() mutable {
        // HEAD and the configuration as the last rescan left them, read on the queue that rescans.
        const ostrel::operation_state& state = repository_->operation;
        edit_commit_repository repository;
        // Borrowed pointers: they hold while the operation runs because a rescan, which may
        // replace the store and the configuration, has to wait for its turn on the same queue.
        repository.objects = repository_->stores.objects.get();
        repository.config = repository_->configuration.merged.get();
        repository.common_dir = common_dir_;
        repository.git_dir = git_dir_;
        repository.head_id = state.head_id;
        // A detached HEAD names a commit and no branch, so head_ref stays unset and head_id alone
        // says where HEAD is. On a branch it is the ref's name, such as "refs/heads/main".
        if (state.head.symbolic)
            repository.head_ref = state.head.target;
        run_command_operation(std::move(owned), delivery_, repository);
    });
    return queued;
}

// Unlike queue_edit_commit() this reloads the repository first, as part of the same queue item, so
// no other queued command can come between the reload and the edit.
interactive_edit_commit_operation* ostrel_repository_source::queue_interactive_edit(
    std::unique_ptr<interactive_edit_commit_operation> operation) {
    interactive_edit_commit_operation* queued = operation.get();
    post_command([this, owned = std::move(operation)]() mutable {
        // The checks need the work tree as it is now, not as the last rescan saw it.
        optional<error> failure;
        repository_->reload(failure, ostrel::reload_mask::git_dir | ostrel::reload_mask::working_tree,
                            nullptr);
        // The reload may have replaced the stores, so reads on the other threads are given the
        // current ones too.
        publish_stores();
        const ostrel::operation_state& state = repository_->operation;
        const ostrel::working_tree_state& tree = repository_->working_tree;
        interactive_edit_repository repository;
        // Needs a reload without failure, a work tree, and a scan of it that went through. The
        // operation is run in either case and learns from this flag that its checks have nothing
        // to rely on.
        repository.available = !failure && repository_->paths.has_work_tree && !tree.failure;
        repository.git_dir = git_dir_;
        repository.work_tree = work_tree_;
        repository.head_id = state.head_id;
        if (state.head.symbolic)
            repository.head_ref = state.head.target;
        repository.config = repository_->configuration.merged.get();
        repository.uncommitted_changes = has_uncommitted_changes(tree.working_changes, tree.staged_changes);
        run_command_operation(std::move(owned), delivery_, repository);
    });
    return queued;
}

// The paths are fixed for the life of the source, but the object store is looked up inside the
// item, so the patch works with the one the last rescan left.
patch_operation* ostrel_repository_source::queue_patch(std::unique_ptr<patch_operation> operation) {
    patch_operation* queued = operation.get();
    post_command([this, owned = std::move(operation)]() mutable {
        patch_repository repository{git_dir_, work_tree_, explicit_git_dir_,
                                    repository_->stores.objects.get()};
        run_command_operation(std::move(owned), delivery_, repository);
    });
    return queued;
}

// One overload per payload type whose record says a dedicated operation runs it. The commands git
// runs with their arguments never come here.
struct ostrel_repository_source::dedicated_runner {
    ostrel_repository_source& source;
    const file_diff_texts& texts;
    // These three refer to the variables of run_command(). The overloads move from them, so a
    // runner is good for one command.
    std::vector<std::string>& arguments;
    std::vector<environment_variable>& environment;
    std::unique_ptr<run_command_events>& listener;

    repository_operation* operator()(const unstage_all_payload&) const {
        // run_command() starts the list with "git", so this makes it "git reset";
        // queue_unstage_all() adds the paths later.
        arguments.emplace_back("reset");
        return source.queue_unstage_all(std::make_unique<exec_operation>(
            std::move(arguments), std::move(environment), *source.settings_, std::move(listener)));
    }
    repository_operation* operator()(const edit_commit_payload& payload) const {
        return source.queue_edit_commit(
            std::make_unique<edit_commit_operation>(payload, *source.settings_, std::move(listener)));
    }
    repository_operation* operator()(const interactive_edit_payload& payload) const {
        return source.queue_interactive_edit(std::make_unique<interactive_edit_commit_operation>(
            payload, *source.settings_, std::move(environment), std::move(listener)));
    }
    repository_operation* operator()(const file_mode_payload& payload) const {
        // The payload's path is relative to the work tree: "bin/run.sh" under "/src/app" becomes
        // "/src/app/bin/run.sh".
        return source.queue_reported(std::make_unique<update_file_mode_operation>(
            payload.mode, source.work_tree_ + "/" + payload.path, std::move(listener)));
    }
    // Queued here rather than through queue_patch(), because this operation runs with the work
    // tree's path alone and not with a patch_repository.
    repository_operation* operator()(const create_patch_payload& payload) const {
        auto operation = std::make_unique<create_patch_operation>(
            payload.output_path, payload.path_filter, payload.commit, payload.from_commit,
            payload.against_index, *source.settings_, std::move(listener));
        create_patch_operation* queued = operation.get();
        // The runner is a local of run_dedicated_command() and is gone when the item runs, so the
        // lambda captures the source and not this.
        ostrel_repository_source* owner = &source;
        source.post_command([owner, owned = std::move(operation)]() mutable {
            run_command_operation(std::move(owned), owner->delivery_, owner->work_tree_);
        });
        return queued;
    }
    // Staging and discarding also take the diff texts that came with the command; the cherry-pick
    // and the revert of a hunk below get by with the key and the bounds.
    repository_operation* operator()(const stage_hunk_payload& payload) const {
        return source.queue_patch(std::make_unique<stage_hunk_operation>(
            payload.key, texts, payload.bounds, *source.settings_, std::move(listener)));
    }
    repository_operation* operator()(const discard_hunk_payload& payload) const {
        return source.queue_patch(std::make_unique<discard_hunk_operation>(
            payload.key, texts, payload.bounds, *source.settings_, std::move(listener)));
    }
    repository_operation* operator()(const cherry_pick_hunk_payload& payload) const {
        return source.queue_patch(std::make_unique<cherrypick_hunk_operation>(
            payload.key, payload.bounds, *source.settings_, std::move(listener)));
    }
    repository_operation* operator()(const revert_hunk_payload& payload) const {
        return source.queue_patch(std::make_unique<revert_hunk_operation>(
            payload.key, payload.bounds, *source.settings_, std::move(listener)));
    }
    // The payload's two ids are the file's blobs in the commit's parent and in the commit.
    repository_operation* operator()(const cherry_pick_file_payload& payload) const {
        file_change change{payload.from_commit, payload.to_commit, payload.from_path, payload.to_path};
        return source.queue_patch(std::make_unique<cherrypick_file_operation>(
            std::move(change), *source.settings_, std::move(listener)));
    }
    // The change is described in the same direction as for the cherry-pick, from the parent's file
    // to the commit's, so the reversal is not made here.
    repository_operation* operator()(const revert_file_payload& payload) const {
        file_change change{payload.from_commit, payload.to_commit, payload.from_path, payload.to_path};
        return source.queue_patch(
            make_revert_file_operation(std::move(change), *source.settings_, std::move(listener)));
    }
};

// Finds the overload for the command's payload at compile time. A payload type whose record and
// overloads disagree stops the build, so a new command cannot slip through unnoticed.
repository_operation* ostrel_repository_source::run_dedicated_command(
    const git_command& command, const file_diff_texts& texts, std::vector<std::string>& arguments,
    std::vector<environment_variable>& environment, std::unique_ptr<run_command_events>& listener) {
    const dedicated_runner runner{*this, texts, arguments, environment, listener};
    return std::visit(
        [&](const auto& payload) -> repository_operation* {
            using payload_type = std::decay_t<decltype(payload)>;
            constexpr bool has_operation =
                std::is_invocable_r_v<repository_operation*, const dedicated_runner&, const payload_type&>;
            // The record says which commands a dedicated operation runs: each of them has its
            // overload above, and no other command has one.
            static_assert(has_operation == git_command_records::runs_a_dedicated_operation_for<payload_type>,
                          "a dedicated operation runs exactly the commands whose record says so");
            // The visitor is built for every payload type, and the call would not compile for one
            // without an overload. Such a command fails through its listener instead of returning
            // null.
            if constexpr (has_operation)
                return runner(payload);
            else
                return queue_reported(reported_command_operation::failing(
                    "Not available: an operation for this command", std::move(listener)));
        },
        command.payload);
}

// Takes one of three ways: a refused command becomes an operation that only fails, one without a
// git command line goes to its dedicated operation, and the rest run git with the arguments built
// here. Each way gives the caller an operation and passes the listener on to it.
repository_operation* ostrel_repository_source::run_command(const git_command& command,
                                                            const file_diff_texts& texts,
                                                            std::unique_ptr<run_command_events> listener) {
    std::vector<environment_variable> environment =
        command_environment(command.kind(), *settings_, git_dir_, explicit_git_dir_);
    std::vector<std::string> arguments = {"git"};
    const std::string refusal = command.refusal();
    // The refusal goes through the queue like any command, so the listener hears of it in its turn
    // and not from inside this call.
    if (!refusal.empty())
        return queue_reported(reported_command_operation::failing(refusal, std::move(listener)));
    if (!command.build_arguments(arguments, environment))
        return run_dedicated_command(command, texts, arguments, environment, listener);
    // Looked up before the arguments are moved into the operation. It is an index into them, and 0
    // can mean "no message" because that place is taken by "git".
    const size_t message_at = command.message_option(arguments);
    auto operation = std::make_unique<exec_operation>(std::move(arguments), std::move(environment),
                                                      *settings_, std::move(listener));
    if (!command.splits_paths())
        operation->keep_whole();
    if (message_at != 0)
        operation->pass_message_by_file(message_at);
    // Several commands may carry a message, but only a commit is also told to keep it in the git
    // directory.
    if (message_at != 0 && command.kind() == git_command_kind::commit)
        operation->keep_message_in(git_dir_);
    return queue_command(std::move(operation));
}

// Runs on the caller's thread and has three outcomes: an empty optional for the zero id, an error
// when the store cannot deliver the object, and otherwise the object.
object_read ostrel_repository_source::find_object(const ostrel::object_id& id, ostrel::size_limit limit) {
    if (ostrel::object_id_is_zero(id))
        return std::optional<ostrel::object_data>();
    // Holding the pointer keeps this store alive during the read, even if a rescan publishes
    // another one.
    const SP<ostrel::object_store> objects = stores().objects;
    auto found = objects->find_object(id, nullptr, limit);
    if (!found.ok())
        return found.take_error();
    return std::optional<ostrel::object_data>(found.release_value());
}

// Goes from the commit to its tree, along the path to the file's id, and then to the file, all in
// the same store. An empty result means there is no such file at that commit; an error means that
// a tree or the file itself could not be read.
object_read ostrel_repository_source::find_file_at_commit(const std::string& path,
                                                          const ostrel::object_id& commit_id) {
    if (ostrel::object_id_is_zero(commit_id))
        return std::optional<ostrel::object_data>();
    const SP<ostrel::object_store> objects = stores().objects;
    auto found = objects->find_object(commit_id, nullptr, ostrel::size_limit::object);
    // A commit that cannot be read, or an id that names something else, counts as "no file" and
    // not as an error, unlike the trees and the file below.
    if (!found.ok() || found.value().type != ostrel::object_type::commit)
        return std::optional<ostrel::object_data>();
    const ostrel::commit parsed = ostrel::parse_commit(found.value().content->bytes());
    if (!parsed.valid)
        return std::optional<ostrel::object_data>();
    ostrel::object_id tree = parsed.tree;
    // A tree on the way that cannot be read is an error, not a file that is not there.
    auto entry = ostrel::find_path_in_tree(*objects, nullptr, path, tree, nullptr);
    if (!entry.ok())
        return entry.take_error();
    // A zero id is how the search says that the path is not in the tree.
    if (ostrel::object_id_is_zero(entry.value()))
        return std::optional<ostrel::object_data>();
    auto file = objects->find_object(entry.value(), nullptr, ostrel::size_limit::object);
    if (!file.ok())
        return file.take_error();
    return std::optional<ostrel::object_data>(file.release_value());
}

// A name that is not an object name gives a null region and no error, so the caller has to test
// the pointer as well as the result.
result<ostrel::mem_region_ptr> ostrel_repository_source::read_lfs_object(const std::string& name,
                                                                         ostrel::size_limit limit) {
    // The name comes from a pointer file in the work tree: anything but an object name could
    // lead the read out of the store.
    if (!is_lfs_object_name(name))
        return ostrel::mem_region_ptr();
    // The first two pairs of digits are directory levels: a name that begins with "ab12" is looked
    // for in "lfs/objects/ab/12/" under its full name.
    const std::string path =
        git_dir_ + "/lfs/objects/" + name.substr(0, 2) + "/" + name.substr(2, 2) + "/" + name;
    return fs_->read_file(path, false, ostrel::read_mode::sequential, limit);
}

// Returns the file's content after the filter that its attributes name. Every way out before the
// last one returns what was read, unfiltered or with its error, so a missing filter never hides
// the file.
result<ostrel::mem_region_ptr> ostrel_repository_source::read_working_file(const std::string& path,
                                                                           ostrel::size_limit limit) {
    auto read = fs_->read_file(work_tree_ + "/" + path, false, ostrel::read_mode::sequential, limit);
    // A repository git would not trust has no filter drivers loaded (see create_repository_source),
    // so no filter command of its configuration runs here either.
    if (!read.ok() || !read.value())
        return read;
    // One copy for both lookups, so the attributes and the drivers belong to the same scan. It
    // must stay in scope as long as runner, which gets a raw pointer to the drivers.
    const published_stores held = stores();
    if (!held.attributes || !held.filters)
        return read;
    const ostrel::path_attributes attributes = held.attributes->get_attributes(match_path_of(path));
    if (attributes.filter.empty())
        return read;
    ostrel::filter_runner runner(held.filters.get(), &work_tree_);
    const ostrel::bound_filter* filter = runner.find_filter(attributes.filter);
    if (!filter)
        return read;
    ostrel::filter_result filtered = filter->apply(path, read.value()->bytes());
    // A filter that fails or gives no output does not fail the read: the caller gets the file as
    // it is on disk.
    if (filtered.has_error || !filtered.has_output)
        return read;
    // The output is moved into a region of its own, because filtered ends with this call.
    return ostrel::mem_region_ptr(std::make_unique<string_mem_region>(std::move(filtered.output)));
}

// Without an attribute store the result is a default one, the same as for a path with no
// attributes set.
ostrel::path_attributes ostrel_repository_source::get_attributes(const std::string& path) {
    const published_stores held = stores();
    if (!held.attributes)
        return {};
    return held.attributes->get_attributes(match_path_of(path));
}

bool ostrel_repository_source::packs_released() const {
    return stores().objects->packs_released();
}

void ostrel_repository_source::input_focus_gained() {
    release_.focus_gained();
}

void ostrel_repository_source::input_focus_lost() {
    release_.focus_lost();
}

// Builds the file system, the repository and the source in the order in which they depend on each
// other. Both pointers must be non-null, and what they point to must outlive the source, which
// keeps using the settings and the queue.
result<std::unique_ptr<ostrel_repository_source>>
create_repository_source(const ostrel::repository_location& location, const git_process_settings* settings,
                         work_queue* delivery) {
    auto fs = std::make_unique<ostrel::posix_file_system>();
    const std::string common_dir = ostrel::read_common_dir(*fs, location.git_dir);
    // Comes before the repository is built, so an object format that is not supported ends the
    // call with its error and nothing to undo.
    TRY(ostrel::check_object_format(*fs, common_dir));
    // The system configuration depends on the git installation, so it is looked up for the same
    // binary that the settings choose for running commands.
    std::vector<ostrel::config_file> config_files =
        ostrel::system_config_paths(resolve_git_binary(*settings));
    // Has to come before config_files is moved into the repository below.
    const bool trusted = repository_is_trusted(location.git_dir, location.work_tree, config_files);
    auto repository = std::make_unique<ostrel::repository>(
        fs.get(), location.git_dir, location.work_tree, location.work_tree_from_config,
        std::move(config_files), !location.work_tree.empty());
    // Filter commands come from configuration that whoever owns the repository may have written:
    // they run only where git itself would run them.
    repository->configuration.run_filters = trusted;
    // Moving fs hands over the pointer but not the object, so the address the repository was given
    // stays valid.
    return std::make_unique<ostrel_repository_source>(std::move(fs), std::move(repository), settings,
                                                      *delivery);
}
