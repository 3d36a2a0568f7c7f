// Writing a compiled lexer's own contexts and reading them back, checked, fresh or joined.
#include "text/syntax/lexer/lexer_encoding.h"

#include "core/codec/byte_stream.h"
#include "core/text/character_encoding.h"
#include "text/syntax/lexer/compiled_lexer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Entry flags: the low four bits hold the rule kind; the others say which fields follow.
constexpr uint8_t entry_has_path = 0x80;
constexpr uint8_t entry_has_remainder = 0x40;
constexpr uint8_t entry_has_captures = 0x20;
constexpr uint8_t entry_has_pop_count = 0x10;
// The rule kinds have to fit in these four bits. A byte of 0xA3, for instance, is kind 3 with a
// path (0x80) and captures (0x20), and with neither remainder nor pop count.
constexpr uint8_t entry_kind_mask = 0x0F;

// Context flags.
constexpr uint8_t context_keeps_texts = 1;
constexpr uint8_t context_has_entry_scope = 2;

// How a context's pattern set is kept.
enum stored_set_state : uint8_t { set_none = 0, set_own = 1, set_oniguruma_only = 2 };

// The writer leaves out a pop count equal to this value and the reader puts it back, so changing a
// default changes the meaning of bytes already written. A pop of 1 costs nothing extra; a pop of 2
// sets the flag and adds two bytes.
uint16_t default_pop_count(uint8_t kind) {
    return kind == rule_pop || kind == rule_set ? 1 : 0;
}

// A range test, so it depends on the kinds from rule_push to rule_branch staying next to each
// other in their enumeration.
bool has_pop_count(uint8_t kind) {
    return kind >= rule_push && kind <= rule_branch;
}

// No flag tells whether a branch number follows: writer and reader both ask this, and for these
// two kinds the four bytes are there even when the number is 0.
bool has_branch_point(uint8_t kind) {
    return kind == rule_branch || kind == rule_fail;
}

void write_varint(binary_output_stream& out, uint32_t value) {
    // The length is known only after encoding, so the bytes go through a local buffer of five,
    // enough for any 32-bit value, and the stream grows by exactly what was used.
    uint8_t bytes[5];
    const size_t n = varint_encode(bytes, value);
    std::memcpy(out.extend(n), bytes, n);
}

// The entries of one lexer table that the written contexts use, numbered densely in order of
// first use; a ref is that number + 1, 0 for none.
class written_table {
public:
    // Entries are told apart by address, not by text. The first name asked for gets ref 1, a
    // second one 2, and asking for the first again gives 1.
    uint32_t ref(const scope_name* name) {
        if (name == nullptr)
            return 0;
        // The number is the size of order_ before the name is added, which keeps ids_ and the
        // positions in order_ in step.
        const auto [at, added] = ids_.emplace(name, static_cast<uint32_t>(order_.size()));
        if (added)
            order_.push_back(name);
        return at->second + 1;
    }
    // Gives the complete table only once every context has been written, because writing the
    // contexts is what fills it.
    void write(binary_output_stream& out) const {
        out.write_u32(static_cast<uint32_t>(order_.size()));
        for (const scope_name* name : order_)
            out.write_bytes(name->text());
    }

private:
    std::unordered_map<const scope_name*, uint32_t> ids_;
    std::vector<const scope_name*> order_;
};

struct lexer_writer {
    // The contexts are gathered here and not in the final output, since the tables their refs
    // point into come earlier in the output but are complete only after the last context.
    binary_output_stream body;
    written_table regex_texts;
    written_table paths;
    written_table scope_names;
    // Programs in order of first use, each once per key. The pointers are borrowed from the
    // pattern sets of the lexer being written, which must outlive the writer.
    std::vector<std::pair<uint64_t, const own_regex_set*>> expressions;
    std::unordered_map<uint64_t, bool> expression_seen;

    void ref(written_table& table, const scope_name* name) { write_varint(body, table.ref(name)); }

