// The service's life and its reconciliation of what the page wants with what is loaded.
#include "corvane/client/service/repository_service.h"

#include "core/base/log.h"
#include "core/concurrency/timer.h"
#include "core/concurrency/work_queue.h"
#include "core/system/free_memory.h"
#include "corvane/client/service/lexed_diff_provider.h"
#include "corvane/client/service/rescan_flags.h"
#include "corvane/operations/reads/graph_request.h"
#include "corvane/operations/source/ostrel_repository_source.h"

#include <memory>
#include <utility>
#include <vector>

namespace {

// Dropping comparisons that listed this many changed files gives the heap's free pages back.
constexpr size_t released_tree_diff_entries = 10000;

// The changed files the answered comparisons list.
size_t listed_entries(tree_diff_table& table) {
    // Entries still waiting for an answer have no result and count as nothing.
    size_t count = 0;
    for (auto& entry : table)
        if (entry.value.result)
            count += entry.value.result->size();
    return count;
}

void on_git_dir_event(const char* path, int kind, void* user) {
    // user is the service pointer that start_watches passed in, so the watches must be stopped
    // before the service is gone; the destructor does this through cancel_everything.
    static_cast<repository_service*>(user)->git_dir_changed(path, kind == px_watch_rescan);
}
void on_common_dir_event(const char* path, int kind, void* user) {
    static_cast<repository_service*>(user)->common_dir_changed(path, kind == px_watch_rescan);
}
void on_working_dir_event(const char* path, int kind, void* user) {
    static_cast<repository_service*>(user)->working_dir_changed(path, kind == px_watch_rescan);
}

// Makes the table hold exactly the keys of incoming, in a new table: entries of kept keys move
// over with their request and result, new keys are requested once, requests of dropped keys are
// cancelled. With force, equal lists are reconciled too (keys whose entry was dropped are asked
// again). True when the lists differed.
template <class Table, class Key, class Issue>
bool reconcile(std::vector<Key>& wanted, std::vector<Key>&& incoming, Table& table, bool force, Issue issue) {
    // The comparison includes order: {A, B} and {B, A} differ, which makes the caller deliver
    // again although nothing new is requested. As an example of a real change, going from {A, B}
    // to {B, C} moves B over, requests C, cancels A and returns true.
    const bool differ = incoming != wanted;
    if (!differ && !force)
        return false;
    Table next;
    for (const Key& key : incoming) {
        auto [entry, inserted] = next.find_or_insert(key);
        // A key listed twice is handled at its first occurrence; a second pass would find the old
        // entry already moved from, or issue a second request.
        if (!inserted)
            continue;
        if (auto* old = table.find(key)) {
            entry->value = std::move(old->value);
            // The request now belongs to the new entry. Moving a raw pointer leaves the old copy
            // in place, and the loop below would cancel a request that is still wanted.
            old->value.request = nullptr;
        } else {
            // The answer must not arrive inside this call. The callbacks look their entry up in
            // the member table, which is still the old one until the move below, so an early
            // answer would be lost with it.
            entry->value.request = issue(key);
        }
    }
    // What still has a request here was not carried over. It has to be cancelled before the table
    // is replaced, since the table holds the pointer needed to do so.
    for (auto& entry : table)
        if (entry.value.request)
            cancel_request(entry.value.request);
    table = std::move(next);
    wanted = std::move(incoming);
    // With force and equal lists this is false even though requests may have been issued, so the
    // caller delivers nothing now and the answers bring their own delivery.
    return differ;
}

} // namespace

repository_service::repository_service() = default;

