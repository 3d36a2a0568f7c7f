// A file's lexed diff: line ends and encodings reconciled, both sides lexed, the hunks with their
// context, and the inline and side-by-side blocks with the diff scopes.
#include "corvane/lexed/display/diff_lines.h"

#include "core/diff/char_diff.h"
#include "core/diff/diff_lines.h"
#include "core/text/inline_buffer.h"
#include "corvane/lexed/text/lex_lines.h"
#include "corvane/operations/commands/diff_selection.h"

#include <algorithm>
#include <mutex>
#include <span>

namespace {

// Where new line `line` begins, for the symbol lookup; 0 when there is no such line.
uint64_t line_position(const lexed_file& file, uint64_t line) {
    if (line >= file.lines.size() || !file.text)
        return 0;
    // Relies on the line having a token at first_token, whose begin is the line's own start.
    return file.tokens[file.lines[line].first_token].begin;
}

// One adder for each kind of marking. Each keeps a cache of the scopes it has combined, so a
// layout combines a given scope path once and reuses the result for later tokens.
struct inline_scopes {
    explicit inline_scopes(Syntax& syntax)
        : deleted(syntax, "diff.deleted.inline"), deleted_char(syntax, "diff.deleted.char.inline"),
          inserted(syntax, "diff.inserted.inline"), inserted_char(syntax, "diff.inserted.char.inline") {}
    scope_adder deleted, deleted_char, inserted, inserted_char;
};

// The same for two columns, with one more adder for the filler rows.
struct side_scopes {
    explicit side_scopes(Syntax& syntax)
        : deleted(syntax, "diff.deleted.side-by-side"),
          deleted_char(syntax, "diff.deleted.char.side-by-side"),
          inserted(syntax, "diff.inserted.side-by-side"),
          inserted_char(syntax, "diff.inserted.char.side-by-side"), fill(syntax, "diff.fill.side-by-side") {}
    scope_adder deleted, deleted_char, inserted, inserted_char, fill;
};

// The changed code points of a hunk's old and new lines, added to the runs of tokens just
// appended for them.
void mark_changed_characters(const lexed_file& old_file, const lexed_file& new_file,
                             const diff_display_hunk& hunk, bool ignore_whitespace, int layout,
                             std::vector<lexed_token>& old_tokens, size_t old_first, scope_adder& old_scope,
                             std::vector<lexed_token>& new_tokens, size_t new_first, scope_adder& new_scope) {
    // Declared here so that they outlive the two ranges, which may point into them.
    std::vector<char32_t> old_scratch, new_scratch;
    const code_point_range removed = old_file.compared_text(hunk.old_start, hunk.old_count, old_scratch);
    const code_point_range added = new_file.compared_text(hunk.new_start, hunk.new_count, new_scratch);
    // With one side empty the comparison still runs; it is skipped when neither side has text.
    if (removed.size() == 0 && added.size() == 0)
        return;
    const std::vector<char_diff_hunk> changes = intra_line_diff(removed, added, ignore_whitespace, layout);
    // Splitting tokens moves the run's end: each change is applied to the run as it is then.
    for (auto change = changes.rbegin(); change != changes.rend(); ++change) {
        // Change offsets count from the start of the hunk's text on each side, which is where the
        // run begins. A pure insertion has an old_count of 0, and apply_char_scope ignores the
        // empty range that makes.
        apply_char_scope(old_tokens, old_first, old_tokens.size(), change->old_start,
                         change->old_start + change->old_count, old_scope);
        apply_char_scope(new_tokens, new_first, new_tokens.size(), change->new_start,
                         change->new_start + change->new_count, new_scope);
    }
}

// How many unchanged new-side lines may be shown before and after a hunk.
struct walk_limits {
    uint64_t before = 0;
    uint64_t after = 0;
};

walk_limits limits_of(const diff_display_hunk& hunk, bool entire_file, uint64_t new_line_count) {
    if (!entire_file)
        return {hunk.context_before, hunk.context_after};
    const uint64_t end = hunk.new_start + hunk.new_count;
    return {hunk.new_start, new_line_count > end ? new_line_count - end : 0};
}

int32_t line_number(uint64_t line) {
    return int32_t(line);
}

// The empty line after a final line feed: -1 on a side whose line feed was added.
int32_t closing_number(const lexed_file& file) {
    // Line numbers count from zero, so the size is the number just after the last line: 10 lines
    // are 0 to 9 and the closing one is 10.
    return file.newline_added ? -1 : line_number(file.lines.size());
}

// A filler row: a copy of the side's last token (its final line feed) with the fill scope.
lexed_token filler_token(const lexed_file& file, scope_adder& fill) {
    lexed_token token = file.tokens.back();
    token.scope = fill(token.scope);
    return token;
}

// The walk both layouts share: boxes opened where the context of two hunks does not meet,
// context lines before, between and after the hunks (numbered on both sides), the hunks' own rows,
// and the closing pair of line numbers when the box reaches the new text's end. The layout appends
// the rows: open(index, hunk), context(new line, old line), changes(hunk), close(old, new). Walking
// only the hunks of one box gives that box again: a box opens where the context before its first
// hunk does not meet the one before, and the lines of both sides stay level between hunks, so
// the offset between old and new lines at a hunk is the hunk's own.
template <typename Layout>
void walk_boxes(const lexed_diff& diff, std::span<const diff_display_hunk> hunks, Layout& layout) {
    // The first hunk is read below to set the offset, so an empty list has to leave here.
    if (hunks.empty())
        return;
    const uint64_t new_lines = diff.new_side.lines.size();
    int64_t delta = int64_t(hunks[0].old_start) - int64_t(hunks[0].new_start);
    // next is the first new line after the last hunk, after the context that hunk still allows,
    // and shown the first line not yet given to the layout.
    uint64_t next = 0, after = 0, shown = 0;
    bool open = false;
    auto context = [&](uint64_t from, uint64_t to) {
        // The sum is signed because the offset is negative where more lines were inserted than
        // deleted.
        for (uint64_t line = from; line < to && line < new_lines; ++line)
            layout.context(line, uint64_t(int64_t(line) + delta));
    };
    for (size_t index = 0; index < hunks.size(); ++index) {
        const diff_display_hunk& hunk = hunks[index];
        const walk_limits limits = limits_of(hunk, diff.entire_file, new_lines);
        // First the context left over from the previous hunk, cut at this hunk's start so that its
        // lines do not appear as context as well.
        if (open) {
            shown = std::min(hunk.new_start, next + after);
            context(next, shown);
        }
        if (!open || next + after + limits.before < hunk.new_start) {
            layout.open(index, hunk);
            open = true;
            shown = hunk.new_start > limits.before ? hunk.new_start - limits.before : 0;
        }
        context(shown, hunk.new_start);
        layout.changes(hunk);
        next = hunk.new_start + hunk.new_count;
        // Moved on after the hunk's rows and before the next context: replacing 2 old lines by 5
        // new ones lowers the offset by 3.
        delta += int64_t(hunk.old_count) - int64_t(hunk.new_count);
        after = limits.after;
    }
    // Trailing context of the last hunk, cut at the text's end. Reaching that end is what asks for
    // the closing row, which is left out when both sides had their final line feed added.
    const uint64_t end = std::min(next + after, new_lines);
    context(next, end);
    if (end >= new_lines) {
        const int32_t old_number = closing_number(diff.old_side), new_number = closing_number(diff.new_side);
        if (old_number != -1 || new_number != -1)
            layout.close(old_number, new_number);
    }
}

// The rows of the inline boxes into `boxes`, and with `tokens` given the boxes' text as well.
class inline_layout {
public:
    // The scopes are built from diff.syntax even when no tokens are asked for, so callers check
    // that it is set before making a layout.
    inline_layout(const lexed_diff& diff, std::vector<inline_diff_block>& boxes,
                  std::vector<lexed_token>* tokens)
        : diff_(diff), boxes_(boxes), tokens_(tokens), scopes_(*diff.syntax) {}