    // Puts down the state and the number of patterns, then, for a compiled set, the program key
    // and the Oniguruma patterns. The programs themselves go elsewhere in the output, so contexts
    // that share a key share one copy.
    void write_set(const pattern_set& set) {
        const stored_set_state state =
            !set.compiled() ? set_none : (set.oniguruma_only() ? set_oniguruma_only : set_own);
        body.write_u8(state);
        write_varint(body, static_cast<uint32_t>(set.size()));
        if (state == set_none)
            return;
        if (state == set_own) {
            body.write_u64(set.key());
            if (expression_seen.emplace(set.key(), true).second)
                expressions.emplace_back(set.key(), set.own().get());
        }
        // A 1 ends the record: our program covers all patterns and there are no slots to list.
        body.write_u8(set.all_own() ? 1 : 0);
        if (set.all_own())
            return;
        // One byte per pattern tells whether Oniguruma handles it. Only the source, flags and
        // group hint are stored, and read_set compiles the pattern again from them.
        for (size_t i = 0; i < set.size(); ++i) {
            const shared_oniguruma_regex* slot = set.oniguruma_slot(i);
            body.write_u8(slot != nullptr ? 1 : 0);
            if (slot == nullptr)
                continue;
            body.write_string(slot->source.text);
            body.write_u32(slot->source.flags);
            body.write_u32(static_cast<uint32_t>(slot->source.group_hint));
        }
    }

    // read_entry takes these fields in the same order, so a change to one needs the same change in
    // the other. The counts come ahead of the refs and targets they measure, which lets the reader
    // size its arrays first.
    void write_entry(const CompiledLexerContext::MatchData& entry) {
        const lexer_action* action = entry.action;
        const lexer_embed* embed = action != nullptr ? action->embed : nullptr;
        const bool external = entry.kind == rule_embed && embed != nullptr && embed->target_name != nullptr;
        // An embed of another syntax is kept as it was before its reference was resolved.
        const scope_name* path = external ? embed->unresolved_path : entry.path;
        const uint8_t remainder = external ? embed->unresolved_remainder : entry.clear_remainder;
        // An embed of another syntax is stored by its target name alone; read_entry refuses such
        // an entry if it has targets.
        const uint8_t targets = external || action == nullptr ? 0 : entry.target_count;
        const uint16_t pop_count = action != nullptr ? action->pop_count : 0;
        uint8_t flags = entry.kind & entry_kind_mask;
        if (path != nullptr)
            flags |= entry_has_path;
        if (remainder != 0)
            flags |= entry_has_remainder;
        if (entry.capture_count != 0)
            flags |= entry_has_captures;
        if (has_pop_count(entry.kind) && pop_count != default_pop_count(entry.kind))
            flags |= entry_has_pop_count;
        body.write_u8(flags);
        if (path != nullptr)
            ref(paths, path);
        if (remainder != 0)
            body.write_u8(remainder);
        if (entry.capture_count != 0)
            body.write_u8(entry.capture_count);
        // Written even when it is 0. With the flags it makes two bytes the least an entry can
        // take, which read_context uses to bound the rule count.
        body.write_u8(targets);
        if (entry.kind == rule_embed) {
            body.write_u8(embed != nullptr ? 1 : 0);
            if (embed != nullptr) {
                body.write_u8(embed->escape_capture_count);
                body.write_u8(external ? 1 : 0);
                if (external)
                    body.write_bytes(embed->target_name->text());
            }
        }
        for (size_t g = 0; g < entry.capture_count; ++g)
            ref(scope_names, action->captures[g]);
        // Targets are stored as context numbers, because a target may be a context that comes
        // later in the output or the one being written.
        for (size_t t = 0; t < targets; ++t)
            body.write_u32(static_cast<uint32_t>(action->targets[t]->index));
        if ((flags & entry_has_pop_count) != 0)
            body.write_u16(pop_count);
        if (has_branch_point(entry.kind))
            body.write_u32(action != nullptr ? action->branch_id : 0);
        if (embed != nullptr) {
            ref(regex_texts, embed->escape);
            ref(paths, embed->embed_scope);
            ref(paths, embed->escape_path);
            for (size_t g = 0; g < embed->escape_capture_count; ++g)
                ref(scope_names, embed->escape_captures[g]);
        }
    }

    void write_context(const CompiledLexerContext& context) {
        body.write_u16(context.rule_count);
        body.write_u16(context.pop_rule_count);
        uint8_t flags = 0;
        // The reader takes this one bit both for back_references and for the presence of the texts
        // after the entries.
        if (context.back_references && context.texts != nullptr)
            flags |= context_keeps_texts;
        if (context.has_entry_scope)
            flags |= context_has_entry_scope;
        body.write_u8(flags);
        body.write_u8(context.version);
        body.write_u8(context.clear_scopes);
        ref(paths, context.meta);
        ref(paths, context.combined_meta);
        ref(paths, context.entry_scope);
        write_set(context.patterns);
        for (size_t r = 0; r < context.rule_count; ++r)
            write_entry(context.entries[r]);
        if ((flags & context_keeps_texts) != 0) {
            for (size_t r = 0; r < context.rule_count; ++r) {
                ref(regex_texts, context.texts[r].text);
                body.write_u32(context.texts[r].flags);
                body.write_u32(static_cast<uint32_t>(context.texts[r].group_hint));
            }
        }
    }
};

