// The commit graph's loading thread: requests, tag records, the newest-first walk with its
// chunks, the complete order and the upstream figures.
#include "corvane/operations/reads/load_commit_graph_operation.h"

#include "ostrel/content/commit_message_text.h"

#include "core/base/log.h"
#include "core/concurrency/clock.h"
#include "core/concurrency/memory_retry.h"
#include "core/concurrency/thread.h"
#include "core/concurrency/work_queue.h"
#include "corvane/operations/graph/ancestry.h"
#include "corvane/operations/graph/commit_frontier_reader.h"
#include "corvane/operations/graph/commit_graph.h"
#include "corvane/operations/graph/commit_ordering.h"
#include "corvane/operations/graph/graph_commit.h"
#include "ostrel/content/commit_message_text.h"
#include "ostrel/objects/commit_parser.h"
#include "ostrel/objects/natural_compare.h"
#include "ostrel/objects/object_cache.h"
#include "ostrel/objects/object_store.h"
#include "ostrel/objects/pack_commit_index.h"
#include "ostrel/objects/signature.h"
#include "ostrel/objects/tag_parser.h"
#include "ostrel/refs/refs.h"

#include <algorithm>
#include <memory>
#include <new>
#include <thread>

namespace {

// Subjects are kept for the starting commits and the first commits of each walk only, which is
// what the first screen shows.
constexpr uint64_t subject_walk_limit = 51;
// A chain of tags on tags ends long before this; the bound guards against a damaged store.
constexpr int tag_chain_limit = 16;
// Commits placed between two calls that let the packs' pages go (or the commit-graph file's): a
// walk of a million commits otherwise keeps most of a large pack and its index resident to the
// end, as much memory again as the graph itself, though it never goes back to what it read.
constexpr uint64_t pack_page_release_interval = 65536;
// Commits the loader places from a commit-graph file under one hold of the graph's lock: taking
// it for each made the loader queue behind the detail readers, and a run is over in microseconds.
constexpr uint32_t file_run_length = 128;

// What the two sources of structure give alike: a commit-graph file holds every commit it lists.
int64_t commit_time_of(const ostrel::commit_graph_file& file, uint32_t position) {
    return file.entry_at(position).commit_time;
}
bool holds_commit(const ostrel::commit_graph_file&, uint32_t) {
    return true;
}
int64_t commit_time_of(const ostrel::pack_commit_index& index, uint32_t position) {
    return index.commit_time_at(position);
}
bool holds_commit(const ostrel::pack_commit_index& index, uint32_t position) {
    return index.holds(position);
}

double default_clock() {
    return static_cast<double>(performance_counter()) / performance_frequency;
}

bool same_name(const graph_ref& ref, const std::string& name) {
    return ref.name == name;
}

} // namespace

std::vector<graph_ref> graph_refs_of(const std::vector<ostrel::ref_entry>& entries) {
    std::vector<graph_ref> out;
    out.reserve(entries.size());
    for (const ostrel::ref_entry& entry : entries)
        out.push_back({entry.name.to_string(), entry.id});
    return out;
}

// One request's reads and nodes.
struct load_commit_graph_operation::walk_state {
    ostrel::object_store* store = nullptr;
    SP<ostrel::object_store> store_reference;
    ostrel::object_cache cache;
    std::vector<uint8_t> scratch;
    // A first load's commit-graph file, opened once the first screen is placed: each commit it
    // holds is placed from it, its author and dates left for the read of its row.
    bool use_file = false;
    SP<const ostrel::commit_graph_file> file;
    // Without one, the packs' commits read on every core at once, once the first screen is
    // placed; placed the same way. Released once the walk is over.
    bool use_packed = false;
    SP<const ostrel::pack_commit_index> packed;
    // Where there is no such file: the parents of the commits placed, read on another thread.
    std::unique_ptr<commit_frontier_reader> frontier;
    std::vector<uint32_t> parent_positions;
    std::vector<ostrel::object_id> parent_ids;
    std::vector<commit_summary*> starts;
    std::vector<commit_summary*> to_load;
    std::vector<commit_summary*> heap;
    uint64_t walk_count = 0;
    bool reserved = false;        // the graph's index made room for the commit-graph file's commits
    commit_graph* held = nullptr; // the graph whose lock a run of file placements holds
    uint32_t held_count = 0;