    void open(size_t index, const diff_display_hunk& hunk) {
        // The pointer is set again with each new box, as growing the vector may move the earlier
        // ones. context, changes and close write through it and need an open before them.
        box_ = &boxes_.emplace_back();
        // The index counts within the hunks being walked. It is the index in the diff's own list
        // when all are walked, as build_diff_lines does.
        box_->first_hunk = index;
        box_->symbol_position = line_position(diff_.new_side, hunk.new_start + 1);
    }
    void context(uint64_t line, uint64_t old_line) {
        // The text of a context row comes from the new side; of the old side just the line number
        // is shown.
        if (tokens_)
            append_line_tokens(diff_.new_side, line, *tokens_);
        box_->old_line_numbers.push_back(line_number(old_line));
        box_->new_line_numbers.push_back(line_number(line));
    }
    void changes(const diff_display_hunk& hunk) {
        // Together with first_hunk this count lets box_hunks find the box's hunks again.
        ++box_->hunk_count;
        // Deleted rows come first, then inserted ones, with -1 on the side that lacks the line.
        // Two old lines at 10 and one new line at 10 give old 10, 11, -1 and new -1, -1, 10.
        for (uint64_t line = hunk.old_start; line < hunk.old_start + hunk.old_count; ++line) {
            box_->old_line_numbers.push_back(line_number(line));
            box_->new_line_numbers.push_back(-1);
        }
        for (uint64_t line = hunk.new_start; line < hunk.new_start + hunk.new_count; ++line) {
            box_->old_line_numbers.push_back(-1);
            box_->new_line_numbers.push_back(line_number(line));
        }
        if (!tokens_)
            return;
        // Old and new lines are marked in runs of their own, then joined.
        std::vector<lexed_token> old_run, new_run;
        for (uint64_t line = hunk.old_start; line < hunk.old_start + hunk.old_count; ++line)
            append_scoped_line(diff_.old_side, line, scopes_.deleted, old_run);
        for (uint64_t line = hunk.new_start; line < hunk.new_start + hunk.new_count; ++line)
            append_scoped_line(diff_.new_side, line, scopes_.inserted, new_run);
        mark_changed_characters(diff_.old_side, diff_.new_side, hunk, diff_.ignore_whitespace, 1, old_run, 0,
                                scopes_.deleted_char, new_run, 0, scopes_.inserted_char);
        // Joined in the order of the row numbers above, so that text and numbers stay in step.
        tokens_->insert(tokens_->end(), old_run.begin(), old_run.end());
        tokens_->insert(tokens_->end(), new_run.begin(), new_run.end());
    }
    void close(int32_t old_number, int32_t new_number) {
        // The closing row adds numbers and no tokens.
        box_->old_line_numbers.push_back(old_number);
        box_->new_line_numbers.push_back(new_number);
    }

private:
    const lexed_diff& diff_;
    std::vector<inline_diff_block>& boxes_;
    std::vector<lexed_token>* tokens_;
    inline_scopes scopes_;
    inline_diff_block* box_ = nullptr;
};

// The rows of the side-by-side boxes into `boxes`, and with `columns` given their text as well.
class side_by_side_layout {
public:
    side_by_side_layout(const lexed_diff& diff, std::vector<side_by_side_diff_block>& boxes,
                        side_by_side_tokens* columns)
        : diff_(diff), boxes_(boxes), columns_(columns), scopes_(*diff.syntax) {}