// Reads of fixed size that note running short instead of giving zeros, and refs and counts
// checked against what was read.
class checked_reader {
public:
    // Once a read runs short or a value is refused, the reader stays bad and gives zeros, nulls
    // and empty texts, so callers may read several fields and test bad() once before acting on
    // them.
    explicit checked_reader(substring bytes) : in_(bytes.begin, bytes.end) {}

    bool bad() const { return bad_; }
    void refuse() {
        bad_ = true;
        // With the cursor at the end nothing remains to be read, also for code that uses stream()
        // directly.
        in_.cursor = in_.end;
    }
    // Also true after refuse(), so the caller has to ask bad() first to tell a full read from a
    // refused one.
    bool at_end() const { return in_.remaining() == 0; }
    binary_input_stream& stream() { return in_; }

    uint8_t u8() {
        uint8_t v = 0;
        if (need(1))
            in_.read_u8(v);
        return v;
    }
    uint16_t u16() {
        uint16_t v = 0;
        if (need(2))
            in_.read_u16(v);
        return v;
    }
    uint32_t u32() {
        uint32_t v = 0;
        if (need(4))
            in_.read_u32(v);
        return v;
    }
    uint64_t u64() {
        uint64_t v = 0;
        if (need(8))
            in_.read_u64(v);
        return v;
    }
    // Reads the u32 length and then that many bytes, which is also the form write_string leaves.
    // The result points into the input, so callers copy or intern what must outlast it.
    substring bytes() {
        const uint32_t length = u32();
        if (!need(length))
            return substring();
        const substring text(in_.cursor, length);
        in_.cursor += length;
        return text;
    }
    uint32_t varint() {
        if (!need(1))
            return 0;
        uint8_t buffer[5] = {};
        // Near the end of the input fewer than five bytes may be left; the rest of the buffer
        // stays zero, so decoding does not run past the input.
        const size_t available = std::min<size_t>(5, in_.remaining());
        std::memcpy(buffer, in_.cursor, available);
        uint32_t value = 0;
        const size_t used = varint_decode(buffer, value);
        // A varint cut off by the end of the input is completed from the zero padding and then
        // uses more bytes than remain, which is refused here.
        if (!need(used))
            return 0;
        in_.cursor += used;
        return value;
    }
    // A u32 count of records of at least min_size bytes each, which must fit in what remains.
    uint32_t count(size_t min_size) {
        const uint32_t n = u32();
        // Dividing avoids the overflow that n * min_size could have. With 100 bytes left and
        // records of at least 12, up to 8 are accepted, so callers can reserve or allocate by the
        // result without a damaged count asking for far more than the input could hold.
        if (n > in_.remaining() / min_size) {
            refuse();
            return 0;
        }
        return n;
    }
    // A ref into table: null for 0, else the entry read with that number.
    const scope_name* ref(const std::vector<const scope_name*>& table) {
        const uint32_t v = varint();
        if (v == 0)
            return nullptr;
        // A table of three entries takes refs 0 to 3. A refused ref gives null just as 0 does, and
        // only bad() tells them apart.
        if (v - 1 >= table.size()) {
            refuse();
            return nullptr;
        }
        return table[v - 1];
    }

private:
    bool need(size_t n) {
        if (bad_ || in_.remaining() < n) {
            refuse();
            return false;
        }
        return true;
    }

    binary_input_stream in_;
    bool bad_ = false;
};

// A context's pattern set as read, before its program is looked up: key has a meaning only for
// set_own, and slots holds one element per rule, null where our program handles the pattern.
struct stored_set {
    stored_set_state state = set_none;
    uint64_t key = 0;
    std::vector<SP<shared_oniguruma_regex>> slots;
};

// A target that could not be set when it was read. The slot lies in an arena array, and apply()
// fills it once every context exists and check() has passed the id.
struct target_fixup {
    CompiledLexerContext** slot;
    uint32_t id;
};

