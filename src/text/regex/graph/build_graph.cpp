// Thompson construction with priority-ordered edges, epsilon removal and neighbour merging.
#include "text/regex/graph/build_graph.h"

#include "core/memory/memory_arena.h"
#include "text/regex/parse/regex_node.h"

#include <new>
#include <unordered_set>

namespace {

using nk = regex_node_kind;
using ek = regex_edge_kind;

// Tree nodes visited before the build gives up: bounded repeats build their body once per copy,
// and bodies that add nothing could otherwise be rebuilt for a very long time.
constexpr size_t max_build_visits = size_t{1} << 23;
// Edges looked at while removing epsilons, for the same reason.
constexpr size_t max_epsilon_steps = size_t{1} << 24;

// Both texts are literals with static lifetime, so a failure can be kept and passed around as a
// plain pointer until report copies it out.
const char* const too_large_to_build = "Pattern too large";
const char* const too_deep_to_build = "Pattern nested too deeply";

// Turns a tree into states by recursion: build attaches a node's edges to the state it is given
// and returns the state where the node ends, from which the next node goes on. The order in which
// edges are added to a state is their matching priority, so reordering the calls below changes
// which match wins.
class graph_builder {
public:
    graph_builder(memory_arena& arena, regex_graph& graph) : arena_(arena), graph_(graph) {}

    // Null while all is well. Once set, build returns null at its next call, which unwinds the
    // whole recursion.
    const char* failure = nullptr;

    // The id is the state's position in graph_.states. The epsilon walk relies on this to index
    // its tables, and it holds until merge_neighbours rewrites ids.
    regex_state* new_state() {
        if (graph_.states.size() >= max_graph_states) {
            fail(too_large_to_build);
            return nullptr;
        }
        void* memory = arena_.allocate_aligned(alignof(regex_state), sizeof(regex_state));
        auto* state = new (memory) regex_state{static_cast<uint32_t>(graph_.states.size()), false, {}};
        graph_.states.push_back(state);
        return state;
    }

    // Appends at the end of the list, so a later edge has lower priority. The count covers the
    // whole graph, epsilon edges included; exactly max_graph_edges are accepted and the next one
    // fails.
    bool add_edge(regex_state* from, ek kind, uint64_t value, regex_state* to) {
        if (++edges_ > max_graph_edges) {
            fail(too_large_to_build);
            return false;
        }
        from->edges.push_back(regex_edge{kind, value, to});
        return true;
    }

    // The edge's value slot carries the pattern id, which the epsilon walk later hands to the
    // accept edge it reaches; zero means no id.
    bool epsilon(regex_state* from, regex_state* to, uint32_t pattern_id) {
        return add_edge(from, ek::epsilon, pattern_id, to);
    }

    // Returns the end state of node when entered from p, which may be p itself or a state that
    // already existed. A null result must come with failure set, because build_whole decides
    // success by failure alone.
    regex_state* build(regex_state* p, const regex_node* node, uint32_t depth) {
        if (failure != nullptr) {
            return nullptr;
        }
        if (depth > max_graph_depth) {
            fail(too_deep_to_build);
            return nullptr;
        }
        if (++visits_ > max_build_visits) {
            fail(too_large_to_build);
            return nullptr;
        }
        switch (node->kind) {
        case nk::concat: {
            regex_state* e = build(p, node->a.first, depth + 1);
            return e == nullptr ? nullptr : build(e, node->b.second, depth + 1);
        }
        case nk::literal:
            return build_literal(p, node->a.value);
        case nk::any:
            return build_step(p, ek::any, 0);
        case nk::any_but_newline:
            return build_step(p, ek::any_but_newline, 0);
        case nk::set:
            return build_step(p, ek::set, node->a.set_hash);
        case nk::assertion:
            return build_step(p, ek::assertion, node->a.value);
        // Adds neither state nor edge, so callers must cope with an end state equal to the state
        // they passed in.
        case nk::empty:
            return p;
        case nk::alternation:
            return build_alternation(p, node, depth);
        case nk::optional:
            return build_optional(p, node->a.first, node->pattern_id, depth);
        case nk::lazy_optional:
            return build_lazy_optional(p, node->a.first, node->pattern_id, depth);
        case nk::star:
            return build_star(p, node->a.first, node->pattern_id, depth);
        case nk::lazy_star:
            return build_lazy_star(p, node->a.first, node->pattern_id, depth);
        case nk::plus:
            return build_plus(p, node, depth);
        case nk::lazy_plus:
            return build_lazy_plus(p, node, depth);
        case nk::repeat:
        case nk::lazy_repeat:
            return build_repeat(p, node, depth);
        case nk::capture:
            return build_capture(p, node, depth);
        case nk::lookahead:
        case nk::negative_lookahead:
            return build_lookahead(p, node, depth);
        }
        // Reached only for a kind the switch does not list. Recording a failure here keeps the
        // null result from passing as a finished build.
        fail(too_large_to_build);
        return nullptr;
    }

private:
    // Keeps the first reason, so errors met while unwinding cannot replace the original cause.
    void fail(const char* why) {
        if (failure == nullptr) {
            failure = why;
        }
    }

