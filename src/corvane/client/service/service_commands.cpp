// Git commands run for the page, their cancellation, and the rescans that follow them and the
// directory watches' reports.
#include "corvane/client/service/repository_service.h"

#include "core/concurrency/timer.h"
#include "corvane/client/service/command_prediction.h"
#include "corvane/client/service/diff_content.h"
#include "corvane/client/service/rescan_flags.h"
#include "corvane/operations/reads/graph_request.h"
#include "corvane/operations/source/repository_source.h"
#include "platform/px_dialog.h"

#include <unordered_set>
#include <utility>

namespace {

// Directory reports that arrive while this delay runs add their bits to rescan_flags_ and share
// one rescan, because schedule_rescan leaves a pending timer as it is.
constexpr int32_t rescan_delay_ms = 50;

// The event path without the watched directory and the separator after it.
substring relative_path(const char* path, const std::string& root) {
    const substring full(path);
    // Only the root's length is used, the prefix itself is not compared. With root "/r" the path
    // "/r/a/b" is cut at 3 and leaves "a/b"; the path "/r" is cut at its own length, 2, and leaves
    // an empty text, which the callers take as the watched directory itself.
    const size_t cut = std::min(full.length(), root.size() + 1);
    return substring(full.begin + cut, full.end);
}

bool directory_listed(const ostrel::shared_directory_list& list, substring path) {
    if (!list)
        return false;
    // The match is exact: a path below a listed directory does not count unless it is listed
    // itself.
    for (const atom* entry : *list)
        if (entry->text() == path)
            return true;
    return false;
}

bool same_refs(const std::vector<ostrel::ref_entry>& a, const std::vector<ostrel::ref_entry>& b) {
    // The form of std::equal with both ends also compares the lengths. Order matters, so the same
    // refs in another order count as a change.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const ostrel::ref_entry& x, const ostrel::ref_entry& y) {
                          return x.id == y.id && x.name == y.name;
                      });
}

// Decides in rescan_done whether the commit graph needs a new request. Only what is compared here
// counts: a stash entry whose new_id is unchanged is the same entry, whatever else in it differs.
bool same_heads(const ostrel::repository_snapshot& a, const ostrel::repository_snapshot& b) {
    const auto same_stash = [](const ostrel::reflog_entry& x, const ostrel::reflog_entry& y) {
        return x.new_id == y.new_id;
    };
    const auto same_upstream = [](const ostrel::branch_upstream& x, const ostrel::branch_upstream& y) {
        return x.branch == y.branch && x.upstream == y.upstream;
    };
    return a.operation.head_id == b.operation.head_id &&
           same_refs(a.refs.local_branches, b.refs.local_branches) &&
           same_refs(a.refs.remote_branches, b.refs.remote_branches) && same_refs(a.refs.tags, b.refs.tags) &&
           std::equal(a.refs.stash_reflog.begin(), a.refs.stash_reflog.end(), b.refs.stash_reflog.begin(),
                      b.refs.stash_reflog.end(), same_stash) &&
           std::equal(a.refs.upstreams.begin(), a.refs.upstreams.end(), b.refs.upstreams.begin(),
                      b.refs.upstreams.end(), same_upstream);
}

operation_result cancelled_result() {
    operation_result r;
    r.set_error("Cancelled by user");
    return r;
}

} // namespace

// Reports one command's progress to the service while the service lives.
class repository_service::command_listener final : public run_command_events {
public:
    command_listener(weak_receiver<repository_service> service, uint64_t id, repository_effect effect)
        : service_(std::move(service)), id_(id), effect_(std::move(effect)) {}

    void started() override {
        // The weak receiver is asked again at every event, since the operation can outlive the
        // service.
        repository_service* s = service_.get();
        if (s && s->on_command_started_)
            s->on_command_started_(id_, std::get<repository_run>(effect_.payload).command);
    }
    // The operation tells all output so far; the page appends, so it hears only what is new
    // (else every earlier piece would show again with each read).
    void output(const std::string& text) override {
        // With 5 bytes told and a text of 8, only the last 3 go out. A text shorter than what was
        // told is taken as a fresh start and goes out whole; one of equal length gives an empty
        // piece, which is not reported.
        const std::string piece = text.size() >= told_ ? text.substr(told_) : text;
        told_ = text.size();
        repository_service* s = service_.get();
        if (!piece.empty() && s && s->on_command_output_)
            s->on_command_output_(id_, piece);
    }
    void finished(const operation_result& result) override {
        if (repository_service* s = service_.get())
            s->command_finished(id_, result);
    }
    // What an operation has to tell the user beside its result, e.g. that a commit was undone.
    void message(const std::string& text) override { px_show_message(nullptr, substring(text)); }

private:
    weak_receiver<repository_service> service_;
    uint64_t id_;
    repository_effect effect_;
    size_t told_ = 0; // bytes of output the page has
};