    void open(size_t index, const diff_display_hunk& hunk) {
        box_ = &boxes_.emplace_back();
        box_->first_hunk = index;
        // Each column looks up its own symbol, as the hunk may start at different lines on the two
        // sides.
        box_->old_symbol_position = line_position(diff_.old_side, hunk.old_start + 1);
        box_->new_symbol_position = line_position(diff_.new_side, hunk.new_start + 1);
    }
    void context(uint64_t line, uint64_t old_line) {
        if (columns_) {
            // Both columns get their own side's text, unlike the inline layout, so old_line has to
            // be the true counterpart of line.
            append_line_tokens(diff_.old_side, old_line, columns_->old_tokens);
            append_line_tokens(diff_.new_side, line, columns_->new_tokens);
        }
        row(side_row_context, line_number(old_line), side_row_context, line_number(line));
    }
    void changes(const diff_display_hunk& hunk) {
        ++box_->hunk_count;
        for (uint64_t line = hunk.old_start; line < hunk.old_start + hunk.old_count; ++line) {
            box_->old_line_kinds.push_back(side_row_deleted);
            box_->old_line_numbers.push_back(line_number(line));
        }
        for (uint64_t line = hunk.new_start; line < hunk.new_start + hunk.new_count; ++line) {
            box_->new_line_kinds.push_back(side_row_inserted);
            box_->new_line_numbers.push_back(line_number(line));
        }
        // Filler rows keep both columns level.
        for (uint64_t row = hunk.old_count; row < hunk.new_count; ++row) {
            box_->old_line_kinds.push_back(side_row_filler_left);
            box_->old_line_numbers.push_back(-1);
        }
        // At most one of the two filler loops runs: 2 deleted and 5 inserted lines give 3 fillers
        // on the left and none on the right.
        for (uint64_t row = hunk.new_count; row < hunk.old_count; ++row) {
            box_->new_line_kinds.push_back(side_row_filler_right);
            box_->new_line_numbers.push_back(-1);
        }
        if (columns_)
            column_changes(hunk, columns_->old_tokens, columns_->new_tokens);
    }
    void close(int32_t old_number, int32_t new_number) {
        row(side_row_context, old_number, side_row_context, new_number);
    }

private:
    void column_changes(const diff_display_hunk& hunk, std::vector<lexed_token>& old_tokens,
                        std::vector<lexed_token>& new_tokens) {
        // The columns may already hold context and earlier hunks; remembering their sizes limits
        // the character marks to this hunk's tokens.
        const size_t old_first = old_tokens.size(), new_first = new_tokens.size();
        for (uint64_t line = hunk.old_start; line < hunk.old_start + hunk.old_count; ++line)
            append_scoped_line(diff_.old_side, line, scopes_.deleted, old_tokens);
        for (uint64_t line = hunk.new_start; line < hunk.new_start + hunk.new_count; ++line)
            append_scoped_line(diff_.new_side, line, scopes_.inserted, new_tokens);
        mark_changed_characters(diff_.old_side, diff_.new_side, hunk, diff_.ignore_whitespace, 0, old_tokens,
                                old_first, scopes_.deleted_char, new_tokens, new_first,
                                scopes_.inserted_char);
        // Filler rows are copies of the side's final line feed.
        for (uint64_t row = hunk.old_count; row < hunk.new_count; ++row)
            old_tokens.push_back(filler_token(diff_.old_side, scopes_.fill));
        for (uint64_t row = hunk.new_count; row < hunk.old_count; ++row)
            new_tokens.push_back(filler_token(diff_.new_side, scopes_.fill));
    }

