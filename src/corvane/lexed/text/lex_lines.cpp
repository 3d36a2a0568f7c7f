// Decoding a text into code points and lexing it line by line, going back to an earlier line
// when a branch that spans lines fails.
#include "corvane/lexed/text/lex_lines.h"

#include "core/text/line_endings.h"
#include "core/text/utf32_decode.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// The code points of bytes in the encoding, detected when it is 0; encoding becomes the one used.
std::vector<char32_t> decode_code_points(substring bytes, character_encoding& encoding) {
    std::vector<char32_t> text(bytes.length() + 2);
    const char* in = bytes.begin;
    char32_t* out = text.data();
    int32_t status = decode_first_block(encoding, encoding_windows_1252, false, in, bytes.end, out,
                                        text.data() + text.size(), true);
    // Only encodings that write more than one code point per byte need more room.
    while (in < bytes.end) {
        const size_t used = size_t(out - text.data());
        const char* before = in;
        text.resize(text.size() * 2 + 16);
        out = text.data() + used;
        status = decode_to_utf32(encoding, encoding_windows_1252, in, bytes.end, out,
                                 text.data() + text.size(), true);
        if (in == before && size_t(out - text.data()) == used)
            break;
    }
    (void)status;
    text.resize(size_t(out - text.data()));
    return text;
}

// A run the lexer cut from the code points at `begin`, as offsets into them.
lexed_token token_of(const token_run& run, const char32_t* begin) {
    return {nullptr,
            uint32_t(run.begin - begin),
            uint32_t(run.end - begin),
            run.scope,
            run.state,
            uint16_t(run.branch_flag | (run.lexed_line ? 0x100 : 0))};
}

} // namespace

lexed_token lexed_token_list::operator[](size_t at) const {
    const packed_token& packed = tokens_[at];
    lexed_token token;
    token.text = text_;
    token.begin = packed.begin;
    token.end = at + 1 < tokens_.size() ? tokens_[at + 1].begin : end_;
    token.scope = scopes_[packed.word >> flag_bits];
    token.state = (packed.word & has_state) ? state_of(at) : nullptr;
    token.flags = uint16_t(packed.word & flag_mask & ~has_state);
    return token;
}

const lexer_state* lexed_token_list::state_of(size_t at) const {
    auto found = std::lower_bound(state_entries_.begin(), state_entries_.end(), at,
                                  [](const state_entry& entry, size_t index) { return entry.token < index; });
    return found != state_entries_.end() && found->token == at ? states_[found->slot] : nullptr;
}

uint32_t lexed_token_list::scope_slot(const scope_name* scope) {
    // Runs of one scope follow each other: the last token's slot is the likeliest.
    if (!tokens_.empty() && scopes_[tokens_.back().word >> flag_bits] == scope)
        return tokens_.back().word >> flag_bits;
    auto [found, added] = scope_slots_.try_emplace(scope, uint32_t(scopes_.size()));
    if (added) {
        if (scopes_.size() >= scope_slot_limit) {
            scope_slots_.erase(found);
            // As full as memory that ran out: the lexing requests end such a text's work with an
            // error and go on.
            throw std::bad_alloc();
        }
        scopes_.push_back(scope);
    }
    return found->second;
}

uint32_t lexed_token_list::state_slot(const lexer_state* state) {
    auto [found, added] = state_slots_.try_emplace(state, uint32_t(states_.size()));
    if (added)
        states_.push_back(state);
    return found->second;
}

uint32_t lexed_token_list::packed_word(const lexed_token& token) {
    return scope_slot(token.scope) << flag_bits | (token.flags & flag_mask & ~has_state) |
           (token.state ? has_state : 0);
}

void lexed_token_list::push_back(const lexed_token& token) {
    assert((tokens_.empty() || token.begin == end_) && "tokens cover the text without gaps");
    packed_token packed;
    packed.begin = token.begin;
    packed.word = packed_word(token);
    if (token.state)
        state_entries_.push_back({uint32_t(tokens_.size()), state_slot(token.state)});
    tokens_.push_back(packed);
    end_ = token.end;
}

void lexed_token_list::set(size_t at, const lexed_token& token) {
    auto found = std::lower_bound(state_entries_.begin(), state_entries_.end(), at,
                                  [](const state_entry& entry, size_t index) { return entry.token < index; });
    const bool had = found != state_entries_.end() && found->token == at;
    if (had && token.state)
        found->slot = state_slot(token.state);
    else if (had)
        state_entries_.erase(found);
    else if (token.state)
        state_entries_.insert(found, {uint32_t(at), state_slot(token.state)});
    tokens_[at].word = packed_word(token);
}

void lexed_token_list::truncate(size_t count) {
    if (count >= tokens_.size())
        return;
    end_ = tokens_[count].begin;
    tokens_.resize(count);
    while (!state_entries_.empty() && state_entries_.back().token >= count)
        state_entries_.pop_back();
}

void lexed_token_list::clear() {
    tokens_.clear();
    state_entries_.clear();
    end_ = 0;
}

void lexed_token_list::shrink_to_fit() {
    tokens_.shrink_to_fit();
    state_entries_.shrink_to_fit();
}

