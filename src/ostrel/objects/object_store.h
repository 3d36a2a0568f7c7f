// The read-only object database of one repository: finds an object by id in the loose files and
// packs of the repository's object folder and of each alternate.
#pragma once

#include "core/base/result.h"
#include "core/memory/ref_counted.h"
#include "core/text/substring.h"
#include "ostrel/io/file_system.h"
#include "ostrel/objects/commit_graph_file.h"
#include "ostrel/objects/object_data.h"
#include "ostrel/objects/object_id.h"
#include "ostrel/objects/object_id_set.h"
#include "ostrel/objects/pack.h"
#include "ostrel/objects/pack_commit_index.h"
#include "ostrel/objects/shallow_commits.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace ostrel {

class object_cache; // recently produced pack objects of one reading thread

// A folder that holds "objects" (the git directory, or the folder above an alternate's objects
// folder) and every file below it, named relative to it with '/'.
struct object_directory {
    std::string path;
    std::vector<dir_entry> files;
};

// A pack index found by a scan, with the pack beside it.
struct pack_location {
    std::string index_path;
    std::string pack_path;
    int64_t mtime = 0;
};

struct object_root {
    std::string path;
    object_id_set loose_ids;          // as of the last scan
    std::vector<pack_location> packs; // newest first: the order packs are searched in
    std::vector<SP<pack>> open_packs; // the same packs, in the same order
};

// Shared by the repository and its snapshots; any thread may read from it at any time.
class object_store final : public ref_counted {
public:
    explicit object_store(file_system* fs) : fs_(fs) {}
    ~object_store() override;

    // Rebuilds the roots from fresh listings: the repository's own folder first, then each
    // alternate. Runs under the exclusive lock, so no reader sees a half-built list.
    void scan_packs(const std::vector<object_directory>& directories);

    // The object, or an error: the size_limit error of the first copy refused by `limit` (the
    // only read error that stops the search through the roots); when no copy reads, the failure
    // of the first damaged copy, its kind kept (malformed, truncated, io) and the object and file
    // added to its message (a pack that could not be opened for lack of memory counts as such a
    // copy: it may hold the object); "Unable to find object" (not_found) when no root has a copy
    // at all.
    // `cache` belongs to the calling thread (may be null).
    result<object_data> find_object(const object_id& id, object_cache* cache, size_limit limit);

    // find_object for walks over many objects that keep none of them: an object a pack stores
    // whole is inflated into `scratch` (reused from call to call) and viewed by `content`, with
    // nothing cached or allocated; anything else (a delta, a loose object, a damaged entry) goes
    // through find_object and is copied there. The same errors as find_object.
    result<object_type> read_object_into(const object_id& id, object_cache* cache, size_limit limit,
                                         std::vector<uint8_t>& scratch, substring& content);

    // Lets other processes rewrite packs: every pack mapping is released, and the next read
    // opens them again.
    void close_packs();
    // Every open pack's mappings give their pages back to the files: a walk through most of a
    // large pack calls it now and then, so that what it has read does not stay resident.
    void drop_resident_pack_pages();

    // The repository's own commit-graph file as of the last scan, read on first use; null when
    // there is none or it cannot be used (then commits are parsed from their objects). It may
    // lack commits written after it: callers look each commit up and parse the ones it lacks.
    // Null in a shallow clone, as git leaves the file unused there: it would give the boundary
    // commits the parents the clone cut off.
    SP<const commit_graph_file> commit_graph();
    // Whether the last scan listed a commit-graph file (or chain), without reading it: false
    // means commit_graph() is null.
    bool lists_commit_graph();

    // The boundary of a shallow clone, from the repository's "shallow" file; null when the
    // repository is not shallow (the file does not exist). The reload replaces it.
    void set_shallow_commits(SP<const shallow_commits> commits);
    SP<const shallow_commits> shallow();

    // The commits the open packs hold whole, read on `threads` threads: for a walk through the
    // whole history where there is no commit-graph file. Built anew at each call, under the shared
    // lock (a rescan or close_packs waits for it); a shallow clone's boundary commits have no
    // parents in it.
    SP<const pack_commit_index> index_pack_commits(uint32_t threads);

    // For tests and diagnostics.
    size_t root_count();
    bool packs_released();
    std::vector<pack_location> pack_locations(size_t root);
    bool has_loose_id(size_t root, const object_id& id);

private:
    // A shared lock with writer preference: a waiting writer keeps new readers out.
    class store_lock {
    public:
        void lock_shared();
        void unlock_shared();
        void lock();
        void unlock();

    private:
        enum : uint8_t { readers_active = 1, writer_waiting = 2 };
        std::mutex mutex_;
        std::condition_variable readers_gone_;
        std::condition_variable writer_gone_;
        uint8_t flags_ = 0;
        uint32_t readers_ = 0;
    };

    result<object_data> search(const object_id& id, object_cache* cache, size_limit limit);
    // The roots and packs of scan_packs, under the exclusive lock.
    void scan_roots(const std::vector<object_directory>& directories);
    void reopen_packs_if_released();

    // Which commit-graph file the last scan saw: its path (empty for none), size and time.
    struct commit_graph_stamp {
        std::string path;
        uint64_t size = 0;
        int64_t mtime = 0;
        friend bool operator==(const commit_graph_stamp&, const commit_graph_stamp&) = default;
    };

    file_system* fs_;
    store_lock lock_;
    std::mutex commit_graph_mutex_; // guards the four fields below; never taken with lock_ held
    commit_graph_stamp commit_graph_stamp_;
    bool commit_graph_tried_ = false;
    SP<const commit_graph_file> commit_graph_;
    SP<const shallow_commits> shallow_;
    bool packs_released_ = false;
    uint64_t next_pack_serial_ = 1; // never reused, so cache keys of a dropped pack stay unique
    std::vector<object_root> roots_;
};

// The object `id` when it is of the expected type, or an error: the store's own, or (kind
// malformed) "<id> is a <type>, not a <expected>" for an id that names another kind of object.
result<object_data> read_object_of_type(object_store& store, const object_id& id, object_type expected,
                                        object_cache* cache, size_limit limit);

// The commit object `id` (its bytes in `content`) as git reads it from this repository: parsed,
// and without parents when it is on a shallow clone's boundary.
commit parse_stored_commit(object_store& store, const object_id& id, substring content);

} // namespace ostrel