    ~walk_state() { release_lock(); }
    void hold_lock(commit_graph& graph) {
        if (!held) {
            graph.lock.lock();
            held = &graph;
            held_count = 0;
        }
    }
    // Before anything that reads objects or hands work to other threads.
    void release_lock() {
        if (held) {
            held->lock.unlock();
            held = nullptr;
        }
    }

    bool load_commit(commit_graph& graph, commit_summary* node, bool want_subject);
    bool load_from_file(commit_graph& graph, commit_summary* node);
    template <class Source>
    bool place_from(commit_graph& graph, commit_summary* node, const Source& source);
    bool load_from_frontier(commit_graph& graph, commit_summary* node, bool& loaded);
    void want_parents(commit_summary* node);
    void load_tag(commit_graph& graph, tag_record* record);
    ostrel::object_id peel_to_commit(commit_graph& graph, const tag_record* record);
};

// Reads outside the graph's lock; only the node's fields are written under it. Anything that is
// not a commit object fails the node, so a tag, tree or blob never shows as a commit.
bool load_commit_graph_operation::walk_state::load_commit(commit_graph& graph, commit_summary* node,
                                                          bool want_subject) {
    if (!node->is_unloaded())
        return false;
    if (!want_subject && load_from_file(graph, node))
        return true;
    release_lock();
    bool loaded = false;
    if (!want_subject && load_from_frontier(graph, node, loaded)) {
        if (loaded)
            want_parents(node);
        return loaded;
    }
    // Straight from the pack into a reused buffer: the graph keeps only a few fields of each.
    const graph_commit read = read_graph_commit(*store, node->id, &cache, scratch);
    const ostrel::commit& parsed = read.parsed;
    if (!parsed.valid) {
        mutex_lock hold(graph.lock);
        commit_graph::mark_failed(node);
        return false;
    }
    const ostrel::signature& author = read.author;
    const ostrel::signature& committer = read.committer;
    const auto parent_count = static_cast<uint32_t>(parsed.parent_count());
    // The parser keeps the parents in one array.
    const ostrel::object_id* parent_ids = parent_count ? &parsed.parent(0) : nullptr;
    std::string decoded;
    const substring subject = ostrel::commit_subject_text(parsed, decoded);

    mutex_lock hold(graph.lock);
    commit_fields fields;
    fields.author = graph.intern_author(author.name, author.email);
    fields.commit_time = ostrel::pack_time(committer.seconds, committer.offset_minutes);
    fields.author_time = ostrel::pack_time(author.seconds, author.offset_minutes);
    graph.fill_commit(node, fields, parent_ids, parent_count, want_subject ? &subject : nullptr);
    want_parents(node);
    return true;
}

// The parents the walk will load once this commit leaves its queue.
void load_commit_graph_operation::walk_state::want_parents(commit_summary* node) {
    if (frontier)
        frontier->want_parents(node);
}

// A commit the frontier reader has read: its fields as the reader parsed them. False when the
// reader has not taken it.
bool load_commit_graph_operation::walk_state::load_from_frontier(commit_graph& graph, commit_summary* node,
                                                                 bool& loaded) {
    frontier_commit* record = frontier ? frontier->take(node) : nullptr;
    if (!record)
        return false;
    if (record->state.load(std::memory_order_acquire) == frontier_commit::failed) {
        frontier->release(record);
        mutex_lock hold(graph.lock);
        commit_graph::mark_failed(node);
        loaded = false;
        return true;
    }
    {
        mutex_lock hold(graph.lock);
        commit_fields fields;
        fields.author = graph.intern_author(record->author_name, record->author_email);
        fields.commit_time = record->commit_time;
        fields.author_time = record->author_time;
        graph.fill_commit(node, fields, record->parents.data(), static_cast<uint32_t>(record->parents.size()),
                          nullptr);
    }
    frontier->release(record);
    loaded = true;
    return true;
}

