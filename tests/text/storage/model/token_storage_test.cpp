// Interning, widths, layout registration and syntax switches of the token storage.
#include "core/memory/memory_arena.h"
#include "text/storage/model/token_storage.h"
#include "text/storage/support/chunk_walk.h"
#include "text/storage/support/storage_fixture.h"
#include "text/storage/support/test_lexer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Checks how the storage cuts text into chunks, shares equal ones through its table, and ties them
// to layouts and a syntax. Chunks are interned, so pointers are compared to tell sharing from mere
// equality; the helper here picks the chunks of one line, its closing line break included. Some
// tests insert text through the lexer and others hand over ready-made runs, which leave nothing to
// relex. The rule that cuts tokens into pieces is tested by itself, without a storage.
std::vector<chunk*> line_chunks(TokenStorage& storage, int line) {
    std::vector<chunk*> out;
    int current = 0;
    for (chunk* c : all_chunks(storage.tree())) {
        if (current == line)
            out.push_back(c);
        if (c->is_line_break())
            ++current;
    }
    return out;
}

TEST(token_storage, new_storage_defaults) {
    storage_fixture f;
    EXPECT_EQ(f.storage.size(), 0);
    EXPECT_EQ(f.storage.tree().first(), f.storage.tree().last());
    EXPECT_EQ(f.storage.encoding, 0u);
    EXPECT_EQ(f.storage.fallback_encoding, 38);
    EXPECT_EQ(f.storage.line_ending_kind, 2) << "LF, the native ending";
    EXPECT_EQ(f.storage.line_ending_unknown, 1);
    // rfind with position 0 can match only at the start, so this checks a prefix and leaves the
    // rest of the selector open.
    EXPECT_EQ(f.storage.spelling_selector_text().rfind("markup.raw, source string.quoted", 0), 0u);
    EXPECT_EQ(f.storage.char_at(-1), 0u);
    EXPECT_EQ(f.storage.char_at(0), 0u);
    EXPECT_EQ(f.loader.realised, 0) << "the lexer is realised on first use";
}

TEST(token_storage, equal_lines_in_equal_states_share_chunks) {
    storage_fixture f;
    EXPECT_EQ(f.storage.table().capacity(), 0u);
    f.insert(0, U"int a = 1;\nint a = 1;\n/* x\nint a = 1;\n*/\n");
    const std::vector<chunk*> first = line_chunks(f.storage, 0);
    EXPECT_EQ(first, line_chunks(f.storage, 1));
    EXPECT_NE(first, line_chunks(f.storage, 3)) << "the same text inside a comment starts in another state";
    EXPECT_EQ(first.front()->state(), f.loader.lexer->initial_state());
    EXPECT_TRUE(first.front()->flags & chunk_flag::lexed_line);
    EXPECT_EQ(f.storage.char_at(4), U'a');
    EXPECT_EQ(f.storage.char_at(f.storage.size()), 0u);
}

TEST(token_storage, chunk_table_grows_from_zero_to_two_on_the_first_chunk) {
    storage_fixture f;
    std::u32string text = U"word";
    token_run run;
    run.begin = text.data();
    run.end = text.data() + text.size();
    run.scope = test_scope("source.test");
    f.storage.insert_runs(f.storage.tree().end_cursor(), 0, &run, 1);
    EXPECT_EQ(f.storage.table().capacity(), 2u);
    EXPECT_EQ(f.storage.table().count(), 1u);
    EXPECT_TRUE(f.storage.relex_points().empty()) << "runs are taken as lexed";
}

