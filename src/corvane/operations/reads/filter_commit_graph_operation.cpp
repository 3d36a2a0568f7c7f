// The history search thread: passes over the commit graph newest first, one per request.
#include "corvane/operations/reads/filter_commit_graph_operation.h"

#include "core/base/log.h"
#include "core/concurrency/clock.h"
#include "core/concurrency/memory_retry.h"
#include "core/concurrency/work_queue.h"
#include "corvane/operations/graph/commit_graph.h"
#include "corvane/operations/graph/commit_matcher.h"
#include "corvane/operations/query/commit_query.h"
#include "ostrel/attributes/attribute_store.h"
#include "ostrel/objects/object_cache.h"
#include "ostrel/objects/object_store.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

namespace {

constexpr double first_chunk_seconds = 0.5;
constexpr double next_chunk_seconds = 0.1;

double search_clock() {
    return static_cast<double>(performance_counter()) / performance_frequency;
}

template <class Predicate>
bool any_query_node(const query_node& node, Predicate predicate) {
    if (predicate(node))
        return true;
    if (node.kind != query_node_kind::not_ && node.kind != query_node_kind::and_ &&
        node.kind != query_node_kind::or_)
        return false;
    return (node.left && any_query_node(*node.left, predicate)) ||
           (node.right && any_query_node(*node.right, predicate));
}

bool is_query_kind(const query_node& node, std::initializer_list<query_node_kind> kinds) {
    return std::find(kinds.begin(), kinds.end(), node.kind) != kinds.end();
}

// Searches on changed files leave merges out unless the query names a parent count.
query_node skip_merges_for_file_searches(query_node tree) {
    if (tree.kind == query_node_kind::invalid)
        return tree;
    using kind = query_node_kind;
    const bool counts = any_query_node(tree, [](const query_node& n) {
        return is_query_kind(n, {kind::max_parents, kind::min_parents});
    });
    const bool files = any_query_node(tree, [](const query_node& n) {
        return is_query_kind(n, {kind::path, kind::file, kind::file_lines, kind::contents});
    });
    if (counts || !files)
        return tree;
    return query_node::binary_term(kind::and_, query_node::parent_count_term(kind::max_parents, 1),
                                   std::move(tree));
}

// The query as the passes walk it.
query_node parsed_query(const std::string& query) {
    query_node tree = parse_commit_query(query, nullptr, nullptr);
    tree = skip_merges_for_file_searches(std::move(tree));
    order_query_terms(tree);
    return tree;
}

// Visits not's operand and both operands of and and or, left before right.
template <class Visit>
void visit_terms(const query_node& node, Visit&& visit) {
    visit(node);
    if (node.kind != query_node_kind::not_ && node.kind != query_node_kind::and_ &&
        node.kind != query_node_kind::or_)
        return;
    if (node.left)
        visit_terms(*node.left, visit);
    if (node.right)
        visit_terms(*node.right, visit);
}

struct search_candidate {
    commit_summary* node;
    std::shared_ptr<query_node> tree;
};

struct newer_candidate_on_top {
    bool operator()(const search_candidate& a, const search_candidate& b) const {
        return older_commit()(a.node, b.node);
    }
};

} // namespace

filter_commit_graph_request filter_request_of(const commit_graph_request& request,
                                              SP<ostrel::attribute_store> attributes) {
    filter_commit_graph_request out;
    out.store = request.store;
    out.attributes = std::move(attributes);
    out.head = request.head;
    out.local_branches = request.local_branches;
    out.remote_branches = request.remote_branches;
    out.tags = request.tags;
    out.stashes = request.stashes;
    return out;
}

struct filter_commit_graph_operation::pass_state {
    const filter_commit_graph_request* request = nullptr;
    ostrel::object_cache cache;
    std::vector<search_candidate> heap;
};

filter_commit_graph_operation::filter_commit_graph_operation(commit_graph* graph, std::string query,
                                                             const ostrel::object_id& root,
                                                             std::string work_tree,
                                                             filter_commit_graph_callback callback,
                                                             commit_graph_clock clock)
    : callback_(std::move(callback)), graph_(graph), query_(std::move(query)), root_(root),
      work_tree_(std::move(work_tree)), clock_(clock ? std::move(clock) : commit_graph_clock(search_clock)) {}

