// Scope queries of the storage: the scope at a position, selector scores and extents, and the
// search for tokens a selector picks.
#include "text/storage/model/token_storage.h"

#include "text/scopes/selectors/scope_selector_cache.h"

#include <algorithm>

namespace {

substring scope_text(const ::scope_name* scope) {
    return scope ? scope->text() : substring();
}

bool is_lone(const chunk& c, char32_t a, char32_t b) {
    return c.count == 1 && (c.characters()[0] == a || c.characters()[0] == b);
}

} // namespace

// The lexer may not exist yet; it is then realised under the syntax's lock, which is not taken
// otherwise.
const ::scope_name* TokenStorage::top_level_scope() {
    Lexer* lexer = syntax_->lexer();
    if (!lexer) {
        std::lock_guard lock(syntax_->lock());
        lexer = &realised_lexer(*syntax_);
    }
    return lexer->top_level_scope();
}

const ::scope_name* TokenStorage::scope_at(int64_t position) {
    position = std::clamp<int64_t>(position, 0, size());
    // The end of the text has no character of its own, so it reports the scope of the last one.
    // Empty text falls through to the top-level scope below.
    if (position > 0 && position == size())
        --position;
    tokenise_to(position);
    const ::scope_name* top = top_level_scope();
    const chunk_cursor c = locate(position);
    return tree_.is_end(c) ? top : tree_.chunk_at(c)->scope;
}

substring TokenStorage::scope_name(int64_t position) {
    return scope_text(scope_at(position));
}

// Reads the scope the chunk holds now, without tokenising or realising a lexer as scope_at does,
// so the result at the end of the text can be null.
const ::scope_name* TokenStorage::scope_at_iterator(const iterator& it) {
    if (tree_.is_end(it.cursor)) {
        const Lexer* lexer = syntax_->lexer();
        return lexer ? lexer->top_level_scope() : nullptr;
    }
    return tree_.chunk_at(it.cursor)->scope;
}

const scope_selector_node* TokenStorage::cached_selector(const std::string& selector) {
    auto found = selector_cache_.find(selector);
    if (found != selector_cache_.end())
        return found->second;
    // A selector with an error is a none node: it keeps scoring 0 without being parsed again.
    const scope_selector_node* node = parse_scope_selector(selector, selector_nodes_, scope_atoms_);
    selector_cache_.emplace(selector, node);
    return node;
}

bool TokenStorage::scope_matches(const scope_selector_node* selector, const ::scope_name* scope) const {
    return selector->match_text(scope_text(scope), scope_atoms_) != 0;
}

// Returns the score itself, where scope_matches only tells whether it is nonzero.
uint64_t TokenStorage::match_selector(int64_t position, const std::string& selector) {
    const ::scope_name* scope = scope_at(position);
    return cached_selector(selector)->match_text(scope_text(scope), scope_atoms_);
}

// Grows the token at the position in both directions while neighbours match the selector. The
// whole text is tokenised first, since the run may reach either end. When false is returned, out
// is unchanged.
bool TokenStorage::selector_extent(int64_t position, const std::string& selector, text_region& out) {
    tokenise_to(size());
    const chunk_cursor c = locate(position);
    if (tree_.is_end(c))
        return false;
    const scope_selector_node* node = cached_selector(selector);
    const chunk* token = tree_.chunk_at(c);
    const bool matched = scope_matches(node, token->scope);
    // A position at the start of a token that doesn't match may still touch a matching run on its
    // left; one inside such a token cannot.
    if (!matched && c.offset != 0)
        return false;
    int64_t start = std::clamp<int64_t>(position, 0, size()) - c.offset;
    // In the unmatched case the region starts empty and grows only backwards. With a matching
    // token at 0 to 3 and position 3 on a space, start and end begin at 3 and the result is 0 to
    // 3.
    int64_t end = matched ? start + token->count : start;
    for (chunk_cursor back = c; !tree_.is_begin(back);) {
        back = tree_.prev_chunk(back);
        const chunk* ch = tree_.chunk_at(back);
        // Chunks without characters must not end the run, whatever their scope.
        if (ch->is_phantom())
            continue;
        if (!scope_matches(node, ch->scope))
            break;
        start -= ch->count;
    }
    if (matched) {
        for (chunk_cursor ahead = tree_.next_chunk(c); !tree_.is_end(ahead);
             ahead = tree_.next_chunk(ahead)) {
            const chunk* ch = tree_.chunk_at(ahead);
            if (ch->is_phantom())
                continue;
            if (!scope_matches(node, ch->scope))
                break;
            end += ch->count;
        }
    }
    // Nothing on the left matched either.
    if (!matched && start == end)
        return false;
    out = {start, end, -1.0};
    return true;
}

