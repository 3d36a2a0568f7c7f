// The merge view's lexed texts: base, ours and theirs with the merge scopes on the lines each
// region takes from them and on the characters that differ from the base.
#include "corvane/lexed/merge/merge_lines.h"

#include "core/diff/char_diff.h"
#include "corvane/lexed/display/diff_lines.h"
#include "corvane/lexed/text/lex_lines.h"

#include <algorithm>

namespace {

// Colours the three texts by copying: each side is lexed whole, then its tokens go in line order
// into a new list, as lexed between the regions and scoped inside them, and the list replaces the
// lexed one at the end. Within a region the lines are copied first and the character scopes put on
// afterwards, at offsets counted from the region's start. The base is compared with both sides, so
// its tokens collect the changes of each.
struct merge_side {
    explicit merge_side(lexed_file& lexed) : file(&lexed) {}

    lexed_file* file;
    std::vector<lexed_token> tokens;
    // The first line not copied yet. Whoever copies lines by other means must move it past them.
    uint64_t next = 0;

    // Copies the lines before `line` and stops at the end of the file: with next at 4, a call with
    // 7 copies 4, 5 and 6.
    void copy_lines_to(uint64_t line) {
        for (; next < line && next < file->lines.size(); ++next)
            append_line_tokens(*file, next, tokens);
    }
};

// The scoped tokens take the place of the lexed ones; split tokens move the lines' bounds, so the
// line records are counted again (a line ends with the token that holds its line feed).
void replace_tokens(lexed_file& file, std::vector<lexed_token> tokens) {
    // clear() leaves the list's text and its scope slots in place, so the tokens pushed back still
    // read from the same text.
    file.tokens.clear();
    file.tokens.reserve(tokens.size());
    for (const lexed_token& token : tokens)
        file.tokens.push_back(token);
    file.tokens.shrink_to_fit();
    file.lines.clear();
    uint64_t first = 0;
    for (uint64_t at = 0; at < file.tokens.size(); ++at) {
        const lexed_token token = file.tokens[at];
        if (token.ends_line()) {
            // The end is exclusive: line feeds in tokens 2 and 4 give the records {0, 3} and {3,
            // 5}. No tokens are left over, as lex_lines ends every text with a line feed.
            file.lines.push_back({uint32_t(first), uint32_t(at + 1)});
            first = at + 1;
        }
    }
}

} // namespace