// Growing moves the entries a few at a time: a chunk not moved yet is still found, so interning a
// text again makes no second chunk for it, and every chunk is visited once.
TEST(token_storage, chunk_table_finds_every_chunk_while_its_entries_move) {
    storage_fixture f;
    std::vector<std::u32string> words;
    for (int i = 0; i < 5000; ++i) {
        const std::string digits = std::to_string(i);
        words.push_back(U"w" + std::u32string(digits.begin(), digits.end()) + U" ");
    }
    // Runs are filled only after words is complete: a growing vector moves its strings, and short
    // ones may keep their characters inside the string object, so earlier pointers would dangle.
    std::vector<token_run> runs(words.size());
    int64_t length = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        runs[i].begin = words[i].data();
        runs[i].end = words[i].data() + words[i].size();
        runs[i].scope = test_scope("source.test");
        length += int64_t(words[i].size());
    }
    f.storage.insert_runs(f.storage.tree().end_cursor(), 0, runs.data(), runs.size());
    ASSERT_EQ(f.storage.table().count(), words.size());
    // The second copy starts at length, which is 28890: 10000 for the letter and space of 5000
    // words plus 18890 digits. So w0 is found at 0 and at 28890, and both must lead to one chunk.
    f.storage.insert_runs(f.storage.tree().end_cursor(), length, runs.data(), runs.size());
    EXPECT_EQ(f.storage.table().count(), words.size()) << "the same texts, the same chunks";
    int64_t at = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        const chunk* first = f.storage.tree().chunk_at(f.storage.locate(at));
        const chunk* again = f.storage.tree().chunk_at(f.storage.locate(at + length));
        ASSERT_EQ(first, again) << i;
        at += int64_t(words[i].size());
    }
    std::vector<const chunk*> visited;
    f.storage.table().for_each([&](const chunk& c) { visited.push_back(&c); });
    // After sorting, a chunk visited twice would stand beside itself, and unique would then return
    // an earlier end.
    std::sort(visited.begin(), visited.end());
    EXPECT_EQ(std::unique(visited.begin(), visited.end()), visited.end());
    EXPECT_EQ(visited.size(), words.size());
}

TEST(token_storage, widths_come_from_the_measuring_font) {
    storage_fixture f;
    fixed_advance_font font;
    layout_params params;
    params.font = &font;
    f.storage.register_layout(params);
    // The layout was registered while the storage was empty, so these new chunks stay unmeasured
    // until lay_out_dirty runs.
    f.insert(0, U"\tab  cd\n");
    const std::vector<chunk*> chunks = line_chunks(f.storage, 0);
    ASSERT_GE(chunks.size(), 3u);
    EXPECT_EQ(chunks[1]->width, unmeasured_chunk_width) << "measured when the layout places it";
    f.storage.lay_out_dirty();
    EXPECT_EQ(chunks[0]->characters()[0], U'\t');
    EXPECT_EQ(chunks[0]->width, unmeasured_chunk_width) << "a tab advances to its stop, never measured";
    EXPECT_EQ(chunks[1]->width, 8.0f * chunks[1]->count);
    int measurable = 0;
    for (const chunk* c : chunks)
        measurable += c->characters()[0] != U'\t' && !c->is_line_break();

    // Registering a layout with another font measures every chunk again, once, as it lays out.
    const int measured_by_first = font.measured;
    fixed_advance_font other;
    layout_params second;
    second.font = &other;
    // The text is already there, so registering lays it out without a further call. The counts
    // show which font did the work: the new one measured each measurable chunk once, and the first
    // one's count stays put.
    f.storage.register_layout(second);
    EXPECT_EQ(f.storage.measuring_font(), &other);
    EXPECT_EQ(other.measured, measurable) << "every chunk but the tab and the line feed";
    EXPECT_EQ(font.measured, measured_by_first);
    EXPECT_EQ(second.use_count, 1);
}

TEST(token_storage, unregistering_renumbers_the_later_layouts) {
    storage_fixture f;
    f.insert(0, U"a\nb\n");
    fixed_advance_font font;
    layout_params params[3];
    layout_handle handles[3];
    for (int i = 0; i < 3; ++i) {
        params[i].font = &font;
        // The paddings 0, 1 and 2 label the layouts, so the one left at index 0 can be recognised
        // as the former second.
        params[i].pad_above = float(i);
        handles[i] = f.storage.register_layout(params[i]);
        EXPECT_EQ(handles[i].index(), i);
    }
    EXPECT_EQ(f.storage.tree().first()->layouts.size(), 3u);
    // Removing index 0 shifts the others down. Handles already given out must follow, 1 to 0 and 2
    // to 1, and the tree's node must drop its entry for the removed layout as well.
    f.storage.unregister_layout(0);
    EXPECT_EQ(handles[1].index(), 0);
    EXPECT_EQ(handles[2].index(), 1);
    EXPECT_EQ(f.storage.layouts().layouts.size(), 2u);
    EXPECT_EQ(f.storage.layouts().layouts[0].pad_above, 1.0f);
    EXPECT_EQ(f.storage.tree().first()->layouts.size(), 2u);
}