// Everything read before any of it reaches the lexer.
struct read_state {
    // Arena memory and the interned texts go into this lexer while reading; contexts, names,
    // sources and programs are added only by apply().
    CompiledLexer& lexer;
    const std::string& prefix;
    checked_reader in;
    // The largest branch number in use before reading, added to each stored number other than 0 so
    // that a joined syntax does not reuse one. With a base of 7, a stored 2 becomes 9.
    uint32_t branch_base;
    uint32_t largest_branch = 0;
    std::unordered_map<uint64_t, SP<own_regex_set>> expressions;
    std::vector<const scope_name*> regex_texts;
    std::vector<const scope_name*> paths;
    std::vector<const scope_name*> scope_names;
    std::vector<std::pair<std::string, uint32_t>> names;
    std::vector<std::tuple<std::string, uint32_t, uint32_t>> plain_names;
    std::vector<std::pair<std::string, std::vector<context_source>>> sources;
    // Owned here until apply() hands them to the lexer and clears the list; sets runs parallel to
    // it.
    std::vector<CompiledLexerContext*> contexts;
    std::vector<stored_set> sets;
    std::vector<target_fixup> fixups;
    substring syntax_scope;

    read_state(CompiledLexer& target, const std::string& name_prefix, substring bytes)
        : lexer(target), prefix(name_prefix), in(bytes), branch_base(target.largest_branch_id) {}
    // A copy would hold the same context pointers and destroy them a second time.
    read_state(const read_state&) = delete;
    read_state& operator=(const read_state&) = delete;
    ~read_state() {
        // Records that did not reach the lexer hold shared programs; the arena keeps their bytes.
        for (CompiledLexerContext* context : contexts)
            context->~CompiledLexerContext();
    }

    void read_expressions() {
        // A program takes at least its eight-byte key and four bytes more.
        const uint32_t count = in.count(12);
        for (uint32_t i = 0; i < count && !in.bad(); ++i) {
            const uint64_t key = in.u64();
            SP<own_regex_set> set(new own_regex_set());
            if (in.bad() || !set->set.read(in.stream()).ok()) {
                in.refuse();
                return;
            }
            expressions.emplace(key, std::move(set));
        }
    }

    // Interning happens at once, so the texts stay in the lexer's table even if a later part of
    // the input is refused. The position in out is the stored number that refs use, whatever
    // number the lexer's own table gives the text.
    void read_table(std::vector<const scope_name*>& out, scope_name_table& table) {
        const uint32_t count = in.count(4);
        out.reserve(count);
        for (uint32_t i = 0; i < count && !in.bad(); ++i) {
            const substring text = in.bytes();
            if (!in.bad())
                out.push_back(table.intern(text));
        }
    }

    // Reads the context names, the plain names and the sources, in that order. The contexts have
    // not been read yet, so the ids are taken as they come and left to check().
    void read_names() {
        const uint32_t count = in.count(8);
        for (uint32_t i = 0; i < count && !in.bad(); ++i) {
            // The text is read in a statement of its own because the order in which the arguments
            // of a call are evaluated is not fixed; the id must be read after it.
            const substring name = in.bytes();
            names.emplace_back(name.to_string(), in.u32());
        }
        const uint32_t plain = in.count(12);
        for (uint32_t i = 0; i < plain && !in.bad(); ++i) {
            const substring name = in.bytes();
            const uint32_t id = in.u32();
            plain_names.emplace_back(name.to_string(), id, in.u32());
        }
        const uint32_t files = in.count(8);
        for (uint32_t i = 0; i < files && !in.bad(); ++i) {
            const substring path = in.bytes();
            // After a refusal count() gives 0, so the list is empty and the loop over it does
            // nothing.
            std::vector<context_source> list(in.count(8));
            for (context_source& source : list) {
                source.context = static_cast<int32_t>(in.u32());
                source.position = static_cast<int32_t>(in.u32());
            }
            sources.emplace_back(path.to_string(), std::move(list));
        }
    }

