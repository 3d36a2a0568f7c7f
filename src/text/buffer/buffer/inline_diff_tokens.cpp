// Reading a hunk's old text from the modification tracker and lexing it for its phantom.
#include "text/buffer/buffer/inline_diff_tokens.h"

#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/regions/region_ops.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace {

bool chain_holds(const lexer_state* state, uint32_t branch_id) {
    for (; state; state = state->parent)
        if (state->branch_id == branch_id)
            return true;
    return false;
}

std::vector<size_t> line_starts(const std::u32string& text) {
    std::vector<size_t> starts{0};
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == U'\n')
            starts.push_back(i + 1);
    return starts;
}

// Lexes text line by line from start, going back for fails whose branch was entered inside it.
// Returns the fail branch whose rewind reaches before the text (0 when none did, or when
// stop_outside is false and such rewinds are passed over).
uint32_t lex_text(Lexer& lexer, const lexer_state* start, const std::u32string& text, bool stop_outside,
                  std::vector<token_run>& runs) {
    const std::vector<size_t> starts = line_starts(text);
    std::vector<const lexer_state*> states(starts.size());
    std::vector<size_t> first_runs(starts.size());
    branch_record branches;
    lexer_scratch scratch;
    state_capture capture;
    std::vector<char32_t> line;
    const lexer_state* state = start;
    // Every rewind takes another alternative, so this is never reached by a sound lexer; it keeps a
    // faulty one from looping.
    size_t rewinds_left = starts.size() * 16 + 64;
    for (size_t i = 0; i < starts.size();) {
        states[i] = state;
        first_runs[i] = runs.size();
        const size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
        line.assign(text.begin() + std::ptrdiff_t(starts[i]), text.begin() + std::ptrdiff_t(end));
        line.push_back(0);
        branches.on_line_start(int64_t(starts[i]));
        const size_t before = runs.size();
        state = lex_line(lexer, scratch, state, line.data(), end - starts[i], runs, int64_t(starts[i]),
                         branches, capture);
        // The lexer's pointers go into the line copy; the tokens point into text.
        for (size_t r = before; r < runs.size(); ++r) {
            runs[r].begin = text.data() + starts[i] + (runs[r].begin - line.data());
            runs[r].end = text.data() + starts[i] + (runs[r].end - line.data());
        }
        if (!branches.rewind_requested() || rewinds_left == 0) {
            branches.reset_transient();
            ++i;
            continue;
        }
        --rewinds_left;
        const uint32_t failed = branches.fail_branch;
        const int64_t target = branches.rewind_target();
        branches.reset_transient();
        if (target < 0) {
            if (stop_outside)
                return failed;
            ++i;
            continue;
        }
        const size_t j =
            size_t(std::upper_bound(starts.begin(), starts.end(), size_t(target)) - starts.begin()) - 1;
        runs.resize(first_runs[j]);
        branches.reopen_at(int64_t(starts[j]));
        state = states[j];
        i = j;
    }
    return 0;
}

// The state the old text starts from: the one stored for the start of the line holding the
// hunk's end; after a final line feed, the state after the last line.
const lexer_state* old_text_start_state(TextBuffer& buffer, int64_t line) {
    TokenStorage& storage = buffer.storage();
    const int64_t n = buffer.size();
    if (line < n || n == 0)
        return storage.state_at(line);
    const int64_t last = buffer.line_start(n - 1);
    const lexer_state* state = storage.state_at(last);
    const std::u32string text = buffer.substr(make_region(last, n));
    std::lock_guard<std::mutex> lock(storage.syntax()->lock());
    Lexer& lexer = realised_lexer(*storage.syntax());
    branch_record branches;
    lexer_scratch scratch;
    state_capture capture;
    std::vector<token_run> runs;
    std::vector<char32_t> copy(text.begin(), text.end());
    copy.push_back(0);
    return lex_line(lexer, scratch, state, copy.data(), text.size(), runs, last, branches, capture);
}

// The line of the current text in which the failed branch was entered: the nearest line start at
// or before line whose stored state is outside the branch; -1 when none is.
int64_t branch_entry_line(TextBuffer& buffer, int64_t line, uint32_t branch) {
    int64_t start = std::min(line, buffer.size());
    start = buffer.line_start(start);
    for (;;) {
        if (!chain_holds(buffer.storage().state_at(start), branch))
            return start;
        if (start == 0)
            return -1;
        start = buffer.line_start(start - 1);
    }
}

std::string path_text(const scope_name* scope) {
    std::string text = scope ? std::string(scope->bytes(), scope->length) : std::string();
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

} // namespace

inline_diff_scopes resolve_inline_diff_scopes(TextBuffer& buffer) {
    const SP<Syntax>& syntax = buffer.storage().syntax();
    std::lock_guard<std::mutex> lock(syntax->lock());
    Lexer& lexer = realised_lexer(*syntax);
    return {lexer.intern_path(substring("diff.inserted.inline")),
            lexer.intern_path(substring("diff.inserted.inline diff.inserted.char.inline"))};
}

