// Folding rules: indentation folds and scope folds listed over a range, the end of the fold that
// starts at a position, and the start of the innermost fold around a region.
#include "text/buffer/folding/fold_manager.h"

#include "text/buffer/regions/region_ops.h"
#include "text/scopes/names/scope_name_table.h"
#include "text/storage/model/token_storage.h"

#include <algorithm>

namespace {

// Stands for "not resolved yet" in the per-scope rule cache.
const fold_rule* const unresolved_rule = reinterpret_cast<const fold_rule*>(uintptr_t(1));

// A walk over the text tokens of a storage (phantoms passed over); pos is where the token starts.
struct token_walk {
    chunk_tree* tree;
    // Its offset is kept at 0, so the cursor stands for a whole token and pos for that token's
    // start.
    chunk_cursor at;
    int64_t pos = 0;

    // At the token that holds position (the end cursor at the end of the text), aligned to its start.
    token_walk(TokenStorage& storage, int64_t position) : tree(&storage.tree()) {
        // The clamp lets callers pass position - 1 or a position past the end.
        position = std::clamp<int64_t>(position, 0, storage.size());
        at = storage.locate(position);
        // Position 12 in a token that starts at 10 is located with offset 2, which gives pos 10.
        pos = position - at.offset;
        at.offset = 0;
        skip_phantoms();
    }
    bool done() const { return tree->is_end(at); }
    const chunk& token() const { return *tree->chunk_at(at); }
    int64_t end() const { return pos + token().count; }
    void next() {
        pos += token().count;
        at = tree->next_text_chunk(at);
    }
    // False at the first token.
    bool prev() {
        // Steps on a copy, so that at the first token the walk stays where it was. Phantoms are
        // passed without changing pos.
        chunk_cursor c = at;
        while (!tree->is_begin(c)) {
            c = tree->prev_chunk(c);
            const chunk* ch = tree->chunk_at(c);
            if (!ch->is_phantom()) {
                at = c;
                pos -= ch->count;
                return true;
            }
        }
        return false;
    }
    bool is_newline() const { return token().is_line_break(); }

private:
    void skip_phantoms() {
        while (!done() && token().is_phantom())
            at = tree->next_chunk(at);
    }
};

// The indentation state of the line being walked: where the last line with content ended, the
// width of the current line's leading blanks, and whether that line has content yet.
struct indent_tracker {
    int64_t last_content_end = 0;
    uint32_t width = 0;
    bool has_content = false;
    int32_t tab_size = 4;

    // Whether this token holds the first character with content of its line.
    bool feed(const chunk& token, int64_t position) {
        if (token.is_line_break()) {
            // Blank lines leave the last end alone, so a fold closes after its last line with
            // content and not after the empty lines below it.
            if (has_content)
                last_content_end = position;
            width = 0;
            has_content = false;
            return false;
        }
        // The rest of a line with content is ignored, so a line yields true at most once.
        if (has_content)
            return false;
        const char32_t* c = token.characters();
        for (uint32_t i = 0; i < token.count; ++i) {
            if (c[i] == U'\t') {
                // A tab moves to the next multiple of the tab size: with size 4, width 5 becomes
                // (5 / 4 + 1) * 4 = 8. The size must not be 0.
                width = (width / uint32_t(tab_size) + 1) * uint32_t(tab_size);
            } else if (c[i] == U' ') {
                ++width;
            } else {
                has_content = true;
                return true;
            }
        }
        // The token was all blanks, so the width carries over into the next token of the line.
        return false;
    }
};

// A line measured from its start: whether it has content, its width and the scope of its first
// character with content.
struct line_measure {
    bool has_content = false;
    uint32_t width = 0;
    const scope_name* scope = nullptr;
};

// line_start must be the start of a line, as the width is counted from there. A blank line reports
// width 0 and a null scope, so callers check has_content first.
line_measure measure_line(TokenStorage& storage, int64_t line_start, int32_t tab_size) {
    line_measure out;
    indent_tracker tracker;
    tracker.tab_size = tab_size;
    for (token_walk w(storage, line_start); !w.done(); w.next()) {
        if (w.is_newline())
            break;
        if (tracker.feed(w.token(), w.pos)) {
            out.has_content = true;
            out.width = tracker.width;
            out.scope = w.token().scope;
            break;
        }
    }
    return out;
}

// The lower bound keeps the tracker's division by the tab size defined for zero and negative
// settings.
int32_t sane_tab_size(int32_t tab_size) {
    return std::clamp(tab_size, 1, 1024);
}

} // namespace