// A commit the commit-graph file holds (or, without a file, the packs' commit index): its parents
// and commit time from there, no object read. False when neither is in use or holds the commit.
bool load_commit_graph_operation::walk_state::load_from_file(commit_graph& graph, commit_summary* node) {
    if (use_file) {
        if (!file) {
            file = store->commit_graph();
            if (!file) {
                use_file = false;
                return false;
            }
        }
        return place_from(graph, node, *file);
    }
    if (!use_packed)
        return false;
    if (!packed) {
        release_lock();
        packed = store->index_pack_commits(usable_core_count());
        if (!packed || packed->count() == 0) {
            use_packed = false;
            packed = nullptr;
            // Only loose commits: another thread reads ahead of the walk instead.
            if (usable_core_count() > 1)
                frontier = std::make_unique<commit_frontier_reader>(store_reference);
            return false;
        }
    }
    return place_from(graph, node, *packed);
}

template <class Source>
bool load_commit_graph_operation::walk_state::place_from(commit_graph& graph, commit_summary* node,
                                                         const Source& source) {
    // A position noted by another load may be of another file: it is used only while it names
    // this commit.
    uint32_t position = node->graph_position ? node->graph_position - 1 : 0;
    if (!node->graph_position || position >= source.count() || source.id_at(position) != node->id ||
        !holds_commit(source, position)) {
        if (!source.find(node->id, position))
            return false;
    }
    source.parents_at(position, parent_positions);
    parent_ids.clear();
    for (uint32_t parent : parent_positions)
        parent_ids.push_back(source.id_at(parent));
    const ostrel::packed_time commit_time = ostrel::pack_time(commit_time_of(source, position), 0);
    hold_lock(graph);
    if (!reserved) {
        // The source names about every commit this load will meet.
        reserved = true;
        graph.reserve_commits(source.count());
    }
    graph.fill_structure(node, commit_time, parent_ids.data(), static_cast<uint32_t>(parent_ids.size()));
    for (uint32_t i = 0; i < node->parent_count; ++i)
        node->parent(i)->graph_position = parent_positions[i] + 1;
    if (++held_count >= file_run_length)
        release_lock();
    return true;
}

// Under the graph's lock. A record whose object is missing or unreadable stays unloaded and is
// tried again by the next request that still names it.
void load_commit_graph_operation::walk_state::load_tag(commit_graph& graph, tag_record* record) {
    if (record->loaded)
        return;
    auto found = store->find_object(record->id, &cache, ostrel::size_limit::object);
    if (!found.ok())
        return;
    const ostrel::object_data& data = found.value();
    if (data.type == ostrel::object_type::tag) {
        const ostrel::annotated_tag tag = ostrel::parse_tag(data.content->bytes());
        if (!tag.valid)
            return;
        record->target = tag.target;
        record->target_type = tag.target_type;
    } else if (data.type == ostrel::object_type::commit) {
        record->target = record->id;
        record->target_type = ostrel::object_type::commit;
    } else {
        return;
    }
    graph.index_tag(record);
    record->loaded = 1;
}

