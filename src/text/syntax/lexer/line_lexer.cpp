// Lexing one line with compiled contexts: searching the current context's rules, cutting matches
// into scoped pieces, entering and leaving frames (with embeds and their escapes, branch points
// and their fails, back-reference instances), and the guards against zero-width loops.
#include "text/syntax/lexer/line_lexer.h"

#include "text/syntax/lexer/scope_paths.h"

#include <algorithm>
#include <atomic>
#include <string>

namespace {

// Lexes a line by repeating one step: search the current context's patterns up to end_, emit the
// text before the match, emit the match, then move frame_ by its pops and pushes. Frames form a
// parent-linked tree cached on the lexer, so the same moves lead back to the same frame pointer,
// which lex returns as the state for the next line. A line_run holds one call's position and
// limits, while line_lexer_memory keeps buffers between calls. A pending escape shortens end_
// until it is finished, and a branch fail can reset tokens, frame and position to the branch
// start.
std::atomic<uint32_t> search_generation{0};

// Lines longer than this many code points are not lexed.
constexpr size_t lexed_line_limit = 16384;
// A frame with this many ancestors takes no further push of a match that consumes text.
constexpr uint32_t depth_limit = 257;
// Zero-width pushes at one position beyond this count end the lexing of the line.
constexpr uint32_t zero_width_push_limit = 31;

int32_t piece_clear(uint8_t remainder) {
    return remainder == clear_all_scopes ? -1 : int32_t{remainder};
}

uint8_t remainder_of(int32_t clear) {
    return clear < 0 ? clear_all_scopes : static_cast<uint8_t>(std::min(clear, 254));
}

// All the state of one lex call.
class line_run {
public:
    line_run(CompiledLexer& lexer, line_lexer_memory& memory, const char32_t* line, size_t length,
             std::vector<token_run>& tokens, int64_t position, branch_record& branches, state_capture* probe)
        : lexer_(lexer), m_(memory), line_(line), line_end_(line + length), end_(line + length),
          tokens_(tokens), position_(position), branches_(branches), probe_(probe) {}

    const lexer_state* run(lexer_frame* start);

private:
    int64_t at(const char32_t* p) const { return position_ + (p - line_); }
    // Called after end_ is shortened or restored and after a rewind, so later searches carry a
    // different number from those made under the old limits.
    void bump() { generation_ = next_search_generation(); }

    void emit_text(const char32_t* begin, const char32_t* end, const lexer_frame& frame) {
        if (begin < end)
            emit_text_tokens(at(begin), begin, end, frame, tokens_, probe_);
    }
    void emit_pieces(lexer_frame& frame, const std::vector<match_piece>& pieces, regex_span32 range) {
        emit_match_pieces(lexer_.paths, frame, pieces, tokens_);
        if (probe_ != nullptr && range.first < range.second && probe_->position >= at(range.first) &&
            probe_->position < at(range.second))
            probe_->state = &frame;
    }

    // Searches the escapes of the current frame from `from` to the current end; a match becomes
    // the pending escape and the end moves to its start.
    bool escape_search(const char32_t* from);
    // Emits the innermost pending escape in its embedding frame and goes on after it.
    void finish_pending_escape();
    // The frame for target under the current frame, made on first use.
    lexer_frame* child(const CompiledLexerContext* target, const SP<escape_set>& new_escapes,
                       const scope_name* embed_scope, uint32_t branch_id, bool branch_root, bool alternative);
    // The per-instance copy of a back-reference context for the groups of the entering match.
    const CompiledLexerContext* instance(const CompiledLexerContext* context);
    SP<escape_set> make_escape_set(const CompiledLexerContext::MatchData& entry);
    // Drops what a rewind to a branch start on this line undoes; false when no start is known.
    bool rewind_to(int64_t target);
    void restore_true_end();
    // Ends the line with a pending fail: the first token carries the mark.
    void mark_line() { mark_ = true; }

