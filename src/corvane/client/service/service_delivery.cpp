// Loaded data reaching the page: one posted delivery per kind and burst of answers, each the
// complete current set in the page's order; file diffs with the diff shown meanwhile and the
// diffs predicted for running hunk commands.
#include "corvane/client/service/repository_service.h"

#include "core/concurrency/work_queue.h"
#include "corvane/client/service/diff_content.h"

#include <utility>

namespace {

// The same file shown in another version: its paths agree, and the side that stays put does too.
bool similar_file_diff(const file_diff_key& a, const file_diff_key& b) {
    if (a.old_path != b.old_path || a.new_path != b.new_path)
        return false;
    // When the new side is the work tree, the old ids must agree and the new ones may differ;
    // otherwise the new ids must agree and the old ones may differ.
    return is_working_directory_id(a.new_id) ? a.old_id == b.old_id : a.new_id == b.new_id;
}

// The file of a running command that changes the work tree or the index by hunks; null for others.
const file_diff_key* running_hunk_file(const git_command& command) {
    // The pointer leads into the command's own payload, so it is good only while that command
    // stays in place.
    if (const auto* stage = command.get_if<stage_hunk_payload>())
        return &stage->key;
    if (const auto* discard = command.get_if<discard_hunk_payload>())
        return &discard->key;
    return nullptr;
}

template <class Table>
bool drop_failed(Table& table) {
    // Keys are collected first and erased afterwards, so that the table does not change under the
    // loop. Entries still loading, or answered without an error text, stay.
    std::vector<decltype(table.begin()->key)> failed;
    for (auto& entry : table)
        if (entry.value.answered && !entry.value.error.empty())
            failed.push_back(entry.key);
    for (const auto& key : failed)
        table.erase(key);
    return !failed.empty();
}

} // namespace

// The first answer of a burst posts the delivery and the rest find the flag set. Nothing is lost
// by that, as the delivery reads the tables only when it runs. Each deliver method must clear its
// flag, or its kind would never be posted again.
void repository_service::post_delivery(bool& pending, void (repository_service::*deliver)()) {
    if (pending)
        return;
    pending = true;
    setup_.ui_queue->post([anchor = anchor_, deliver] {
        // The service may be gone by the time the queue runs this; the posted delivery then does
        // nothing.
        if (repository_service* service = anchor.get())
            (service->*deliver)();
    });
}

// Runs after each rescan, so that a read which failed earlier can be asked for again instead of
// keeping its old error.
void repository_service::drop_failed_entries() {
    bool dropped = drop_failed(commit_requests_);
    // The |= form calls drop_failed for each table; a short-circuiting || would stop at the first
    // one that dropped something.
    dropped |= drop_failed(tree_diff_requests_);
    dropped |= drop_failed(blame_requests_);
    dropped |= drop_failed(tree_requests_);
    retry_failed_reads_ |= dropped;
}

void repository_service::deliver_commits() {
    // Cleared at the start, so an answer that arrives after this delivery posts a new one.
    commits_delivery_pending_ = false;
    std::vector<commit_handle> out;
    std::vector<commit_read_failure> failed;
    out.reserve(wanted_commits_.size());
    first_occurrences<ostrel::object_id> once;
    for (const ostrel::object_id& id : wanted_commits_) {
        auto* entry = commit_requests_.find(id);
        // An id asked for twice is delivered once, at its first place in the page's order.
        if (!entry || !once.first(id))
            continue;
        // A result goes out even if the entry also holds an error. Entries with neither are still
        // loading and are left out.
        if (entry->value.result)
            out.push_back(entry->value.result);
        else if (entry->value.answered && !entry->value.error.empty())
            failed.push_back({id, entry->value.error});
    }
    if (on_commits_)
        on_commits_(std::move(out), std::move(failed));
}