// The commit a loaded tag designates, as git's --tags walk sees it: through the graph's tag
// records, else through the chain of tag objects; zero when it ends at anything but a commit.
ostrel::object_id load_commit_graph_operation::walk_state::peel_to_commit(commit_graph& graph,
                                                                          const tag_record* record) {
    const ostrel::object_id peeled = graph.peel_tag(record->id);
    if (!ostrel::object_id_is_zero(peeled) || record->target_type != ostrel::object_type::tag)
        return peeled;
    ostrel::object_id id = record->target;
    for (int depth = 0; depth < tag_chain_limit; ++depth) {
        auto found = store->find_object(id, &cache, ostrel::size_limit::object);
        if (!found.ok())
            return {};
        if (found.value().type == ostrel::object_type::commit)
            return id;
        if (found.value().type != ostrel::object_type::tag)
            return {};
        const ostrel::annotated_tag tag = ostrel::parse_tag(found.value().content->bytes());
        if (!tag.valid)
            return {};
        id = tag.target;
    }
    return {};
}

load_commit_graph_operation::load_commit_graph_operation(commit_graph* graph,
                                                         commit_graph_loaded_callback loaded,
                                                         commit_graph_idle_callback idle,
                                                         commit_graph_clock clock)
    : loaded_callback_(std::move(loaded)), idle_callback_(std::move(idle)), graph_(graph),
      clock_(clock ? std::move(clock) : commit_graph_clock(default_clock)) {}

load_commit_graph_operation::~load_commit_graph_operation() = default;

void load_commit_graph_operation::cancel() {
    stopped_.store(1, std::memory_order_release);
    loaded_callback_ = nullptr;
    idle_callback_ = nullptr;
    wake_.post();
}

void load_commit_graph_operation::set_request(commit_graph_request request) {
    // The tag merge walks both lists in natural name order.
    std::stable_sort(request.tags.begin(), request.tags.end(), [](const graph_ref& a, const graph_ref& b) {
        return natural_compare(a.name, b.name) < 0;
    });
    {
        mutex_lock hold(request_lock_);
        request_ = std::move(request);
        request_waiting_.store(true, std::memory_order_release);
    }
    wake_.post();
}

void load_commit_graph_operation::run(work_queue& delivery) {
    set_thread_name("load_commit_graph");
    while (!stopped()) {
        wake_.wait();
        if (stopped())
            break;
        // A walk the memory ran out under ends there: the graph keeps what it had loaded, the tab
        // hears that the loader is idle (once there is memory to tell it), and the next request
        // walks again.
        try {
            commit_graph_request request;
            {
                mutex_lock hold(request_lock_);
                request = request_;
                request_waiting_.store(false, std::memory_order_release);
            }
            process(delivery, request);
        } catch (const std::bad_alloc&) {
            log_stream() << "Loading the commit graph ran out of memory";
            retry_until_memory_allows(
                [&] {
                    post_idle(delivery);
                    return true;
                },
                [&] { return stopped(); });
        }
    }
}