    // Shares common prefixes. For ab|ac the second branch finds the a edge already leaving p and
    // continues from its target, so p has one a edge and the b and c edges leave the shared state.
    // The search may pass over other literals, since two different ones cannot match the same
    // character, but it stops at the first edge of another kind, where sharing would jump the
    // priority order.
    regex_state* build_literal(regex_state* p, uint32_t c) {
        for (auto edge = p->edges.rbegin(); edge != p->edges.rend() && edge->kind == ek::literal; ++edge) {
            if (edge->value == c && edge->target != nullptr) {
                return edge->target;
            }
        }
        return build_new_step(p, ek::literal, c);
    }

    // Only the last edge is a candidate for sharing, unlike with literals: sets and any can
    // overlap with other edges, so reaching back past one would give this step a higher priority
    // than it is due.
    regex_state* build_step(regex_state* p, ek kind, uint64_t value) {
        if (!p->edges.empty()) {
            const regex_edge& last = p->edges.back();
            if (last.kind == kind && last.value == value && last.target != nullptr) {
                return last.target;
            }
        }
        return build_new_step(p, kind, value);
    }

    regex_state* build_new_step(regex_state* p, ek kind, uint64_t value) {
        regex_state* t = new_state();
        if (t == nullptr || !add_edge(p, kind, value, t)) {
            return nullptr;
        }
        return t;
    }

    // Both branches start directly at p, which lets the second share prefixes with the first, and
    // the first is built first to get priority. Each end is joined with its own branch's pattern
    // id, so an accept reached through j can still tell which branch matched.
    regex_state* build_alternation(regex_state* p, const regex_node* node, uint32_t depth) {
        regex_state* j = new_state();
        if (j == nullptr) {
            return nullptr;
        }
        regex_state* e1 = build(p, node->a.first, depth + 1);
        if (e1 == nullptr || !epsilon(e1, j, node->a.first->pattern_id)) {
            return nullptr;
        }
        regex_state* e2 = build(p, node->b.second, depth + 1);
        if (e2 == nullptr || !epsilon(e2, j, node->b.second->pattern_id)) {
            return nullptr;
        }
        return j;
    }

    // The body's edges go onto p before the skip edge, so taking the body is preferred. With an
    // empty body e is p and the two edges to j are the same; the epsilon walk visits j just once.
    regex_state* build_optional(regex_state* p, const regex_node* body, uint32_t id, uint32_t depth) {
        regex_state* e = build(p, body, depth + 1);
        regex_state* j = e == nullptr ? nullptr : new_state();
        if (j == nullptr || !epsilon(e, j, id) || !epsilon(p, j, id)) {
            return nullptr;
        }
        return j;
    }