fold_manager::fold_manager(MetaInfoManager* meta)
    : meta_(meta), atoms_(std::make_unique<atom_table>()), arena_(std::make_unique<memory_arena>(4096, 4096)),
      meta_observer_([this] { reset_caches(); }) {
    // The observer drops the caches, so rules and flags are looked up afresh after the metadata
    // changes.
    if (meta_)
        subscribe(*meta_, meta_observer_);
}

fold_manager::~fold_manager() {
    reset_caches();
}

// The caches depend on each other: scope_rules_ points at rules owned by rule_lists_, whose
// selectors were built with the atom table and the arena. They are dropped together, users first.
void fold_manager::reset_caches() {
    indentation_enabled_.clear();
    scope_rules_.clear();
    rule_lists_.clear();
    atoms_ = std::make_unique<atom_table>();
    arena_ = std::make_unique<memory_arena>(4096, 4096);
}

bool fold_manager::indentation_folding_enabled(const scope_name* scope) {
    if (!meta_ || !scope)
        return true;
    // Indexed by scope id and grown on demand; 0xFF marks a scope not looked up yet.
    if (indentation_enabled_.size() <= scope->id)
        indentation_enabled_.resize(size_t(scope->id) + 1, 0xFF);
    uint8_t& slot = indentation_enabled_[scope->id];
    if (slot == 0xFF) {
        const meta_info_value found = meta_->lookup("indentationFoldingEnabled", scope->text());
        // Only an explicit false turns indentation folding off; a missing setting or one of
        // another type leaves it on.
        slot = found && found->kind() == plist_kind::boolean && !std::get<bool>(found->payload) ? 0 : 1;
    }
    return slot == 1;
}

// Cached by the record's address, so scopes whose lookup gives the same record share one parsed
// list. The payload must be an array, which rule_for_scope checks before calling.
const std::vector<std::unique_ptr<fold_rule>>& fold_manager::rules_of(const meta_info_value& record) {
    auto found = rule_lists_.find(record.get());
    if (found != rule_lists_.end())
        return found->second.rules;
    rule_list& list = rule_lists_[record.get()];
    list.record = record;
    for (const plist_value& item : std::get<std::vector<plist_value>>(record->payload)) {
        if (item.kind() != plist_kind::dict)
            continue;
        const plist_dict& dict = std::get<plist_dict>(item.payload);
        const plist_value* begin = dict.find(plist_keys::begin);
        const plist_value* end = dict.find(plist_keys::end);
        // A rule needs both selectors as strings; an item lacking either is passed over.
        if (!begin || begin->kind() != plist_kind::string || !end || end->kind() != plist_kind::string)
            continue;
        const plist_value* exclude = dict.find(plist_keys::excludeTrailingNewlines);
        // Trailing line feeds are excluded unless the item says false explicitly.
        const bool excludes =
            !exclude || exclude->kind() != plist_kind::boolean || std::get<bool>(exclude->payload);
        list.rules.push_back(std::make_unique<fold_rule>(
            scope_selector(std::get<substring>(begin->payload), *atoms_, *arena_),
            scope_selector(std::get<substring>(end->payload), *atoms_, *arena_), excludes));
    }
    return list.rules;
}

// The first rule in list order whose begin selector matches the scope wins, and the outcome is
// cached per scope id, "no rule" included.
const fold_rule* fold_manager::rule_for_scope(const scope_name* scope) {
    if (!meta_ || !scope)
        return nullptr;
    if (scope_rules_.size() <= scope->id)
        scope_rules_.resize(size_t(scope->id) + 1, unresolved_rule);
    const fold_rule*& slot = scope_rules_[scope->id];
    if (slot != unresolved_rule)
        return slot;
    // Stored ahead of the lookups, so that the early returns below leave "no rule" in the cache.
    slot = nullptr;
    const meta_info_value enabled = meta_->lookup("scopeFoldingEnabled", scope->text());
    if (enabled && enabled->kind() == plist_kind::boolean && !std::get<bool>(enabled->payload))
        return nullptr;
    const meta_info_value scopes = meta_->lookup("foldScopes", scope->text());
    if (!scopes || scopes->kind() != plist_kind::array)
        return nullptr;
    for (const std::unique_ptr<fold_rule>& rule : rules_of(scopes)) {
        if (rule->begin.match_text(scope->text()) != 0) {
            slot = rule.get();
            break;
        }
    }
    return slot;
}

