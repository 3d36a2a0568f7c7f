// Rebuilding a file from chosen line ranges, checked against git applying the same choice as a
// zero-context patch, and re-encoding decoded file versions into their exact bytes.
#include "core/text/line_endings.h"
#include "core/text/utf32_decode.h"
#include "corvane/operations/commands/diff_selection.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using test_support::read_file;
using test_support::temp_dir;
using test_support::write_file;

// The lines of a text, each with its LF (the last one may have none).
std::vector<std::string> lines_with_ends(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // The loop ends with the text, so a final LF adds no empty line: "a\nb" gives "a\n" and "b",
    // "a\n" gives one line, and an empty text gives none.
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        const size_t stop = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, stop - start));
        start = stop;
    }
    return lines;
}

// A text of count lines drawn from a small vocabulary, so that base and source share lines.
std::string random_text(std::mt19937& random, size_t count, const std::string& ending, bool final_ending) {
    // The words include an empty one, one with trailing blanks and one outside ASCII, since blank
    // lines, whitespace and multi-byte characters must all survive a rebuild.
    static const char* const words[] = {"alpha", "beta", "gamma", "", "delta  ", "\xC3\xA9t\xC3\xA9", "x"};
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        // The generator is used directly, without a distribution, because its output is fixed by
        // the C++ standard: a seed gives the same text with any library.
        text += words[random() % std::size(words)];
        // The last line gets its ending on request. If its word is the empty one and no ending is
        // wanted, the text simply stops after the line before and has one line fewer than count.
        if (i + 1 < count || final_ending) {
            text += ending;
        }
    }
    return text;
}

// Ordered, non-overlapping bounds over the two texts. A range holding the source's unterminated
// last line also runs to the base's end, as a diff would give it, and one holding the base's
// unterminated last line also holds the source's.
std::vector<diff_line_bounds> random_bounds(std::mt19937& random, const std::vector<std::string>& base,
                                            const std::vector<std::string>& source) {
    std::vector<diff_line_bounds> bounds;
    uint64_t i = 0;
    uint64_t j = 0;
    while (true) {
        // The gaps in the two texts are drawn separately, so source lines between two ranges are
        // changes that were not chosen and must not appear in the result.
        i += random() % 3;
        j += random() % 3;
        uint64_t removed = random() % 3;
        uint64_t added = random() % 3;
        // A range that neither removes nor adds would make an empty hunk, so it is turned into an
        // insertion of one line.
        if (removed + added == 0) {
            added = 1;
        }
        if (i + removed > base.size() || j + added > source.size()) {
            break;
        }
        diff_line_bounds bound{i, i + removed, j, j + added};
        const bool source_tail = bound.second_end == source.size() && source.back().back() != '\n';
        if (source_tail) {
            // A line without an LF can stand only at the end of the result; a base line kept after
            // it would be glued onto it.
            bound.first_end = base.size();
        } else if (bound.first_end == base.size() && base.back().back() != '\n') {
            // Deleting only an unterminated last line is a case zero-context patches cannot place.
            break;
        }
        bounds.push_back(bound);
        i = bound.first_end;
        j = bound.second_end;
        if (source_tail) {
            break;
        }
    }
    return bounds;
}

// A line without an LF gets one for the patch, followed by the marker that tells git it is not
// part of the file.
void append_patch_line(std::string& patch, char sign, const std::string& line) {
    patch += sign + line;
    if (line.empty() || line.back() != '\n') {
        patch += "\n\\ No newline at end of file\n";
    }
}

// The codes are 'd' to drop every CR, 'a' to put a CR before the final LF, and anything else to
// leave the line alone. Adding does not look for an existing CR, so "x\r\n" becomes "x\r\r\n", and
// the rebuild is held to the same result.
std::string transformed(std::string line, char cr) {
    if (cr == 'd') {
        std::erase(line, '\r');
    } else if (cr == 'a' && !line.empty() && line.back() == '\n') {
        line.insert(line.size() - 1, "\r");
    }
    return line;
}