hunk_old_text collect_hunk_old_text(TextBuffer& buffer, const text_region& hunk) {
    hunk_old_text out;
    modification_tracker& tracker = buffer.tracker();
    const int64_t lo = region_begin(hunk), hi = region_end(hunk);
    // Every start up to the hunk's end valid.
    tracker.find_segment(INT64_MAX);
    size_t i = tracker.find_segment(lo);
    // The reference position reached before segment i.
    int64_t q = 0;
    for (size_t k = i; k-- > 0;) {
        if (!tracker.segment_at(k).is_inserted()) {
            q = tracker.segment_at(k).ref_end();
            break;
        }
    }
    std::u32string run;
    auto add_deleted = [&](int64_t from, int64_t to) {
        run.clear();
        tracker.store().range(from, to - from, run);
        const int64_t at = int64_t(out.text.size());
        out.text += run;
        out.deleted.push_back(make_region(at, int64_t(out.text.size())));
    };
    int64_t end_of_segments = 0;
    for (; i < tracker.segment_count(); ++i) {
        const tracker_segment& seg = tracker.segment_at(i);
        const int64_t s = seg.start, e = seg.start + seg.length();
        end_of_segments = e;
        if (s > hi)
            break;
        const int64_t from = std::max(s, lo), to = std::min(e, hi);
        if (seg.is_inserted()) {
            if (from < to)
                out.inserted.push_back(make_region(from, to));
            continue;
        }
        if (seg.ref_start != q && s >= lo && s <= hi)
            add_deleted(q, seg.ref_start);
        if (from < to)
            out.text += buffer.substr(make_region(from, to));
        q = seg.ref_end();
    }
    if (i == tracker.segment_count() && q < tracker.reference_size() && end_of_segments >= lo &&
        end_of_segments <= hi)
        add_deleted(q, tracker.reference_size());
    return out;
}

std::vector<token_run> lex_hunk_old_text(TextBuffer& buffer, const text_region& hunk,
                                         const std::u32string& text,
                                         const std::vector<text_region>& deleted) {
    const SP<Syntax>& syntax = buffer.storage().syntax();
    const int64_t line = buffer.line_start(region_end(hunk));
    const lexer_state* start = old_text_start_state(buffer, line);

    std::vector<token_run> lexed;
    uint32_t failed = 0;
    {
        std::lock_guard<std::mutex> lock(syntax->lock());
        failed = lex_text(realised_lexer(*syntax), start, text, true, lexed);
    }
    if (failed != 0) {
        // The branch was entered in the current text before the old text: lex again from that
        // line with the current lines in front, and keep only the old text's tokens.
        lexed.clear();
        const int64_t entry = branch_entry_line(buffer, line, failed);
        std::u32string joined;
        const lexer_state* entry_state = start;
        if (entry >= 0 && entry < line) {
            joined = buffer.substr(make_region(entry, line));
            entry_state = buffer.storage().state_at(entry);
        }
        const size_t prefix = joined.size();
        joined += text;
        std::vector<token_run> all;
        {
            std::lock_guard<std::mutex> lock(syntax->lock());
            lex_text(realised_lexer(*syntax), entry_state, joined, false, all);
        }
        for (token_run& r : all) {
            if (size_t(r.begin - joined.data()) < prefix)
                continue;
            r.begin = text.data() + (r.begin - joined.data() - std::ptrdiff_t(prefix));
            r.end = text.data() + (r.end - joined.data() - std::ptrdiff_t(prefix));
            lexed.push_back(r);
        }
    }

    std::vector<token_run> out;
    std::lock_guard<std::mutex> lock(syntax->lock());
    Lexer& lexer = realised_lexer(*syntax);
    std::map<std::pair<const scope_name*, bool>, const scope_name*> paths;
    auto marked = [&](const scope_name* scope, bool in_deleted) {
        auto [it, fresh] = paths.try_emplace({scope, in_deleted}, nullptr);
        if (fresh) {
            std::string text_of = path_text(scope);
            text_of += text_of.empty() ? "diff.deleted.inline" : " diff.deleted.inline";
            if (in_deleted)
                text_of += " diff.deleted.char.inline";
            const scope_name* path = lexer.intern_path(substring(text_of));
            it->second = path ? path : scope;
        }
        return it->second;
    };
    for (const token_run& r : lexed) {
        int64_t b = r.begin - text.data();
        const int64_t e = r.end - text.data();
        bool first_piece = true;
        while (b < e) {
            // The piece up to the next deleted-run boundary.
            int64_t cut = e;
            bool inside = false;
            for (const text_region& d : deleted) {
                if (d.a <= b && b < d.b) {
                    inside = true;
                    cut = std::min(cut, d.b);
                    break;
                }
                if (d.a > b) {
                    cut = std::min(cut, d.a);
                    break;
                }
            }
            token_run piece = r;
            piece.begin = text.data() + b;
            piece.end = text.data() + cut;
            piece.scope = marked(r.scope, inside);
            if (!first_piece) {
                piece.state = nullptr;
                piece.lexed_line = 0;
                piece.mark = 0;
            }
            out.push_back(piece);
            first_piece = false;
            b = cut;
        }
    }
    return out;
}