    // The mirror of build_optional: the skip edge is added before the body, so it is tried first.
    regex_state* build_lazy_optional(regex_state* p, const regex_node* body, uint32_t id, uint32_t depth) {
        regex_state* j = new_state();
        if (j == nullptr || !epsilon(p, j, id)) {
            return nullptr;
        }
        regex_state* e = build(p, body, depth + 1);
        if (e == nullptr || !epsilon(e, j, id)) {
            return nullptr;
        }
        return j;
    }

    // Uses h as loop head and the body's end e as exit. A separate head keeps the back edge from
    // re-entering other edges that leave p.
    regex_state* build_star(regex_state* p, const regex_node* body, uint32_t id, uint32_t depth) {
        regex_state* h = new_state();
        if (h == nullptr || !epsilon(p, h, id)) {
            return nullptr;
        }
        regex_state* e = build(h, body, depth + 1);
        if (e == nullptr) {
            return nullptr;
        }
        for (const regex_edge& edge : e->edges) {
            // The body's end may already have epsilon edges, as the end of a nested star has its
            // own back edge. A fresh state then keeps this loop's edges apart from those.
            if (edge.kind == ek::epsilon) {
                regex_state* x = new_state();
                if (x == nullptr || !epsilon(e, x, id)) {
                    return nullptr;
                }
                e = x;
                // Needed for more than speed: epsilon has just appended to the list being
                // iterated, which may have invalidated the iterators.
                break;
            }
        }
        // The skip edge comes after the body's edges in h, and the back edge comes before whatever
        // the caller later adds to e. Both orders make another round preferred over leaving.
        if (!epsilon(h, e, id) || !epsilon(e, h, id)) {
            return nullptr;
        }
        return e;
    }

    // The exit x is created up front so that i can lead to it before the body's edges are added.
    // At the body's end the exit again precedes the back edge, so each round is taken only when
    // leaving fails.
    regex_state* build_lazy_star(regex_state* p, const regex_node* body, uint32_t id, uint32_t depth) {
        regex_state* i = new_state();
        if (i == nullptr || !epsilon(p, i, id)) {
            return nullptr;
        }
        regex_state* x = new_state();
        if (x == nullptr || !epsilon(i, x, body->pattern_id)) {
            return nullptr;
        }
        regex_state* e = build(i, body, depth + 1);
        if (e == nullptr || !epsilon(e, x, id) || !epsilon(e, i, id)) {
            return nullptr;
        }
        return x;
    }

    // There is no skip edge from j, so the body has to be passed once. The caller's next edges
    // land on e behind the back edge, which makes repeating preferred.
    regex_state* build_plus(regex_state* p, const regex_node* node, uint32_t depth) {
        regex_state* j = new_state();
        if (j == nullptr || !epsilon(p, j, node->pattern_id)) {
            return nullptr;
        }
        regex_state* e = build(j, node->a.first, depth + 1);
        if (e == nullptr || !epsilon(e, j, node->pattern_id)) {
            return nullptr;
        }
        return e;
    }

    // A separate exit n is needed here: with the exit edge placed before the back edge, what
    // follows n is tried before another round.
    regex_state* build_lazy_plus(regex_state* p, const regex_node* node, uint32_t depth) {
        regex_state* l = new_state();
        if (l == nullptr || !epsilon(p, l, node->pattern_id)) {
            return nullptr;
        }
        regex_state* k = build(l, node->a.first, depth + 1);
        regex_state* n = k == nullptr ? nullptr : new_state();
        if (n == nullptr || !epsilon(k, n, node->pattern_id) || !epsilon(k, l, node->pattern_id)) {
            return nullptr;
        }
        return n;
    }

    // One more copy of a repeat's body; a copy that added nothing and stayed in place needs no
    // twin, since every later copy would do the same.
    regex_state* build_copy(regex_state* p, const regex_node* body, uint32_t depth, bool& idle) {
        const size_t states = graph_.states.size();
        const size_t edges = edges_;
        regex_state* e = build(p, body, depth + 1);
        // Unchanged counts are not enough, because prefix sharing can move on to an existing state
        // without adding anything. Only a copy that also ends at p is idle.
        idle = e == p && states == graph_.states.size() && edges == edges_;
        return e;
    }

