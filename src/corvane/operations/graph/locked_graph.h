// The one way into a commit graph that another thread fills while it is read: the browse page's
// reads of the history the loading thread loads, and the commit-editing operations' walks on the
// git thread (through a graph_handle). A locked_graph holds the graph's lock from its making to its
// end: what is read or added through it, and the nodes it hands out (their parents, children,
// loaded state and counts), stay consistent for its lifetime, and nothing outside one is safe.
// Hold one for a short step and never across a post, an effect, a git run or a disk write: the
// loading thread and the page wait.
#pragma once

#include "core/concurrency/locks.h"
#include "core/text/substring.h"
#include "corvane/operations/graph/commit_graph.h"

#include <string>
#include <utility>
#include <vector>

class locked_graph {
public:
    explicit locked_graph(commit_graph& graph) : graph_(graph), hold_(graph.lock) {}
    locked_graph(const locked_graph&) = delete;
    locked_graph& operator=(const locked_graph&) = delete;

    // Null when the graph has no node for the id; the zero id gives the root placeholder.
    commit_summary* find_commit(const ostrel::object_id& id) const { return graph_.find_commit(id); }
    // The id's node, added unloaded when the graph has none yet.
    commit_summary* get_or_add_commit(const ostrel::object_id& id) const {
        return graph_.get_or_add_commit(id);
    }
    // Found in *out; fewer than forty digits match loaded nodes only.
    prefix_match find_commit_by_prefix(substring text, commit_summary** out) const {
        return graph_.find_commit_by_prefix(text, out);
    }
    // The commit the tag of that name points at, through tag objects; zero when none.
    ostrel::object_id resolve_tag(substring name) const { return graph_.resolve_tag(name); }
    branch_upstream_counts find_branch_upstream(const std::string& branch) const {
        return graph_.find_branch_upstream(branch);
    }
    void replace_upstreams(string_hash_map<branch_upstream_counts>&& table) const {
        graph_.replace_upstreams(std::move(table));
    }
    // The tag of that name; null when the graph has none.
    tag_record* find_tag(substring name) const { return graph_.find_tag(name); }
    // Adds and indexes tag records as the loader does (commit_graph::get_or_add_tag, index_tag).
    tag_record* get_or_add_tag(substring name) const { return graph_.get_or_add_tag(name); }
    void index_tag(tag_record* record) const { graph_.index_tag(record); }
    // The tags on an object, then depth first the tags on those tags.
    std::vector<tag_record*> tags_pointing_at(const ostrel::object_id& id) const {
        return graph_.tags_pointing_at(id);
    }
    // Indexed by a node's author; readers bound-check the index against the size.
    const std::vector<commit_author>& authors() const { return graph_.authors(); }
    uint32_t intern_author(substring name, substring email) const {
        return graph_.intern_author(name, email);
    }
    // Every child of the node the graph knows so far, in the order they were linked.
    template <class F>
    void for_each_child(commit_summary* parent, F&& f) const {
        commit_graph::for_each_child(parent, std::forward<F>(f));
    }
    void set_subject(commit_summary* node, substring text) const { graph_.set_subject(node, text); }
    // Fills an unloaded node as the loader does (commit_graph::fill_commit and fill_structure).
    void fill_commit(commit_summary* node, const commit_fields& fields, const ostrel::object_id* parent_ids,
                     uint32_t parent_count, const substring* subject) const {
        graph_.fill_commit(node, fields, parent_ids, parent_count, subject);
    }
    void fill_structure(commit_summary* node, ostrel::packed_time commit_time,
                        const ostrel::object_id* parent_ids, uint32_t parent_count) const {
        graph_.fill_structure(node, commit_time, parent_ids, parent_count);
    }
    // The author and zone of a node whose details no reader has yet; false when another thread
    // claimed them first.
    bool fill_details(commit_summary* node, substring author_name, substring author_email,
                      ostrel::packed_time author_time, int32_t committer_zone) const {
        return graph_.fill_details(node, author_name, author_email, author_time, committer_zone);
    }

private:
    commit_graph& graph_;
    mutex_lock hold_;
};