    // Adds to all four lists at once, which keeps kinds and numbers of both columns at the same
    // length.
    void row(int32_t old_kind, int32_t old_number, int32_t new_kind, int32_t new_number) {
        box_->old_line_kinds.push_back(old_kind);
        box_->old_line_numbers.push_back(old_number);
        box_->new_line_kinds.push_back(new_kind);
        box_->new_line_numbers.push_back(new_number);
    }

    const lexed_diff& diff_;
    std::vector<side_by_side_diff_block>& boxes_;
    side_by_side_tokens* columns_;
    side_scopes scopes_;
    side_by_side_diff_block* box_ = nullptr;
};

// The hunks a built diff's boxes were made from, the ones of box `first_hunk`+`count` when they
// are all there.
std::span<const diff_display_hunk> box_hunks(const lexed_diff& diff, uint64_t first_hunk, uint64_t count) {
    // The list follows the present ignore_whitespace, so the boxes must have been built under that
    // same setting for their indexes to fit.
    const std::vector<diff_display_hunk>& hunks = diff.ignore_whitespace ? diff.whitespace_hunks : diff.hunks;
    // Comparing count with what is left after first_hunk avoids a sum that could overflow; the
    // test before it keeps the subtraction from wrapping.
    if (count == 0 || first_hunk >= hunks.size() || count > hunks.size() - first_hunk || !diff.syntax ||
        !diff.old_side.text || !diff.new_side.text)
        return {};
    return std::span<const diff_display_hunk>(hunks).subspan(first_hunk, count);
}

// Gives the row's own new line, else the nearest one above, else the nearest below, else 0. With
// the numbers -1, 7, -1, -1, 8, row 3 gives 7 and so does row 0. missing is set when the row has
// no number of its own and is never cleared here, so the caller sets it to false first.
int32_t nearest_new_line(const std::vector<int32_t>& numbers, size_t row, bool& missing) {
    if (row < numbers.size() && numbers[row] >= 0)
        return numbers[row];
    missing = true;
    if (row >= numbers.size())
        return 0;
    // Testing before the decrement lets the unsigned index reach 0 and stop there.
    for (size_t at = row + 1; at-- > 0;)
        if (numbers[at] >= 0)
            return numbers[at];
    for (size_t at = row + 1; at < numbers.size(); ++at)
        if (numbers[at] >= 0)
            return numbers[at];
    return 0;
}

// The text of box `index` of the layout into `text`: the walk over the box's own hunks again, its
// rows going to a list of their own.
template <typename Layout, typename Block, typename Text>
void box_text(const lexed_diff& diff, const std::vector<Block>& boxes, size_t index, Text& text) {
    // An index past the boxes leaves the text empty.
    if (index >= boxes.size())
        return;
    const std::span<const diff_display_hunk> hunks =
        box_hunks(diff, boxes[index].first_hunk, boxes[index].hunk_count);
    if (hunks.empty())
        return;
    std::vector<Block> rows;
    // The layout needs boxes to write to, but these rows are thrown away. Using the same walk as
    // build_diff_lines is what keeps the tokens in line with the stored row numbers.
    Layout layout(diff, rows, &text);
    walk_boxes(diff, hunks, layout);
}

void fit_block(std::vector<int32_t>& first, std::vector<int32_t>& second) {
    first.shrink_to_fit();
    second.shrink_to_fit();
}

// The bytes of a lexed side again, for the white-space-ignoring diff.
std::vector<uint8_t> encoded_side(const lexed_file& file) {
    std::vector<uint8_t> bytes;
    encode_text(decoded_side(file), bytes, encoding_undefined);
    return bytes;
}

substring bytes_view(const std::vector<uint8_t>& bytes) {
    // The result points into the vector, which therefore has to outlive it.
    const char* data = reinterpret_cast<const char*>(bytes.data());
    return substring(data, data + bytes.size());
}

} // namespace