namespace {

// The fold's end moved back over the line feeds right before its closing token, never before floor.
int64_t trim_trailing_newlines(const fold_rule& rule, TokenStorage& storage, int64_t end, int64_t floor) {
    if (!rule.exclude_trailing_newlines)
        return end;
    // The walk begins on the closing token, or at the end of the text for an unclosed fold, and
    // looks backwards. With the closing token at 20, line feeds at 18 and 19 and a floor of 10,
    // the result is 18.
    token_walk w(storage, end);
    while (end > floor && w.prev() && w.is_newline())
        --end;
    return end;
}

} // namespace

// Walks the range run by run, a run being neighbouring tokens of one scope, with one stack for
// scope folds and one for indentation folds. A record is added when its fold opens and gets its
// end through the stored index when it closes, so the records stay in opening order. A fold still
// open when the walk stops keeps -1 as its end. Without metadata, or for an empty range, the list
// is empty.
std::vector<fold_record> fold_manager::list_folds(int32_t tab_size, TokenStorage& storage, int64_t start,
                                                  int64_t end, const region_set& folded) {
    std::vector<fold_record> out;
    if (!meta_)
        return out;
    end = std::min(end, storage.size());
    if (start >= end)
        return out;
    // The walk reads token scopes, so the text must be tokenised up to end first.
    storage.tokenise_to(end);
    struct scope_entry {
        size_t index;
        const fold_rule* rule;
    };
    struct indent_entry {
        // -1 for a level that is tracked but has no record.
        int64_t index;
        uint32_t width;
    };
    std::vector<scope_entry> scopes;
    std::vector<indent_entry> indents;
    indent_tracker tracker;
    tracker.tab_size = sane_tab_size(tab_size);
    int64_t latest_scope_start = 0;

    token_walk w(storage, start);
    size_t fold_cursor = region_set_lower_bound(folded, w.pos);
    while (w.pos < end && !w.done()) {
        const scope_name* run_scope = w.token().scope;
        // Closing is tested where a run starts and opening after it ends, so a run that matches
        // both closes one fold and then opens the next.
        if (!scopes.empty() && scopes.back().rule->end.match_text(run_scope->text()) != 0) {
            fold_record& record = out[scopes.back().index];
            record.region.b = trim_trailing_newlines(*scopes.back().rule, storage, w.pos, record.region.a);
            scopes.pop_back();
        }
        bool last_was_newline = false;
        do {
            const chunk& token = w.token();
            last_was_newline = token.is_line_break();
            if (tracker.feed(token, w.pos) && indentation_folding_enabled(token.scope)) {
                const uint32_t h = tracker.width;
                const int64_t last = tracker.last_content_end;
                if (indents.size() < max_depth &&
                    ((indents.empty() && h > 0) || (!indents.empty() && indents.back().width < h))) {
                    int64_t index = -1;
                    // An indented block right behind a scope fold's opening gets no second record:
                    // if the opening run ends at 10, where the line feed is, last is 10 too. The
                    // level is still pushed, so that later lines compare against the right width.
                    // An indented first line has no header above it and gets no record either.
                    if (last > latest_scope_start) {
                        index = int64_t(out.size());
                        out.push_back({1, {last, -1, -1.0}});
                    }
                    indents.push_back({index, h});
                } else {
                    while (!indents.empty()) {
                        // With levels 4 and 8 open, a line of width 4 closes the 8 and keeps the
                        // 4, a line of width 6 only changes the 8 to 6, and a line of width 0
                        // closes both.
                        const uint32_t below = indents.size() > 1 ? indents[indents.size() - 2].width : 0;
                        if (below < h) {
                            indents.back().width = h;
                            break;
                        }
                        if (indents.back().index >= 0)
                            out[size_t(indents.back().index)].region.b = last;
                        indents.pop_back();
                    }
                }
            }
            w.next();
            // Folded text yields nothing: the walk jumps over it.
            while (fold_cursor < folded.size() && region_begin(folded[fold_cursor]) <= w.pos) {
                const int64_t fold_end = region_end(folded[fold_cursor]);
                ++fold_cursor;
                // Only ever a jump forward; a region that ends at or before the walk is just
                // passed by.
                if (w.pos < fold_end)
                    w = token_walk(storage, fold_end);
            }
        } while (w.pos < end && !w.done() && w.token().scope == run_scope);
        if (scopes.size() < max_depth) {
            if (const fold_rule* rule = rule_for_scope(run_scope)) {
                // When the run ends with a line feed the fold starts before it, so that the line
                // feed is folded too: a line feed at 10 puts the walk at 11 and the start at 10.
                const int64_t at = last_was_newline ? w.pos - 1 : w.pos;
                // The index is that of the record pushed on the next line, so the order of the two
                // pushes matters.
                scopes.push_back({out.size(), rule});
                out.push_back({0, {at, -1, -1.0}});
                latest_scope_start = w.pos;
            }
        }
    }
    return out;
}