filter_commit_graph_operation::~filter_commit_graph_operation() = default;

void filter_commit_graph_operation::cancel() {
    stopped_.store(1, std::memory_order_release);
    stop_flag_ = 1;
    callback_ = nullptr;
    wake_.post();
    cancelled_.post();
}

void filter_commit_graph_operation::set_request(filter_commit_graph_request request) {
    {
        mutex_lock hold(request_lock_);
        loader_idle_.store(request.loader_idle ? 1 : 0, std::memory_order_release);
        request_ = std::move(request);
    }
    wake_.post();
}

void filter_commit_graph_operation::set_loader_idle() {
    loader_idle_.store(1, std::memory_order_release);
}

void filter_commit_graph_operation::choose_root(const query_node& tree,
                                                const filter_commit_graph_request& request) {
    visit_terms(tree, [&](const query_node& node) {
        if ((node.kind == query_node_kind::file || node.kind == query_node_kind::file_lines) &&
            !ostrel::object_id_is_zero(node.from)) {
            root_ = node.from;
        } else if (node.kind == query_node_kind::branch) {
            for (const graph_ref& branch : request.local_branches)
                if (branch.name == node.text) {
                    root_ = branch.id;
                    break;
                }
        }
    });
}

void filter_commit_graph_operation::run(work_queue& delivery) {
    set_thread_name("filter_commit_graph");
    // The search's copy-on-start tree, made by the first pass with the memory for it: file terms
    // rewrite the copies the candidates carry.
    std::shared_ptr<query_node> shared;

    wake_.wait();
    bool first_request = true;
    while (!stopped()) {
        first_chunk_ = true;
        // A pass the memory ran out under ends there: what it found and had not delivered is
        // dropped, the page hears that the search is complete (once there is memory to tell it),
        // and the next request searches again.
        try {
            filter_commit_graph_request request;
            {
                mutex_lock hold(request_lock_);
                request = request_;
            }
            if (!shared)
                shared = std::make_shared<query_node>(parsed_query(query_));
            if (first_request) {
                choose_root(*shared, request);
                first_request = false;
            }
            run_pass(delivery, *shared, request);
        } catch (const std::bad_alloc&) {
            log_stream() << "A history search ran out of memory and ended";
            end_failed_pass(delivery);
        }
        if (stopped())
            break;
        wake_.wait();
        if (stopped())
            break;
        graph_->clear_filter_marks();
    }
    graph_->clear_filter_marks();
}

bool filter_commit_graph_operation::evaluate(pass_state& pass, commit_summary* node, uint64_t parent_index,
                                             query_node& tree, filter_commit_data* data, bool* file_starts) {
    commit_matcher matcher(node, parent_index, pass.request->store.get(), &pass.cache,
                           pass.request->attributes.get(), work_tree_, &stop_flag_, data);
    const bool matched = matcher.matches(tree);
    if (file_starts)
        *file_starts = matcher.file_starts_here();
    if (parent_index == 0)
        node->filter_mark = static_cast<uint8_t>(3 ^ static_cast<uint8_t>(matched));
    // A match the loader's readers have not reached yet takes its details from the read the
    // terms made, through the same claim, so that its row shows them at once.
    if (matched && matcher.read_commit() && node->details() == commit_details_state::missing)
        store_details(*node, matcher.parsed_commit());
    return matched;
}

void filter_commit_graph_operation::store_details(commit_summary& node, const ostrel::commit& parsed) {
    if (!parsed.valid)
        return;
    const graph_commit read = graph_commit_of(parsed);
    mutex_lock hold(graph_->lock);
    graph_->fill_details(&node, read);
}

// Waits for the loader to reach the node. A node the loader will not load (it has gone idle for
// the current request without reaching it) is given up on, like a node that failed to load.
void filter_commit_graph_operation::push_candidate(pass_state& pass, commit_summary* node,
                                                   std::shared_ptr<query_node> tree) {
    while (node->is_unloaded()) {
        if (stopped() || loader_idle_.load(std::memory_order_acquire))
            break;
        cancelled_.wait_for(load_poll_milliseconds);
    }
    if (!node->is_loaded())
        return;
    pass.heap.push_back({node, std::move(tree)});
    std::push_heap(pass.heap.begin(), pass.heap.end(), newer_candidate_on_top());
}