void repository_service::apply(repository_effect&& effect) {
    switch (effect.kind()) {
    case repository_effect_kind::rescan:
        // The bits join those already waiting, so a reload asked for during a command or a running
        // rescan is kept and done by a later maybe_rescan.
        rescan_flags_ |= rescan_git_dir_bit | rescan_working_tree_bit | rescan_config_bit;
        maybe_rescan();
        break;
    case repository_effect_kind::cancel:
        cancel_command(std::get<repository_cancel>(effect.payload).command_id);
        break;
    case repository_effect_kind::run:
        run_command(std::move(std::get<repository_run>(effect.payload)));
        break;
    }
}

void repository_service::run_command(repository_run&& run) {
    const uint64_t id = ++command_counter_;
    // New entries go to the end and stay after their command has ended, until a rescan started
    // later is done. rescan_done relies on this order when it erases from the front.
    commands_.push_back({id, run.command, nullptr});
    if (!source_) {
        // Nothing can run without a repository: the command ends at once, as failed.
        commands_.back().operation = nullptr;
        // The entry counts as finished although nothing ran; otherwise finished_commands_ could
        // not reach commands_.size() again and maybe_rescan would hold back every rescan.
        ++finished_commands_;
        operation_result r;
        r.set_error("No repository is open");
        if (on_command_finished_)
            on_command_finished_(id, r);
        return;
    }
    // The texts are taken before predict runs below, because predict is handed the same diff
    // tables and the snapshot.
    const file_diff_texts context = hunk_context(run.command);
    repository_effect effect{repository_run{run.text, run.command}};
    auto listener = std::make_unique<command_listener>(anchor_, id, std::move(effect));
    repository_operation* operation = source_->run_command(run.command, context, std::move(listener));
    // A null operation marks an entry that has ended; cancel_command and command_finished act only
    // on entries that hold one.
    for (running_command& command : commands_)
        if (command.id == id)
            command.operation = operation;
    // predict gets the live snapshot to write to, so the page can show the expected outcome while
    // git still runs. The next good rescan replaces it.
    const uint32_t bits = predict(run.command, snapshot_);
    if (bits != 0 && on_snapshot_) {
        // Bits of several predictions add up here until rescan_done sets them anew for the
        // commands still in the list.
        snapshot_changes_ |= bits;
        on_snapshot_(snapshot_, snapshot_changes_);
    }
}

// Gives a hunk command the two texts of the diff its hunk belongs to. Other commands, and hunks
// whose diff is not at hand, get empty texts.
file_diff_texts repository_service::hunk_context(const git_command& command) const {
    file_diff_texts texts;
    const file_diff_key* hunk_file = nullptr;
    if (const auto* stage = command.get_if<stage_hunk_payload>())
        hunk_file = &stage->key;
    else if (const auto* discard = command.get_if<discard_hunk_payload>())
        hunk_file = &discard->key;
    if (!hunk_file)
        return texts;
    const file_diff_key& key = *hunk_file;
    shared_file_diff diff;
    if (auto* predicted = predicted_file_diffs_.find(key))
        diff = predicted->value.diff;
    else if (auto* loaded = file_diff_requests_.find(key))
        diff = loaded->value.result;
    // A fresh object is returned rather than texts, so that sides filled in before a failure do
    // not reach the command.
    if (!diff || !diff_text_sides(*diff, texts))
        return file_diff_texts{};
    texts.eol = ostrel::eol_style{};
    // The first working change with the diff's old id decides the line endings; without a match
    // the default set above stays.
    for (const ostrel::working_diff_entry& entry : snapshot_.working_tree.working_changes)
        if (entry.old_id == key.old_id) {
            texts.eol = static_cast<ostrel::eol_style>(entry.eol_style);
            break;
        }
    return texts;
}

// Serves two callers: run_command passes the live snapshot, rescan_done a freshly scanned one that
// is not yet in place, to repeat the predictions on it.
uint32_t repository_service::predict(const git_command& command, ostrel::repository_snapshot& s) {
    prediction_context context{predicted_file_diffs_, file_diff_requests_,
                               diffs_ ? diffs_->symbol_settings() : nullptr, ignore_whitespace_,
                               graph_stale_};
    return predict_command_effect(command, s, context);
}

