// Token chunks, capture pieces with a bounded stack of open groups, and back-reference texts.
#include "text/syntax/lexer/lexer_tokens.h"

#include "core/text/unicode.h"
#include "text/syntax/lexer/scope_paths.h"

#include <algorithm>
#include <string>

namespace {

// Cuts ranges of a line into tokens that point into the caller's text. A match takes two steps:
// split_match_captures lays its capture groups out as consecutive pieces, then emit_match_pieces
// resolves each piece's path against the frame and appends the tokens. Plain text skips the first
// step and uses the frame's content scope. Tokens are appended by emit_chunks, which needs
// split_token_text to return a point past its start, or the loop would not end. Back-references
// are a separate path that yields interned regex source, not tokens.
void emit_chunks(const char32_t* begin, const char32_t* end, const scope_name* path, uint8_t flag,
                 std::vector<token_run>& tokens) {
    for (const char32_t* p = begin; p < end;) {
        const char32_t* next = split_token_text(p, end);
        token_run token;
        token.begin = p;
        token.end = next;
        token.scope = path;
        token.branch_flag = flag;
        tokens.push_back(token);
        p = next;
    }
}

// Characters a literal text needs escaped inside a regex.
bool needs_escape(char32_t c) {
    // The view built from the literal ends at its terminator, so the null character has to be
    // tested on its own.
    return c == 0 || std::u32string_view(U".[]{}+*?|^$()-,=:!\\").find(c) != std::u32string_view::npos;
}

} // namespace

void emit_text_tokens(int64_t position, const char32_t* begin, const char32_t* end, const lexer_frame& frame,
                      std::vector<token_run>& tokens, state_capture* probe) {
    emit_chunks(begin, end, frame.scope, frame.branch_flag, tokens);
    if (probe != nullptr && probe->position >= position && probe->position < position + (end - begin))
        probe->state = &frame;
}

void emit_line_start_tokens(const lexer_frame& frame, const char32_t* begin, const char32_t* end,
                            std::vector<token_run>& tokens) {
    const size_t first = tokens.size();
    emit_chunks(begin, end, frame.scope, frame.branch_flag, tokens);
    for (size_t i = first; i < tokens.size(); ++i) {
        const bool after_line_feed =
            i > first && tokens[i - 1].end - tokens[i - 1].begin == 1 && *tokens[i - 1].begin == U'\n';
        if (i == first || after_line_feed) {
            tokens[i].state = &frame;
            tokens[i].lexed_line = 1;
        }
    }
}

void emit_match_pieces(scope_name_table& paths, lexer_frame& frame, const std::vector<match_piece>& pieces,
                       std::vector<token_run>& tokens) {
    for (const match_piece& piece : pieces) {
        const scope_name* path = nullptr;
        if (piece.path == nullptr && piece.clear == 0) {
            path = frame.frame_path;
        } else if (piece.path == nullptr && piece.clear < 0) {
            path = paths.intern(substring("", size_t{0}));
        } else {
            // Keyed by path and clear count together: one path may be given with several counts.
            const int64_t key = piece.path == nullptr ? -int64_t{piece.clear}
                                                      : int64_t{piece.path->id} * 512 + (piece.clear + 1);
            // Path id 3 with clear 1 gives key 3 * 512 + 2 = 1538 and with clear -1 gives 1536; a
            // null path with clear 2 gives -2. The cache sits on the frame because frame_path, the
            // base of these paths, is fixed when the frame is made.
            const auto found = frame.capture_paths.find(key);
            if (found != frame.capture_paths.end()) {
                path = found->second;
            } else {
                path = scope_path_concat(paths, scope_path_clear(paths, frame.frame_path, piece.clear),
                                         piece.path);
                if (path == nullptr)
                    path = paths.intern(substring("", size_t{0}));
                frame.capture_paths.emplace(key, path);
            }
        }
        emit_chunks(piece.begin, piece.end, path, frame.branch_flag, tokens);
    }
}