void filter_commit_graph_operation::run_pass(work_queue& delivery, query_node& tree,
                                             const filter_commit_graph_request& request) {
    using kind = query_node_kind;
    pass_state pass;
    pass.request = &request;

    std::vector<ostrel::object_id> ids;
    if (!ostrel::object_id_is_zero(request.head))
        ids.push_back(request.head);
    for (const graph_ref& ref : request.local_branches)
        ids.push_back(ref.id);
    for (const graph_ref& ref : request.remote_branches)
        ids.push_back(ref.id);
    std::vector<commit_summary*> starts;
    commit_summary* root = nullptr;
    {
        mutex_lock hold(graph_->lock);
        for (const graph_ref& tag : request.tags) {
            const ostrel::object_id target = graph_->resolve_tag(tag.name);
            if (!ostrel::object_id_is_zero(target))
                ids.push_back(target);
        }
        ids.insert(ids.end(), request.stashes.begin(), request.stashes.end());
        for (const ostrel::object_id& id : ids)
            starts.push_back(graph_->get_or_add_commit(id));
        if (!ostrel::object_id_is_zero(root_))
            root = graph_->get_or_add_commit(root_);
    }

    const bool path_dependent = any_query_node(tree, [](const query_node& n) {
        return is_query_kind(n, {kind::file, kind::file_lines});
    });
    const bool branch_query =
        any_query_node(tree, [](const query_node& n) { return n.kind == kind::branch; });
    if (!stopped()) {
        if (path_dependent || branch_query) {
            starts.clear();
            if (root)
                starts.push_back(root);
            else
                log_stream() << "path_dependent query with no explicit root will always fail";
        }
        if (tree.kind == kind::invalid)
            starts.clear();

        // Non-owning: the operation's tree outlives the pass.
        std::shared_ptr<query_node> shared(std::shared_ptr<query_node>(), &tree);
        for (commit_summary* node : starts) {
            if (node->filter_mark != 0)
                continue;
            node->filter_mark = 1;
            push_candidate(pass, node,
                           path_dependent ? std::make_shared<query_node>(copy_query_tree(tree)) : shared);
        }
    }

    double chunk_clock = clock_();
    std::vector<commit_summary*> pending;
    std::vector<filter_commit_data> pending_data;
    auto deliver_chunk = [&] {
        post(delivery, first_chunk_, false, std::move(pending), std::move(pending_data));
        pending = {};
        pending_data = {};
        first_chunk_ = false;
        chunk_clock = clock_();
    };

    while (!stopped() && !pass.heap.empty()) {
        std::pop_heap(pass.heap.begin(), pass.heap.end(), newer_candidate_on_top());
        search_candidate current = std::move(pass.heap.back());
        pass.heap.pop_back();
        commit_summary* node = current.node;

        std::shared_ptr<query_node> spare;
        if (path_dependent && node->parent_count >= 2)
            spare = std::make_shared<query_node>(copy_query_tree(*current.tree));

        filter_commit_data data;
        bool first_side_starts = false;
        const bool matched = evaluate(pass, node, 0, *current.tree, &data, &first_side_starts);
        if (matched) {
            pending.push_back(node);
            pending_data.push_back(std::move(data));
        }
        if ((matched || first_chunk_) && (first_chunk_ || !pending.empty()) &&
            clock_() - chunk_clock > (first_chunk_ ? first_chunk_seconds : next_chunk_seconds))
            deliver_chunk();

        const uint32_t parents = node->parent_count;
        if (!path_dependent || parents < 2) {
            for (uint32_t i = 0; i < parents && !stopped(); ++i) {
                commit_summary* parent = node->parent(i);
                if (parent->filter_mark != 0)
                    continue;
                parent->filter_mark = 1;
                push_candidate(pass, parent, current.tree);
            }
            continue;
        }
        push_merge_sides(pass, node, current.tree, first_side_starts, std::move(spare));
    }
    pass.heap.clear();
    if (!stopped())
        post(delivery, first_chunk_, true, std::move(pending), std::move(pending_data));
}