decoded_text decoded_side(const lexed_file& file) {
    decoded_text text;
    if (file.text) {
        // A side without text leaves the pointer null. Otherwise the code points are copied, one
        // 32-bit value each.
        text.text = std::make_shared<std::vector<uint32_t>>(file.text->size());
        for (size_t at = 0; at < file.text->size(); ++at)
            (*text.text)[at] = uint32_t(file.text->at(at));
    }
    text.stats = file.text_stats;
    text.byte_size = file.byte_size;
    text.encoding = file.encoding;
    text.newline_added = file.newline_added;
    text.line_ending_mode = file.newline_mode;
    return text;
}

const scope_name* scope_adder::operator()(const scope_name* path) {
    auto found = cache_.find(path);
    if (found != cache_.end())
        return found->second;
    const scope_name* scoped;
    {
        // The syntax lock is taken just for a path not seen before and let go before the cache is
        // written. The cache itself has no lock, so an adder is not to be shared between threads.
        std::lock_guard<std::mutex> lock(syntax_.lock());
        scoped = with_scope(syntax_, path, scope_);
    }
    cache_.emplace(path, scoped);
    return scoped;
}

void append_line_tokens(const lexed_file& file, uint64_t line, std::vector<lexed_token>& out) {
    // A line past the end adds nothing.
    if (line >= file.lines.size())
        return;
    const lexed_line& range = file.lines[line];
    for (uint64_t at = range.first_token; at < range.end_token; ++at)
        out.push_back(file.tokens[at]);
}