void repository_service::deliver_signatures() {
    signatures_delivery_pending_ = false;
    std::vector<signature_delivery> out;
    out.reserve(wanted_signatures_.size());
    first_occurrences<ostrel::object_id> once;
    // An answered signature goes out whatever its result is; only those still being read are
    // missing.
    for (const ostrel::object_id& id : wanted_signatures_)
        if (auto* entry = signature_requests_.find(id); entry && once.first(id) && entry->value.answered)
            out.emplace_back(id, entry->value.result);
    if (on_signatures_)
        on_signatures_(std::move(out));
}

void repository_service::deliver_tree_diffs() {
    tree_diffs_delivery_pending_ = false;
    std::vector<tree_diff_delivery> out;
    out.reserve(wanted_tree_diffs_.size());
    first_occurrences<tree_diff_key> once;
    // Unlike commits, failures are not listed apart: result and error travel together in one
    // delivery.
    for (const tree_diff_key& key : wanted_tree_diffs_)
        if (auto* entry = tree_diff_requests_.find(key); entry && once.first(key) && entry->value.answered)
            out.push_back({key, entry->value.result, entry->value.error});
    if (on_tree_diffs_)
        on_tree_diffs_(std::move(out));
}

void repository_service::deliver_file_merges() {
    file_merges_delivery_pending_ = false;
    std::vector<file_merge_delivery> out;
    out.reserve(wanted_file_merges_.size());
    first_occurrences<file_merge_key> once;
    // Only the result is passed on, no error text, and drop_failed_entries does not touch this
    // table.
    for (const file_merge_key& key : wanted_file_merges_)
        if (auto* entry = file_merge_requests_.find(key); entry && once.first(key) && entry->value.answered)
            out.emplace_back(key, entry->value.result);
    if (on_file_merges_)
        on_file_merges_(std::move(out));
}

void repository_service::deliver_blames() {
    blames_delivery_pending_ = false;
    std::vector<blame_delivery> out;
    out.reserve(wanted_blames_.size());
    first_occurrences<blame_key> once;
    // A failed blame is delivered with its error until drop_failed_entries removes it after a
    // rescan.
    for (const blame_key& key : wanted_blames_)
        if (auto* entry = blame_requests_.find(key); entry && once.first(key) && entry->value.answered)
            out.push_back({key, entry->value.result, entry->value.error});
    if (on_blames_)
        on_blames_(std::move(out));
}

void repository_service::deliver_blobs() {
    blobs_delivery_pending_ = false;
    std::vector<blob_delivery> out;
    out.reserve(wanted_blobs_.size());
    first_occurrences<blob_key> once;
    // As with file merges, an answered blob carries no error text to the page.
    for (const blob_key& key : wanted_blobs_)
        if (auto* entry = blob_requests_.find(key); entry && once.first(key) && entry->value.answered)
            out.emplace_back(key, entry->value.result);
    if (on_blobs_)
        on_blobs_(std::move(out));
}

void repository_service::deliver_trees() {
    trees_delivery_pending_ = false;
    std::vector<tree_delivery> out;
    out.reserve(wanted_trees_.size());
    first_occurrences<ostrel::object_id> once;
    // A duplicate id is skipped here too, and a failed tree goes out with its error.
    for (const ostrel::object_id& id : wanted_trees_)
        if (auto* entry = tree_requests_.find(id); entry && once.first(id) && entry->value.answered)
            out.push_back({id, entry->value.result, entry->value.error});
    if (on_trees_)
        on_trees_(std::move(out));
}