// Accepts a position behind a token whose scope opens a fold, or on a line feed whose own scope
// does; these are the two places where list_folds puts a scope fold's start. Any other position
// gives -1. From there it follows nested folds on a stack until the first rule is closed.
int64_t fold_manager::scope_fold_end(TokenStorage& storage, int64_t position) {
    token_walk before(storage, position - 1);
    const fold_rule* first = before.done() ? nullptr : rule_for_scope(before.token().scope);
    int64_t from = position;
    if (!first) {
        token_walk at(storage, position);
        if (at.done() || !at.is_newline() || at.pos != position)
            return -1;
        first = rule_for_scope(at.token().scope);
        if (!first)
            return -1;
        // The line feed is the opening token itself, so the search for the end begins after it.
        from = position + 1;
    }
    std::vector<const fold_rule*> stack{first};
    token_walk w(storage, from);
    // A fold that nothing closes runs to the end of the text.
    int64_t stop = storage.size();
    while (!w.done()) {
        const scope_name* run_scope = w.token().scope;
        if (stack.back()->end.match_text(run_scope->text()) != 0) {
            stack.pop_back();
            if (stack.empty()) {
                stop = w.pos;
                break;
            }
        }
        do
            w.next();
        while (!w.done() && w.token().scope == run_scope);
        if (stack.size() < max_depth)
            if (const fold_rule* rule = rule_for_scope(run_scope))
                stack.push_back(rule);
    }
    return trim_trailing_newlines(*first, storage, stop, position);
}

// A scope fold takes precedence over an indentation fold at the same position. The result is -1
// when no fold starts there, while the end of the text gives itself back.
int64_t fold_manager::fold_end(int32_t tab_size, TokenStorage& storage, int64_t position) {
    const int64_t size = storage.size();
    if (!meta_ || size == 0 || position < 0 || position > size)
        return -1;
    if (position == size)
        return position;
    // The fold may end anywhere further on, so the whole text is tokenised.
    storage.tokenise_to(size);
    if (position > 0) {
        const int64_t scoped = scope_fold_end(storage, position);
        if (scoped != -1)
            return scoped;
    }
    tab_size = sane_tab_size(tab_size);
    token_walk at(storage, position);
    // An indentation fold starts only at a line feed, the one that ends its header line.
    if (at.done() || !at.is_newline() || !indentation_folding_enabled(at.token().scope))
        return -1;
    const line_measure header = measure_line(storage, storage.row_start(storage.row_at(position)), tab_size);
    indent_tracker tracker;
    tracker.tab_size = tab_size;
    // If the next line with content is no deeper than the header, this value comes back and the
    // fold is empty.
    tracker.last_content_end = position;
    for (token_walk w(storage, position + 1); !w.done(); w.next()) {
        // The first line as shallow as the header ends the fold: after a header of width 4, lines
        // of 8, 8 and 4 give the end of the second 8.
        if (tracker.feed(w.token(), w.pos) && indentation_folding_enabled(w.token().scope) &&
            tracker.width <= header.width)
            return tracker.last_content_end;
    }
    return size;
}