void append_scoped_line(const lexed_file& file, uint64_t line, scope_adder& scoped,
                        std::vector<lexed_token>& out) {
    // Marks where the new tokens start, so that those already in the list keep their scopes.
    const size_t first = out.size();
    append_line_tokens(file, line, out);
    for (size_t at = first; at < out.size(); ++at)
        out[at].scope = scoped(out[at].scope);
}

// Gives the code points from begin to end, counted from the start of token `first`, the added
// scope and splits the tokens at the range's edges. With tokens of 4 and 3 code points and the
// range 2 to 5, the first becomes 2 plain and 2 marked, the second 1 marked and 2 plain.
void apply_char_scope(std::vector<lexed_token>& tokens, size_t first, size_t last, uint64_t begin,
                      uint64_t end, scope_adder& scoped) {
    if (begin >= end || first >= last)
        return;
    uint64_t offset = 0;
    for (size_t at = first; at < last && offset < end; ++at) {
        const uint64_t size = tokens[at].size();
        const uint64_t token_begin = offset, token_end = offset + size;
        offset = token_end;
        if (token_end <= begin)
            continue;
        const uint64_t inside_begin = std::max(begin, token_begin), inside_end = std::min(end, token_end);
        // A copy, because the slot is overwritten and the insertion may move the vector's storage.
        lexed_token whole = tokens[at];
        std::vector<lexed_token> pieces;
        if (inside_begin > token_begin) {
            lexed_token before = whole;
            before.end = whole.begin + (inside_begin - token_begin);
            pieces.push_back(before);
        }
        lexed_token inside = whole;
        // The range is in offsets of the run while a token holds positions in the text; the
        // difference to token_begin carries one over to the other.
        inside.begin = whole.begin + (inside_begin - token_begin);
        inside.end = whole.begin + (inside_end - token_begin);
        inside.scope = scoped(whole.scope);
        // Only the first piece keeps what the lexer recorded for the line start.
        if (!pieces.empty()) {
            inside.state = nullptr;
            inside.flags = 0;
        }
        pieces.push_back(inside);
        if (inside_end < token_end) {
            lexed_token after = whole;
            after.begin = inside.end;
            after.state = nullptr;
            after.flags = 0;
            pieces.push_back(after);
        }
        // The first piece takes the old token's place and the others go in right behind it.
        tokens[at] = pieces[0];
        tokens.insert(tokens.begin() + long(at) + 1, pieces.begin() + 1, pieces.end());
        // Steps over the pieces just inserted, whose length is already in offset, and moves the
        // run's end by as many. Otherwise they would be counted twice and the last tokens would
        // drop out of the run.
        at += pieces.size() - 1;
        last += pieces.size() - 1;
    }
}

int32_t inline_diff_block::new_line_at(size_t row, bool& missing) const {
    return nearest_new_line(new_line_numbers, row, missing);
}

int32_t side_by_side_diff_block::new_line_at(size_t row, bool& missing) const {
    return nearest_new_line(new_line_numbers, row, missing);
}

std::vector<diff_display_hunk> compute_display_hunks(substring old_bytes, substring new_bytes,
                                                     bool ignore_whitespace, uint64_t first_line,
                                                     uint64_t end_line) {
    const std::vector<diff_hunk> found = diff_lines(old_bytes, new_bytes, ignore_whitespace);
    std::vector<diff_display_hunk> hunks;
    hunks.reserve(found.size());
    // An empty range, such as 0 to 0, stands for the whole file.
    const bool ranged = first_line < end_line;
    for (const diff_hunk& hunk : found) {
        diff_display_hunk shown{hunk.old_start, hunk.old_count, hunk.new_start, hunk.new_count, 3, 3};
        const uint64_t new_end = hunk.new_start + hunk.new_count;
        if (ranged) {
            if (!(hunk.new_start < end_line && first_line < new_end))
                continue;
            shown.context_before = hunk.new_start > first_line ? hunk.new_start - first_line : 0;
            shown.context_after = end_line > new_end ? end_line - new_end : 0;
        } else if (!hunks.empty()) {
            const uint64_t previous_end = hunks.back().new_start + hunks.back().new_count;
            // A gap of up to 8 lines becomes context in full, so walk_boxes keeps both hunks in
            // one box. After a hunk ending at 20, one at 28 gets 8 lines before; one at 29 keeps 3
            // and opens a box of its own.
            if (previous_end + 8 >= hunk.new_start)
                shown.context_before = hunk.new_start - previous_end;
        }
        hunks.push_back(shown);
    }
    return hunks;
}