    CompiledLexer& lexer_;
    line_lexer_memory& m_;
    const char32_t* line_;
    const char32_t* line_end_;
    const char32_t* end_;
    std::vector<token_run>& tokens_;
    int64_t position_;
    branch_record& branches_;
    state_capture* probe_;

    lexer_frame* frame_ = nullptr;
    const char32_t* pos_ = nullptr;
    uint32_t generation_ = 0;
    // Bit k - 1 set means that popping k frames at push_position_ returns to a frame that pushed
    // there without consuming text. Two single zero-width pushes give 1, then 1 | 1 << 1 = 3, so
    // both pop 1 and pop 2 lead back.
    uint32_t push_mask_ = 0;
    const char32_t* push_position_ = nullptr;
    uint32_t push_count_ = 0;
    regex_span32 match_{};
    bool mark_ = false;
};

// May overwrite m_.groups, so anything that reads the groups of the current match has to run
// first. The escape's captures are cut into pieces here, while its groups are at hand, and emitted
// later by finish_pending_escape.
bool line_run::escape_search(const char32_t* from) {
    escape_set* escapes = frame_->escapes.get();
    if (escapes == nullptr || escapes->entries.empty())
        return false;
    regex_span32 found{};
    std::vector<regex_span32>& groups = m_.groups;
    static const std::vector<uint32_t> none;
    const int32_t index = escapes->patterns.search(m_.own, generation_, from, end_, line_, line_end_, &found,
                                                   &groups, none, nullptr, &m_.region);
    if (index < 0)
        return false;
    const escape_entry& entry = escapes->entries[static_cast<size_t>(index)];
    pending_escape pending;
    // Saved before end_ is shortened, so nested escapes undo in turn: with a line end of 20, an
    // outer escape at 15 and an inner one at 8, end_ goes 20, 15, 8, and finishing the inner one
    // brings back 15.
    pending.true_end = end_;
    pending.match = found;
    pending.embedding = entry.embedding;
    split_match_captures(1, lexer_.paths, entry.escape_path, entry.capture_count, entry.captures, found,
                         groups, pending.pieces, 0);
    m_.pending.push_back(std::move(pending));
    end_ = found.first;
    bump();
    return true;
}

void line_run::finish_pending_escape() {
    // Taken off the stack first, because escape_search below may push a new entry onto the same
    // vector.
    pending_escape pending = std::move(m_.pending.back());
    m_.pending.pop_back();
    auto* embedding = const_cast<lexer_frame*>(pending.embedding);
    emit_pieces(*embedding, pending.pieces, pending.match);
    frame_ = embedding;
    pos_ = pending.match.second;
    end_ = pending.true_end;
    m_.excluded.clear();
    push_mask_ = 0;
    bump();
    // Escapes of outer embeds were not looked for while this one lay ahead.
    if (m_.pending.empty())
        escape_search(pos_);
}

// The first entry was pushed with the widest end, so its true_end restores the limit in force
// before any escape was found.
void line_run::restore_true_end() {
    if (!m_.pending.empty())
        end_ = m_.pending.front().true_end;
    m_.pending.clear();
}

// The new set holds the outer escapes first and the new one last; child and the pop loop in run
// rely on back() being the newest embed. The patterns are compiled in the same order, so the index
// a search returns also indexes entries.
SP<escape_set> line_run::make_escape_set(const CompiledLexerContext::MatchData& entry) {
    const lexer_embed& embed = *entry.action->embed;
    SP<escape_set> made(new escape_set());
    if (frame_->escapes)
        made->entries = frame_->escapes->entries;
    escape_entry added;
    added.regex = substitute_backreferences(lexer_.regex_texts, embed.escape->text(), m_.groups);
    added.embed_scope = embed.embed_scope;
    added.escape_path = embed.escape_path;
    added.captures = embed.escape_captures;
    added.capture_count = embed.escape_capture_count;
    added.embedding = frame_;
    made->entries.push_back(added);
    std::vector<pattern_entry> patterns;
    for (const escape_entry& e : made->entries)
        patterns.push_back({e.regex->text().to_string(), 0, 0});
    try {
        made->patterns.compile(patterns, true, lexer_.caches);
    } catch (const oniguruma::regex_error&) {
        // An escape that does not compile never matches: the embed runs to the end of the text.
        made->patterns.compile({}, true, lexer_.caches);
    }
    return made;
}

// Instances are cached by source context and group texts, so entering with the same texts again
// gives the same context and, through its index, the same child frames.
const CompiledLexerContext* line_run::instance(const CompiledLexerContext* context) {
    std::u32string key;
    const auto address = reinterpret_cast<uintptr_t>(context);
    for (size_t i = 0; i < sizeof address; i += 2)
        key.push_back(char32_t((address >> (8 * i)) & 0xFFFF));
    for (const regex_span32& group : m_.groups) {
        if (group.first != nullptr && group.first < group.second)
            key.append(group.first, group.second);
        // Closes each group, also an empty or unmatched one: groups a and b give a, 0, b, 0, while
        // ab and an empty group give ab, 0, 0.
        key.push_back(U'\0');
    }
    const auto found = lexer_.instances.find(key);
    if (found != lexer_.instances.end())
        return found->second;

    auto* copy = static_cast<CompiledLexerContext*>(
        lexer_.arena.allocate_aligned(alignof(CompiledLexerContext), sizeof(CompiledLexerContext)));
    new (copy) CompiledLexerContext();
    copy->owner = &lexer_;
    copy->combined_meta = context->combined_meta;
    copy->meta = context->meta;
    copy->rule_count = context->rule_count;
    copy->pop_rule_count = context->pop_rule_count;
    copy->clear_scopes = context->clear_scopes;
    copy->version = context->version;
    copy->has_entry_scope = context->has_entry_scope;
    copy->entries = context->entries;
    copy->pops = context->pops;
    copy->entry_scope = context->entry_scope;
    copy->syntax_scope = context->syntax_scope;
    copy->instance = true;
    std::vector<pattern_entry> patterns;
    // One pattern is added per rule, in rule order, since the index a search returns is used to
    // pick from entries. Only rules that pop get the captured text; the others keep their pattern
    // as it is.
    for (size_t r = 0; r < context->rule_count; ++r) {
        const CompiledLexerContext::pattern_text& text = context->texts[r];
        const lexer_action* action = context->entries[r].action;
        const bool pops =
            context->entries[r].kind == rule_pop || (action != nullptr && action->pop_count > 0);
        const scope_name* regex = text.text;
        if (pops && has_back_reference(regex->text()))
            regex = substitute_backreferences(lexer_.regex_texts, regex->text(), m_.groups);
        patterns.push_back({regex->text().to_string(), text.flags, text.group_hint});
    }
    try {
        copy->patterns.compile(patterns, true, lexer_.caches);
    } catch (const oniguruma::regex_error&) {
        copy->patterns.compile({}, true, lexer_.caches);
    }
    // The index is the slot the next line fills; child uses it in its cache key, so different
    // instances get different frames.
    copy->index = static_cast<int32_t>(lexer_.contexts.size());
    lexer_.contexts.push_back(copy);
    lexer_.instances.emplace(std::move(key), copy);
    return copy;
}

// Looks the frame up among the parent's children and builds it on a miss. The path is parent
// scope, embed scope, syntax scope and entry scope in that order, then the target's clear takes
// scopes off the end. With parent scope a, syntax scope b, entry scope c, a clear of 1 and meta m,
// frame_path is a b and scope is a b m.
lexer_frame* line_run::child(const CompiledLexerContext* target, const SP<escape_set>& new_escapes,
                             const scope_name* embed_scope, uint32_t branch_id, bool branch_root,
                             bool alternative) {
    lexer_frame& parent = *frame_;
    const bool flag = parent.branch_flag != 0 || alternative;
    // The interned regex id is used, so the same embed entered with a different back-reference
    // text gets its own frame; -1 stands for no new escape.
    const int32_t escape_id =
        new_escapes ? static_cast<int32_t>(new_escapes->entries.back().regex->id) : int32_t{-1};
    // The root mark takes the top bit of the branch part, so branch ids have to stay below
    // 0x80000000.
    const lexer_frame::child_key key{target->index, escape_id, branch_id | (branch_root ? 0x80000000u : 0u),
                                     flag};
    const auto found = parent.children.find(key);
    if (found != parent.children.end())
        return found->second;

    auto made = std::make_unique<lexer_frame>();
    scope_name_table& paths = lexer_.paths;
    const scope_name* path = scope_path_concat(paths, parent.scope, embed_scope);
    path = scope_path_concat(paths, path, target->syntax_scope);
    const bool no_embed_scope = embed_scope == nullptr || embed_scope->length == 0;
    if (target->has_entry_scope && (frame_->context->version == 1 || no_embed_scope))
        path = scope_path_concat(paths, path, target->entry_scope);
    if (target->clear_scopes != 0)
        path = scope_path_clear(paths, path,
                                target->clear_scopes == clear_all_scopes ? -1 : target->clear_scopes);
    if (path == nullptr)
        path = paths.intern(substring("", size_t{0}));
    made->context = target;
    made->frame_path = path;
    made->scope = scope_path_concat(paths, path, target->combined_meta);
    made->parent = &parent;
    // Without new escapes the frame goes on sharing the parent's, so a push inside an embed still
    // ends at the embed's escape.
    made->escapes = new_escapes ? new_escapes : parent.escapes;
    made->depth = parent.depth + 1;
    made->branch_id = branch_id;
    made->branch_root = branch_root;
    made->branch_flag = flag ? 1 : 0;
    lexer_frame* frame = made.get();
    lexer_.frames.push_back(std::move(made));
    parent.children.emplace(key, frame);
    return frame;
}

// The latest start at the target position wins. Tokens, frame and position go back to what was
// recorded there; with position_ 100 and target 104, pos_ becomes line_ + 4.
bool line_run::rewind_to(int64_t target) {
    auto& starts = m_.branch_starts;
    auto found = starts.end();
    for (auto it = starts.begin(); it != starts.end(); ++it)
        if (it->position == target)
            found = it;
    if (found == starts.end())
        return false;
    branches_.reopen_at(target);
    branches_.reset_transient();
    tokens_.resize(found->token_count);
    frame_ = found->frame;
    pos_ = line_ + (target - position_);
    // The chosen start is erased too, so the branch rule can record it anew when it matches again.
    starts.erase(found, starts.end());
    m_.excluded.clear();
    push_mask_ = 0;
    push_count_ = 0;
    push_position_ = nullptr;
    // The end has to be restored before the search, which looks for escapes only up to end_.
    restore_true_end();
    bump();
    escape_search(pos_);
    return true;
}

const lexer_state* line_run::run(lexer_frame* start) {
    const size_t first_token = tokens_.size();
    m_.pieces.clear();
    m_.excluded.clear();
    m_.branch_starts.clear();
    m_.pending.clear();
    frame_ = start;
    pos_ = line_;
    bump();
    // The start frame may lie inside an embed opened on an earlier line, so its escape is looked
    // for before any rule runs.
    escape_search(line_);

    for (;;) {
        lexer_frame* const current = frame_;
        const CompiledLexerContext& context = *current->context;

        // A pop back into a context that pushed at this very position may not match empty here.
        size_t added = 0;
        if (pos_ == push_position_ && push_mask_ != 0) {
            for (size_t i = 0; i < context.pop_rule_count; ++i) {
                // With mask 2, a rule that pops 2 is excluded and one that pops 1 is not. Counts
                // above 31 are excluded without looking at the mask.
                const uint32_t k = context.pops[i].pop_count;
                if (k > 31 || (k >= 1 && (push_mask_ >> (k - 1)) & 1)) {
                    m_.excluded.push_back(context.pops[i].rule);
                    ++added;
                }
            }
        }
        std::vector<regex_span32>& groups = m_.groups;
        int32_t rule = const_cast<pattern_set&>(context.patterns)
                           .search(m_.own, generation_, pos_, end_, line_, end_, &match_, &groups,
                                   m_.excluded, pos_, &m_.region);
        // Only the pop exclusions added above are taken off; those for empty matches at this
        // position stay for the next search here.
        m_.excluded.resize(m_.excluded.size() - added);

        CompiledLexerContext::MatchData* entry =
            rule >= 0 ? const_cast<CompiledLexerContext::MatchData*>(&context.entries[rule]) : nullptr;
        // Runs before the kind is settled, since it may fill in the embed's targets, and an embed
        // without targets is handled as a plain match.
        if (entry != nullptr && entry->kind == rule_embed && entry->target_count == 0 &&
            entry->action->embed != nullptr && entry->action->embed->target_name != nullptr && lexer_.realise)
            lexer_.realise(lexer_, *entry);
        if (entry != nullptr && entry->kind == rule_branch && pos_ >= end_)
            entry = nullptr;

        if (entry == nullptr) {
            emit_text(pos_, end_, *current);
            pos_ = end_;
            if (!m_.pending.empty()) {
                finish_pending_escape();
                continue;
            }
            break;
        }

        const bool empty = match_.first == match_.second;
        uint8_t kind = entry->kind;
        const lexer_action& action = *entry->action;
        // An embed whose other syntax could not be found is a plain match.
        if (kind == rule_embed && entry->target_count == 0)
            kind = rule_match;
        // The comparison leans on the order of the enum: kinds outside the span from rule_push to
        // rule_branch pop nothing.
        const uint32_t pops = kind >= rule_push && kind <= rule_branch ? action.pop_count : 0;
        const uint32_t pushes = kind == rule_push || kind == rule_set || kind == rule_embed
                                    ? entry->target_count
                                    : (kind == rule_branch ? 1u : 0u);

        // The text before the match stays in the current frame.
        emit_text(pos_, match_.first, *current);
        pos_ = match_.first;

        // Zero-width bookkeeping.
        if (!empty) {
            m_.excluded.clear();
            push_mask_ = 0;
        } else if (kind == rule_pop) {
            // Going up by pops frames moves each remaining mark down by the same number, so mask 6
            // after a pop of 1 is 3.
            push_mask_ = pops >= 32 ? 0 : push_mask_ >> pops;
        } else if (pushes > 0) {
            uint32_t n = pushes;
            uint32_t new_bit;
            if (pops > 0) {
                // The first pushed frame takes the place of the last popped one, so replacing one
                // frame by one has n = 0 and leaves the mask at this position unchanged.
                n -= 1;
                push_mask_ = pops > 32 ? 0 : push_mask_ >> (pops - 1);
                new_bit = 0;
            } else {
                new_bit = n > 31 ? 0x80000000u : (1u << (n - 1));
            }
            if (match_.first == push_position_) {
                // The first push at a position leaves the count at 0, so 33 go through and the
                // 34th stops here.
                if (push_count_ > zero_width_push_limit) {
                    // Too many zero-width pushes here: give up on the text up to the end.
                    emit_text(pos_, end_, *current);
                    pos_ = end_;
                    if (!m_.pending.empty()) {
                        finish_pending_escape();
                        continue;
                    }
                    break;
                }
                push_mask_ = n >= 32 ? new_bit : (new_bit | (push_mask_ << n));
                ++push_count_;
            } else {
                push_position_ = match_.first;
                push_count_ = 0;
                push_mask_ = new_bit;
            }
        }

        // Pieces of the match.
        std::vector<match_piece>& pieces = m_.pieces;
        pieces.clear();
        // A branch starts with no clear because its scopes depend on the alternative, which is
        // chosen further down.
        const uint8_t remainder = kind == rule_branch ? uint8_t{0} : entry->clear_remainder;
        split_match_captures(context.version, lexer_.paths, entry->path, entry->capture_count,
                             action.captures, match_, groups, pieces, piece_clear(remainder));

        uint32_t branch_id = 0;
        bool alternative = false;
        const CompiledLexerContext* alternative_target = nullptr;
        if (kind == rule_branch) {
            const int64_t start_position = at(match_.first);
            // Recorded after the text before the match and before the match itself, so a rewind
            // keeps the former and drops the latter.
            m_.branch_starts.push_back({start_position, current, tokens_.size()});
            BranchPointRecord record;
            record.position = start_position;
            record.branch_point = action.branch_id;
            record.last_alternative =
                static_cast<uint8_t>(entry->target_count == 0 ? 0 : entry->target_count - 1);
            const int chosen = entry->target_count == 0 ? -1 : branches_.enter_branch(record);
            if (chosen >= 0 && chosen < entry->target_count) {
                alternative_target = action.targets[chosen];
                branch_id = action.branch_id;
                alternative = chosen > 0;
                const uint32_t n = entry->clear_remainder;
                for (match_piece& piece : pieces) {
                    // An empty match gives one empty piece, which has no text to scope.
                    if (piece.end <= match_.first)
                        continue;
                    const target_scopes applied =
                        apply_target_scopes(lexer_.paths, piece.path, n, alternative_target->clear_scopes,
                                            alternative_target->meta, remainder_of(piece.clear));
                    piece.path = applied.path;
                    piece.clear = piece_clear(applied.remainder);
                }
            } else {
                // No branch is entered, so the start recorded above must not stay as a place to
                // rewind to.
                m_.branch_starts.pop_back();
                if (empty) {
                    m_.excluded.push_back(static_cast<uint32_t>(rule));
                    continue;
                }
                // No alternative left: the match is emitted as a plain one, its paths as they are.
                kind = rule_match;
            }
        }

        if (kind == rule_fail) {
            const uint32_t id = action.branch_id;
            bool inside = false;
            // A fail acts only when the current frame or an ancestor belongs to its branch;
            // elsewhere its text is emitted like that of an ordinary match.
            for (const lexer_state* f = current; f != nullptr && !inside; f = f->parent)
                inside = id != 0 && f->branch_id == id;
            if (inside) {
                const int64_t fail_at = at(match_.first);
                // While retry_branch already names this branch, no further range is added. The
                // range starts at the newest active record of the branch that lies strictly before
                // the fail, or at -1 when there is none.
                if (branches_.retry_branch != id) {
                    int64_t range_start = -1;
                    for (auto it = branches_.active.rbegin(); it != branches_.active.rend(); ++it)
                        if (it->branch_point == id && it->position < fail_at) {
                            range_start = it->position;
                            break;
                        }
                    branches_.add_fail_range(range_start, empty ? at(line_end_) : at(match_.second));
                }
                branches_.fail_position = fail_at;
                branches_.fail_branch = id;
                branches_.retry_branch = id;
                const int64_t target = branches_.rewind_target();
                if (target >= position_ && rewind_to(target))
                    continue;
                // The branch began on an earlier line: the caller goes back there.
                emit_pieces(*current, pieces, match_);
                emit_text(match_.second, end_, *current);
                pos_ = end_;
                mark_line();
                break;
            }
            if (empty) {
                m_.excluded.push_back(static_cast<uint32_t>(rule));
                continue;
            }
            emit_pieces(*current, pieces, match_);
            pos_ = match_.second;
            if (pos_ >= end_ && m_.pending.empty()) {
                mark_line();
                break;
            }
            continue;
        }

        // A push that also pops: the pieces leave the current context's meta scopes behind.
        if ((kind == rule_push || kind == rule_embed || kind == rule_branch) && pops > 0) {
            // The current context's meta scopes are taken from the front of the piece path, those
            // of further popped frames from the end of the frame path. With pops 2, one meta scope
            // here and two in the parent, one scope is removed and clear grows by 2.
            const uint32_t meta = scope_path_count(context.meta);
            int32_t further = 0;
            const lexer_state* f = current->parent;
            for (uint32_t i = 1; i < pops && f != nullptr; ++i, f = f->parent)
                further +=
                    static_cast<int32_t>(scope_path_count(static_cast<const lexer_frame*>(f)->context->meta));
            for (match_piece& piece : pieces) {
                if (piece.end <= match_.first)
                    continue;
                piece.path = scope_path_remove(lexer_.paths, piece.path, 0, static_cast<int32_t>(meta));
                if (piece.clear >= 0)
                    piece.clear = std::min(piece.clear + further, 254);
            }
        }
        emit_pieces(*current, pieces, match_);
        pos_ = match_.second;

        if (kind == rule_match) {
            // Without the exclusion, the same empty match would be found at the same place again
            // and again.
            if (empty)
                m_.excluded.push_back(static_cast<uint32_t>(rule));
            continue;
        }

        // An embed's escape: back-references filled from this match, before the groups change.
        SP<escape_set> new_escapes;
        if (kind == rule_embed)
            new_escapes = make_escape_set(*entry);

        // Pops.
        bool finished_escape = false;
        bool into_blank = false;
        const escape_entry* blank_escape = nullptr;
        SP<escape_set> left_escapes;
        uint32_t taken_id = current->branch_id;
        bool taken_root = false;
        bool took_over = false;
        // The loop stops at the root, so a pop count larger than the depth leaves the root frame
        // current.
        for (uint32_t i = 0; i < pops && frame_->parent != nullptr; ++i) {
            lexer_frame* leaving = frame_;
            const auto* parent = static_cast<const lexer_frame*>(leaving->parent);
            // Popping out of an embed whose escape lies ahead on this line skips to that escape,
            // and the remaining pops and pushes of this match are dropped.
            if (!m_.pending.empty() && parent == m_.pending.back().embedding) {
                emit_text(pos_, m_.pending.back().match.first, *parent);
                finish_pending_escape();
                finished_escape = true;
                break;
            }
            if (leaving->escapes && !leaving->escapes->entries.empty() &&
                parent == leaving->escapes->entries.back().embedding && lexer_.blank_context >= 0) {
                into_blank = true;
                left_escapes = leaving->escapes;
                blank_escape = &left_escapes->entries.back();
                frame_ = const_cast<lexer_frame*>(parent);
                break;
            }
            const bool last_before_push = i + 1 == pops && pushes > 0;
            // The frame replaced by the push hands on its branch id and root mark, so a set inside
            // an alternative stays part of the branch and does not complete it.
            if (last_before_push) {
                taken_id = leaving->branch_id;
                taken_root = leaving->branch_root;
                took_over = true;
            } else if (leaving->branch_root || leaving->branch_id != parent->branch_id) {
                branches_.complete_branch(at(match_.second), leaving->branch_id);
            }
            frame_ = const_cast<lexer_frame*>(parent);
        }
        if (finished_escape)
            continue;
        if (!took_over)
            taken_id = frame_->branch_id;

        // Pushes.
        if (into_blank) {
            // The embedded syntax's main context was left before its escape: the text goes on
            // without its rules, still inside the embed, until the escape matches. A set pushes
            // its own targets there instead.
            const SP<escape_set> kept = left_escapes;
            const scope_name* embed_scope = blank_escape->embed_scope;
            const size_t count = kind == rule_set ? entry->target_count : 1;
            for (size_t t = 0; t < count; ++t) {
                const CompiledLexerContext* target =
                    kind == rule_set ? action.targets[t]
                                     : lexer_.contexts[static_cast<size_t>(lexer_.blank_context)];
                // The embed scope goes on the first frame only, since later ones build on their
                // parent's scope, which was made from it.
                frame_ = child(target, kept, t == 0 ? embed_scope : nullptr, taken_id, false, false);
            }
            // Frames are cached, so an empty set of a context onto itself can give back the frame
            // it left; without the exclusion the rule would match here again.
            if (empty && frame_ == current)
                m_.excluded.push_back(static_cast<uint32_t>(rule));
            continue;
        }
        if (pushes > 0) {
            const bool is_branch = kind == rule_branch;
            if (is_branch) {
                taken_id = branch_id;
                taken_root = true;
            }
            const size_t count = is_branch ? 1 : entry->target_count;
            for (size_t t = 0; t < count; ++t) {
                const CompiledLexerContext* target = is_branch ? alternative_target : action.targets[t];
                // A refused target leaves the frame as it is while the match's tokens stay;
                // zero-width pushes are let through here and bounded by push_count_.
                if (frame_->depth >= depth_limit && !empty)
                    continue;
                if (target->back_references)
                    target = instance(target);
                const bool embed_target = kind == rule_embed;
                frame_ = child(target, embed_target ? new_escapes : SP<escape_set>(),
                               embed_target ? action.embed->embed_scope : nullptr, taken_id,
                               t == 0 && taken_root, is_branch && alternative);
            }
            // Comes after the loop, because the search may overwrite the groups that instance
            // reads.
            if (kind == rule_embed)
                escape_search(pos_);
        }
        // An empty match that changed nothing may not match here again.
        if (empty && frame_ == current)
            m_.excluded.push_back(static_cast<uint32_t>(rule));
    }

    if (tokens_.size() > first_token) {
        tokens_[first_token].state = start;
        tokens_[first_token].mark = mark_ ? 1 : 0;
    }
    return frame_;
}

} // namespace