// Sweeps once from match.first to match.second with a stack of open groups, so the pieces come out
// in text order without overlaps. For a match over 0 to 10 with group 1 at 2 to 8 and group 2 at 4
// to 6, the pieces are 0-2 match, 2-4 group 1, 4-6 both, 6-8 group 1 and 8-10 match.
void split_match_captures(uint8_t version, scope_name_table& paths, const scope_name* match_path,
                          size_t capture_count, const scope_name* const* captures, regex_span32 match,
                          const std::vector<regex_span32>& groups, std::vector<match_piece>& pieces,
                          int32_t clear) {
    std::vector<size_t> order;
    for (size_t g = 0; g < std::min(capture_count, groups.size()); ++g) {
        const regex_span32& range = groups[g];
        // A group that starts before the match, as a lookbehind can make it, is dropped; one that
        // only runs past the match end stays and is clipped later.
        const bool inside = range.first != nullptr && range.first < range.second &&
                            range.first >= match.first && range.first < match.second;
        if (inside && captures[g] != nullptr && captures[g]->length != 0)
            order.push_back(g);
    }
    // The sort is stable, so of two groups starting together the lower-numbered, outer one is
    // opened first.
    if (version == 2)
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return groups[a].first < groups[b].first; });
    if (order.empty()) {
        pieces.push_back({match.first, match.second, match_path, clear});
        return;
    }
    struct open_group {
        const char32_t* end;
        const scope_name* path;
    };
    open_group stack[capture_nesting_limit];
    size_t depth = 0;
    const char32_t* at = match.first;
    const auto emit = [&](const char32_t* until, const scope_name* path) {
        if (at < until)
            pieces.push_back({at, until, path, clear});
        at = std::max(at, until);
    };
    const auto innermost = [&] {
        return depth == 0 ? open_group{match.second, match_path} : stack[depth - 1];
    };
    for (size_t g : order) {
        // In group order a later group may start before at; only its part after at is still free
        // to take a scope.
        const char32_t* start = std::max(groups[g].first, at);
        while (depth > 0 && stack[depth - 1].end <= start) {
            emit(stack[depth - 1].end, stack[depth - 1].path);
            --depth;
        }
        const open_group enclosing = innermost();
        emit(std::min(start, enclosing.end), enclosing.path);
        const char32_t* end = std::min(groups[g].second, enclosing.end);
        // Nesting past the stack gives the group no scope of its own; nothing is written past it.
        if (end <= at || depth == capture_nesting_limit)
            continue;
        stack[depth++] = {end, scope_path_append(paths, enclosing.path, captures[g]->text())};
    }
    while (depth > 0) {
        emit(stack[depth - 1].end, stack[depth - 1].path);
        --depth;
    }
    emit(match.second, match_path);
}

const scope_name* substitute_backreferences(scope_name_table& regex_texts, substring pattern,
                                            const std::vector<regex_span32>& groups) {
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c != '\\' || i + 1 >= pattern.size()) {
            out.push_back(c);
            continue;
        }
        const char next = pattern[i + 1];
        // An escaped pair is copied whole, so in \\1 the second backslash cannot start a reference
        // and the 1 stays a literal digit.
        if (next < '0' || next > '9') {
            out.push_back(c);
            out.push_back(next);
            ++i;
            continue;
        }
        size_t digits_end = i + 1;
        uint64_t group = 0;
        while (digits_end < pattern.size() && pattern[digits_end] >= '0' && pattern[digits_end] <= '9') {
            // The cap stops a long digit run from overflowing, and a capped value fails the range
            // check below. All digits are taken, so \10 means group 10, not group 1 and a zero.
            group = std::min<uint64_t>(group * 10 + uint64_t(pattern[digits_end] - '0'), uint64_t{1} << 32);
            ++digits_end;
        }
        i = digits_end - 1;
        if (group == 0 || group > groups.size())
            continue;
        const regex_span32& range = groups[group - 1];
        if (range.first == nullptr || range.second <= range.first)
            continue;
        std::u32string escaped;
        for (const char32_t* p = range.first; p < range.second; ++p) {
            if (needs_escape(*p))
                escaped.push_back(U'\\');
            escaped.push_back(*p);
        }
        out += utf32_to_utf8(u32_range(escaped.data(), escaped.data() + escaped.size()));
    }
    return regex_texts.intern(out);
}