const std::vector<diff_display_hunk>& diff_hunks_for_display(lexed_diff& diff) {
    if (!diff.ignore_whitespace)
        return diff.hunks;
    // Computed once and then kept, so switching the option off and on again also keeps any context
    // set on these hunks since.
    if (!diff.whitespace_hunks_ready) {
        // Named variables, since the views passed below point into them during the call.
        const std::vector<uint8_t> old_bytes = encoded_side(diff.old_side);
        const std::vector<uint8_t> new_bytes = encoded_side(diff.new_side);
        diff.whitespace_hunks = compute_display_hunks(bytes_view(old_bytes), bytes_view(new_bytes), true,
                                                      diff.first_line, diff.end_line);
        diff.whitespace_hunks_ready = true;
    }
    return diff.whitespace_hunks;
}

void build_diff_lines(lexed_diff& diff) {
    // Reset ahead of the early return, so a diff without lines to show counts 0.
    diff.deleted_line_count = diff.inserted_line_count = 0;
    // The layouts build scopes from the syntax and read both texts, so this test has to come
    // before they are made.
    if (!diff.has_changes || diff.binary || !diff.syntax || !diff.old_side.text || !diff.new_side.text) {
        diff.inline_blocks.clear();
        diff.side_by_side_blocks.clear();
        return;
    }
    const std::vector<diff_display_hunk>& hunks = diff_hunks_for_display(diff);
    diff.inline_blocks.clear();
    diff.side_by_side_blocks.clear();
    // No token list is passed: the boxes hold line numbers and kinds, and their text is made when
    // inline_block_tokens or side_by_side_block_tokens asks for it.
    inline_layout inline_rows(diff, diff.inline_blocks, nullptr);
    walk_boxes(diff, hunks, inline_rows);
    side_by_side_layout side_rows(diff, diff.side_by_side_blocks, nullptr);
    walk_boxes(diff, hunks, side_rows);
    // The blocks grew line by line; what they hold is kept as long as the diff is shown.
    for (inline_diff_block& block : diff.inline_blocks)
        fit_block(block.old_line_numbers, block.new_line_numbers);
    for (side_by_side_diff_block& block : diff.side_by_side_blocks) {
        fit_block(block.old_line_kinds, block.old_line_numbers);
        fit_block(block.new_line_kinds, block.new_line_numbers);
    }
    // One layout is enough for the counts, as both show the same hunks and a changed line has one
    // row on its side.
    for (const side_by_side_diff_block& block : diff.side_by_side_blocks) {
        diff.deleted_line_count +=
            uint64_t(std::count(block.old_line_kinds.begin(), block.old_line_kinds.end(), 1));
        diff.inserted_line_count +=
            uint64_t(std::count(block.new_line_kinds.begin(), block.new_line_kinds.end(), 0));
    }
}

std::vector<lexed_token> inline_block_tokens(const lexed_diff& diff, size_t block) {
    std::vector<lexed_token> tokens;
    box_text<inline_layout>(diff, diff.inline_blocks, block, tokens);
    return tokens;
}

side_by_side_tokens side_by_side_block_tokens(const lexed_diff& diff, size_t block) {
    side_by_side_tokens columns;
    box_text<side_by_side_layout>(diff, diff.side_by_side_blocks, block, columns);
    return columns;
}