// Walks back from the region's start and returns the first fold start it meets: that of a scope
// fold reaching the region's end, or the end of a line shallower than the block. -1 means that
// nothing encloses the region.
int64_t fold_manager::enclosing_fold_start(int32_t tab_size, TokenStorage& storage,
                                           const text_region& region) {
    const int64_t size = storage.size();
    if (!meta_ || size == 0)
        return -1;
    const int64_t a = std::clamp<int64_t>(region_begin(region), 0, size);
    const int64_t b = std::clamp<int64_t>(region_end(region), 0, size);
    if (a == size)
        return a;
    storage.tokenise_to(size);
    tab_size = sane_tab_size(tab_size);

    // The reference width: that of the block a line feed at a opens.
    uint32_t reference = 0;
    // This lets the line that ends at a be the header itself: if its width is 0 and the next line
    // with content has 4, the answer is a.
    if (storage.char_at(a) == U'\n') {
        indent_tracker tracker;
        tracker.tab_size = tab_size;
        for (token_walk w(storage, a + 1); !w.done(); w.next()) {
            if (tracker.feed(w.token(), w.pos)) {
                if (indentation_folding_enabled(w.token().scope))
                    reference = tracker.width;
                break;
            }
        }
    }
    bool raised = false;

    // Whether the line starting at line_start is the header of the block around a.
    auto header_at = [&](int64_t line_start) {
        const line_measure line = measure_line(storage, line_start, tab_size);
        if (!line.has_content || !indentation_folding_enabled(line.scope))
            return false;
        // The reference is raised at most once, by the first deeper line on the way back. From
        // inside a line of width 8 it goes from 0 to 8; an earlier line of 12 then changes
        // nothing, and one of 4 is the header.
        if (!raised && line.width > reference) {
            reference = line.width;
            raised = true;
            return false;
        }
        return line.width < reference;
    };
    // Whether a run starting with this token opens a scope fold reaching b; its start goes to out.
    auto scope_candidate = [&](const token_walk& w, int64_t& out) {
        if (!rule_for_scope(w.token().scope))
            return false;
        // Walking back meets a run at its last token, so its end is where the fold starts, or the
        // line feed itself if the run ends with one.
        const int64_t candidate = w.is_newline() ? w.pos : w.end();
        const int64_t fold_end = scope_fold_end(storage, candidate);
        // Also turns down the -1 of a position without a fold, since b is at least 0.
        if (fold_end >= b) {
            out = candidate;
            return true;
        }
        return false;
    };

    // The end of the line being walked back through: the header's end when its start is reached.
    int64_t line_end = size;
    {
        const int64_t row = storage.row_at(a);
        const int64_t next = storage.row_start(row + 1);
        // A last line without a line feed keeps size as its end. When next equals size, only the
        // final character tells whether the line ended before it.
        if (storage.char_at(a) == U'\n')
            line_end = a;
        else if (next < size || (next == size && storage.char_at(size - 1) == U'\n'))
            line_end = next - 1;
    }
    token_walk w(storage, a);
    if (w.done())
        return -1;
    const scope_name* current = w.token().scope;
    // The run the walk starts in is checked only when it reaches the start of the text.
    bool in_start_run = true;
    int64_t answer = -1;
    while (w.prev()) {
        if (w.token().scope != current) {
            current = w.token().scope;
            in_start_run = false;
            if (scope_candidate(w, answer))
                return answer;
        }
        if (w.is_newline()) {
            // The line just walked through starts behind this line feed, and line_end still holds
            // its end. If it is no header, the line feed becomes the end of the line before.
            if (header_at(w.end()))
                return line_end;
            line_end = w.pos;
        }
    }
    // The first line has no line feed in front of it, so the loop never tested it.
    if (header_at(0))
        return line_end;
    // Here the walk stands on the first token and never left the scope it started in. The opening
    // must not lie after a, or it would not enclose the region.
    if (in_start_run && scope_candidate(w, answer) && answer <= a)
        return answer;
    return -1;
}