TEST(token_storage, set_syntax) {
    storage_fixture f;
    f.insert(0, U"int a;\n/* b */\n");
    const std::vector<chunk*> before = all_chunks(f.storage.tree());
    f.storage.set_syntax(f.syntax);
    EXPECT_EQ(all_chunks(f.storage.tree()), before) << "the same syntax does nothing";
    EXPECT_EQ(f.loader.realised, 1);

    test_syntax_loader other_loader;
    SP<Syntax> other = make_sp<Syntax>(&other_loader);
    // Another syntax object makes the storage lex its whole text again, now from the new lexer's
    // initial state, while the characters stay the same.
    f.storage.set_syntax(other);
    EXPECT_EQ(other_loader.realised, 1) << "a full storage is lexed again";
    EXPECT_EQ(f.storage.text(0, f.storage.size()), U"int a;\n/* b */\n");
    EXPECT_EQ(all_chunks(f.storage.tree()).front()->state(), other_loader.lexer->initial_state());

    storage_fixture empty;
    empty.storage.set_syntax(other);
    EXPECT_EQ(empty.storage.size(), 0);
    EXPECT_EQ(empty.storage.table().capacity(), 0u);
    EXPECT_EQ(empty.storage.syntax(), other);
    EXPECT_EQ(other_loader.realised, 1) << "an empty storage is only cleared";
}

TEST(token_storage, create_from_runs_takes_runs_as_lexed) {
    test_syntax_loader loader;
    SP<Syntax> syntax = make_sp<Syntax>(&loader);
    std::u32string text = U"x\ny";
    std::vector<token_run> runs;
    // Three pieces result: x, the line feed and y. One line feed gives two lines, and the loader's
    // count stays at 0 because ready-made runs need no lexer.
    cut_token_pieces(text.data(), text.data() + text.size(), test_scope("source.other"), runs);
    auto storage = TokenStorage::create_from_runs(syntax, runs.data(), runs.size());
    EXPECT_EQ(storage->text(0, 3), text);
    EXPECT_EQ(storage->line_count(), 2);
    EXPECT_TRUE(storage->relex_points().empty());
    EXPECT_EQ(loader.realised, 0);
}

// Spaces stay with the word before them, while leading spaces and tabs form pieces of their own.
// In these cases a bracket or slash is split off when a letter follows and a letter, a space or
// the text's start comes before: a(b is cut in three, but a(- and a_(b stay whole. Accented
// letters count as letters, braces do not split, and a piece holds at most 255 characters, so 300
// become 255 and 45.
TEST(token_piece_rule, cuts) {
    struct piece_case {
        std::u32string text;
        std::vector<std::u32string> pieces;
    };
    const piece_case cases[] = {
        {U"ab  cd", {U"ab  ", U"cd"}},
        {U"\t\tx\n", {U"\t\t", U"x", U"\n"}},
        {U"a/b(c)", {U"a", U"/", U"b", U"(", U"c)"}},
        {U"  x", {U"  ", U"x"}},
        {U"//", {U"//"}},
        {std::u32string(300, U'q'), {std::u32string(255, U'q'), std::u32string(45, U'q')}},
        {U"foo  bar", {U"foo  ", U"bar"}},
        {U"\t\ta", {U"\t\t", U"a"}},
        {U"a(b", {U"a", U"(", U"b"}},
        {U"a(-", {U"a(-"}},
        {U"x (y", {U"x ", U"(", U"y"}},
        {U"<tag>x", {U"<", U"tag", U">", U"x"}},
        {U"\u00e9[\u00e8", {U"\u00e9", U"[", U"\u00e8"}},
        {U"a_(b", {U"a_(b"}},
        {U"f{x}", {U"f{x}"}},
    };
    for (const piece_case& c : cases) {
        std::vector<token_run> runs;
        cut_token_pieces(c.text.data(), c.text.data() + c.text.size(), nullptr, runs);
        std::vector<std::u32string> pieces;
        for (const token_run& run : runs)
            pieces.emplace_back(run.begin, run.end);
        EXPECT_EQ(pieces, c.pieces) << std::string(c.text.begin(),
                                                   c.text.begin() + std::min<size_t>(c.text.size(), 20));
    }
}

} // namespace
