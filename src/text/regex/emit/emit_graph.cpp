// Emission of graphs as program code.
#include "text/regex/emit/emit_graph.h"

#include "text/regex/graph/build_graph.h"
#include "text/regex/graph/regex_context.h"
#include "text/regex/parse/regex_node.h"
#include "text/regex/program/fast_regex.h"
#include "text/regex/program/lower_to_program.h"

#include <cstdint>

namespace {

using ek = regex_edge_kind;

const char* const too_large = "Pattern too large";
// fast_regex::compile compares the failure with its own copy of this text to decide whether to
// retry with the direct lowering. Changing the wording in one place only would turn that retry
// off.
const char* const too_deep = "Pattern nested too deeply";

// Edges collected into paths before the emission gives up: chains of saves and assertions can
// otherwise offer exponentially many paths.
constexpr size_t max_path_edges = size_t{1} << 22;

bool consumes(ek kind) {
    return kind == ek::literal || kind == ek::any || kind == ek::any_but_newline || kind == ek::set;
}

bool is_lookahead(ek kind) {
    return kind == ek::lookahead || kind == ek::negative_lookahead;
}

// Non-consuming edges, then one edge that consumes or accepts.
using regex_path = std::vector<const regex_edge*>;

// Writes states depth first into the target program, each state's code once; later arrivals jump
// to it. Splits, lookahead heads and table entries are written as placeholders and filled in when
// the code they lead to has its offset.
class emitter {
public:
    // Every state id reached from the start must be below state_count, because index_ is read by
    // id without a range check.
    emitter(const char_set_table& table, fast_regex& target, size_t state_count)
        : table_(table), target_(target), index_(state_count, 0) {}

    // Null while all goes well. The first reason is kept, and once it is set emit_state writes
    // nothing more.
    const char* failure = nullptr;

    // Leaves code for s at the current end of the program: a jump if s was written before, a plain
    // step for a lone save or assertion, and otherwise its paths sorted into groups. False means
    // the target holds partial code that must not be run.
    bool emit_state(const regex_state* s, uint32_t depth) {
        if (failure != nullptr) {
            return false;
        }
        // Each save, assertion or character along a sequence costs one level, so a long flat
        // pattern can end here as well as a deeply nested one.
        if (depth > max_emit_depth) {
            return fail(too_deep);
        }
        if (code().size() > max_program_size) {
            return fail(too_large);
        }
        if (const uint32_t* offset = emitted(s->id)) {
            code().emit_op(op_jump, *offset);
            return true;
        }
        // Recorded before its edges are followed, so a loop back to s finds the offset and becomes
        // a jump instead of endless recursion.
        record(s->id);
        if (s->edges.empty()) {
            // A dead end: nothing may fall through into the code that follows.
            code().emit_op(op_fail);
            return true;
        }
        // A lone save, assertion or accept needs no choice, so it skips the path search.
        // Lookaheads are kept out because their body has to be emitted too, which emit_path does.
        if (s->edges.size() == 1 && !consumes(s->edges[0].kind) && !is_lookahead(s->edges[0].kind)) {
            const regex_edge& edge = s->edges[0];
            if (edge.kind == ek::accept) {
                code().emit_op(op_match, static_cast<uint32_t>(edge.value));
                return true;
            }
            emit_step(edge);
            return emit_state(edge.target, depth + 1);
        }
        std::vector<regex_path> paths;
        if (!collect_paths(s, s, {}, paths, 0)) {
            return false;
        }
        // Groups run up to the next path that accepts; an accepting path is a group alone.
        for (size_t first = 0; first < paths.size();) {
            // Paths ending in character, character, accept, character form three groups: the first
            // two together, the accept alone, then the last. Accepts keep their place in the order
            // because a match there ranks above the paths after it.
            size_t last = first + 1;
            if (paths[first].back()->kind != ek::accept) {
                while (last < paths.size() && paths[last].back()->kind != ek::accept) {
                    ++last;
                }
            }
            const bool more = last < paths.size();
            const size_t split = more ? code().emit_placeholder(op_split) : 0;
            const bool ok = paths[first].back()->kind == ek::accept ? emit_path(paths[first], depth)
                                                                    : emit_group(paths, first, last, depth);
            if (!ok) {
                return false;
            }
            if (more) {
                patch_here(split);
            }
            first = last;
        }
        return failure == nullptr;
    }

private:
    regex_program& code() { return target_.program; }