void build_merge_lines(lexed_merge& out, substring base, substring ours, substring theirs,
                       character_encoding encoding, const SP<Syntax>& syntax) {
    out = lexed_merge{};
    const ostrel::text_stats ours_stats = ostrel::gather_text_stats(ours);
    const ostrel::text_stats theirs_stats = ostrel::gather_text_stats(theirs);
    const ostrel::text_stats base_stats = ostrel::gather_text_stats(base);
    // A text without line ends also counts as pure CRLF, 0 == 0 == 0, so the sum asks for at least
    // one real CRLF. A single lone LF in one text makes all three keep their line ends, so that
    // they are compared alike.
    const bool crlf = is_pure_crlf(ours_stats) && is_pure_crlf(theirs_stats) && is_pure_crlf(base_stats) &&
                      ours_stats.crlf_count + theirs_stats.crlf_count + base_stats.crlf_count > 0 &&
                      !has_binary_probe_nul(ours) && !has_binary_probe_nul(theirs) &&
                      !has_binary_probe_nul(base);
    const decoded_line_endings mode = crlf ? decoded_line_endings::normalised : decoded_line_endings::kept;
    lex_lines(base, encoding, mode, base.length(), syntax, out.base);
    lex_lines(ours, encoding, mode, ours.length(), syntax, out.ours);
    lex_lines(theirs, encoding, mode, theirs.length(), syntax, out.theirs);
    // Counted from the raw bytes, since normalised text no longer shows which line ends the file
    // had.
    out.base.text_stats = base_stats;
    out.ours.text_stats = ours_stats;
    out.theirs.text_stats = theirs_stats;

    std::string merged;
    ostrel::build_merge_text(base, ours, theirs, merged, out.regions, ostrel::merge_marker_empty_line);
    lex_lines(merged, encoding, mode, merged.size(), syntax, out.merged);

    scope_adder ours_line(*syntax, "diff.inserted.merge-left"),
        ours_char(*syntax, "diff.inserted.char.merge-left");
    scope_adder theirs_line(*syntax, "diff.inserted.merge-right"),
        theirs_char(*syntax, "diff.inserted.char.merge-right");
    scope_adder base_line(*syntax, "diff.deleted.merge-base"),
        base_char(*syntax, "diff.deleted.char.merge-base");
    merge_side base_side(out.base), ours_side(out.ours), theirs_side(out.theirs);
    base_side.tokens.reserve(out.base.tokens.size());
    ours_side.tokens.reserve(out.ours.tokens.size());
    theirs_side.tokens.reserve(out.theirs.tokens.size());

    // The regions must come in line order: next only moves forward, and a region starting before
    // it would have its lines copied twice.
    for (const ostrel::merge_region& region : out.regions) {
        base_side.copy_lines_to(region.base_start);
        ours_side.copy_lines_to(region.ours_start);
        theirs_side.copy_lines_to(region.theirs_start);
        // Taken after the lines before the region are copied, so the character scopes cannot reach
        // them.
        const size_t base_first = base_side.tokens.size();
        for (uint64_t line = region.base_start; line < region.base_start + region.base_count; ++line)
            append_scoped_line(out.base, line, base_line, base_side.tokens);
        base_side.next = region.base_start + region.base_count;
        // Two buffers, because base_text may point into the first and is still read while each
        // side fills the second.
        std::vector<char32_t> base_scratch, side_scratch;
        const code_point_range base_text =
            out.base.compared_text(region.base_start, region.base_count, base_scratch);

        struct side_part {
            merge_side& side;
            uint64_t start, count;
            bool taken;
            scope_adder& line_scope;
            scope_adder& char_scope;
        } const parts[] = {
            {ours_side, region.ours_start, region.ours_count, region.from_ours, ours_line, ours_char},
            {theirs_side, region.theirs_start, region.theirs_count, region.from_theirs, theirs_line,
             theirs_char},
        };
        for (const side_part& part : parts) {
            const code_point_range text = part.side.file->compared_text(part.start, part.count, side_scratch);
            const size_t first = part.side.tokens.size();
            for (uint64_t line = part.start; line < part.start + part.count; ++line) {
                // A side the region does not take keeps its lexed line scopes, but its changed
                // characters are still marked below.
                if (part.taken)
                    append_scoped_line(*part.side.file, line, part.line_scope, part.side.tokens);
                else
                    append_line_tokens(*part.side.file, line, part.side.tokens);
            }
            part.side.next = part.start + part.count;
            if (base_text.size() == 0 && text.size() == 0)
                continue;
            for (const char_diff_hunk& change : intra_line_diff(base_text, text, false, 0)) {
                // The list's size is read again for each change, as scoping part of a token splits
                // it and moves the region's end.
                apply_char_scope(part.side.tokens, first, part.side.tokens.size(), change.new_start,
                                 change.new_start + change.new_count, part.char_scope);
                // Runs once for ours and once for theirs. The offsets count code points, not
                // tokens, so the splits made for ours do not shift those for theirs.
                apply_char_scope(base_side.tokens, base_first, base_side.tokens.size(), change.old_start,
                                 change.old_start + change.old_count, base_char);
            }
        }
    }
    // The lines after the last region, or the whole text when there are no regions.
    base_side.copy_lines_to(out.base.lines.size());
    ours_side.copy_lines_to(out.ours.lines.size());
    theirs_side.copy_lines_to(out.theirs.lines.size());
    // Only now, since the loop reads the lexed files by their first line and token numbers.
    for (merge_side* side : {&base_side, &ours_side, &theirs_side})
        replace_tokens(*side->file, std::move(side->tokens));
}