// Numbers stay distinct across threads because fetch_add is atomic; relaxed order is enough as no
// other data is published with them. Zero, the value a line_run holds before its first bump, is
// skipped when the counter wraps.
uint32_t next_search_generation() {
    uint32_t value = search_generation.fetch_add(1, std::memory_order_relaxed) + 1;
    while (value == 0)
        value = search_generation.fetch_add(1, std::memory_order_relaxed) + 1;
    return value;
}

// Storing 0xFFFFFFFF makes the next call compute 0, skip it and return 1.
void set_search_generation_for_test(uint32_t value) {
    search_generation.store(value, std::memory_order_relaxed);
}

// A null start means the root frame. Any other start has to be a lexer_frame, since it is cast
// without a check and the frame's caches are written to.
const lexer_state* CompiledLexer::lex(lexer_scratch& scratch, const lexer_state* start, const char32_t* line,
                                      size_t length, std::vector<token_run>& runs, int64_t position,
                                      branch_record& branches, state_capture& capture) {
    auto* frame =
        const_cast<lexer_frame*>(static_cast<const lexer_frame*>(start != nullptr ? start : root.get()));
    // A line of 16384 code points is still lexed, one of 16385 is not: it is cut into tokens with
    // the start scope, and the start state is returned unchanged, so the next line goes on from
    // there.
    if (frame == nullptr || frame->context == nullptr || length > lexed_line_limit) {
        const size_t first = runs.size();
        cut_token_pieces(line, line + length, start != nullptr ? start->scope : nullptr, runs);
        if (runs.size() > first)
            runs[first].state = start;
        return start;
    }
    // The cast gives null for an empty scratch and for one holding another kind of memory; both
    // get a new line_lexer_memory, which later calls then reuse.
    auto* memory = dynamic_cast<line_lexer_memory*>(scratch.search.get());
    if (memory == nullptr) {
        scratch.search = std::make_unique<line_lexer_memory>();
        memory = static_cast<line_lexer_memory*>(scratch.search.get());
    }
    line_run run(*this, *memory, line, length, runs, position, branches, &capture);
    return run.run(frame);
}