repository_service::repository_service(repository_service_setup setup) : setup_(std::move(setup)) {
    // Each hook is filled in only when the setup left it empty, so a caller can supply its own.
    // The default lambdas copy the pointers they need instead of capturing the service.
    if (!setup_.open_source) {
        const git_process_settings* settings = setup_.settings;
        work_queue* queue = setup_.ui_queue;
        setup_.open_source =
            [settings,
             queue](const repository_location& location) -> result<std::unique_ptr<repository_source>> {
            ostrel::repository_location engine_location;
            engine_location.git_dir = location.git_dir;
            engine_location.work_tree = location.working_dir;
            engine_location.work_tree_from_config = location.flag;
            auto opened = create_repository_source(engine_location, settings, queue);
            if (!opened.ok())
                return opened.take_error();
            return std::unique_ptr<repository_source>(opened.release_value());
        };
    }
    if (!setup_.make_diff_provider) {
        lexing_environment* lexing = setup_.lexing;
        setup_.make_diff_provider = [lexing](repository_source& source, work_queue& queue) {
            // Without a lexing environment there is no provider. Merge and blob keys then get an
            // entry with no request, as their issue functions test diffs_ first.
            if (!lexing)
                return std::unique_ptr<file_diff_provider>();
            return std::unique_ptr<file_diff_provider>(new lexed_diff_provider(source, queue, *lexing));
        };
    }
    if (!setup_.start_watch) {
        async_file_system* files = setup_.file_system;
        setup_.start_watch = [files](const std::string& path, bool recursive, px_watch_callback callback,
                                     void* user) {
            return px_watch_directory(path.c_str(), recursive, files, callback, user);
        };
    }
    if (!setup_.stop_watch)
        setup_.stop_watch = [](px_watch_t* watch) { px_watch_stop(watch); };
    if (!setup_.advise_watch)
        setup_.advise_watch = [](px_watch_t* watch, const std::string& path) {
            px_watch_advise_subdir(watch, path.c_str(), px_watch_flags_unknown);
        };
}

repository_service::~repository_service() {
    // The graph's idle callback tests the anchor before it touches the service, so the anchor is
    // cleared before any cancelling starts.
    anchor_.clear();
    // The template watch is not among those that cancel_everything stops, so it needs its own
    // call.
    stop_template_watch();
    cancel_everything();
}

void repository_service::cancel_everything() {
    for (running_command& command : commands_)
        if (command.operation) {
            // The command keeps its place in commands_ and loses only its operation. Pointers are
            // set to null after cancelling throughout this method, so a second call finds nothing
            // left to cancel.
            command.operation->cancel();
            command.operation = nullptr;
        }
    // The timer can only be cancelled through the setup's timers; the handle is forgotten in
    // either case.
    if (rescan_timer_ && setup_.timers)
        setup_.timers->cancel_timeout(rescan_timer_);
    rescan_timer_ = nullptr;
    if (graph_operation_) {
        graph_operation_->cancel();
        graph_operation_ = nullptr;
    }
    if (filter_operation_) {
        filter_operation_->cancel();
        filter_operation_ = nullptr;
    }
    cancel_all_requests(commit_requests_);
    cancel_all_requests(signature_requests_);
    cancel_all_requests(file_diff_requests_);
    cancel_all_requests(tree_diff_requests_);
    cancel_all_requests(file_merge_requests_);
    cancel_all_requests(blame_requests_);
    cancel_all_requests(blob_requests_);
    cancel_all_requests(tree_requests_);
    if (rescan_in_flight_) {
        rescan_in_flight_->cancel();
        rescan_in_flight_ = nullptr;
    }
    stop_watches();
}

void repository_service::input_focus_changed(bool gained) {
    // Focus changes before the repository is open are dropped, not remembered.
    if (!source_)
        return;
    if (gained)
        source_->input_focus_gained();
    else
        source_->input_focus_lost();
}

// Takes over the page's callbacks, opens the repository if needed, then reconciles each wanted
// list with its table. The callbacks come first because opening can already report an error
// through on_rescan_error_, and the steps after it must reach the new page's functions, not the
// previous ones.
void repository_service::update(repository_subscription&& s) {
    on_commits_ = std::move(s.on_commits);
    on_signatures_ = std::move(s.on_signatures);
    on_tree_diffs_ = std::move(s.on_tree_diffs);
    on_file_diffs_ = std::move(s.on_file_diffs);
    on_file_merges_ = std::move(s.on_file_merges);
    on_blames_ = std::move(s.on_blames);
    on_blobs_ = std::move(s.on_blobs);
    on_trees_ = std::move(s.on_trees);
    on_snapshot_ = std::move(s.on_snapshot);
    on_command_started_ = std::move(s.on_command_started);
    on_command_output_ = std::move(s.on_command_output);
    on_command_finished_ = std::move(s.on_command_finished);
    on_rescan_error_ = std::move(s.on_rescan_error);
    on_commit_template_ = std::move(s.on_commit_template);
    ignore_whitespace_ = s.ignore_whitespace;

    // Opening waits until both directories are known. open_failed_ stops a later update from
    // trying the same repository again.
    if (!source_ && !open_failed_ && !s.location.git_dir.empty() && !s.location.working_dir.empty())
        open_repository(s);
    // Runs whether or not a source is open, unlike the reconciling below.
    update_commit_template(s.commit_template_path);
    if (source_) {
        update_commits(std::move(s.commits));
        update_signatures(std::move(s.signatures));
        update_file_diffs(std::move(s.file_diffs));
        update_file_merges(std::move(s.file_merges));
        update_tree_diffs(std::move(s.tree_diffs));
        update_tree_requests(std::move(s.trees));
        update_blame_requests(std::move(s.blames), s.graph);
        update_blob_requests(std::move(s.blobs));
        // Cleared only after the reconciles above have read it, so a retry lasts for one update.
        // Clearing it earlier would leave keys whose entries were dropped unasked while the page's
        // lists stay the same.
        retry_failed_reads_ = false;
        // Comes after the reconciles, so the reads this update wants have been issued before the
        // held ones are let go.
        if (release_reads_at_update_)
            release_held_reads();
    }
    // Placed after opening, so a search can start in the same update that opens the repository.
    update_filter(s);

    // A new page number makes the current snapshot go out again even if nothing in it has changed.
    if (s.page_number != page_number_) {
        page_number_ = s.page_number;
        if (on_snapshot_)
            on_snapshot_(snapshot_, snapshot_changes_);
    }
}