    void read_set(stored_set& set, uint16_t rule_count) {
        // The enumeration has a byte as its underlying type, so any stored value can be held here
        // and is compared with the known states afterwards.
        set.state = static_cast<stored_set_state>(in.u8());
        const uint32_t slots = in.varint();
        // An uncompiled set ends after its size. A read that ran short also looks like set_none,
        // which is why read_context tests bad() after this call.
        if (set.state == set_none)
            return;
        if (set.state > set_oniguruma_only || slots != rule_count) {
            in.refuse();
            return;
        }
        if (set.state == set_own)
            set.key = in.u64();
        set.slots.resize(slots);
        if (in.u8() == 1) {
            // Without a program of ours nothing else could match the patterns, so a set left to
            // Oniguruma must list its slots unless it has no patterns.
            if (set.state == set_oniguruma_only && slots != 0)
                in.refuse();
            return;
        }
        for (SP<shared_oniguruma_regex>& slot : set.slots) {
            if (in.u8() == 0 || in.bad())
                continue;
            pattern_entry entry;
            entry.text = in.bytes().to_string();
            entry.flags = in.u32();
            entry.group_hint = static_cast<int32_t>(in.u32());
            if (in.bad())
                return;
            try {
                slot = compile_oniguruma_pattern(entry);
            } catch (const oniguruma::regex_error&) {
                // A pattern this Oniguruma no longer accepts: the cache is stale.
                in.refuse();
                return;
            }
        }
    }

    // The mirror of write_entry. It reads the flags and counts first, gives up if anything was
    // refused, and only then takes arena memory for the action, its captures and its targets.
    void read_entry(CompiledLexerContext::MatchData& entry) {
        memory_arena& arena = lexer.arena;
        const uint8_t flags = in.u8();
        entry.kind = flags & entry_kind_mask;
        if (entry.kind > rule_fail) {
            in.refuse();
            return;
        }
        if ((flags & entry_has_path) != 0)
            entry.path = in.ref(paths);
        if ((flags & entry_has_remainder) != 0)
            entry.clear_remainder = in.u8();
        if ((flags & entry_has_captures) != 0)
            entry.capture_count = in.u8();
        entry.target_count = in.u8();
        bool has_embed = false;
        uint8_t escape_count = 0;
        substring reference;
        bool external = false;
        // Only an embed has this byte; for other kinds the test stops before reading, which keeps
        // the cursor in step with the writer.
        if (entry.kind == rule_embed && in.u8() == 1) {
            has_embed = true;
            escape_count = in.u8();
            external = in.u8() == 1;
            if (external) {
                reference = in.bytes();
                if (entry.target_count != 0)
                    in.refuse();
            }
        }
        if (in.bad())
            return;
        // Every accepted entry gets an action, also one without captures or targets, so
        // read_context can read the pop count of a pop rule without testing for null.
        lexer_action* action = lexer_arena_array<lexer_action>(arena, 1);
        entry.action = action;
        action->captures = lexer_arena_array<const scope_name*>(arena, entry.capture_count);
        for (size_t g = 0; g < entry.capture_count; ++g)
            action->captures[g] = in.ref(scope_names);
        action->targets = lexer_arena_array<CompiledLexerContext*>(arena, entry.target_count);
        for (size_t t = 0; t < entry.target_count; ++t)
            fixups.push_back({&action->targets[t], in.u32()});
        // The default comes first and a stored count replaces it, so a pop or set without the flag
        // ends up with 1.
        if (has_pop_count(entry.kind))
            action->pop_count = default_pop_count(entry.kind);
        if ((flags & entry_has_pop_count) != 0)
            action->pop_count = in.u16();
        if (has_branch_point(entry.kind)) {
            const uint32_t stored = in.u32();
            if (stored != 0) {
                // Compares against the room left above the base, since adding first could wrap
                // round to a number already in use.
                if (stored > std::numeric_limits<uint32_t>::max() - branch_base) {
                    in.refuse();
                    return;
                }
                action->branch_id = stored + branch_base;
                largest_branch = std::max(largest_branch, action->branch_id);
            }
        }
        if (has_embed) {
            lexer_embed* embed = lexer_arena_array<lexer_embed>(arena, 1);
            action->embed = embed;
            if (external) {
                // The name of the other syntax is interned among the regex texts, and the entry's
                // path and remainder are kept a second time as the unresolved ones, the fields
                // write_entry takes them from.
                embed->target_name = lexer.regex_texts.intern(reference);
                embed->unresolved_path = entry.path;
                embed->unresolved_remainder = entry.clear_remainder;
            }
            embed->escape = in.ref(regex_texts);
            embed->embed_scope = in.ref(paths);
            embed->escape_path = in.ref(paths);
            embed->escape_capture_count = escape_count;
            embed->escape_captures = lexer_arena_array<const scope_name*>(arena, escape_count);
            for (size_t g = 0; g < escape_count; ++g)
                embed->escape_captures[g] = in.ref(scope_names);
        }
    }

