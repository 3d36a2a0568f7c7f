// Helpers of the diff tests.
#include "support/diff_test_text.h"

#include "support/run_command.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace diff_test {

namespace {

// Gives the diff tests hunks from two sources, a way to apply them, and random input. unified runs
// compute_line_diff and gathers its output through append_buffers, while git_unified runs git on
// temporary files and cuts the result down to hunks with bare headers. git_apply patches a text
// with given hunks through git. source_like_lines and edit_lines build line lists from the
// caller's random engine, so equal seeds give equal lists, and join_lines turns a list into a
// text.
int append_buffers(void* data, const text_span* buffers, int count) {
    auto& out = *static_cast<std::string*>(data);
    for (int i = 0; i < count; ++i)
        out.append(buffers[i].data, size_t(buffers[i].size));
    return 0;
}

} // namespace

std::string unified(const std::string& old_text, const std::string& new_text, uint32_t flags, int context,
                    int inter_hunk_context, int* status) {
    std::string out;
    line_diff_emit_config config;
    config.context_lines = context;
    config.inter_hunk_context = inter_hunk_context;
    const int result =
        compute_line_diff({old_text.data(), int64_t(old_text.size())},
                          {new_text.data(), int64_t(new_text.size())}, flags, config, {&out, append_buffers});
    // The text is returned whatever the result was, so a caller that cares about failure has to
    // pass status.
    if (status)
        *status = result;
    return out;
}

std::string git_unified(const std::string& old_text, const std::string& new_text,
                        const std::vector<std::string>& options) {
    test_support::temp_dir dir;
    test_support::write_file(dir / "old", old_text);
    test_support::write_file(dir / "new", new_text);
    std::vector<std::string> args = {"diff", "--no-index", "--no-indent-heuristic", "--no-color"};
    // The caller's options follow the fixed ones, so where git lets the last option win, they can
    // override them.
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("old");
    args.push_back("new");
    const test_support::command_output out = test_support::git(dir.path(), args);
    // With --no-index git exits with 1 when the files differ, so only higher codes are failures.
    EXPECT_LE(out.exit_code, 1) << out.err;
    // Skips the file header lines before the first hunk. Output without a hunk, as for equal
    // texts, gives an empty string.
    const size_t first = out.out.find("\n@@");
    if (first == std::string::npos)
        return "";
    std::string hunks;
    for (size_t at = first + 1; at < out.out.size();) {
        size_t end = out.out.find('\n', at);
        end = end == std::string::npos ? out.out.size() : end + 1;
        std::string line = out.out.substr(at, end - at);
        // Git may add a function name after the second "@@". In "@@ -1,3 +1,4 @@ int f()" the
        // search finds " @@" at 12, and 15 characters are kept. Lines of the texts themselves
        // start with a space, '+' or '-', so they never match.
        if (line.compare(0, 4, "@@ -") == 0)
            line = line.substr(0, line.find(" @@", 4) + 3) + "\n";
        hunks += line;
        at = end;
    }
    return hunks;
}

std::string git_apply(const std::string& old_text, const std::string& hunks) {
    test_support::temp_dir dir;
    test_support::write_file(dir / "file", old_text);
    // The hunks come without file headers, which git needs to find the file; it strips a/ and b/
    // by default.
    test_support::write_file(dir / "change.patch", "--- a/file\n+++ b/file\n" + hunks);
    const test_support::command_output out =
        test_support::git(dir.path(), {"apply", "--whitespace=nowarn", "change.patch"});
    EXPECT_EQ(out.exit_code, 0) << out.err;
    return test_support::read_file(dir / "file");
}

std::string join_lines(const std::vector<std::string>& lines, bool final_newline) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        text += lines[i];
        // With "a" and "b" the result is "a\nb\n", or "a\nb" without the final newline. An empty
        // list gives an empty text either way.
        if (i + 1 < lines.size() || final_newline)
            text += '\n';
    }
    return text;
}

std::vector<std::string> edit_lines(std::vector<std::string> lines, std::mt19937& random, int edits,
                                    const std::string& tag) {
    // The result runs from 0 to n inclusive, so a position can be just past the last line:
    // insertions then append, and the other cases must allow for it.
    auto pick = [&](size_t n) { return size_t(random() % (n + 1)); };
    for (int e = 0; e < edits; ++e) {
        const size_t at = pick(lines.size());
        const size_t length = 1 + random() % 5;
        switch (random() % 4) {
        case 0:
            // The end is clamped to the list: with 5 lines, at 4 and length 3, only the last line
            // goes.
            lines.erase(lines.begin() + long(at), lines.begin() + long(std::min(lines.size(), at + length)));
            break;
        case 1:
            for (size_t k = 0; k < length; ++k)
                lines.insert(lines.begin() + long(at), tag + std::to_string(random() % 1000));
            break;
        case 2: {
            const size_t from = at >= 8 ? at - 8 : 0;
            // Repeats up to 8 lines that stand before the position; at 3 it repeats the first
            // three. They are copied out first because inserting into a vector invalidates
            // iterators into it.
            std::vector<std::string> copy(lines.begin() + long(from), lines.begin() + long(at));
            lines.insert(lines.begin() + long(at), copy.begin(), copy.end());
            break;
        }
        default:
            if (at < lines.size())
                lines[at] = tag + lines[at];
        }
    }
    return lines;
}

std::vector<std::string> source_like_lines(std::mt19937& random, int functions) {
    static const char* const statements[] = {"    int count = 0;",
                                             "    return result;",
                                             "    }",
                                             "    if (value == nullptr) {",
                                             "        return false;",
                                             "    for (size_t i = 0; i < n; ++i)",
                                             "        total += i;",
                                             "    // Keep the order stable.",
                                             "    ++count;",
                                             ""};
    std::vector<std::string> lines;
    for (int f = 0; f < functions; ++f) {
        lines.push_back("static int function_" + std::to_string(f) + "(int value)");
        lines.push_back("{");
        // Gives 2 to 13 body lines. They come from ten fixed statements, so equal lines recur
        // within and across functions, while the numbered signatures stay unique.
        const int body = 2 + int(random() % 12);
        for (int s = 0; s < body; ++s)
            lines.push_back(statements[random() % (sizeof statements / sizeof *statements)]);
        lines.push_back("}");
        lines.push_back("");
    }
    return lines;
}

} // namespace diff_test