    bool fail(const char* why) {
        if (failure == nullptr) {
            failure = why;
        }
        return false;
    }

    // Ids not yet recorded also read 0 from index_, so the id held in dense_ decides: if only
    // state 3 was recorded, index_[5] is 0 but dense_[0] names 3, and the answer is null. The
    // pointer is valid only until the next record, which may move dense_.
    const uint32_t* emitted(uint32_t id) const {
        const size_t at = index_[id];
        return at < dense_.size() && dense_[at].first == id ? &dense_[at].second : nullptr;
    }

    void record(uint32_t id) {
        index_[id] = static_cast<uint32_t>(dense_.size());
        dense_.emplace_back(id, static_cast<uint32_t>(code().size()));
    }

    void patch_here(size_t offset) { code().patch(offset, static_cast<uint32_t>(code().size())); }

    // An assertion's value packs two 16-bit operands, the first in the low half: 0x00020001 is
    // emitted as 1 and 2.
    void emit_step(const regex_edge& edge) {
        if (edge.kind == ek::assertion) {
            code().emit_op2(op_assert, edge.value & 0xFFFF, (edge.value >> 16) & 0xFFFF);
        } else {
            code().emit_op(op_save, static_cast<uint32_t>(edge.value));
        }
    }

    // Depth-first from s: every path of non-consuming edges that ends in a consuming or accepting
    // edge, in priority order.
    bool collect_paths(const regex_state* s, const regex_state* t, const regex_path& prefix,
                       std::vector<regex_path>& out, uint32_t depth) {
        if (depth > max_emit_depth) {
            return fail(too_deep);
        }
        for (const regex_edge& r : t->edges) {
            // An edge equal to one already on the path would only go round a loop that consumes
            // nothing. Skipping it, and edges that lead back to s without consuming, makes the
            // walk end.
            bool seen = false;
            for (const regex_edge* held : prefix) {
                seen = seen || (held->kind == r.kind && held->value == r.value && held->target == r.target);
            }
            if (seen || (r.target == s && !consumes(r.kind) && r.kind != ek::accept)) {
                continue;
            }
            // Counts the edges of every path copy, not just the finished ones, and is not reset
            // between states, so the limit covers the whole emission. Extending a path of three
            // edges adds four.
            path_edges_ += prefix.size() + 1;
            if (path_edges_ > max_path_edges) {
                return fail(too_large);
            }
            // A copy, since each edge leaving t extends the same prefix in its own way.
            regex_path path = prefix;
            const size_t n = path.size();
            // Saves and assertions go before a lookahead.
            if (n >= 2 && is_lookahead(path[n - 2]->kind) &&
                (path[n - 1]->kind == ek::save || path[n - 1]->kind == ek::assertion)) {
                // Repeated at each extension, this moves a lookahead step by step behind what
                // follows it: lookahead, save, accept becomes save, lookahead, accept. emit_path
                // can then see that the lookahead is trailing. None of these steps moves the
                // position, so the swap does not change where they apply.
                std::swap(path[n - 2], path[n - 1]);
            }
            path.push_back(&r);
            if (consumes(r.kind) || r.kind == ek::accept) {
                out.push_back(std::move(path));
            } else if (!collect_paths(s, r.target, path, out, depth + 1)) {
                return false;
            }
        }
        return true;
    }