    void read_context(CompiledLexerContext& context, stored_set& set) {
        memory_arena& arena = lexer.arena;
        context.rule_count = in.u16();
        context.pop_rule_count = in.u16();
        const uint8_t flags = in.u8();
        context.version = in.u8();
        context.clear_scopes = in.u8();
        context.back_references = (flags & context_keeps_texts) != 0;
        context.has_entry_scope = (flags & context_has_entry_scope) != 0;
        context.meta = in.ref(paths);
        context.combined_meta = in.ref(paths);
        context.entry_scope = in.ref(paths);
        // Every entry takes at least two bytes.
        if (in.bad() || context.rule_count > in.stream().remaining() / 2 ||
            context.pop_rule_count > context.rule_count) {
            // Tested before any array is sized by these counts; pop_rule_count also has to lie
            // within the rules it counts.
            in.refuse();
            return;
        }
        read_set(set, context.rule_count);
        if (in.bad())
            return;
        context.entries = lexer_arena_array<CompiledLexerContext::MatchData>(arena, context.rule_count);
        // The pops are not stored: they are rebuilt from the entries, each with its rule number
        // and pop count, in rule order.
        context.pops = lexer_arena_array<CompiledLexerContext::pop_entry>(arena, context.pop_rule_count);
        uint16_t pops = 0;
        for (size_t r = 0; r < context.rule_count && !in.bad(); ++r) {
            CompiledLexerContext::MatchData& entry = context.entries[r];
            read_entry(entry);
            if (entry.kind != rule_pop || in.bad())
                continue;
            // One pop more than announced would write past the array. Too few are refused after
            // the loop, so the count and the entries have to agree exactly.
            if (pops == context.pop_rule_count) {
                in.refuse();
                return;
            }
            context.pops[pops++] = {static_cast<uint16_t>(r), entry.action->pop_count};
        }
        if (pops != context.pop_rule_count)
            in.refuse();
        if (!context.back_references || in.bad())
            return;
        context.texts = lexer_arena_array<CompiledLexerContext::pattern_text>(arena, context.rule_count);
        for (size_t r = 0; r < context.rule_count && !in.bad(); ++r) {
            CompiledLexerContext::pattern_text& text = context.texts[r];
            text.text = in.ref(regex_texts);
            text.flags = in.u32();
            text.group_hint = static_cast<int32_t>(in.u32());
            // Ref 0 is valid elsewhere, but a kept pattern must have its text.
            if (text.text == nullptr)
                in.refuse();
        }
    }

    void read_contexts() {
        // A context is at least its counts, flags and refs.
        const uint32_t count = in.count(12);
        // The 12 bytes are two counts of two bytes, three single bytes, and at least one byte each
        // for three refs, the set's state and its size.
        contexts.reserve(count);
        sets.resize(count);
        for (uint32_t i = 0; i < count && !in.bad(); ++i) {
            // The arena provides only the memory, so the constructor is run by hand and, if
            // reading fails, the destructor too.
            auto* context = static_cast<CompiledLexerContext*>(
                lexer.arena.allocate_aligned(alignof(CompiledLexerContext), sizeof(CompiledLexerContext)));
            new (context) CompiledLexerContext();
            // Listed before it is read, so that a context refused halfway is still destroyed with
            // the others.
            contexts.push_back(context);
            context->owner = &lexer;
            read_context(*context, sets[i]);
        }
    }

    // Every id against the contexts read, every program key against the expressions.
    void check() {
        const size_t count = contexts.size();
        for (const target_fixup& fixup : fixups)
            if (fixup.id >= count)
                in.refuse();
        // The ids are unsigned here, so one comparison is enough; source places hold signed ids
        // and are tested for negative ones as well.
        for (const auto& name : names)
            if (name.second >= count)
                in.refuse();
        for (const auto& name : plain_names)
            if (std::get<1>(name) >= count)
                in.refuse();
        for (const auto& source : sources)
            for (const context_source& place : source.second)
                if (place.context < 0 || static_cast<size_t>(place.context) >= count)
                    in.refuse();
        for (size_t i = 0; i < sets.size() && !in.bad(); ++i) {
            const stored_set& set = sets[i];
            if (set.state != set_own)
                continue;
            // The raw pointer stays valid after the temporary is gone, because the lexer's cache
            // or expressions still holds the program.
            const own_regex_set* own = program(set.key).get();
            if (own == nullptr || own->set.slot_counts.size() != set.slots.size()) {
                in.refuse();
                return;
            }
            // Our program and the Oniguruma slots must share the patterns out between them.
            for (size_t p = 0; p < set.slots.size(); ++p)
                if (own->supports(p) == (set.slots[p] != nullptr))
                    in.refuse();
        }
    }

