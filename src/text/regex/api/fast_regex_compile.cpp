// Compiling single patterns through the global parse cache.
#include "core/concurrency/locks.h"
#include "text/regex/emit/emit_graph.h"
#include "text/regex/graph/regex_context.h"
#include "text/regex/parse/regex_parser.h"
#include "text/regex/program/fast_regex.h"
#include "text/regex/program/lower_to_program.h"
#include "text/regex/program/program_literal.h"

namespace {

// What the graph build and emission say when their recursion goes too deep.
const char* const graph_too_deep = "Pattern nested too deeply";

} // namespace

bool fast_regex::compile(substring pattern, uint32_t flags, regex_parse_error* error) {
    // The syntax code and the main thread may compile at once; the global context is shared.
    mutex_lock lock(global_regex_mutex());
    regex_context& context = global_regex_context();
    parse_cache_key key{pattern, 0, no_capture_limit, 0};
    parsed_regex parsed;
    if (const auto* entry = context.parses.find(key)) {
        parsed = entry->value;
    } else {
        parsed.tree = parse_regex(pattern, regex_parse_options{}, parsed.capture_count, context.sets,
                                  context.arena, error);
        if (parsed.tree == nullptr) {
            return false;
        }
        key.text = context.arena.copy(pattern);
        context.parses.insert(key, parsed);
    }
    std::string failure;
    bool built = false;
    if ((flags & regex_compile_direct) != 0) {
        built = lower_to_program(parsed.tree, context.sets, *this, &failure);
        if (built) {
            program.emit_op(op_match, 0);
        }
    } else {
        built = compile_graph(parsed.tree, context.sets, context.arena, *this, &failure);
        if (!built && failure == graph_too_deep) {
            // The graph walks recurse once per item of a sequence, so long flat patterns (a long
            // literal, thousands of groups in a row) go past their depth; the direct lowering
            // does not recurse along sequences.
            program.code.clear();
            sets.resize(1);
            failure.clear();
            built = lower_to_program(parsed.tree, context.sets, *this, &failure);
            if (built) {
                program.emit_op(op_match, 0);
            }
        }
    }
    if (!built) {
        // No search may ever run partial code.
        program.code.clear();
        sets.resize(1);
        if (error != nullptr) {
            error->message = failure;
            error->line = error->column = 0;
        }
        return false;
    }
    slot_count = 2 * parsed.capture_count;
    start = compute_start_filter(program.code, sets);
    literal = program_literal(program.code);
    required = find_required_text(program.code);
    return true;
}
