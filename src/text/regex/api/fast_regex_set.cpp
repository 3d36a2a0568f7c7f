// Compiling pattern lists into one program, searching it, and the stored form.
#include "text/regex/api/fast_regex_set.h"

#include "core/codec/byte_stream.h"
#include "text/regex/emit/emit_graph.h"
#include "text/regex/graph/regex_context.h"
#include "text/regex/match/capture_groups.h"
#include "text/regex/match/run_program.h"
#include "text/regex/parse/regex_parser.h"

#include <algorithm>
#include <memory>

namespace {

// How many earlier patterns of one list had the same text, end flags and capture limit.
using occurrence_map = removable_hash_table<parse_cache_key, int32_t, parse_cache_key_traits>;

parsed_regex parse_for_set(regex_context& context, const parse_cache_key& key) {
    if (const auto* entry = context.parses.find(key)) {
        return entry->value;
    }
    parsed_regex parsed;
    const regex_parse_options options{key.end_flags, key.capture_limit};
    parsed.tree = parse_regex(key.text, options, parsed.capture_count, context.sets, context.arena, nullptr);
    if (parsed.tree != nullptr && !context.build_graph_for(parsed.tree)) {
        parsed.tree = nullptr;
    }
    if (parsed.tree == nullptr) {
        parsed.capture_count = 0;
    }
    // Rejections are cached too.
    context.parses.insert(key, parsed);
    return parsed;
}

// Leaves out every pattern whose graph cannot be emitted even alone (a chain of more steps than
// a program may nest) and recounts the largest capture count; true when some were left out and
// others remain.
bool leave_out_unemittable(regex_context& context, std::vector<const regex_node*>& trees,
                           std::vector<int32_t>& slot_counts, uint32_t& largest_capture_count) {
    bool left_out = false;
    bool remaining = false;
    for (size_t i = 0; i < trees.size(); ++i) {
        if (trees[i] == nullptr)
            continue;
        fast_regex alone;
        if (combine_pattern_graphs(context, {trees[i]}, alone)) {
            remaining = true;
            continue;
        }
        trees[i] = nullptr;
        slot_counts[i] = -1;
        left_out = true;
    }
    largest_capture_count = 0;
    for (const int32_t slots : slot_counts)
        if (slots > 0)
            largest_capture_count = std::max(largest_capture_count, static_cast<uint32_t>(slots / 2));
    return left_out && remaining;
}

} // namespace

void fast_regex_set::compile(regex_context* given, const std::vector<pattern_spec>& patterns) {
    std::unique_ptr<regex_context> temporary;
    if (given == nullptr) {
        temporary = std::make_unique<regex_context>();
    }
    regex_context& context = given != nullptr ? *given : *temporary;
    slot_counts.assign(patterns.size(), -1);
    std::vector<const regex_node*> trees(patterns.size(), nullptr);
    occurrence_map occurrences;
    bool any = false;
    for (size_t i = 0; i < patterns.size(); ++i) {
        const pattern_spec& spec = patterns[i];
        parse_cache_key key{spec.text, spec.end_flags, spec.capture_limit, 0};
        // Equal patterns of one list get trees of their own, since a tree carries one number.
        key.occurrence = occurrences.find_or_insert(key).first->value++;
        const parsed_regex parsed = parse_for_set(context, key);
        if (parsed.tree == nullptr) {
            continue;
        }
        label_pattern_id(parsed.tree, static_cast<uint32_t>(i + 1));
        trees[i] = parsed.tree;
        slot_counts[i] = static_cast<int32_t>(2 * parsed.capture_count);
        largest_capture_count = std::max(largest_capture_count, parsed.capture_count);
        any = true;
    }
    code.slot_count = 2 * largest_capture_count;
    if (any && !combine_pattern_graphs(context, trees, code)) {
        // A pattern too long for any program must not take the others down with it: leave out
        // those that cannot be emitted alone and join the rest again.
        if (leave_out_unemittable(context, trees, slot_counts, largest_capture_count)) {
            code = fast_regex();
            code.slot_count = 2 * largest_capture_count;
            if (combine_pattern_graphs(context, trees, code)) {
                code.start = compute_start_filter(code.program.code, code.sets);
                return;
            }
        }
        // No search may run partial code: the set holds nothing.
        code.program.code.clear();
        code.sets.resize(1);
        std::fill(slot_counts.begin(), slot_counts.end(), -1);
    }
    code.start = compute_start_filter(code.program.code, code.sets);
}