// The bounds as a zero-context unified diff of the base.
std::string zero_context_patch(const std::vector<diff_line_bounds>& bounds,
                               const std::vector<std::string>& base, const std::vector<std::string>& source,
                               char cr) {
    std::string patch = "--- a/file\n+++ b/file\n";
    int64_t offset = 0;
    for (const diff_line_bounds& b : bounds) {
        const uint64_t removed = b.first_end - b.first_begin;
        const uint64_t added = b.second_end - b.second_begin;
        // Hunk headers count from 1, but one that removes nothing names the line before the
        // insertion. Bounds {1, 1, 0, 1} as the first hunk therefore give "-1,0 +2,1".
        const uint64_t old_start = b.first_begin + (removed > 0 ? 1 : 0);
        const int64_t new_start = static_cast<int64_t>(b.first_begin) + offset + (added > 0 ? 1 : 0);
        patch += "@@ -" + std::to_string(old_start) + "," + std::to_string(removed) + " +" +
                 std::to_string(new_start) + "," + std::to_string(added) + " @@\n";
        for (uint64_t k = b.first_begin; k < b.first_end; ++k) {
            append_patch_line(patch, '-', base[k]);
        }
        for (uint64_t k = b.second_begin; k < b.second_end; ++k) {
            // Only added lines are transformed; removed ones have to match the base byte for byte
            // or git refuses the patch.
            append_patch_line(patch, '+', transformed(source[k], cr));
        }
        // Both counts are unsigned, so they are converted before subtracting; a hunk that removes
        // more than it adds makes the offset smaller.
        offset += static_cast<int64_t>(added) - static_cast<int64_t>(removed);
    }
    return patch;
}

TEST(apply_selected, seeded_selections_rebuild_what_git_apply_gives) {
    temp_dir dir;
    const struct {
        const char* name;
        std::string ending;
        std::string prefix;
    } forms[] = {{"LF", "\n", ""}, {"CRLF", "\r\n", ""}, {"BOM", "\n", "\xEF\xBB\xBF"}};
    for (const auto& form : forms) {
        for (uint32_t seed = 1; seed <= 6; ++seed) {
            std::mt19937 random(seed);
            // The source's line ends differ from the base's in every other seed.
            const std::string base_text = form.prefix + random_text(random, 12, form.ending, seed % 3 != 0);
            // Over the six seeds the base is drawn without a final ending for 3 and 6 and the
            // source for 4. The choice of ending makes a difference in the CRLF form alone, as the
            // other two use LF for both texts.
            const std::string source_text =
                form.prefix + random_text(random, 14, seed % 2 ? form.ending : "\n", seed % 4 != 0);
            const std::vector<std::string> base = lines_with_ends(base_text);
            const std::vector<std::string> source = lines_with_ends(source_text);
            const std::vector<diff_line_bounds> bounds = random_bounds(random, base, source);
            for (const char cr : {'k', 'a', 'd'}) {
                std::vector<uint8_t> rebuilt;
                // Dropping CRs belongs to the line-wise rebuild and adding them to the hunk-wise
                // one, so the last flag means something different in each call.
                if (cr == 'd') {
                    apply_selected_lines(source_text, base_text, bounds, rebuilt, true);
                } else {
                    apply_selected_hunks(source_text, base_text, bounds, rebuilt, cr == 'a');
                }
                // Git changes the file in place, so the base is written afresh for each CR mode.
                write_file(dir / "file", base_text);
                write_file(dir / "patch", zero_context_patch(bounds, base, source, cr));
                // Git does not accept hunks without context unless told to with --unidiff-zero,
                // and nowarn keeps it quiet about trailing blanks and CRs in the added lines.
                const auto applied = test_support::git(
                    dir.path(), {"apply", "--unidiff-zero", "--whitespace=nowarn", "patch"});
                ASSERT_EQ(applied.exit_code, 0)
                    << form.name << " seed " << seed << " " << applied.err << read_file(dir / "patch");
                EXPECT_EQ(std::string(rebuilt.begin(), rebuilt.end()), read_file(dir / "file"))
                    << form.name << " seed " << seed << " cr " << cr;
            }
            {
                // Without CR changes both rebuilds agree.
                std::vector<uint8_t> hunks;
                std::vector<uint8_t> lines;
                apply_selected_hunks(source_text, base_text, bounds, hunks, false);
                apply_selected_lines(source_text, base_text, bounds, lines, false);
                EXPECT_EQ(hunks, lines);
            }
        }
    }
}

TEST(apply_selected, edge_bounds) {
    const std::string base = "a\nb\nc";
    const std::string source = "A\r\nB\r\n";
    // Bounds are half-open and count from 0. {1, 1, 0, 1} keeps "a", copies the source's first
    // line and goes on with "b"; {1, 9, 1, 9} is cut to the lines that exist, leaving "a" and the
    // source's second line without its CR.
    const struct {
        const char* name;
        std::vector<diff_line_bounds> bounds;
        bool drop_cr;
        std::string rebuilt;
    } cases[] = {
        {"no bounds", {}, false, base},
        {"insert before a line", {{1, 1, 0, 1}}, false, "a\nA\r\nb\nc"},
        {"only delete", {{0, 2, 1, 1}}, false, "c"},
        {"the unterminated last line", {{2, 3, 0, 1}}, true, "a\nb\nA\n"},
        {"past both ends", {{1, 9, 1, 9}}, true, "a\nB\n"},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> out;
        apply_selected_lines(source, base, c.bounds, out, c.drop_cr);
        EXPECT_EQ(std::string(out.begin(), out.end()), c.rebuilt) << c.name;
    }
    std::vector<uint8_t> out;
    apply_selected_hunks("x\ny\n", base, {{0, 1, 0, 2}}, out, true);
    EXPECT_EQ(std::string(out.begin(), out.end()), "x\r\ny\r\nb\nc") << "only the copied lines get a CR";
}