    bool accepts(const regex_edge& edge, uint32_t c) const {
        switch (edge.kind) {
        case ek::literal:
            return edge.value == c;
        case ek::any:
            return true;
        case ek::any_but_newline:
            return c != '\n';
        case ek::set:
            return table_.find(edge.value).contains(c);
        case ek::epsilon:
        case ek::assertion:
        case ek::lookahead:
        case ek::negative_lookahead:
        case ek::save:
        case ek::accept:
            return false;
        }
        return false;
    }

    // Alternatives in order, each but the last behind a split to the next.
    template <class Emit>
    bool emit_alternatives(size_t count, Emit&& emit_one) {
        // Three alternatives get two splits; the last one needs none, because nothing is left to
        // try after it.
        for (size_t i = 0; i < count; ++i) {
            const bool more = i + 1 < count;
            const size_t split = more ? code().emit_placeholder(op_split) : 0;
            if (!emit_one(i)) {
                return false;
            }
            if (more) {
                patch_here(split);
            }
        }
        return true;
    }

    // Emits paths that all end in a consuming edge. When enough of them end in ASCII literals
    // lying close together, a jump table on the next character picks the paths; the others are
    // tested one by one.
    bool emit_group(const std::vector<regex_path>& paths, size_t first, size_t last, uint32_t depth) {
        uint32_t literals = 0;
        uint32_t lo = 128;
        uint32_t hi = 0;
        for (size_t i = first; i < last; ++i) {
            const regex_edge& end = *paths[i].back();
            if (end.kind == ek::literal && end.value < 128) {
                ++literals;
                lo = std::min(lo, static_cast<uint32_t>(end.value));
                hi = std::max(hi, static_cast<uint32_t>(end.value));
            }
        }
        const size_t count = last - first;
        // Two different literals are the least a table needs, and a sparse range with few literals
        // is not worth one. For two paths on 'a' and 'z' the distance 25 reaches 4 * 2, so there
        // is no table; 'a', 'c' and 'e' span only 4, below 12, and get five entries.
        const bool table = literals > 1 && lo != hi && !(hi - lo >= 4 * count && literals <= 7);
        // With a table, this keeps the sets, the any edges and the literals outside ASCII; without
        // one, it holds all the paths.
        std::vector<const regex_path*> rest;
        for (size_t i = first; i < last; ++i) {
            const regex_edge& end = *paths[i].back();
            if (!table || end.kind != ek::literal || end.value < lo || end.value > hi) {
                rest.push_back(&paths[i]);
            }
        }
        if (table) {
            const uint32_t size = hi - lo + 1;
            code().emit_op2(rest.empty() ? op_peek_table : op_peek_table_or_next, lo, size);
            const size_t entries = code().size();
            // Every entry starts as a failure, and a character that no path accepts keeps it.
            for (uint32_t i = 0; i < size; ++i) {
                code().emit_placeholder(op_fail_entry);
            }
            // Stands directly behind the entries and leads past the code of all the table's
            // characters to the paths in rest.
            const size_t jump = rest.empty() ? 0 : code().emit_placeholder(op_jump);
            for (uint32_t c = lo; c <= hi; ++c) {
                // Holds the paths for this one character in priority order. Sets and any edges are
                // included although they are also in rest, since a character with a table entry
                // does not go on to rest.
                std::vector<const regex_path*> taking;
                for (size_t i = first; i < last; ++i) {
                    if (accepts(*paths[i].back(), c)) {
                        taking.push_back(&paths[i]);
                    }
                }
                if (taking.empty()) {
                    continue;
                }
                // Entries are four bytes wide, so with lo 'a' the entry for 'c' starts 8 bytes in.
                set_jump(entries + 4 * (c - lo), static_cast<uint32_t>(code().size()));
                const bool ok =
                    emit_alternatives(taking.size(), [&](size_t i) { return emit_path(*taking[i], depth); });
                if (!ok) {
                    return false;
                }
            }
            if (!rest.empty()) {
                patch_here(jump);
            }
        }
        return emit_alternatives(rest.size(), [&](size_t i) { return emit_tested(*rest[i], depth); });
    }