    // A program the lexer already holds wins over the one read (a joining syntax may share it).
    SP<own_regex_set> program(uint64_t key) const {
        const auto held = lexer.caches.own_sets.find(key);
        if (held != lexer.caches.own_sets.end())
            return held->second;
        const auto read = expressions.find(key);
        return read == expressions.end() ? SP<own_regex_set>() : read->second;
    }

    // Nothing here fails: what was read and checked joins the lexer.
    void apply() {
        const bool fresh = prefix.empty();
        // Stored ids count from 0 and are moved past the contexts already present: with 40 of
        // them, id 3 becomes 43. In a fresh read the offset is 0, since read_lexer demands an
        // empty lexer.
        const int32_t offset = static_cast<int32_t>(lexer.contexts.size());
        for (const target_fixup& fixup : fixups)
            *fixup.slot = contexts[fixup.id];
        for (size_t i = 0; i < contexts.size(); ++i) {
            CompiledLexerContext& context = *contexts[i];
            context.index = offset + static_cast<int32_t>(i);
            stored_set& set = sets[i];
            if (set.state == set_none)
                continue;
            SP<own_regex_set> own;
            if (set.state == set_own) {
                own = program(set.key);
                // The first context with this key settles which program the lexer uses; later ones
                // find it in own_sets and share it.
                if (lexer.caches.own_sets.find(set.key) == lexer.caches.own_sets.end()) {
                    // Offered to the process, which keeps the first program of each key.
                    own = own_set_cache_lookup(set.key, own);
                    lexer.caches.own_sets.emplace(set.key, own);
                }
            }
            for (SP<shared_oniguruma_regex>& slot : set.slots) {
                if (!slot)
                    continue;
                // A reference into the map, so filling it stores the slot's program for the next
                // pattern with the same key. If one is already there, the slot drops its own and
                // uses that one.
                SP<shared_oniguruma_regex>& cached =
                    lexer.caches.oniguruma[oniguruma_cache_key(slot->source)];
                if (!cached)
                    cached = slot;
                slot = cached;
            }
            context.patterns.restore(set.key, std::move(own), std::move(set.slots),
                                     set.state == set_oniguruma_only);
        }
        lexer.contexts.insert(lexer.contexts.end(), contexts.begin(), contexts.end());
        // Without this the destructor of read_state would destroy the contexts that the lexer has
        // just taken over.
        contexts.clear();
        for (const auto& [name, id] : names) {
            const int32_t index = offset + static_cast<int32_t>(id);
            // The prefix keeps the names of a joined syntax apart from those already present; a
            // name that is there already now leads to the new context.
            lexer.context_names[prefix + name] = index;
            if (fresh && name == "__blank__")
                lexer.blank_context = index;
        }
        for (const auto& [name, id, value] : plain_names)
            lexer.plain_names[name].emplace_back(offset + static_cast<int32_t>(id), value);
        for (auto& [path, list] : sources) {
            for (context_source& place : list)
                place.context += offset;
            // Takes the place of any list the lexer had for this path, whereas the plain names are
            // appended to what is there.
            lexer.sources[path] = std::move(list);
        }
        lexer.largest_branch_id = std::max(lexer.largest_branch_id, largest_branch);
        const size_t read = lexer.contexts.size() - static_cast<size_t>(offset);
        if (fresh) {
            // These marks are set only after all contexts have been added: last_context is what
            // write_lexer later uses to tell the lexer's own contexts from those joined
            // afterwards.
            build_root_frame(lexer, syntax_scope);
            lexer.last_context = static_cast<int32_t>(lexer.contexts.size()) - 1;
            lexer.last_regex_id = lexer.regex_texts.count();
            lexer.last_path_id = lexer.paths.count();
            lexer.last_scope_id = lexer.scope_names.count();
            lexer.loaded_from_cache = true;
        } else if (read > 0) {
            finish_joined_syntax(lexer, offset, prefix, syntax_scope);
        }
    }
};

} // namespace

