// The object store: roots from the rescan's listings, the shared lock, and the search order
// loose set, packs, then the loose file again.
#include "ostrel/objects/object_store.h"

#include "core/base/log.h"
#include "core/codec/hex_digit.h"
#include "ostrel/objects/loose_object.h"

#include <algorithm>
#include <optional>

namespace ostrel {

namespace {

// Finds objects by id across a list of roots, the repository's own folder first and the alternates
// after it. scan_packs turns directory listings into roots under the exclusive lock, and a lookup
// finds nothing until it has run, as the list starts empty. Lookups hold the shared lock, reopen
// packs that close_packs released, then go root by root through loose files and packs. The
// commit-graph and shallow state sits behind a mutex of its own, and code that needs both takes
// the two locks one after the other, not nested.
bool is_hex(char c) {
    return hex_digit_value(static_cast<unsigned char>(c)) >= 0;
}

// "objects/xx/<38 digits>", either case.
bool parse_loose_name(substring name, object_id& id) {
    if (name.length() != 49 || !name.starts_with("objects/") || name[10] != '/')
        return false;
    char digits[40];
    for (size_t i = 8; i < 49; ++i) {
        if (i == 10)
            continue;
        if (!is_hex(name[i]))
            return false;
        digits[i < 10 ? i - 8 : i - 9] = name[i];
    }
    id = object_id_from_hex(digits, digits + 40);
    return true;
}

// "objects/pack/pack-*.idx" or "objects/pack/from-loose-*.idx": the index of a pack.
bool is_pack_index_name(substring name, substring& folder, substring& stem) {
    const char* slash = name.rfind('/');
    if (!slash)
        return false;
    folder = substring(name.begin, slash);
    const substring file_name(slash + 1, name.end);
    const char* dot = file_name.rfind('.');
    if (!dot || dot == file_name.begin)
        return false;
    stem = substring(file_name.begin, dot);
    const substring extension(dot + 1, file_name.end);
    return folder == substring("objects/pack") && extension == substring("idx") &&
           (file_name.starts_with("pack") || file_name.starts_with("from-loose-"));
}

// Holds the store lock shared for one scope.
template <class Lock>
class shared_scope {
public:
    explicit shared_scope(Lock& lock) : lock_(lock) { lock_.lock_shared(); }
    ~shared_scope() { lock_.unlock_shared(); }
    // A copied scope would unlock a second time and upset the reader count.
    shared_scope(const shared_scope&) = delete;
    shared_scope& operator=(const shared_scope&) = delete;

private:
    Lock& lock_;
};

// The same for the exclusive side. A thread that still holds the lock shared must not enter this
// scope: lock() would wait for that thread's own release.
template <class Lock>
class exclusive_scope {
public:
    explicit exclusive_scope(Lock& lock) : lock_(lock) { lock_.lock(); }
    ~exclusive_scope() { lock_.unlock(); }
    exclusive_scope(const exclusive_scope&) = delete;
    exclusive_scope& operator=(const exclusive_scope&) = delete;

private:
    Lock& lock_;
};

// A pack that fails to open is skipped: its objects are looked for in the other packs and the
// loose files. The failure is logged when the pack starts failing; later attempts (every scan,
// every reopen) stay quiet until it opens again.
void open_or_report(pack& p, file_system& fs) {
    // Read before open(), which sets the failed mark at its start and would make every first
    // failure look like an old one.
    const bool failing_already = p.open_failed();
    auto opened = p.open(fs);
    if (!opened.ok() && !failing_already)
        log_stream() << "skipping pack " << p.pack_path() << ": " << format_error(opened.error());
}

} // namespace

// The flag stays set from the moment a writer queues until it unlocks, so one test covers both a
// waiting and a working writer. A thread must not take the shared lock twice: if a writer queues
// in between, the second call waits for the writer and the writer for the first hold.
void object_store::store_lock::lock_shared() {
    std::unique_lock guard(mutex_);
    writer_gone_.wait(guard, [&] { return !(flags_ & writer_waiting); });
    ++readers_;
    flags_ |= readers_active;
}

void object_store::store_lock::unlock_shared() {
    std::unique_lock guard(mutex_);
    if (--readers_ == 0) {
        flags_ &= ~readers_active;
        // One wake-up is enough: lock() lets a single writer at a time past its first wait, so at
        // most one thread waits on readers_gone_.
        if (flags_ & writer_waiting)
            readers_gone_.notify_one();
    }
}

// Two waits in order: first claim the writer flag, which shuts out new readers and other writers,
// then let the readers already inside drain.
void object_store::store_lock::lock() {
    std::unique_lock guard(mutex_);
    writer_gone_.wait(guard, [&] { return !(flags_ & writer_waiting); });
    flags_ |= writer_waiting;
    readers_gone_.wait(guard, [&] { return !(flags_ & readers_active); });
}

void object_store::store_lock::unlock() {
    {
        std::unique_lock guard(mutex_);
        // Both bits can be cleared at once, because readers_active is already off while a writer
        // holds the lock.
        flags_ = 0;
    }
    // Readers and queued writers wait on the same condition, so all are woken and each tests the
    // flag again.
    writer_gone_.notify_all();
}

object_store::~object_store() = default;

void object_store::scan_packs(const std::vector<object_directory>& directories) {
    scan_roots(directories);
    // Only the repository's own folder: an alternate's graph would not cover this one's commits.
    // Its own mutex, taken after the store lock is released: no lock is held with the store's.
    commit_graph_stamp stamp;
    if (!directories.empty()) {
        for (const dir_entry& file : directories.front().files) {
            const substring name(file.name, file.name_length);
            // The single file wins over the chain in whichever order the listing names them: it
            // overwrites a chain's stamp, while the chain is taken only if no stamp is set yet.
            // Either way the path kept is the info folder.
            if (name == "objects/info/commit-graph" ||
                (stamp.path.empty() && name == "objects/info/commit-graphs/commit-graph-chain"))
                stamp = {directories.front().path + "/objects/info", file.size, file.mtime};
        }
    }
    std::lock_guard<std::mutex> hold(commit_graph_mutex_);
    // An equal stamp keeps the loaded file, and also the memory of a failed attempt, so an
    // unchanged file that could not be used is not read again after each scan.
    if (!(stamp == commit_graph_stamp_)) {
        commit_graph_stamp_ = std::move(stamp);
        commit_graph_tried_ = false;
        commit_graph_ = nullptr;
    }
}

void object_store::scan_roots(const std::vector<object_directory>& directories) {
    exclusive_scope scope(lock_);
    // Packs that are still there keep their record (and their serial number, so cached objects
    // stay valid); the others go when the last list that holds them does.
    std::vector<SP<pack>> known;
    // Records are collected before the resize below, which may drop roots, and from all roots
    // together, so a pack is recognised by its index path even if its root has moved in the list.
    for (object_root& root : roots_)
        for (SP<pack>& p : root.open_packs)
            known.push_back(std::move(p));
    roots_.resize(directories.size());
    for (size_t i = 0; i < directories.size(); ++i) {
        const object_directory& directory = directories[i];
        object_root& root = roots_[i];
        root.path = directory.path;
        root.loose_ids.clear();
        root.packs.clear();
        for (const dir_entry& file : directory.files) {
            const substring name(file.name, file.name_length);
            substring folder, stem;
            if (is_pack_index_name(name, folder, stem)) {
                // With root "/r" and the name "objects/pack/pack-1.idx" the base is
                // "/r/objects/pack/pack-1". The .pack path is derived, not looked up in the
                // listing; if that file is absent, opening the pack fails.
                const std::string base = root.path + "/" + folder.to_string() + "/" + stem.to_string();
                root.packs.push_back({base + ".idx", base + ".pack", file.mtime});
                continue;
            }
            object_id id;
            if (parse_loose_name(name, id))
                root.loose_ids.insert(id);
        }
        // Packs with equal times keep their listing order.
        std::stable_sort(root.packs.begin(), root.packs.end(),
                         [](const pack_location& a, const pack_location& b) { return a.mtime > b.mtime; });
        root.open_packs.clear();
        for (const pack_location& location : root.packs) {
            SP<pack> record;
            for (const SP<pack>& candidate : known)
                if (candidate && candidate->index_path() == location.index_path)
                    record = candidate;
            if (!record)
                record = make_sp<pack>(location.index_path, location.pack_path, next_pack_serial_++);
            // Returns at once for a kept record that is still open, and maps the files again for
            // one that close_packs closed. That is why the released flag can be cleared at the end
            // of the scan.
            if (fs_)
                open_or_report(*record, *fs_);
            root.open_packs.push_back(record);
        }
    }
    packs_released_ = false;
}

SP<const commit_graph_file> object_store::commit_graph() {
    std::lock_guard<std::mutex> hold(commit_graph_mutex_);
    if (shallow_)
        return nullptr;
    if (commit_graph_tried_ || !fs_)
        return commit_graph_;
    // Set before the attempt, so a failure is logged once and later calls return null until a scan
    // sees a different stamp.
    commit_graph_tried_ = true;
    if (commit_graph_stamp_.path.empty())
        return commit_graph_;
    auto opened = commit_graph_file::open(*fs_, commit_graph_stamp_.path);
    if (opened.ok())
        commit_graph_ = opened.release_value();
    else
        log_stream() << "commit-graph file not used: " << format_error(opened.error());
    return commit_graph_;
}

bool object_store::lists_commit_graph() {
    std::lock_guard<std::mutex> hold(commit_graph_mutex_);
    return !shallow_ && !commit_graph_stamp_.path.empty() && fs_;
}

// A loaded commit-graph file is left in place: commit_graph() tests shallow_ on each call, so the
// file is hidden while a boundary is set and available again once it is null.
void object_store::set_shallow_commits(SP<const shallow_commits> commits) {
    std::lock_guard<std::mutex> hold(commit_graph_mutex_);
    shallow_ = std::move(commits);
}

SP<const shallow_commits> object_store::shallow() {
    std::lock_guard<std::mutex> hold(commit_graph_mutex_);
    return shallow_;
}

void object_store::close_packs() {
    // The exclusive lock waits for running lookups, so no mapping goes away under a reader. The
    // pack records stay, with their serial numbers, ready to be reopened.
    exclusive_scope scope(lock_);
    if (packs_released_)
        return;
    for (object_root& root : roots_)
        for (SP<pack>& p : root.open_packs)
            p->close();
    packs_released_ = true;
}

void object_store::drop_resident_pack_pages() {
    shared_scope scope(lock_);
    for (const object_root& root : roots_)
        for (const SP<pack>& p : root.open_packs)
            p->drop_resident_pages();
}

SP<const pack_commit_index> object_store::index_pack_commits(uint32_t threads) {
    if (!fs_)
        return nullptr;
    const SP<const shallow_commits> boundary = shallow(); // before the store lock: never both
    shared_scope scope(lock_);
    reopen_packs_if_released();
    std::vector<pack_views> packs;
    for (const object_root& root : roots_) {
        for (const SP<pack>& p : root.open_packs) {
            if (p->index_view() && p->file_view())
                packs.push_back({p->index_view(), p->file_view()});
        }
    }
    return pack_commit_index::build(packs, threads, boundary.get());
}

// Called with the lock held shared and fs_ not null, and returns with the lock held shared again.
// The lock is let go in between and a scan may replace the roots, so callers must not keep
// references into roots_ across this call.
void object_store::reopen_packs_if_released() {
    if (!packs_released_)
        return;
    // The shared hold has to go first, since the exclusive lock would otherwise wait for this very
    // thread.
    lock_.unlock_shared();
    {
        exclusive_scope scope(lock_);
        // Several readers may have seen the flag; only the first one through reopens.
        if (packs_released_) {
            for (object_root& root : roots_)
                for (SP<pack>& p : root.open_packs)
                    open_or_report(*p, *fs_);
            packs_released_ = false;
        }
    }
    lock_.lock_shared();
}

result<object_data> object_store::find_object(const object_id& id, object_cache* cache, size_limit limit) {
    if (!fs_)
        return ::error(error_kind::unspecified, "Repository not ready", source_location::here());
    shared_scope scope(lock_);
    reopen_packs_if_released();
    return search(id, cache, limit);
}

result<object_type> object_store::read_object_into(const object_id& id, object_cache* cache, size_limit limit,
                                                   std::vector<uint8_t>& scratch, substring& content) {
    if (!fs_)
        return ::error(error_kind::unspecified, "Repository not ready", source_location::here());
    shared_scope scope(lock_);
    reopen_packs_if_released();
    // The first copy the search would find: a loose file comes first within its root.
    bool whole = false;
    object_type type = object_type::none;
    for (const object_root& root : roots_) {
        // A listed loose copy is left to search() below, as are deltas and failed reads; `whole`
        // stays false for them.
        if (root.loose_ids.contains(id))
            break;
        bool listed = false;
        for (const SP<pack>& p : root.open_packs) {
            auto read = p->read_whole(id, limit, scratch, type);
            // True with type none means the pack has the object as a delta. An error also ends the
            // loop, and search() then reads again to find another copy or report the failure.
            if (!read.ok() || read.value()) {
                listed = true;
                whole = read.ok() && type != object_type::none;
                break;
            }
        }
        if (listed)
            break;
    }
    if (whole) {
        const char* first = reinterpret_cast<const char*>(scratch.data());
        // read_whole leaves the buffer one byte longer than the object: 5 bytes of content make a
        // buffer of 6. The extra byte is not part of `content` and has no promised value. The view
        // lasts until `scratch` is next changed.
        content = substring(first, first + scratch.size() - 1);
        return type;
    }
    object_data found = TRY(search(id, cache, limit));
    const substring bytes = found.content->bytes();
    scratch.assign(bytes.begin, bytes.end);
    scratch.push_back(0);
    // Taken after push_back, which may move the buffer.
    const char* first = reinterpret_cast<const char*>(scratch.data());
    content = substring(first, first + scratch.size() - 1);
    return found.type;
}

// Expects the caller to hold the shared lock and fs_ to be set; it takes no lock itself, as a
// second shared hold could deadlock with a waiting writer.
result<object_data> object_store::search(const object_id& id, object_cache* cache, size_limit limit) {
    // A copy that cannot be read does not end the search: another copy (a pack, a loose file,
    // an alternate) may be whole, as git finds it. When none is, the first copy's failure is the
    // answer, so that damage is never reported as a missing object.
    std::optional<::error> damage;
    const auto note = [&](::error failure, const std::string& file) {
        if (damage || failure.is(error_kind::not_found))
            return;
        failure.message += " (object " + to_hex(id) + " in " + file + ")";
        damage = std::move(failure);
    };
    // A filled result ends the search, with the object or the size refusal; an empty one means go
    // on to the next place.
    const auto read_loose = [&](const object_root& root) -> std::optional<result<object_data>> {
        auto found = find_loose_object(*fs_, root.path, id, limit);
        if (found.ok() || found.error().is(error_kind::size_limit))
            return found;
        note(found.take_error(), loose_object_path(root.path, id));
        return std::nullopt;
    };
    for (const object_root& root : roots_) {
        if (root.loose_ids.contains(id)) {
            if (auto found = read_loose(root))
                return std::move(*found);
        }
        for (const SP<pack>& p : root.open_packs) {
            auto packed = p->find(id, limit, cache);
            if (!packed.ok()) {
                if (packed.error().is(error_kind::size_limit))
                    return packed.take_error();
                note(packed.take_error(), p->pack_path());
            } else if (packed.value()) {
                return std::move(*packed.value());
            }
        }
        // Written since the last scan, or a pack that failed.
        if (auto found = read_loose(root))
            return std::move(*found);
    }
    if (damage)
        return std::move(*damage);
    return ::error(error_kind::not_found, "Unable to find object", source_location::here());
}

size_t object_store::root_count() {
    shared_scope scope(lock_);
    return roots_.size();
}

bool object_store::packs_released() {
    shared_scope scope(lock_);
    return packs_released_;
}

std::vector<pack_location> object_store::pack_locations(size_t root) {
    shared_scope scope(lock_);
    // Returned as a copy, because a scan may rebuild the list once the lock is released. A root
    // out of range gives an empty list.
    return root < roots_.size() ? roots_[root].packs : std::vector<pack_location>();
}

result<object_data> read_object_of_type(object_store& store, const object_id& id, object_type expected,
                                        object_cache* cache, size_limit limit) {
    object_data found = TRY(store.find_object(id, cache, limit));
    if (found.type != expected || !found.content)
        return ::error(error_kind::malformed, to_hex(id) + " is a " + object_type_name(found.type) +
                                                  ", not a " + object_type_name(expected));
    return found;
}

commit parse_stored_commit(object_store& store, const object_id& id, substring content) {
    // The local reference keeps the boundary alive through the parse, even if set_shallow_commits
    // replaces it meanwhile.
    const SP<const shallow_commits> boundary = store.shallow();
    return parse_stored_commit(boundary.get(), id, content);
}

bool object_store::has_loose_id(size_t root, const object_id& id) {
    shared_scope scope(lock_);
    return root < roots_.size() && roots_[root].loose_ids.contains(id);
}

} // namespace ostrel