// Decodes a file as the diff views do: its characters, an LF when it ends without one, then a 0.
decoded_text decode_file(const std::string& bytes, character_encoding encoding, bool crlf_removed) {
    block_decoder decoder(encoding, encoding_undefined);
    std::u32string text;
    size_t at = 0;
    // The loop runs at least once, so an empty file also passes through the decoder. Longer input
    // is fed in pieces no larger than the room the decoder offers.
    do {
        const size_t n = std::min(bytes.size() - at, decoder.input_room());
        memcpy(decoder.input_space(), bytes.data() + at, n);
        at += n;
        decoder.decode_block(n, false);
        text.append(decoder.decoded_begin(), decoder.decoded_end());
    } while (at < bytes.size());
    // The last call carries no input and only marks the end, so that anything the decoder still
    // holds comes out.
    decoder.decode_block(0, true);
    text.append(decoder.decoded_begin(), decoder.decoded_end());
    decoded_text out;
    // Taken from the decoder and not from the argument, since several cases pass
    // encoding_undefined and leave the choice to it.
    out.encoding = decoder.encoding();
    out.byte_size = bytes.size();
    if (crlf_removed) {
        normalise_line_endings_in_string(text);
        out.line_ending_mode = decoded_line_endings::normalised;
    }
    // The added LF is recorded so that encoding can leave it out again; otherwise "last" would
    // come back with an LF the file never had. An empty text gets none.
    if (!text.empty() && text.back() != U'\n') {
        text.push_back(U'\n');
        out.newline_added = true;
    }
    text.push_back(0);
    out.text = std::make_shared<std::vector<uint32_t>>(text.begin(), text.end());
    return out;
}

TEST(encode_text, a_decoded_file_gives_its_bytes_back) {
    // The UTF-16 rows give their length explicitly, because a string built from the bare literal
    // would end at its first zero byte.
    const struct {
        const char* name;
        std::string bytes;
        character_encoding encoding;
        bool crlf_removed;
    } cases[] = {
        {"UTF-8 without a final LF", "caf\xC3\xA9\nlast", encoding_undefined, false},
        {"UTF-8 with a mark, empty", "\xEF\xBB\xBF", encoding_undefined, false},
        {"CRLF restored", "one\r\ntwo\r\n", encoding_undefined, true},
        {"UTF-16 LE with a mark", std::string("\xFF\xFEh\0i\0\n\0", 8), encoding_undefined, false},
        {"UTF-16 BE lone surrogate", std::string("\xD8\x00\x00z", 4), encoding_utf16_be, false},
        {"Windows 1252", "na\xEFve\n", encoding_windows_1252, false},
        {"GB18030", "\xC4\xE3\x81\x30\x81\x30\n", encoding_gb18030, false},
    };
    for (const auto& c : cases) {
        const decoded_text text = decode_file(c.bytes, c.encoding, c.crlf_removed);
        std::vector<uint8_t> out;
        // With encoding_undefined as the target, the text is expected to go back into the encoding
        // it was decoded from.
        EXPECT_TRUE(encode_text(text, out, encoding_undefined)) << c.name;
        EXPECT_EQ(std::string(out.begin(), out.end()), c.bytes) << c.name;
    }

    // Into another version's encoding; a letter that encoding lacks refuses the bytes.
    decoded_text text = decode_file("\xE2\x82\xAC\n", encoding_utf8, false);
    std::vector<uint8_t> out;
    EXPECT_TRUE(encode_text(text, out, encoding_windows_1252));
    EXPECT_EQ(std::string(out.begin(), out.end()), "\x80\n");
    text = decode_file("\xC4\x80\n", encoding_utf8, false);
    EXPECT_FALSE(encode_text(text, out, encoding_windows_1252)) << "U+0100 has no byte in Windows 1252";
    EXPECT_FALSE(encode_text(decoded_text{}, out, encoding_utf8)) << "no text loaded";
    // The buffer still held the two bytes of the successful conversion above, so this shows that a
    // refusal empties it.
    EXPECT_TRUE(out.empty());
}

} // namespace