void repository_service::open_repository(const repository_subscription& s) {
    log_stream() << "loading repo " << s.location.git_dir;
    auto opened = setup_.open_source(s.location);
    // A repository that cannot be opened is reported once; the tab is replaced to try another.
    open_failed_ = !opened.ok() || !opened.value();
    if (!opened.ok()) {
        if (on_rescan_error_)
            on_rescan_error_(opened.error().message);
        return;
    }
    source_ = opened.release_value();
    if (!source_)
        return;
    // The provider is given a reference to the source, so it can be made only once source_ is set.
    diffs_ = setup_.make_diff_provider(*source_, *setup_.ui_queue);
    if (setup_.hold_reads_until_status) {
        // Has to come before the first rescan and the graph load, so that the hold is in place
        // when they start.
        source_->hold_reads();
        reads_held_ = true;
    }
    // A quick first load without the work tree, then the full one as soon as it is applied.
    rescan_flags_ |= rescan_skip_working_tree_bit | rescan_git_dir_bit | rescan_working_tree_bit;
    maybe_rescan();
    rescan_flags_ |= rescan_git_dir_bit | rescan_working_tree_bit;
    if (s.graph) {
        // Copied because s is only the current update's subscription, while the graph arrives in
        // chunks later. This callback does not touch the service and so needs no anchor.
        auto loaded = s.on_graph_loaded;
        graph_operation_ = source_->load_commit_graph(
            s.graph,
            [loaded](bool first_chunk, bool complete, std::vector<commit_summary*>&& commits) {
                if (loaded)
                    loaded(first_chunk, complete, std::move(commits));
            },
            // The search hears it too: a commit still unloaded then never will be.
            [anchor = anchor_, idle = s.on_graph_idle] {
                if (repository_service* self = anchor.get()) {
                    // Remembered as well as passed on, because a search started later has missed
                    // this call; update_filter tells it from the flag.
                    self->graph_idle_ = true;
                    if (self->filter_operation_)
                        self->filter_operation_->set_loader_idle();
                }
                if (idle)
                    idle();
            });
    }
    // Needs the open source, which supplies the paths to watch.
    start_watches();
}

// A new query (or root) cancels the search in flight and starts the next one from the current
// heads; a search wanted before the repository opened starts once it has.
void repository_service::update_filter(repository_subscription& s) {
    const bool changed = s.filter != filter_;
    // An unchanged filter still goes on when it is wanted, not running, and both source and graph
    // are present. For example, a filter first seen before opening is stored and stops at the next
    // check; a later update with the same filter passes here and starts it.
    if (!changed && (filter_operation_ || !filter_ || !source_ || !s.graph))
        return;
    filter_ = std::move(s.filter);
    if (filter_operation_) {
        // Cancelled even when the new filter is empty, which is how the page ends a search.
        filter_operation_->cancel();
        filter_operation_ = nullptr;
    }
    if (!filter_ || !source_ || !s.graph)
        return;
    filter_operation_ = source_->filter_commit_graph(s.graph, filter_->query, filter_->root, s.on_filtered);
    // A new search has no request of its own yet, so it gets the current snapshot's heads at once.
    // The loader's idle state is given separately, since the graph may have finished before this
    // search began.
    give_filter_heads();
    if (filter_operation_ && graph_idle_)
        filter_operation_->set_loader_idle();
}

