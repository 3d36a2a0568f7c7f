// A repository tab's history in memory: one node per commit anything asked about, the tags the
// history shows, interned authors, and each local branch's ahead/behind figures.
#pragma once

#include "core/concurrency/locks.h"
#include "core/memory/memory_arena.h"
#include "core/memory/open_hash_table.h"
#include "core/text/substring.h"
#include "corvane/operations/graph/commit_summary.h"
#include "corvane/operations/graph/graph_commit.h"
#include "corvane/operations/graph/node_table.h"
#include "ostrel/objects/object_data.h"
#include "ostrel/objects/object_id.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A tag the history shows. `id` is what the tag ref names (the tag object of an annotated tag,
// the commit of a lightweight one); `target` and `target_type` are known once `loaded` is 1.
struct tag_record {
    ostrel::object_id id;
    ostrel::object_id target;
    ostrel::object_type target_type = ostrel::object_type::none;
    substring name; // NUL-terminated copy in the graph's arena
    uint8_t loaded = 0;
};

// A local branch's upstream and how far the two have moved apart. (The repository snapshot's
// ostrel::branch_upstream is the configured pair; this is what the loaded history says of it.)
struct branch_upstream_counts {
    std::string upstream; // empty when the branch has none among the remote branches
    uint64_t ahead = 0;   // commits reachable from the branch and not from its upstream
    uint64_t behind = 0;  // commits reachable from the upstream and not from the branch
};

// What a loaded node takes from its commit object.
struct commit_fields {
    uint32_t author = 0;
    ostrel::packed_time commit_time = 0;
    ostrel::packed_time author_time = 0;
};

struct commit_author {
    const char* name;
    const char* email;
};

// What a search for a commit by a prefix of its id found.
enum class prefix_match : int32_t { none = 0, found = 1, ambiguous = 2 };

class commit_graph {
public:
    commit_graph();
    commit_graph(const commit_graph&) = delete;
    commit_graph& operator=(const commit_graph&) = delete;
    ~commit_graph();

    // Guards every table and every node field written after the node was created. Unless said
    // otherwise, the members below are called with it held.
    mutex lock;

    // The zero id gives the root placeholder (loaded, no parents, time 0), which is in no table.
    commit_summary* find_commit(const ostrel::object_id& id) const;
    // A new node is unloaded, with file_count -1.
    commit_summary* get_or_add_commit(const ostrel::object_id& id);
    // The node is in *out when found. Forty digits find any node; fewer digits match loaded nodes
    // only; more than forty, or a character that is not a hexadecimal digit, find none.
    prefix_match find_commit_by_prefix(substring text, commit_summary** out) const;
    // Walks the child list; links can still grow while children load.
    template <class F>
    static void for_each_child(commit_summary* parent, F&& f) {
        for (commit_summary* child = parent->first_child; child;) {
            f(child);
            uint32_t i = 0;
            while (child->parent(i) != parent)
                ++i;
            child = child->next_sibling(i);
        }
    }
    uint32_t commit_count() const { return commits_.size(); }
    // Room in the id index for `count` commits, so that a load that knows its size does not
    // rebuild the index at every doubling. Under the lock.
    void reserve_commits(uint32_t count) { commits_.reserve(count); }
    template <class F>
    void for_each_commit(F&& f) const {
        commits_.for_each(f);
    }

    // Fills an unloaded node: its details (unless another thread claimed them), then its
    // structure as fill_structure does. subject may be null. The zone of fields.commit_time
    // becomes the committer zone; the node's commit_time keeps the moment alone.
    void fill_commit(commit_summary* node, const commit_fields& fields, const ostrel::object_id* parent_ids,
                     uint32_t parent_count, const substring* subject);
    // Fills an unloaded node's parents and commit time (a moment, zone bits zero), links it into
    // each parent's child list (once per distinct parent) and stores load_state loaded last.
    void fill_structure(commit_summary* node, ostrel::packed_time commit_time,
                        const ostrel::object_id* parent_ids, uint32_t parent_count);
    // Writes the node's author, author time and committer zone and publishes them, when this
    // caller wins the claim; false when another thread has them or is writing them.
    bool fill_details(commit_summary* node, substring author_name, substring author_email,
                      ostrel::packed_time author_time, int32_t committer_zone);
    // The same from a valid commit read whole (its parts still in memory).
    bool fill_details(commit_summary* node, const graph_commit& read);
    // The object is missing or not a commit: a parentless node at time 0, never retried.
    static void mark_failed(commit_summary* node) {
        if (node->claim_details())
            node->fail_details();
        node->load_state.store(commit_load_state::failed, std::memory_order_release);
    }

    uint32_t intern_author(substring name, substring email);
    // Readers bound-check the index against the size.
    const std::vector<commit_author>& authors() const { return authors_; }

    // Stores the first 256 bytes of text (a multi-byte character may be cut).
    void set_subject(commit_summary* node, substring text);

    tag_record* find_tag(substring name) const;
    tag_record* get_or_add_tag(substring name);
    // Out of all three tag tables; the record's memory stays valid.
    void remove_tag(tag_record* record);
    // Enters a loaded record under its target and under its id.
    void index_tag(tag_record* record);
    // The commit a tag ref's id designates, through tags of tags; zero when it designates
    // something else or is not known (yet).
    ostrel::object_id peel_tag(const ostrel::object_id& id) const;
    ostrel::object_id resolve_tag(substring name) const;
    // The tags on an object, then depth first the tags on those tags.
    std::vector<tag_record*> tags_pointing_at(const ostrel::object_id& id) const;

    branch_upstream_counts find_branch_upstream(const std::string& branch) const;
    void replace_upstreams(string_hash_map<branch_upstream_counts>&& table) { upstreams_ = std::move(table); }

    // Takes the lock itself.
    void clear_filter_marks();

private:
    struct id_traits {
        static uint64_t hash(const ostrel::object_id& id) { return object_id_hash(id); }
        static bool equal(const ostrel::object_id& a, const ostrel::object_id& b) { return a == b; }
        static ostrel::object_id make_key(const ostrel::object_id& id) { return id; }
    };
    // Names view the records' own copies in the arena.
    struct name_traits {
        static uint64_t hash(substring key) { return substring_hash(key); }
        static bool equal(substring a, substring b) { return a == b; }
        static substring make_key(substring key) { return key; }
    };
    struct author_key {
        substring name;
        substring email;
    };
    struct author_traits {
        static uint64_t hash(const author_key& key);
        static bool equal(const author_key& a, const author_key& b) {
            return a.name == b.name && a.email == b.email;
        }
        static author_key make_key(const author_key& key) { return key; }
    };

    void append_child(commit_summary* parent, commit_summary* child);
    ostrel::object_id peel_tag(const ostrel::object_id& id, int depth) const;
    void tags_pointing_at(const ostrel::object_id& id, std::vector<tag_record*>& out, int depth) const;

    memory_arena node_arena_;
    memory_arena text_arena_;
    commit_id_table commits_;
    removable_hash_table<ostrel::object_id, tag_record*, id_traits> tags_by_id_;
    removable_hash_table<substring, tag_record*, name_traits> tags_by_name_;
    removable_hash_table<ostrel::object_id, std::vector<tag_record*>, id_traits> tags_by_target_;
    std::vector<commit_author> authors_;
    removable_hash_table<author_key, uint32_t, author_traits> author_index_;
    string_hash_map<branch_upstream_counts> upstreams_;
    commit_summary* root_;
};