    // Unrolls the bounds into copies of the body. For {2,4} two copies are mandatory, then two
    // more follow, and the states before each of these and after the last all have an edge to the
    // common exit w. A maximum of 0 means no upper bound, and the mandatory copies are then
    // followed by a star.
    regex_state* build_repeat(regex_state* p, const regex_node* node, uint32_t depth) {
        const regex_node* body = node->a.first;
        const bool lazy = node->kind == nk::lazy_repeat;
        const uint32_t minimum = node->b.repeat.minimum;
        const uint32_t maximum = node->b.repeat.maximum;
        for (uint32_t i = 0; i < minimum; ++i) {
            bool idle = false;
            p = build_copy(p, body, depth, idle);
            if (p == nullptr) {
                return nullptr;
            }
            if (idle) {
                break;
            }
        }
        if (maximum == 0) {
            return lazy ? build_lazy_star(p, body, node->pattern_id, depth)
                        : build_star(p, body, node->pattern_id, depth);
        }
        regex_state* w = new_state();
        if (w == nullptr) {
            return nullptr;
        }
        for (uint32_t i = minimum; i < maximum; ++i) {
            // A lazy repeat adds the exit before the copy and a greedy one after it, in the
            // condition below; that position alone decides the preference.
            if (lazy && !epsilon(p, w, node->pattern_id)) {
                return nullptr;
            }
            bool idle = false;
            regex_state* q = build_copy(p, body, depth, idle);
            if (q == nullptr || (!lazy && !epsilon(p, w, node->pattern_id))) {
                return nullptr;
            }
            p = q;
            // An empty body leaves p in place: the remaining copies would only repeat the
            // p -> w edge, which the epsilon removal drops again.
            if (idle) {
                break;
            }
        }
        if (!epsilon(p, w, node->pattern_id)) {
            return nullptr;
        }
        return w;
    }

    // Group n saves into slots 2n and 2n+1, so group 3 opens with 6 and closes with 7. As in
    // build_step, an equal save edge is reused only when it is the last one, which leaves the
    // priority order untouched.
    regex_state* build_capture(regex_state* p, const regex_node* node, uint32_t depth) {
        const uint64_t open = uint64_t{2} * node->b.capture_index;
        regex_state* s = nullptr;
        if (!p->edges.empty() && p->edges.back().kind == ek::save && p->edges.back().value == open &&
            p->edges.back().target != nullptr) {
            s = p->edges.back().target;
        } else {
            s = build_new_step(p, ek::save, open);
        }
        regex_state* e = s == nullptr ? nullptr : build(s, node->a.first, depth + 1);
        if (e == nullptr) {
            return nullptr;
        }
        if (!e->edges.empty() && e->edges.back().kind == ek::save && e->edges.back().value == open + 1 &&
            e->edges.back().target != nullptr) {
            return e->edges.back().target;
        }
        return build_new_step(e, ek::save, open + 1);
    }

    // Builds the body as a separate graph that starts at w and ends in its own accepting state;
    // nothing on p leads into it by an ordinary edge. Its states are in the same list, so epsilon
    // removal covers them too.
    regex_state* build_lookahead(regex_state* p, const regex_node* node, uint32_t depth) {
        regex_state* w = new_state();
        regex_state* e = w == nullptr ? nullptr : build(w, node->a.first, depth + 1);
        regex_state* a = e == nullptr ? nullptr : new_state();
        if (a == nullptr) {
            return nullptr;
        }
        a->accepting = true;
        if (!epsilon(e, a, node->pattern_id)) {
            return nullptr;
        }
        const ek kind = node->kind == nk::lookahead ? ek::lookahead : ek::negative_lookahead;
        // The edge's value is the address of w, while its target is where the main path continues.
        // Since w is new, no earlier edge could match it, so no sharing is tried.
        return build_new_step(p, kind, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(w)));
    }

    memory_arena& arena_;
    regex_graph& graph_;
    size_t edges_ = 0;
    size_t visits_ = 0;
};