// While even the ending cannot be posted, the thread tries again until it can or the search is
// cancelled.
void filter_commit_graph_operation::end_failed_pass(work_queue& delivery) {
    retry_until_memory_allows(
        [&] {
            post(delivery, first_chunk_, true, {}, {});
            return true;
        },
        [&] { return stopped(); });
}

// Each side of a merge follows the file by its own tree: parent 0 with the merge's, each further
// parent with a copy judged against that parent. Only the first path to reach a commit decides its
// tree, so a side where the file does not exist (the merge added it against that parent, from no
// file of another name) is not walked from here while another side holds the file: walking it
// with the merge's name would claim the older commits both sides share for a name they did not
// have yet (a branch made before a rename, merged after the file had changed too much to be
// paired with its old name), and the file's history under its old name would be lost. Such a
// parent stays unmarked, for a path that has the file to reach. When no side has the file (the
// merge itself made it) every side is walked as before.
void filter_commit_graph_operation::push_merge_sides(pass_state& pass, commit_summary* node,
                                                     const std::shared_ptr<query_node>& tree,
                                                     bool first_side_starts,
                                                     std::shared_ptr<query_node> spare) {
    struct merge_side {
        commit_summary* parent;
        std::shared_ptr<query_node> tree;
        bool file_starts;
    };
    std::vector<merge_side> sides;
    bool file_on_some_side = false;
    const uint32_t parents = node->parent_count;
    for (uint32_t i = 0; i < parents && !stopped(); ++i) {
        commit_summary* parent = node->parent(i);
        const bool starts = i == 0 ? first_side_starts : false;
        if (parent->filter_mark != 0) {
            // Reached before: it holds the file on some path unless it was judged here.
            file_on_some_side |= i == 0 ? !starts : true;
            continue;
        }
        if (i == 0) {
            file_on_some_side |= !starts;
            sides.push_back({parent, tree, starts});
            continue;
        }
        std::shared_ptr<query_node> own =
            i + 1 == parents ? spare : std::make_shared<query_node>(copy_query_tree(*spare));
        bool side_starts = false;
        evaluate(pass, node, i, *own, nullptr, &side_starts);
        file_on_some_side |= !side_starts;
        sides.push_back({parent, std::move(own), side_starts});
    }
    for (merge_side& side : sides) {
        if (stopped())
            return;
        // A parent named twice is pushed once.
        if ((side.file_starts && file_on_some_side) || side.parent->filter_mark != 0)
            continue;
        side.parent->filter_mark = 1;
        push_candidate(pass, side.parent, std::move(side.tree));
    }
}

void filter_commit_graph_operation::post(work_queue& delivery, bool first_chunk, bool complete,
                                         std::vector<commit_summary*> commits,
                                         std::vector<filter_commit_data> data) {
    SP<filter_commit_graph_operation> self(this);
    delivery.post([self, query = query_, first_chunk, complete, commits = std::move(commits),
                   data = std::move(data)]() mutable {
        if (self->stopped() || !self->callback_)
            return;
        self->callback_(std::move(query), first_chunk, complete, std::move(commits), std::move(data));
    });
}

namespace {

struct filter_start {
    SP<filter_commit_graph_operation> operation;
    work_queue* delivery;
    std::function<void()> ended;
};

uint32_t run_filter(void* parameter) {
    std::unique_ptr<filter_start> start(static_cast<filter_start*>(parameter));
    start->operation->run(*start->delivery);
    if (start->ended)
        start->ended();
    return 0;
}

} // namespace

result<commit_graph_filter> start_commit_graph_filter(commit_graph* graph, std::string query,
                                                      const ostrel::object_id& root, std::string work_tree,
                                                      filter_commit_graph_callback callback,
                                                      work_queue& delivery, std::function<void()> ended,
                                                      commit_graph_clock clock) {
    commit_graph_filter filter;
    filter.operation = make_sp<filter_commit_graph_operation>(
        graph, std::move(query), root, std::move(work_tree), std::move(callback), std::move(clock));
    auto* start = new filter_start{filter.operation, &delivery, std::move(ended)};
    auto thread = create_thread(run_filter, start);
    if (!thread.ok()) {
        delete start;
        return thread.error();
    }
    filter.thread = thread.release_value();
    return filter;
}