int32_t fast_regex_set::search(const char32_t* scan_begin, const char32_t* scan_end,
                               const char32_t* context_begin, const char32_t* context_end, uint32_t mode,
                               regex_span32* out_match, std::vector<regex_span32>* out_groups,
                               match_scratch& scratch, const std::vector<uint32_t>& excluded) const {
    scratch.set_failure(nullptr);
    if (code.program.code.empty()) {
        return -1;
    }
    if (out_groups != nullptr) {
        out_groups->clear();
    }
    capture_log log = scratch.take_log(code.slot_count != 0);
    run_program_args args;
    args.program = &code.program.code;
    args.sets = &code.sets;
    args.mode = mode;
    args.slot_count = code.slot_count;
    args.filter = &code.start;
    args.excluded_count = static_cast<uint16_t>(std::min<size_t>(excluded.size(), 0xFFFF));
    args.excluded = excluded.data();
    const run_range<char32_t> range{scan_begin, scan_end, context_begin, context_end};
    raw_match found;
    const bool matched = run_program_utf32(scratch, args, log, range, found);
    const int32_t winner = static_cast<int32_t>(found.pattern) - 1;
    // Only a damaged stored program can report a pattern the list does not have.
    const bool listed = matched && winner >= 0 && static_cast<size_t>(winner) < slot_counts.size();
    if (listed && out_groups != nullptr) {
        const int32_t slots = std::max(slot_counts[static_cast<size_t>(winner)], 0);
        fill_capture_groups<regex_span32, char32_t>(log, found.capture_head, static_cast<uint32_t>(slots),
                                                    *out_groups);
    }
    scratch.keep_log(log);
    if (!listed) {
        return -1;
    }
    if (out_match != nullptr) {
        *out_match =
            regex_span32{static_cast<const char32_t*>(found.start), static_cast<const char32_t*>(found.end)};
    }
    return winner;
}

void fast_regex_set::write(binary_output_stream& out) const {
    code.write(out);
    out.write_u32(static_cast<uint32_t>(slot_counts.size()));
    for (int32_t count : slot_counts) {
        out.write_u32(static_cast<uint32_t>(count));
    }
    out.write_u32(largest_capture_count);
}

result<void> fast_regex_set::read(binary_input_stream& in) {
    slot_counts.clear();
    largest_capture_count = 0;
    result<void> program = code.read(in);
    if (!program.ok())
        return program;
    const auto refuse = [&](const std::string& what) -> result<void> {
        code = fast_regex{};
        slot_counts.clear();
        largest_capture_count = 0;
        return error(error_kind::malformed, "The stored pattern set is damaged: " + what);
    };
    uint32_t count = 0;
    if (in.remaining() < 4)
        return refuse("the record ends before its pattern list");
    in.read_u32(count);
    if (count > (in.remaining() - std::min<size_t>(in.remaining(), 4)) / 4)
        return refuse("it lists " + std::to_string(count) + " patterns");
    slot_counts.assign(count, 0);
    for (int32_t& slots : slot_counts) {
        uint32_t value = 0;
        in.read_u32(value);
        slots = static_cast<int32_t>(value);
        // -1 marks a pattern left out; any other count is the pattern's own, within the program's.
        if (slots != -1 && (slots < 0 || slots % 2 != 0 || static_cast<uint32_t>(slots) > code.slot_count))
            return refuse("a pattern names " + std::to_string(value) + " capture slots");
    }
    in.read_u32(largest_capture_count);
    if (2ull * largest_capture_count != code.slot_count)
        return refuse("its largest capture count " + std::to_string(largest_capture_count) +
                      " does not match the program's");
    return {};
}