void repository_service::give_filter_heads() {
    // Until a snapshot with an object store is loaded there are no heads to give, and the search
    // is left without a request here.
    if (!filter_operation_ || !snapshot_.stores.objects)
        return;
    filter_commit_graph_request request =
        filter_request_of(commit_graph_request_of(snapshot_), snapshot_.stores.attributes);
    // Default ids name no stash: {A, default, B} becomes {A, B}.
    std::erase(request.stashes, ostrel::object_id{});
    filter_operation_->set_request(std::move(request));
}

void repository_service::start_watches() {
    git_dir_watch_ = setup_.start_watch(source_->git_dir_path(), true, on_git_dir_event, this);
    // When both paths are equal, one recursive watch covers them; a second would report the same
    // events again through the other callback.
    if (source_->common_dir_path() != source_->git_dir_path())
        common_dir_watch_ = setup_.start_watch(source_->common_dir_path(), true, on_common_dir_event, this);
    working_dir_watch_ = setup_.start_watch(source_->work_tree_path(), true, on_working_dir_event, this);
}

void repository_service::stop_watches() {
    // Goes over the addresses of the members, so that setting *watch to null clears the member
    // itself and a later call skips it.
    for (px_watch_t** watch : {&git_dir_watch_, &common_dir_watch_, &working_dir_watch_})
        if (*watch) {
            setup_.stop_watch(*watch);
            *watch = nullptr;
        }
}

// Returns the page's new list with what is already loaded as soon as the list changes; missing
// commits follow as their answers arrive.
void repository_service::update_commits(std::vector<ostrel::object_id>&& wanted) {
    if (reconcile(wanted_commits_, std::move(wanted), commit_requests_, retry_failed_reads_,
                  [this](const ostrel::object_id& id) -> repository_operation* {
                      // The id is captured by value, because the reference points into a list that
                      // is moved once reconcile ends.
                      return source_->load_commit(id, [this, id](const operation_result& r, const commit& c) {
                          auto* entry = commit_requests_.find_or_insert(id).first;
                          // The operation is over, so its pointer must not stay behind for a later
                          // reconcile to cancel.
                          entry->value.request = nullptr;
                          entry->value.answered = true;
                          if (r.success) {
                              entry->value.result = std::make_shared<const commit>(c);
                          } else {
                              log_stream() << "LOAD COMMIT FAILED!";
                              // A failed load leaves result null and sets a text that is never
                              // empty, so the entry can be told from one still waiting.
                              entry->value.error = r.message.empty() ? "Unable to load commit" : r.message;
                          }
                          post_delivery(commits_delivery_pending_, &repository_service::deliver_commits);
                      });
                  }))
        deliver_commits();
}

void repository_service::update_signatures(std::vector<ostrel::object_id>&& wanted) {
    // Passes false for force, so an equal list returns at once and the retry flag has no effect on
    // signatures.
    if (reconcile(wanted_signatures_, std::move(wanted), signature_requests_, false,
                  [this](const ostrel::object_id& id) -> repository_operation* {
                      return source_->verify_signature(id, [this, id](signature_result&& answer) {
                          auto* entry = signature_requests_.find_or_insert(id).first;
                          entry->value.request = nullptr;
                          entry->value.answered = true;
                          // No separate error is stored; whatever the check found, failure
                          // included, has to be read from the result.
                          entry->value.result = std::move(answer);
                          post_delivery(signatures_delivery_pending_,
                                        &repository_service::deliver_signatures);
                      });
                  }))
        deliver_signatures();
}

void repository_service::update_tree_diffs(std::vector<tree_diff_key>&& wanted) {
    // Counted before reconcile, which frees the dropped entries. With 12000 files held and 1500
    // left, 10500 were dropped and the release is posted; with 2001 left, 9999 were dropped and it
    // is not. Testing held > left first keeps the unsigned subtraction from wrapping.
    const size_t held = listed_entries(tree_diff_requests_);
    if (reconcile(wanted_tree_diffs_, std::move(wanted), tree_diff_requests_, retry_failed_reads_,
                  [this](const tree_diff_key& key) -> repository_operation* {
                      return source_->load_diff(
                          key.old_id, key.new_id,
                          [this, key](const operation_result& r,
                                      std::vector<ostrel::diff_summary_entry>&& entries) {
                              auto* entry = tree_diff_requests_.find_or_insert(key).first;
                              entry->value.request = nullptr;
                              entry->value.answered = true;
                              // Set on failure too, so a non-null result does not mean success
                              // here; the error text carries the failure.
                              entry->value.result =
                                  std::make_shared<const std::vector<ostrel::diff_summary_entry>>(
                                      std::move(entries));
                              entry->value.error = r.success ? std::string() : r.message;
                              post_delivery(tree_diffs_delivery_pending_,
                                            &repository_service::deliver_tree_diffs);
                          });
                  }))
        deliver_tree_diffs();
    // A whole tree's comparison, dropped once its row has its count, was built on a reading thread
    // and freed here: its pages go back behind the delivery that lets the page drop it too.
    if (const size_t left = listed_entries(tree_diff_requests_);
        held > left && held - left >= released_tree_diff_entries)
        post_release_free_memory(*setup_.ui_queue);
}