void load_commit_graph_operation::process(work_queue& delivery, const commit_graph_request& request) {
    if (!request.store) {
        post_idle(delivery);
        return;
    }
    walk_state walk;
    walk.store = request.store.get();
    walk.store_reference = request.store;
    commit_graph& graph = *graph_;

    std::vector<tag_record*> tags;
    {
        mutex_lock hold(graph.lock);
        auto add_start = [&](const ostrel::object_id& id) {
            if (ostrel::object_id_is_zero(id))
                return;
            commit_summary* node = graph.get_or_add_commit(id);
            walk.starts.push_back(node);
            if (node->is_unloaded())
                walk.to_load.push_back(node);
        };
        add_start(request.head);
        for (const graph_ref& ref : request.local_branches)
            add_start(ref.id);
        for (const graph_ref& ref : request.remote_branches)
            add_start(ref.id);
        for (const ostrel::object_id& id : request.stashes) {
            commit_summary* node = graph.get_or_add_commit(id);
            walk.starts.push_back(node);
            if (node->is_unloaded()) {
                node->is_stash = 1;
                walk.to_load.push_back(node);
            }
        }
        for (const graph_ref& ref : request.tags) {
            if (ostrel::object_id_is_zero(ref.id))
                continue;
            tag_record* record = graph.get_or_add_tag(ref.name);
            if (!ostrel::object_id_is_zero(record->id) && record->id != ref.id) {
                // Moved: the old record leaves the tables, a fresh one takes the name.
                graph.remove_tag(record);
                record = graph.get_or_add_tag(ref.name);
            }
            if (ostrel::object_id_is_zero(record->id))
                record->id = ref.id;
            tags.push_back(record);
        }
    }
    merge_tags(walk, tags);
    if (stopped())
        return;

    // A first load reads the whole history. Where git's commit-graph file holds the commits they
    // are placed from it alone: the author and dates of a row are read when the row is shown, so
    // a history of a million commits costs no object read past the first screen. Without the
    // file the packs' commit headers are read on every core at once, in the packs' order, and
    // the commits placed from them the same way.
    if (!delivered_) {
        if (request.store->lists_commit_graph())
            walk.use_file = true;
        else
            walk.use_packed = true;
    }

    for (commit_summary* node : walk.to_load) {
        if (walk.load_commit(graph, node, true)) {
            walk.heap.push_back(node);
            std::push_heap(walk.heap.begin(), walk.heap.end(), older_commit());
        }
    }
    walk_history(delivery, walk);
    walk.packed = nullptr;
    if (stopped())
        return;

    if (walk.walk_count != 0 || walk.starts != previous_starts_)
        post_loaded(delivery, true, true, order_commits_topologically(walk.starts, graph.commit_count()));
    previous_starts_ = walk.starts;
    update_upstreams(request);
    post_idle(delivery);
    delivered_ = true;
}

void load_commit_graph_operation::merge_tags(walk_state& walk, std::vector<tag_record*>& tags) {
    commit_graph& graph = *graph_;
    mutex_lock hold(graph.lock);
    size_t old_at = 0, new_at = 0;
    while (old_at < previous_tags_.size() && new_at < tags.size()) {
        const int order = natural_compare(previous_tags_[old_at]->name, tags[new_at]->name);
        if (order < 0) {
            graph.remove_tag(previous_tags_[old_at++]);
        } else if (order > 0) {
            walk.load_tag(graph, tags[new_at++]);
        } else {
            walk.load_tag(graph, tags[new_at]);
            ++old_at;
            ++new_at;
        }
    }
    for (; old_at < previous_tags_.size(); ++old_at)
        graph.remove_tag(previous_tags_[old_at]);
    for (; new_at < tags.size(); ++new_at)
        walk.load_tag(graph, tags[new_at]);

    for (const tag_record* record : tags) {
        if (!record->loaded || ostrel::object_id_is_zero(record->target))
            continue;
        const ostrel::object_id commit = walk.peel_to_commit(graph, record);
        if (ostrel::object_id_is_zero(commit))
            continue;
        commit_summary* node = graph.get_or_add_commit(commit);
        walk.starts.push_back(node);
        if (node->is_unloaded())
            walk.to_load.push_back(node);
    }
    previous_tags_ = std::move(tags);
}

void load_commit_graph_operation::walk_history(work_queue& delivery, walk_state& walk) {
    commits_by_time_ordering ordering(walk.starts);
    double chunk_clock = clock_();
    uint64_t chunk_count = 0;
    auto deliver_chunk = [&] {
        walk.release_lock();
        std::vector<commit_summary*> chunk = ordering.order();
        if (!chunk.empty()) {
            post_loaded(delivery, chunk_count == 0, false, std::move(chunk));
            ++chunk_count;
        }
        chunk_clock = clock_();
    };
    while (!stopped() && !walk.heap.empty()) {
        std::pop_heap(walk.heap.begin(), walk.heap.end(), older_commit());
        commit_summary* node = walk.heap.back();
        walk.heap.pop_back();
        for (uint32_t i = 0; i < node->parent_count; ++i) {
            commit_summary* parent = node->parent(i);
            if (!walk.load_commit(*graph_, parent, walk.walk_count < subject_walk_limit))
                continue;
            walk.heap.push_back(parent);
            std::push_heap(walk.heap.begin(), walk.heap.end(), older_commit());
            ++walk.walk_count;
            if (walk.walk_count % pack_page_release_interval == 0) {
                if (walk.file)
                    walk.file->drop_resident_pages();
                else
                    walk.store->drop_resident_pack_pages();
            }
            if (walk.walk_count == first_screen_commits && !delivered_) {
                deliver_chunk();
                continue;
            }
            const auto spacing =
                static_cast<float>(std::max(1.0, 0.1 * static_cast<double>(chunk_count + 1)));
            if (clock_() - chunk_clock > spacing)
                deliver_chunk();
        }
    }
    walk.release_lock();
}