void repository_service::cancel_command(uint64_t id) {
    for (running_command& command : commands_) {
        if (command.id != id)
            continue;
        // The command has already ended and been counted; going on would report and count it
        // twice.
        if (!command.operation)
            return;
        command.operation->cancel();
        // With the operation cleared, a later command_finished for this id passes the entry by, so
        // its result does not follow the cancelled one.
        command.operation = nullptr;
        if (on_command_finished_)
            on_command_finished_(id, cancelled_result());
        ++finished_commands_;
        // A cancelled pull or rebase may have changed the repository before it stopped; the rescan
        // queues behind what is left of the run.
        rescan_flags_ |= rescan_flags_after(command.command);
        maybe_rescan();
        return;
    }
}

void repository_service::command_finished(uint64_t id, const operation_result& result) {
    for (running_command& command : commands_) {
        // An entry without an operation was cancelled or has ended already, and its late result is
        // dropped.
        if (command.id != id || !command.operation)
            continue;
        command.operation = nullptr;
        if (on_command_finished_)
            on_command_finished_(id, result);
        ++finished_commands_;
        // The bits are added whatever the result, as a failed command can still have changed part
        // of the repository.
        rescan_flags_ |= rescan_flags_after(command.command);
        maybe_rescan();
        return;
    }
}

// The one place that starts a rescan. It is called whenever a condition may have cleared: a
// command ended, a rescan finished, the timer fired or a reload was asked for.
void repository_service::maybe_rescan() {
    // A waiting timer is no longer needed: its bits are in rescan_flags_ and go with this rescan,
    // or with the one started when the running work ends.
    if (rescan_timer_) {
        setup_.timers->cancel_timeout(rescan_timer_);
        rescan_timer_ = nullptr;
    }
    // The flags are left standing on these early returns, so the next call picks them up.
    if (rescan_in_flight_ || rescan_flags_ == 0 || !source_)
        return;
    // A scan during a command would read a half-changed repository. With three entries and two
    // finished it waits; the end of the third calls again.
    if (finished_commands_ != commands_.size())
        return;
    const uint32_t mask = rescan_flags_;
    // Cleared before the scan starts, so that changes reported while it runs gather for the next
    // one.
    rescan_flags_ = 0;
    // All entries are finished at this point, so the scan covers exactly this many from the front;
    // commands run later are appended behind them.
    const size_t started = commands_.size();
    rescan_in_flight_ = source_->rescan(
        mask, [this, started, mask](const operation_result& r, ostrel::repository_snapshot&& s) {
            rescan_done(started, mask, r, std::move(s));
        });
}

void repository_service::schedule_rescan() {
    // The timer is not restarted by further reports, so a steady stream of them cannot put the
    // rescan off for good.
    if (rescan_timer_)
        return;
    rescan_timer_ = setup_.timers->set_cancellable_timeout(
        [anchor = anchor_] {
            if (repository_service* s = anchor.get()) {
                // The timer has fired, so its handle is dropped before maybe_rescan, which would
                // otherwise cancel it.
                s->rescan_timer_ = nullptr;
                s->maybe_rescan();
            }
        },
        rescan_delay_ms);
}

void repository_service::git_dir_changed(const char* path, bool whole) {
    if (!source_)
        return;
    const substring relative = relative_path(path, source_->git_dir_path());
    // Other paths count only when the last snapshot lists them; this keeps reports about unrelated
    // directories from causing rescans.
    if (whole || relative.empty() || directory_listed(snapshot_.directories.git_dir, relative)) {
        rescan_flags_ |= rescan_git_dir_bit;
        schedule_rescan();
    }
}

void repository_service::common_dir_changed(const char* path, bool whole) {
    if (!source_)
        return;
    const substring relative = relative_path(path, source_->common_dir_path());
    if (whole || relative.empty() || directory_listed(snapshot_.directories.common_dir, relative)) {
        // The common directory has no bit of its own and is reread with the git directory.
        rescan_flags_ |= rescan_git_dir_bit;
        schedule_rescan();
    }
}