// Mixes all three fields. The set still compares edges with ==, so a collision costs time but
// drops no edge.
struct edge_hash {
    size_t operator()(const regex_edge& e) const {
        return std::hash<uint64_t>()(e.value * 31 + static_cast<uint64_t>(e.kind)) ^
               std::hash<const void*>()(e.target);
    }
};

// The closure walk of one state: a sparse visited set over state ids, cleared in constant time.
class epsilon_walk {
public:
    explicit epsilon_walk(size_t state_count) : index_(state_count, 0) {}

    const char* failure = nullptr;
    // Summed over all closures of this walk and never reset, so the limit applies to the whole
    // epsilon-free graph. Removing epsilons can multiply edges, since several states may each
    // receive a copy of the same list.
    size_t total_edges = 0;

    // Lists the non-epsilon edges reachable from q through epsilons, in priority order. After a
    // failure the list is incomplete, so the caller has to check failure before using it.
    std::vector<regex_edge> closure(regex_state* q) {
        dense_.clear();
        // Also puts out_ back into a known state after the previous call moved its contents away.
        out_.clear();
        seen_.clear();
        walk(q, 0, 0);
        return std::move(out_);
    }

private:
    // Stale index entries are harmless. If id 5 was marked first, its index is 0; after dense_ is
    // cleared, 0 is out of range, and once id 2 takes slot 0 the comparison with 5 fails. This
    // needs ids below the state count given to the constructor.
    bool visited(uint32_t id) const { return index_[id] < dense_.size() && dense_[index_[id]] == id; }
    void mark(uint32_t id) {
        index_[id] = static_cast<uint32_t>(dense_.size());
        dense_.push_back(id);
    }

    // Drops an edge already held, which keeps the earlier and therefore higher-priority position.
    void append(const regex_edge& edge) {
        // A linear scan while the list is short; a hash set once it grows.
        if (out_.size() < 16) {
            for (const regex_edge& held : out_) {
                if (held == edge) {
                    return;
                }
            }
        } else {
            // Happens once per closure, when the list has reached 16 edges; from then on each new
            // edge enters both the set and the list.
            if (seen_.empty()) {
                seen_.insert(out_.begin(), out_.end());
            }
            if (!seen_.insert(edge).second) {
                return;
            }
        }
        if (++total_edges > max_graph_edges) {
            failure = too_large_to_build;
            return;
        }
        out_.push_back(edge);
    }

    // Depth-first in edge order, which turns nested epsilon priorities into one flat list. The
    // first nonzero id on the way wins: if a branch end has an epsilon with id 1 and the join
    // leads to the accepting state with id 7, the accept edge gets 1; had the branch carried 0, it
    // would get 7.
    void walk(regex_state* s, uint64_t pattern_id, uint32_t depth) {
        if (failure != nullptr) {
            return;
        }
        if (depth > max_graph_depth) {
            failure = too_deep_to_build;
            return;
        }
        // Ends epsilon loops such as a star's back edge. A second route to the same state can be
        // ignored, since the first had higher priority.
        if (visited(s->id)) {
            return;
        }
        mark(s->id);
        if (s->accepting) {
            append(regex_edge{ek::accept, pattern_id, s});
        }
        for (const regex_edge& edge : s->edges) {
            if (++steps_ > max_epsilon_steps) {
                failure = too_large_to_build;
            }
            // Also catches a failure from the recursive walk or the append of the previous edge.
            if (failure != nullptr) {
                return;
            }
            if (edge.kind == ek::epsilon) {
                walk(edge.target, pattern_id != 0 ? pattern_id : edge.value, depth + 1);
                continue;
            }
            regex_edge copy = edge;
            // The builder creates no accept edges, but a list that has been through epsilon
            // removal holds them. An id met on the way there replaces the stored one.
            if (copy.kind == ek::accept && pattern_id != 0) {
                copy.value = pattern_id;
            }
            append(copy);
        }
    }

    std::vector<uint32_t> dense_;
    std::vector<uint32_t> index_;
    std::vector<regex_edge> out_;
    std::unordered_set<regex_edge, edge_hash> seen_;
    size_t steps_ = 0;
};

