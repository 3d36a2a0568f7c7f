// A snapshot's HEAD, refs, stashes and upstreams, copied into a loader request.
#include "corvane/operations/reads/graph_request.h"

#include "ostrel/repository/repository_snapshot.h"

// Flattens a repository snapshot into the request the loader thread works from, keeping ids and
// names.
commit_graph_request commit_graph_request_of(const ostrel::repository_snapshot& snapshot) {
    commit_graph_request request;
    request.store = snapshot.stores.objects;
    request.head = snapshot.operation.head_id;
    request.local_branches = graph_refs_of(snapshot.refs.local_branches);
    request.remote_branches = graph_refs_of(snapshot.refs.remote_branches);
    request.tags = graph_refs_of(snapshot.refs.tags);
    for (const ostrel::reflog_entry& entry : snapshot.refs.stash_reflog)
        request.stashes.push_back(entry.new_id);
    // Names only: the loader later looks both up in the branch lists by exact match, and a pair
    // with either side absent gets default counts.
    for (const ostrel::branch_upstream& pair : snapshot.refs.upstreams)
        request.upstream_pairs.emplace_back(pair.branch, pair.upstream);
    return request;
}