void repository_service::working_dir_changed(const char* path, bool whole) {
    if (!source_)
        return;
    const substring relative = relative_path(path, source_->work_tree_path());
    if (whole || relative.empty() || directory_listed(snapshot_.directories.working_tree, relative)) {
        rescan_flags_ |= rescan_working_tree_bit;
        schedule_rescan();
    }
    // Checked apart from the work tree, as one path can be in both lists. An empty relative path
    // alone does not ask for submodules. The second schedule_rescan finds the timer pending and
    // does nothing.
    if (whole || directory_listed(snapshot_.directories.submodules, relative)) {
        rescan_flags_ |= rescan_submodules_bit;
        schedule_rescan();
    }
}

void repository_service::advise_new_directories(px_watch_t* watch, const std::string& root,
                                                const ostrel::shared_directory_list& old_list,
                                                const ostrel::shared_directory_list& new_list) {
    if (!watch || !new_list || old_list == new_list)
        return;
    // Entries are matched by the address of their atom, not by text, so this relies on equal texts
    // sharing one atom. Without an old list every entry is new and gets a watch.
    std::unordered_set<const atom*> known;
    if (old_list)
        known.insert(old_list->begin(), old_list->end());
    for (const atom* entry : *new_list)
        if (!known.count(entry))
            setup_.advise_watch(watch, root + "/" + entry->text().to_string());
}

void repository_service::release_held_reads() {
    reads_held_ = false;
    release_reads_at_update_ = false;
    if (source_)
        source_->release_reads();
}

void repository_service::rescan_done(size_t started_commands, uint32_t mask, const operation_result& r,
                                     ostrel::repository_snapshot&& s) {
    bool posted = false;
    // Cleared first, because the maybe_rescan at the end returns at once while a rescan is in
    // flight.
    rescan_in_flight_ = nullptr;
    // Say two commands were in the list when the scan started and a third was run meanwhile: the
    // first two go and the third stays, as the scan may have missed its changes.
    commands_.erase(commands_.begin(), commands_.begin() + static_cast<ptrdiff_t>(started_commands));
    // The erased entries had all finished before the scan began, so the counter falls by the same
    // number.
    finished_commands_ -= started_commands;
    // A failed reload leaves its lists empty: the page keeps the last good snapshot instead and is
    // told why; a failed one stands in only while no good one has been delivered.
    if (r.success || !have_good_snapshot_) {
        uint32_t bits = 0;
        // The commands run during the scan are predicted again on the new snapshot; without this
        // their expected effect would vanish from the page until the next rescan.
        for (const running_command& command : commands_)
            bits |= predict(command.command, s);
        // This comparison and the watch updates below need the previous snapshot, so they must
        // come before s is moved into snapshot_.
        const bool new_heads = graph_stale_ || !same_heads(s, snapshot_);
        if (graph_operation_ && new_heads) {
            graph_stale_ = false;
            graph_idle_ = false;
            graph_operation_->set_request(commit_graph_request_of(s));
        }
        advise_new_directories(git_dir_watch_, source_->git_dir_path(), snapshot_.directories.git_dir,
                               s.directories.git_dir);
        advise_new_directories(common_dir_watch_, source_->common_dir_path(),
                               snapshot_.directories.common_dir, s.directories.common_dir);
        advise_new_directories(working_dir_watch_, source_->work_tree_path(),
                               snapshot_.directories.working_tree, s.directories.working_tree);
        // Submodule directories lie under the work tree and share its watch.
        advise_new_directories(working_dir_watch_, source_->work_tree_path(),
                               snapshot_.directories.submodules, s.directories.submodules);
        snapshot_ = std::move(s);
        snapshot_changes_ = bits;
        if (new_heads)
            give_filter_heads();
        // Once true this stays true, so a later failed scan cannot replace a good snapshot.
        have_good_snapshot_ |= r.success;
        if (on_snapshot_) {
            on_snapshot_(snapshot_, bits);
            posted = true;
        }
    }
    // A mask of 2 counts, one of 10 (2 + 8) does not: the quick first load leaves the work tree
    // unread and must not release the held reads.
    const bool scanned_work_tree =
        (mask & rescan_working_tree_bit) != 0 && (mask & rescan_skip_working_tree_bit) == 0;
    if (reads_held_ && scanned_work_tree) {
        // When a snapshot went out, the release is left to the page's update. When none did, there
        // is no such update to wait for, so the reads are released here.
        if (posted)
            release_reads_at_update_ = true;
        else
            release_held_reads();
    }
    // Comes after the erase above, since pruning keeps the diffs of the commands still in the
    // list.
    prune_file_diffs();
    drop_failed_entries();
    // Starts the next rescan at once if bits gathered during this one.
    maybe_rescan();
    if (!r.success && on_rescan_error_)
        on_rescan_error_(r.message);
}