text_region TokenStorage::scope_extent(int64_t position, bool at_position) {
    tokenise_to(size());
    position = std::clamp<int64_t>(position, 0, size());
    if (!at_position && position > 0)
        --position;
    const chunk_cursor c = locate(position);
    if (tree_.is_end(c))
        return {0, size(), -1.0};
    const chunk* token = tree_.chunk_at(c);
    const substring prefix = scope_text(token->scope);
    auto continues = [&](const chunk* ch) {
        const substring text = scope_text(ch->scope);
        return text.length() >= prefix.length() && text.view().substr(0, prefix.length()) == prefix.view();
    };
    int64_t start = position - c.offset;
    int64_t end = start + token->count;
    for (chunk_cursor back = c; !tree_.is_begin(back);) {
        back = tree_.prev_chunk(back);
        const chunk* ch = tree_.chunk_at(back);
        if (!continues(ch))
            break;
        start -= ch->count;
    }
    for (chunk_cursor ahead = tree_.next_chunk(c); !tree_.is_end(ahead); ahead = tree_.next_chunk(ahead)) {
        const chunk* ch = tree_.chunk_at(ahead);
        if (!continues(ch))
            break;
        end += ch->count;
    }
    return {start, end, -1.0};
}

// Returns the start of the nearest matching token, or -1. Going forward from 100 with distance 50,
// tokens starting at 100 to 149 are tried. Going backward, the token at the position is tried
// first, whatever the distance, then earlier ones starting after 50.
int64_t TokenStorage::find_selector(int64_t position, const scope_selector& selector, bool forward,
                                    int64_t distance) {
    tokenise_to(forward ? position + distance : position);
    position = std::clamp<int64_t>(position, 0, size());
    chunk_cursor c = locate(position);
    // Start of the token under the cursor, kept in step with c from here on.
    int64_t t = position - c.offset;
    auto matches = [&](const chunk& ch) { return selector.matches_text(scope_text(ch.scope)); };
    if (forward) {
        const int64_t limit = position + distance;
        for (; !tree_.is_end(c); c = tree_.next_text_chunk(c)) {
            const chunk& ch = *tree_.chunk_at(c);
            // A token that began before the position is passed over, so a forward search doesn't
            // return a place behind its origin.
            if (t >= position && matches(ch) && !is_lone(ch, U'/', U' '))
                return t;
            t += ch.count;
            if (t >= limit)
                break;
        }
        return -1;
    }
    const int64_t limit = position - distance;
    for (;;) {
        const chunk* ch = tree_.chunk_at(c);
        if (ch && !ch->is_phantom() && matches(*ch) && !is_lone(*ch, U'/', U'/'))
            return t;
        if (tree_.is_begin(c))
            return -1;
        const chunk_cursor prev = tree_.prev_text_chunk(c);
        const chunk* before = tree_.chunk_at(prev);
        // An unchanged cursor means there is no earlier text.
        if (prev == c || before->is_phantom())
            return -1;
        c = prev;
        t -= before->count;
        if (!(limit < t))
            return -1;
    }
}

// The answer is kept in the token's flags: one bit says that the test was made, the other holds
// its result, so a failed match isn't tested again. A token without a scope doesn't match.
bool token_in_source_code(chunk& token) {
    if (!(token.flags & chunk_flag::indent_tested)) {
        const bool matched = token.scope && source_code_selector().matches_text(token.scope->text());
        token.flags |= chunk_flag::indent_tested | (matched ? chunk_flag::indent_matched : 0);
    }
    return token.flags & chunk_flag::indent_matched;
}