void load_commit_graph_operation::update_upstreams(const commit_graph_request& request) {
    commit_graph& graph = *graph_;
    string_hash_map<branch_upstream_counts> table;
    mutex_lock hold(graph.lock);
    for (const auto& [branch, upstream] : request.upstream_pairs) {
        auto local = std::find_if(request.local_branches.begin(), request.local_branches.end(),
                                  [&](const graph_ref& ref) { return same_name(ref, branch); });
        auto remote = std::find_if(request.remote_branches.begin(), request.remote_branches.end(),
                                   [&](const graph_ref& ref) { return same_name(ref, upstream); });
        branch_upstream_counts counts;
        if (local != request.local_branches.end() && remote != request.remote_branches.end()) {
            commit_summary* branch_node = graph.find_commit(local->id);
            commit_summary* upstream_node = graph.find_commit(remote->id);
            if (branch_node && upstream_node) {
                counts.upstream = upstream;
                if (branch_node != upstream_node) {
                    const ahead_behind figures = count_ahead_behind(branch_node, upstream_node);
                    counts.ahead = figures.ahead;
                    counts.behind = figures.behind;
                }
            }
        }
        table.insert(substring(branch), std::move(counts));
    }
    graph.replace_upstreams(std::move(table));
}

void load_commit_graph_operation::post_loaded(work_queue& delivery, bool first_chunk, bool complete,
                                              std::vector<commit_summary*> commits) {
    SP<load_commit_graph_operation> self(this);
    delivery.post([self, first_chunk, complete, commits = std::move(commits)]() mutable {
        if (self->stopped() || !self->loaded_callback_)
            return;
        self->loaded_callback_(first_chunk, complete, std::move(commits));
    });
}

void load_commit_graph_operation::post_idle(work_queue& delivery) {
    SP<load_commit_graph_operation> self(this);
    delivery.post([self] {
        if (self->stopped() || !self->idle_callback_)
            return;
        self->idle_callback_();
    });
}

namespace {

struct loader_start {
    SP<load_commit_graph_operation> operation;
    work_queue* delivery;
    std::function<void()> ended;
};

uint32_t run_loader(void* parameter) {
    std::unique_ptr<loader_start> start(static_cast<loader_start*>(parameter));
    start->operation->run(*start->delivery);
    if (start->ended)
        start->ended();
    return 0;
}

} // namespace

result<commit_graph_loader> start_commit_graph_loader(commit_graph* graph,
                                                      commit_graph_loaded_callback loaded,
                                                      commit_graph_idle_callback idle, work_queue& delivery,
                                                      std::function<void()> ended, commit_graph_clock clock) {
    commit_graph_loader loader;
    loader.operation =
        make_sp<load_commit_graph_operation>(graph, std::move(loaded), std::move(idle), std::move(clock));
    auto* start = new loader_start{loader.operation, &delivery, std::move(ended)};
    auto thread = create_thread(run_loader, start);
    if (!thread.ok()) {
        delete start;
        return thread.error();
    }
    loader.thread = thread.release_value();
    return loader;
}