void build_file_diff(lexed_diff& out, substring old_bytes, character_encoding old_encoding,
                     substring new_bytes, character_encoding new_encoding, const SP<Syntax>& syntax,
                     ostrel::newline_normalisation newline, bool ignore_whitespace, uint64_t first_line,
                     uint64_t end_line, bool entire_file, uint32_t limit_state) {
    // Starts from an empty record, so nothing of an earlier diff is left on the early returns.
    out = lexed_diff{};
    out.syntax = syntax;
    out.entire_file = entire_file;
    out.first_line = first_line;
    out.end_line = end_line;
    out.ignore_whitespace = ignore_whitespace;
    out.old_side.text_stats = ostrel::gather_text_stats(old_bytes);
    out.new_side.text_stats = ostrel::gather_text_stats(new_bytes);
    out.limit_state = limit_state;
    // Past a limit the result holds the options and the text statistics, but no texts, hunks or
    // boxes.
    if (limit_state != diff_limit_none)
        return;
    if (has_binary_probe_nul(old_bytes) || has_binary_probe_nul(new_bytes)) {
        out.binary = true;
        // Binary sides get no hunks, so a comparison of the raw bytes tells whether they differ.
        out.has_changes = old_bytes.view() != new_bytes.view();
        return;
    }

    // Line ends: the work tree's CRs go when the index holds the file with LF; two pure-CRLF
    // sides are compared and shown as LF text.
    std::string stripped;
    // The new side's text as it will be lexed: the given bytes, then possibly `stripped`, then
    // possibly `converted`. Both buffers are declared at function level because this view may
    // point into them until the hunks are computed.
    substring new_lexed = new_bytes;
    decoded_line_endings old_mode = decoded_line_endings::kept, new_mode = decoded_line_endings::kept;
    if (ostrel::should_strip_cr(out.old_side.text_stats, out.new_side.text_stats, newline)) {
        stripped.reserve(new_bytes.length());
        for (char c : new_bytes.view())
            if (c != '\r')
                stripped += c;
        new_lexed = stripped;
        new_mode = decoded_line_endings::cr_removed;
    } else if ((out.old_side.text_stats.crlf_count > 0 || out.new_side.text_stats.crlf_count > 0) &&
               is_pure_crlf(out.old_side.text_stats) && is_pure_crlf(out.new_side.text_stats)) {
        // At least one side must contain a CRLF to get here, so two texts without any keep the
        // mode `kept`.
        old_mode = new_mode = decoded_line_endings::normalised;
    }

    // Encodings: a UTF-8 old side is compared with the new side converted to UTF-8, which keeps
    // its own encoding as the one it was read in.
    inline_buffer converted;
    character_encoding new_lexed_encoding = new_encoding;
    bool new_converted = false;
    // Works on the text after CR removal. When the conversion fails, the bytes and their encoding
    // stay as they were.
    if (old_encoding == encoding_utf8 && new_encoding != encoding_utf8 &&
        decode_to_utf8(new_lexed, new_encoding, converted)) {
        new_lexed = substring(converted.data(), converted.size());
        new_lexed_encoding = encoding_utf8;
        new_converted = true;
    }

    // lex_lines gets the whole side to fill in, so the statistics of the original bytes are held
    // aside and put back after it.
    const ostrel::text_stats old_stats = out.old_side.text_stats, new_stats = out.new_side.text_stats;
    lex_lines(old_bytes, old_encoding, old_mode, old_bytes.length(), syntax, out.old_side);
    // The length passed is that of the bytes as given, not of the stripped or converted text.
    lex_lines(new_lexed, new_lexed_encoding, new_mode, new_bytes.length(), syntax, out.new_side);
    out.old_side.text_stats = old_stats;
    out.new_side.text_stats = new_stats;
    if (new_converted)
        out.new_side.encoding = new_encoding;

    // The plain hunks are computed even when white space is ignored, because has_changes rests on
    // them: a file that differs in white space alone still counts as changed.
    out.hunks = compute_display_hunks(old_bytes, new_lexed, false, first_line, end_line);
    if (ignore_whitespace) {
        // Made from the bytes at hand, which spares diff_hunks_for_display from encoding both
        // sides again.
        out.whitespace_hunks = compute_display_hunks(old_bytes, new_lexed, true, first_line, end_line);
        out.whitespace_hunks_ready = true;
    }
    out.has_changes = !out.hunks.empty();
    // Comes last, as it reads has_changes, both lexed sides and the hunks set above.
    build_diff_lines(out);
}