    // Overwrites a four-byte table entry with a jump, low byte first: the operation sits in the
    // low six bits and the target above them, so target 100 adds 6400 to the operation's number.
    void set_jump(size_t offset, uint32_t target) {
        const uint32_t word = target << 6 | op_jump;
        for (int i = 0; i < 4; ++i) {
            code().code[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(word >> (8 * i));
        }
    }

    void emit_consuming(const regex_edge& edge) {
        switch (edge.kind) {
        case ek::literal:
            code().emit_op(op_char, static_cast<uint32_t>(edge.value));
            break;
        case ek::any:
            code().emit_op(op_any);
            break;
        case ek::any_but_newline:
            code().emit_op(op_any_but_newline);
            break;
        case ek::set:
        case ek::epsilon:
        case ek::assertion:
        case ek::lookahead:
        case ek::negative_lookahead:
        case ek::save:
        case ek::accept:
            // The program refers to sets by their index in target_.sets, not by the value the edge
            // carries. Only ek::set gets here, as emit_tested passes edges that consume.
            code().emit_op(op_set, fast_regex::set_index(table_, edge.value, target_.sets));
            break;
        }
    }

    // A path outside a table: a lone step tests and consumes at once; a longer path pre-tests its
    // last edge, so its saves and assertions run only for a character that can follow.
    bool emit_tested(const regex_path& path, uint32_t depth) {
        const regex_edge& end = *path.back();
        if (path.size() == 1) {
            emit_consuming(end);
            return emit_state(end.target, depth + 1);
        }
        switch (end.kind) {
        case ek::literal:
            code().emit_op(op_peek_char, static_cast<uint32_t>(end.value));
            break;
        case ek::any_but_newline:
            code().emit_op(op_peek_not_newline);
            break;
        case ek::set:
            code().emit_op(op_peek_set, fast_regex::set_index(table_, end.value, target_.sets));
            break;
        // An any edge accepts every character, so there is nothing to test ahead; the op_any that
        // emit_path writes does the consuming.
        case ek::any:
        case ek::epsilon:
        case ek::assertion:
        case ek::lookahead:
        case ek::negative_lookahead:
        case ek::save:
        case ek::accept:
            break;
        }
        return emit_path(path, depth);
    }

    // Writes the path's steps in order and then goes on to the state behind its last edge. The
    // caller must already have tested the character, since the consuming edge becomes a plain
    // op_any.
    bool emit_path(const regex_path& path, uint32_t depth) {
        for (size_t i = 0; i < path.size(); ++i) {
            const regex_edge& edge = *path[i];
            if (consumes(edge.kind)) {
                // The character was tested already by a table or a pre-test.
                code().emit_op(op_any);
                return emit_state(edge.target, depth + 1);
            }
            switch (edge.kind) {
            case ek::assertion:
            case ek::save:
                emit_step(edge);
                break;
            case ek::accept:
                code().emit_op(op_match, static_cast<uint32_t>(edge.value));
                return true;
            case ek::lookahead:
                if (i + 2 == path.size() && path.back()->kind == ek::accept) {
                    // A trailing lookahead: the match ends here, and the body's own match ends it.
                    code().emit_op(op_mark_end);
                    return emit_state(lookahead_start(edge), depth + 1);
                }
                [[fallthrough]];
            case ek::negative_lookahead: {
                // The body is written in line right behind its head, and the head is patched to
                // the code after it, where the rest of the path continues.
                const size_t head = code().emit_placeholder(
                    edge.kind == ek::lookahead ? op_lookahead : op_negative_lookahead);
                if (!emit_state(lookahead_start(edge), depth)) {
                    return false;
                }
                patch_here(head);
                break;
            }
            case ek::literal:
            case ek::any:
            case ek::any_but_newline:
            case ek::set:
            case ek::epsilon:
                return fail(too_large);
            }
        }
        return failure == nullptr;
    }

    const char_set_table& table_;
    fast_regex& target_;
    // State id and code offset of each state written, in the order they were recorded.
    std::vector<std::pair<uint32_t, uint32_t>> dense_;
    std::vector<uint32_t> index_;
    size_t path_edges_ = 0;
};

bool finish(emitter& run, bool ok, fast_regex& target, std::string* error) {
    // The size is checked again because emit_state looks at it only on entry, and the code written
    // after the last such check can still pass the limit.
    if (ok && run.failure == nullptr && target.program.size() <= max_program_size) {
        return true;
    }
    if (error != nullptr) {
        *error = run.failure != nullptr ? run.failure : too_large;
    }
    return false;
}

// One more than the largest id, so ids 0 and 3 give 4; an empty list gives 0.
size_t id_bound(const std::vector<regex_state*>& states) {
    size_t bound = 0;
    for (const regex_state* s : states) {
        bound = std::max(bound, size_t{s->id} + 1);
    }
    return bound;
}

} // namespace

bool emit_graph(const regex_graph& graph, const char_set_table& table, fast_regex& target,
                std::string* error) {
    if (graph.start == nullptr) {
        if (error != nullptr) {
            *error = too_large;
        }
        return false;
    }
    emitter run(table, target, id_bound(graph.states));
    const bool ok = run.emit_state(graph.start, 0);
    return finish(run, ok, target, error);
}

bool compile_graph(const regex_node* tree, const char_set_table& table, memory_arena& arena,
                   fast_regex& target, std::string* error) {
    regex_graph graph;
    if (!compile_graph(tree, arena, graph, error)) {
        return false;
    }
    return emit_graph(graph, table, target, error);
}

// Joins the patterns under one root state and emits them as a single program. The cached graphs
// are changed for the duration, which is why one context cannot serve two compiles at once. If no
// tree has a usable graph, the root has no edges and the program is a single op_fail.
bool combine_pattern_graphs(regex_context& context, const std::vector<const regex_node*>& trees,
                            fast_regex& target) {
    regex_state root{0, false, {}};
    std::vector<regex_state*> combined{&root};
    std::vector<std::pair<pattern_graph*, uint32_t>> shifted;
    for (const regex_node* tree : trees) {
        pattern_graph* entry = tree == nullptr ? nullptr : context.find_graph(tree);
        if (entry == nullptr || entry->graph.accepting == nullptr) {
            continue;
        }
        // A tree may carry a different number from an earlier list, so its accepts are set anew
        // each time. Number 3 ends up in op_match, and fast_regex_set::search reports it as index
        // 2.
        for (const auto& [state, index] : entry->accept_edges) {
            state->edges[index].value = tree->pattern_id;
        }
        // The root's edges follow the order of the list, which gives the earlier pattern priority
        // where two match at the same start.
        root.edges.insert(root.edges.end(), entry->graph.start->edges.begin(),
                          entry->graph.start->edges.end());
        // The emitter tells states apart by id alone, so each graph gets a range of its own. The
        // root holds 0; a first graph of five states is shifted by 1 and the next one by 6.
        const uint32_t shift = static_cast<uint32_t>(combined.size());
        for (regex_state* s : entry->graph.states) {
            s->id += shift;
            combined.push_back(s);
        }
        shifted.emplace_back(entry, shift);
    }
    emitter run(context.sets, target, id_bound(combined));
    const bool ok = run.emit_state(&root, 0);
    // Undone whether or not the emission worked, because the graphs stay in the context and are
    // combined again, for example when leave_out_unemittable tries each one alone.
    for (const auto& [entry, shift] : shifted) {
        for (regex_state* s : entry->graph.states) {
            s->id -= shift;
        }
    }
    return finish(run, ok, target, nullptr);
}