void repository_service::update_file_merges(std::vector<file_merge_key>&& wanted) {
    // As force is false, a key that got no request because there is no provider is not asked for
    // again while the list stays equal.
    if (reconcile(wanted_file_merges_, std::move(wanted), file_merge_requests_, false,
                  [this](const file_merge_key& key) -> provider_request* {
                      if (!diffs_)
                          return nullptr;
                      return diffs_->request_merge(key, [this, key](std::shared_ptr<lexed_merge> merge) {
                          auto* entry = file_merge_requests_.find_or_insert(key).first;
                          entry->value.request = nullptr;
                          entry->value.answered = true;
                          // A null merge is stored as it is and still marked answered, so answered
                          // with no result differs from still waiting.
                          entry->value.result = std::move(merge);
                          post_delivery(file_merges_delivery_pending_,
                                        &repository_service::deliver_file_merges);
                      });
                  }))
        deliver_file_merges();
}

void repository_service::update_blame_requests(std::vector<blame_key>&& wanted, commit_graph* graph) {
    if (reconcile(wanted_blames_, std::move(wanted), blame_requests_, retry_failed_reads_,
                  [this, graph](const blame_key& key) -> repository_operation* {
                      // The graph is used only while reconcile runs, to issue the request. The
                      // answering lambda does not keep it, since a later update may bring another.
                      return source_->blame(graph, key.commit_id, key.target_id, key.path,
                                            [this, key](const operation_result& r, blame_data&& data) {
                                                auto* entry = blame_requests_.find_or_insert(key).first;
                                                entry->value.request = nullptr;
                                                entry->value.answered = true;
                                                // Stored whether or not the blame succeeded, so the
                                                // error has to be looked at as well.
                                                entry->value.result = std::move(data);
                                                entry->value.error = r.success ? std::string() : r.message;
                                                post_delivery(blames_delivery_pending_,
                                                              &repository_service::deliver_blames);
                                            });
                  }))
        deliver_blames();
}

void repository_service::update_blob_requests(std::vector<blob_key>&& wanted) {
    // Works like the merges: no forced retry, and no request without a provider.
    if (reconcile(wanted_blobs_, std::move(wanted), blob_requests_, false,
                  [this](const blob_key& key) -> provider_request* {
                      if (!diffs_)
                          return nullptr;
                      return diffs_->request_blob(key, [this, key](std::shared_ptr<lexed_file> blob) {
                          auto* entry = blob_requests_.find_or_insert(key).first;
                          entry->value.request = nullptr;
                          entry->value.answered = true;
                          // The provider's callback has no status, so a null blob is the only sign
                          // that nothing could be delivered.
                          entry->value.result = std::move(blob);
                          post_delivery(blobs_delivery_pending_, &repository_service::deliver_blobs);
                      });
                  }))
        deliver_blobs();
}

void repository_service::update_tree_requests(std::vector<ostrel::object_id>&& wanted) {
    if (reconcile(wanted_trees_, std::move(wanted), tree_requests_, retry_failed_reads_,
                  [this](const ostrel::object_id& id) -> repository_operation* {
                      return source_->load_tree(id, [this, id](const operation_result& r, tree_data&& tree) {
                          auto* entry = tree_requests_.find_or_insert(id).first;
                          entry->value.request = nullptr;
                          entry->value.answered = true;
                          // A failed load also stores a tree, whatever the source handed over,
                          // next to the error; a null result therefore means no answer yet.
                          entry->value.result = std::make_shared<tree_data>(std::move(tree));
                          entry->value.error = r.success ? std::string() : r.message;
                          post_delivery(trees_delivery_pending_, &repository_service::deliver_trees);
                      });
                  }))
        deliver_trees();
}