std::vector<token_run> widened_runs(const std::vector<lexed_token>& tokens, std::vector<char32_t>& scratch) {
    size_t size = 0;
    for (const lexed_token& token : tokens)
        size += token.size();
    scratch.resize(size);
    std::vector<token_run> runs;
    runs.reserve(tokens.size());
    char32_t* out = scratch.data();
    for (size_t at = 0; at < tokens.size();) {
        // Neighbouring tokens of one text are copied as one stretch: most tokens are a few code
        // points long.
        size_t stretch_end = at + 1;
        while (stretch_end < tokens.size() && tokens[stretch_end].text == tokens[at].text &&
               tokens[stretch_end].begin == tokens[stretch_end - 1].end)
            ++stretch_end;
        if (tokens[stretch_end - 1].end > tokens[at].begin)
            tokens[at].text->copy(tokens[at].begin, tokens[stretch_end - 1].end, out);
        for (; at < stretch_end; ++at) {
            const lexed_token& token = tokens[at];
            token_run run;
            run.begin = out;
            run.end = out += token.size();
            run.scope = token.scope;
            run.state = token.state;
            run.branch_flag = uint8_t(token.flags & 0xFF);
            run.lexed_line = (token.flags & 0x100) ? 1 : 0;
            runs.push_back(run);
        }
    }
    return runs;
}

std::pair<uint64_t, uint64_t> lexed_file::line_range_text(uint64_t first, uint64_t end) const {
    if (!text || lines.empty())
        return {0, 0};
    end = std::min<uint64_t>(end, lines.size());
    if (first >= end)
        return {0, 0};
    return {tokens[lines[first].first_token].begin, tokens[lines[end - 1].end_token - 1].end};
}

code_point_range lexed_file::compared_text(uint64_t start, uint64_t count,
                                           std::vector<char32_t>& scratch) const {
    const auto [begin, end] = line_range_text(start, start + count);
    if (begin == end)
        return {};
    uint64_t stop = end;
    if (newline_added && start + count >= lines.size())
        --stop;
    const char32_t* widened = text->widened(begin, stop, scratch);
    return {widened, widened + (stop - begin)};
}

bool has_binary_probe_nul(substring bytes) {
    // An empty text may have no buffer at all, and memchr must not be given a null pointer.
    if (bytes.length() == 0)
        return false;
    return std::memchr(bytes.begin, 0, std::min<size_t>(bytes.length(), 8000)) != nullptr;
}

bool is_pure_crlf(const ostrel::text_stats& stats) {
    return stats.cr_count == stats.lf_count && stats.lf_count == stats.crlf_count;
}

void lex_lines(substring bytes, character_encoding encoding, decoded_line_endings newline_mode,
               uint64_t byte_size, const SP<Syntax>& syntax, lexed_file& out) {
    out.tokens.clear();
    out.lines.clear();
    character_encoding used = encoding == encoding_utf8 ? encoding_undefined : encoding;
    std::vector<char32_t> text = decode_code_points(bytes, used);
    if (newline_mode == decoded_line_endings::normalised) {
        int32_t state = line_ending_state_none;
        text.resize(
            size_t(normalise_line_endings(text.data(), text.data() + text.size(), state) - text.data()));
    }
    out.byte_size = byte_size;
    out.encoding = used;
    out.newline_mode = newline_mode;
    out.newline_added = false;
    if (text.empty() || text.back() != U'\n') {
        text.push_back(U'\n');
        out.newline_added = true;
    }
    text.push_back(0);
    out.syntax = syntax;

    // Lexed in the decoded code points; the file keeps them narrow when they fit.
    const char32_t* const begin = text.data();
    const char32_t* const end = begin + text.size() - 1;
    // Room for a token per few characters up front: growing a list of hundreds of thousands of
    // tokens step by step copies it again and again.
    out.lines.reserve(size_t(std::count(begin, end, U'\n')));
    out.tokens.reserve(size_t(end - begin) / 4 + out.lines.capacity() + 16);
    std::lock_guard<std::mutex> lock(syntax->lock());
    Lexer& lexer = realised_lexer(*syntax);
    lexer_scratch scratch;
    branch_record branches;
    state_capture capture;
    std::vector<token_run> runs;
    const lexer_state* state = lexer.initial_state();
    const char32_t* line = begin;
    // A failing branch can send lexing back many times, but never forever.
    size_t rewinds_left = size_t(end - begin) / 8 + 1024;
    while (line < end) {
        const char32_t* line_end = std::find(line, end, U'\n') + 1;
        const int64_t position = line - begin;
        runs.clear();
        branches.on_line_start(position);
        const lexer_state* next =
            lex_line(lexer, scratch, state, line, size_t(line_end - line), runs, position, branches, capture);
        if (branches.rewind_requested() && rewinds_left > 0) {
            --rewinds_left;
            const int64_t target = branches.rewind_target();
            if (target >= 0 && target <= position) {
                // Drop lines from the last back until the first dropped one starts at or before
                // the target; lexing resumes there with the state its first token stored.
                int64_t start = position;
                while (!out.lines.empty() && start > target) {
                    const lexed_line dropped = out.lines.back();
                    out.lines.pop_back();
                    const lexed_token first = out.tokens[dropped.first_token];
                    start = first.begin;
                    state = first.state ? first.state : lexer.initial_state();
                    out.tokens.truncate(dropped.first_token);
                }
                branches.reopen_at(start);
                branches.reset_transient();
                line = begin + start;
                continue;
            }
        }
        branches.reset_transient();
        const uint64_t first = out.tokens.size();
        for (const token_run& run : runs)
            out.tokens.push_back(token_of(run, begin));
        out.lines.push_back({uint32_t(first), uint32_t(out.tokens.size())});
        state = next;
        line = line_end;
    }
    // The room reserved above is kept only as long as lexing needs it: the file stays loaded as
    // long as it is shown, and a text of short tokens leaves most of that room unused.
    out.tokens.shrink_to_fit();
    out.text = std::make_shared<lexed_text>(std::move(text));
    out.tokens.rebase(out.text.get());
}

const scope_name* with_scope(Syntax& syntax, const scope_name* path, substring scope) {
    std::string text = path ? path->text().to_string() : std::string();
    text.append(scope.begin, scope.length());
    text += ' ';
    return realised_lexer(syntax).intern_path(substring(text));
}