// Contexts go first into the writer's own body, which collects the programs and the three tables
// they use; then programs, tables, names, sources, contexts and scope are put out in the order in
// which read_lexer needs them.
void write_lexer(binary_output_stream& out, const CompiledLexer& lexer) {
    lexer_writer writer;
    // Only contexts up to last_context are written. A value of -1 gives none, and the result is
    // also held to the number of contexts that exist.
    const size_t own = static_cast<size_t>(std::max(lexer.last_context + 1, 0));
    const size_t count = std::min(own, lexer.contexts.size());
    for (size_t i = 0; i < count; ++i)
        writer.write_context(*lexer.contexts[i]);
    // Names, plain names and source places that lead to a context outside the written range are
    // left out, since check() would refuse their ids.
    const auto is_own = [&](int32_t id) { return id >= 0 && static_cast<size_t>(id) < count; };

    out.write_u32(static_cast<uint32_t>(writer.expressions.size()));
    for (const auto& [key, set] : writer.expressions) {
        out.write_u64(key);
        set->set.write(out);
    }
    writer.regex_texts.write(out);
    writer.paths.write(out);
    writer.scope_names.write(out);

    // Names and sources in a fixed order, so that the same lexer always gives the same bytes.
    std::vector<std::pair<int32_t, std::string>> names;
    for (const auto& [name, id] : lexer.context_names)
        if (is_own(id))
            names.emplace_back(id, name);
    // Sorts by context number first and by name among equal numbers.
    std::sort(names.begin(), names.end());
    out.write_u32(static_cast<uint32_t>(names.size()));
    for (const auto& [id, name] : names) {
        out.write_string(name);
        out.write_u32(static_cast<uint32_t>(id));
    }
    std::vector<std::tuple<int32_t, std::string, uint32_t>> plain;
    for (const auto& [name, list] : lexer.plain_names)
        for (const auto& [id, value] : list)
            if (is_own(id))
                plain.emplace_back(id, name, value);
    std::sort(plain.begin(), plain.end());
    out.write_u32(static_cast<uint32_t>(plain.size()));
    for (const auto& [id, name, value] : plain) {
        out.write_string(name);
        out.write_u32(static_cast<uint32_t>(id));
        out.write_u32(value);
    }
    std::vector<std::pair<const std::string*, std::vector<context_source>>> sources;
    for (const auto& [path, list] : lexer.sources) {
        std::vector<context_source> kept;
        for (const context_source& place : list)
            if (is_own(place.context))
                kept.push_back(place);
        // A path whose places all lie outside the written range gets no record.
        if (!kept.empty())
            sources.emplace_back(&path, std::move(kept));
    }
    out.write_u32(static_cast<uint32_t>(sources.size()));
    for (const auto& [path, list] : sources) {
        out.write_string(*path);
        out.write_u32(static_cast<uint32_t>(list.size()));
        for (const context_source& place : list) {
            out.write_u32(static_cast<uint32_t>(place.context));
            out.write_u32(static_cast<uint32_t>(place.position));
        }
    }

    out.write_u32(static_cast<uint32_t>(count));
    const substring body = writer.body.view();
    if (!body.empty())
        std::memcpy(out.extend(body.size()), body.begin, body.size());
    // The scope is taken from the root frame; a lexer without a root, or whose root has no path,
    // gets an empty text.
    const scope_name* scope = lexer.root != nullptr ? lexer.root->frame_path : nullptr;
    out.write_bytes(scope != nullptr ? scope->text() : substring());
}

// Reads in the order write_lexer wrote, each part relying on earlier ones: contexts need the
// tables for their refs, and check() needs the contexts and programs. An empty prefix means a
// fresh read, any other joins the contexts to those present.
result<void> read_lexer(const lexer_reader& reader, CompiledLexer& lexer) {
    read_state state(lexer, reader.prefix, reader.bytes);
    if (reader.prefix.empty() && !lexer.contexts.empty())
        return error(error_kind::unspecified, "A compiled lexer is read whole only into an empty lexer");
    state.read_expressions();
    state.read_table(state.regex_texts, lexer.regex_texts);
    state.read_table(state.paths, lexer.paths);
    state.read_table(state.scope_names, lexer.scope_names);
    state.read_names();
    state.read_contexts();
    state.syntax_scope = state.in.bytes();
    // Bytes left over mean the input is not what write_lexer gives, so they count as damage too.
    if (!state.in.bad() && !state.in.at_end())
        state.in.refuse();
    if (!state.in.bad())
        state.check();
    // Covers refusals from reading and from check(). On this return the destructor of state
    // destroys the contexts made so far, and the lexer's list of contexts is unchanged.
    if (state.in.bad())
        return error(error_kind::malformed, "The compiled lexer cache is damaged or stale");
    state.apply();
    return {};
}