void repository_service::update_file_diffs(std::vector<file_diff_key>&& wanted) {
    // The order counts in this comparison: the same keys in another order are delivered anew,
    // though nothing is requested twice.
    if (wanted == wanted_file_diffs_)
        return;
    wanted_file_diffs_ = std::move(wanted);
    for (const file_diff_key& key : wanted_file_diffs_) {
        if (file_diff_requests_.find(key) || predicted_file_diffs_.find(key))
            continue;
        // The diff shown while this one loads: the latest prediction for the same file, else a
        // loaded version of it.
        shared_file_diff meanwhile;
        uint32_t best = 0;
        // The highest generation wins: of 3 and 5 the diff of 5 is shown. As best starts at 0, a
        // prediction of generation 0 is not chosen.
        for (auto& entry : predicted_file_diffs_)
            if (entry.value.generation > best && similar_file_diff(key, entry.key)) {
                best = entry.value.generation;
                meanwhile = entry.value.diff;
            }
        // Without a prediction, the first similar version in table order that has a result is
        // taken.
        if (!meanwhile)
            for (auto& entry : file_diff_requests_)
                if (entry.value.result && similar_file_diff(key, entry.key)) {
                    meanwhile = entry.value.result;
                    break;
                }
        // Without a diff provider the entry is still made, with no request, and can show only the
        // earlier version.
        provider_request* request =
            !diffs_ ? nullptr
                    : diffs_->request_diff(key, ignore_whitespace_, [this, key](shared_file_diff diff) {
                          file_diff_loaded(key, std::move(diff));
                      });
        // The earlier version is stored as the result while answered stays false; file_diff_loaded
        // brings the real one.
        file_diff_requests_.insert(key, {request, false, std::move(meanwhile), {}});
    }
    // Pruning must wait until after the loop, because it drops the older versions the loop
    // searches for something to show.
    prune_file_diffs();
    // Called directly rather than posted, so the page gets the diffs to show meanwhile without
    // waiting for an answer.
    deliver_file_diffs();
}

void repository_service::file_diff_loaded(const file_diff_key& key, shared_file_diff diff) {
    // The request is null from here on, as nothing is in flight for this key any more.
    file_diff_requests_.insert(key, {nullptr, true, std::move(diff), {}});
    post_delivery(file_diffs_delivery_pending_, &repository_service::deliver_file_diffs);
}

// Moves what is still needed into two new tables, cancels the requests left in the old one and
// then swaps the new tables in. A kept key ends up in just one of them.
void repository_service::prune_file_diffs() {
    file_diff_table requests;
    predicted_diff_table predicted;
    auto keep = [&](const file_diff_key& key) {
        // A file can be both wanted and part of a running command; a second pass would find an
        // entry already moved from.
        if (requests.find(key) || predicted.find(key))
            return;
        // A prediction displaces a loaded or loading diff of the same key, whose request is then
        // cancelled below.
        if (auto* p = predicted_file_diffs_.find(key)) {
            predicted.insert(key, p->value);
        } else if (auto* r = file_diff_requests_.find(key)) {
            requests.insert(key, std::move(r->value));
            // Moving a plain pointer leaves the old one set, so without this line the cancel below
            // would also stop the request just kept.
            r->value.request = nullptr;
        }
    };
    for (const file_diff_key& key : wanted_file_diffs_)
        keep(key);
    // These files are kept even when the page no longer shows them, since rescan_done predicts the
    // running commands again from these tables.
    for (const running_command& command : commands_)
        if (const file_diff_key* key = running_hunk_file(command.command))
            keep(*key);
    cancel_all_requests(file_diff_requests_);
    file_diff_requests_ = std::move(requests);
    predicted_file_diffs_ = std::move(predicted);
}

void repository_service::deliver_file_diffs() {
    file_diffs_delivery_pending_ = false;
    std::vector<file_diff_delivery> out;
    out.reserve(wanted_file_diffs_.size());
    first_occurrences<file_diff_key> once;
    for (const file_diff_key& key : wanted_file_diffs_) {
        if (!once.first(key))
            continue;
        auto* entry = file_diff_requests_.find(key);
        // The result may be the earlier version shown while the diff loads. A null or contentless
        // result gives way to a prediction, and with neither the key is left out.
        if (entry && entry->value.result && diff_has_content(*entry->value.result))
            out.emplace_back(key, entry->value.result);
        else if (auto* p = predicted_file_diffs_.find(key))
            out.emplace_back(key, p->value.diff);
    }
    if (on_file_diffs_)
        on_file_diffs_(std::move(out));
}