// Returns true when there was no failure, and leaves error untouched in that case.
bool report(const char* failure, std::string* error) {
    if (failure != nullptr && error != nullptr) {
        *error = failure;
    }
    return failure == nullptr;
}

// Steps 1 to 3 of a build: start state, the tree, the accepting state, epsilon removal, merging.
bool build_whole(const regex_node* tree, memory_arena& arena, regex_graph& graph, std::string* error) {
    graph_builder builder(arena, graph);
    regex_state* start = builder.new_state();
    // A null start is not dereferenced: new_state has then recorded a failure and build returns at
    // once.
    regex_state* end = builder.build(start, tree, 0);
    regex_state* accepting = end == nullptr ? nullptr : builder.new_state();
    if (accepting != nullptr) {
        accepting->accepting = true;
        builder.epsilon(end, accepting, tree->pattern_id);
    }
    // Also covers the last epsilon call, whose result is not checked above.
    if (!report(builder.failure, error)) {
        return false;
    }
    graph.start = start;
    graph.accepting = accepting;
    // Has to run before merging: the walk needs ids that are unique, and neighbours can be
    // compared properly only once their lists hold the final edges.
    if (!remove_epsilons(graph, error)) {
        return false;
    }
    merge_neighbours(graph);
    return true;
}

} // namespace

// Closures are taken for all states, including those inside lookaheads. On failure the graph keeps
// its original edge lists, since none has been replaced yet.
bool remove_epsilons(regex_graph& graph, std::string* error) {
    epsilon_walk walk(graph.states.size());
    // Closures read the original lists, so the new lists are swapped in only at the end.
    std::vector<std::vector<regex_edge>> lists;
    lists.reserve(graph.states.size());
    for (regex_state* q : graph.states) {
        lists.push_back(walk.closure(q));
        if (walk.failure != nullptr) {
            return report(walk.failure, error);
        }
    }
    for (size_t i = 0; i < graph.states.size(); ++i) {
        graph.states[i]->edges = std::move(lists[i]);
    }
    return true;
}

// Merging only rewrites ids; the state stays in the list with its edges, and ids are no longer
// positions. Because the previous id may itself be rewritten, a run passes on the first one: equal
// states 4, 5 and 6 all end up as 4. Equal states that are not adjacent in such a run stay
// separate.
void merge_neighbours(regex_graph& graph) {
    for (size_t i = 1; i < graph.states.size(); ++i) {
        const regex_state* previous = graph.states[i - 1];
        regex_state* state = graph.states[i];
        if (state->accepting == previous->accepting && state->edges == previous->edges) {
            state->id = previous->id;
        }
    }
}

bool compile_graph(const regex_node* tree, memory_arena& arena, regex_graph& graph, std::string* error) {
    if (build_whole(tree, arena, graph, error)) {
        return true;
    }
    // Comes before the state list is cleared, since afterwards the graph no longer knows which
    // states hold edges. A failed build thus leaves an empty graph rather than a partial one.
    graph.release_edges();
    graph.states.clear();
    graph.start = nullptr;
    graph.accepting = nullptr;
    return false;
}

// Besides building, records where each accept edge sits as a state and an index into its list. The
// tree is stored even when the build fails, with accept_edges then left empty.
bool build_pattern_graph(pattern_graph& entry, const regex_node* tree, memory_arena& arena,
                         std::string* error) {
    entry.tree = tree;
    entry.accept_edges.clear();
    if (!compile_graph(tree, arena, entry.graph, error)) {
        return false;
    }
    // Scans only after the build is complete, because the indices refer to the final lists;
    // changing the order of a state's edges later would make them wrong. Merged states are still
    // listed, so their accept edges are recorded as well.
    for (regex_state* state : entry.graph.states) {
        for (size_t i = 0; i < state->edges.size(); ++i) {
            if (state->edges[i].kind == ek::accept) {
                entry.accept_edges.emplace_back(state, static_cast<uint32_t>(i));
            }
        }
    }
    return true;
}
