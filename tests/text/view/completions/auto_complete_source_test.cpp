// Ranking the completion list: the empty text, strict mode, exact snippets first, the word row
// limit, transpositions, history, the order against a plain stable sort, narrowing against a full
// recalculation for random typing, and parallel scoring against serial.
#include "text/view/completions/auto_complete_source.h"

#include "core/concurrency/task_scheduler.h"
#include "ui/widgets/filter/quick_panel_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Only the trigger has to be given: {"zeta"} alone stands for a completion-file item with no flags
// and no annotation. The tests fill it by position, so the field order matters.
struct item_desc {
    std::string trigger;
    uint8_t source = completion_source::completion_file;
    uint8_t flags = 0;
    std::string annotation;
};

// Items go in as given, so an entry's number can be compared with its place in descs. The strings
// are copied into the data's arena because an item refers to text through substrings, while descs
// is often a temporary that ends with the calling statement.
SP<auto_complete_source> make_source(const std::vector<item_desc>& descs, bool strict = false,
                                     task_scheduler* scheduler = &global_task_scheduler()) {
    completion_data data;
    for (const item_desc& desc : descs) {
        completion_item item;
        item.trigger = data.arena.copy(substring(desc.trigger));
        item.annotation = data.arena.copy(substring(desc.annotation));
        item.source = desc.source;
        item.flags = desc.flags;
        item.format =
            desc.source == completion_source::snippet ? completion_format::snippet : completion_format::text;
        item.completion =
            desc.source == completion_source::snippet ? data.arena.copy(substring("$1")) : substring();
        data.items.push_back(item);
    }
    SP<auto_complete_source> source = make_auto_complete_source(data, strict);
    // Set before the first set_filter_text, so that the first typed text is already scored with
    // the scheduler under test; a null one asks for serial scoring.
    source->ranking().scheduler = scheduler;
    return source;
}

// A row holds the number of an entry, not its text, so each is looked up in entries(). The texts
// are copied out and stay valid after the next filter change.
std::vector<std::string> shown(auto_complete_source& source) {
    std::vector<std::string> out;
    for (const auto& row : source.rows())
        out.push_back(source.entries()[size_t(row.entry)].display_text().to_string());
    return out;
}

TEST(auto_complete_source, rows_for_typed_text) {
    auto source = make_source({{"zeta"}, {"alpha"}, {"alphabet"}, {"beta"}});
    EXPECT_EQ(shown(*source), (std::vector<std::string>{"zeta", "alpha", "alphabet", "beta"}))
        << "the empty text shows every entry in item order";
    // The result tells how the list was brought up to date: 1 when the new text extends the old
    // one, here the empty text, 0 when it is unchanged, and 2 when it was shortened.
    EXPECT_EQ(source->set_filter_text("alp", 1), 1);
    EXPECT_EQ(shown(*source), (std::vector<std::string>{"alpha", "alphabet"}));
    EXPECT_EQ(source->set_filter_text("alp", 1), 0);
    EXPECT_EQ(source->set_filter_text("al", 1), 2) << "deleting recalculates";

    auto strict = make_source({{"alphabet"}, {"zeta"}, {"alpha"}}, true);
    strict->set_filter_text("alph", 1);
    EXPECT_EQ(shown(*strict), (std::vector<std::string>{"alphabet", "alpha"})) << "strict keeps item order";
    // "alpha" has five characters, as many as the text, so it goes; "alphabet" has eight and
    // stays.
    strict->set_filter_text("alpha", 1);
    EXPECT_EQ(shown(*strict), (std::vector<std::string>{"alphabet"}))
        << "a plain completion exactly as long as the text is not offered";
    // Of the three items only "alphabet" has an l with a b after it, and p, h and a lie between
    // them, so the scattered match is the one being rejected.
    strict->set_filter_text("lb", 1);
    EXPECT_TRUE(shown(*strict).empty()) << "strict: a poor two-character match is not shown";
}

TEST(auto_complete_source, exact_snippets_first_and_eight_word_rows) {
    // The snippet comes last in item order, so it can reach the front row only through its
    // ranking.
    auto source = make_source(
        {{"forEach"}, {"format"}, {"for", completion_source::snippet, completion_item_flag::exact_first}});
    source->set_filter_text("for", 1);
    // An assertion rather than an expectation, because front() on an empty list is undefined.
    ASSERT_FALSE(source->rows().empty());
    EXPECT_EQ(shown(*source).front(), "for");
    EXPECT_EQ(source->rows().front().score, auto_complete_score::exact);

    // All thirteen items match "wor". Of the twelve buffer words eight may be shown, and the
    // completion-file item comes on top of them.
    std::vector<item_desc> words;
    for (int i = 0; i < 12; ++i)
        words.push_back({"word" + std::to_string(i), completion_source::buffer_word});
    words.push_back({"wordfile"});
    auto many = make_source(words);
    many->set_filter_text("wor", 1);
    const std::vector<std::string> rows = shown(*many);
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const std::string& r) { return r != "wordfile"; }),
              8);
    EXPECT_NE(std::find(rows.begin(), rows.end(), "wordfile"), rows.end()) << "other sources are not limited";
}

TEST(auto_complete_source, a_transposition_costs_fifty) {
    // The typed "abdcef" is "abcdef" with c and d exchanged. With transpositions allowed, one of
    // its variants swaps them back and matches the entry in full, so both queries meet the same
    // entry and differ only by the penalty.
    const std::vector<completion_variant> straight = completion_query_variants(U"abcdef", 1, true);
    const std::vector<completion_variant> swapped = completion_query_variants(U"abdcef", 1, true);
    filter_entry entry;
    memory_arena arena(4096, 65536);
    std::u32string scratch;
    make_completion_filter_entry(entry, substring("abcdef"), substring("abcdef"), 0, 0, false, arena,
                                 scratch);
    const auto_complete_row_record record;
    const int32_t direct = score_completion_entry(straight, entry, record, false, completion_scorer_options);
    ASSERT_LT(direct, -200) << "a strong match, so neither is weak";
    // Lower scores rank higher, so the penalty is added: a direct score of -300 would become -250.
    EXPECT_EQ(score_completion_entry(swapped, entry, record, false, completion_scorer_options), direct + 50);
    // With the last argument false only the typed text itself is tried, and "abcdef" has no c
    // after its d.
    EXPECT_EQ(score_completion_entry(completion_query_variants(U"abdcef", 1, false), entry, record, false,
                                     completion_scorer_options),
              auto_complete_score::none)
        << "without transpositions it does not match";
}

// The history maps what was typed to what was then chosen. The keys here start with "pr", not with
// "x.pr", so the lookup has to go by the part after the separator.
TEST(auto_complete_source, history_picks_the_row_chosen_for_the_shortest_key) {
    auto source = make_source({{"print"}, {"printf"}, {"pr", completion_source::snippet, 0, "Print"}});
    recent_entry_list history(16);
    EXPECT_EQ(source->history_row(history), 0) << "no text";
    source->set_filter_text("x.pr", 1);
    // Both keys extend "pr". "prin" has four characters and "print" five, so the choice stored
    // under "prin" wins although it was added first.
    history.add("prin", "printf");
    history.add("print", "print");
    EXPECT_EQ(shown(*source)[size_t(source->history_row(history))], "printf") << "the shortest key wins";
    // This key is shorter still. Its value joins trigger and annotation with a tab, which is how a
    // snippet row is told from another row with the same trigger.
    history.add("pr", "pr\tPrint");
    EXPECT_EQ(shown(*source)[size_t(source->history_row(history))], "pr")
        << "a snippet by trigger and annotation";
}

// Gives 1 to 16 characters, as the remainder runs from 0 to 15. The few letters make matches and
// repeated short words likely, and the capitals and separators bring in word starts. Subtracting
// one from sizeof leaves out the terminating null.
std::string random_word(std::mt19937& rng) {
    static const char alphabet[] = "abcdeABC_.-";
    std::string w;
    const int n = 1 + int(rng() % 16);
    for (int i = 0; i < n; ++i)
        w += alphabet[rng() % (sizeof(alphabet) - 1)];
    return w;
}

std::vector<item_desc> random_items(std::mt19937& rng, int count) {
    std::vector<item_desc> items;
    for (int i = 0; i < count; ++i) {
        // Values 0 to 5, so that owner, word, file and snippet items are mixed. Only snippets get
        // the flag that puts exact matches first.
        const uint8_t source = uint8_t(rng() % 6);
        items.push_back(
            {random_word(rng), source,
             source == completion_source::snippet ? completion_item_flag::exact_first : uint8_t(0)});
    }
    return items;
}

// The expected order is built the slow way: score each entry alone, drop those without a match,
// then sort stably by score only. Ties therefore stay in entry order: scores -5, -9, -5 for
// entries 0, 1, 2 give 1, 0, 2.
TEST(auto_complete_source, ranked_in_the_order_of_a_stable_sort) {
    std::mt19937 rng(7);
    const std::vector<item_desc> items = random_items(rng, 400);
    auto source = make_source(items);
    source->set_filter_text("ab", 1);
    std::vector<auto_complete_source::ranked_entry> expected;
    for (int32_t i = 0; i < int32_t(items.size()); ++i) {
        const int32_t score =
            score_completion_entry(source->variants(), source->entries()[size_t(i)],
                                   source->records()[size_t(i)], false, completion_scorer_options);
        if (score != auto_complete_score::none)
            expected.push_back({score, i});
    }
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& x, const auto& y) { return x.score < y.score; });
    // Sizes must agree before the loop indexes ranked() by the expected count.
    ASSERT_EQ(source->ranked().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(source->ranked()[i].entry, expected[i].entry) << i;
        EXPECT_EQ(source->ranked()[i].score, expected[i].score) << i;
    }
}

// One source lives through sixteen edits and may narrow its earlier result, while a new one is
// built at every step and goes from the empty text straight to the current one. Any entry that
// narrowing loses or scores differently shows up as a difference.
TEST(auto_complete_source, narrowing_shows_what_a_recalculation_shows) {
    std::mt19937 rng(20261215);
    for (int round = 0; round < 20; ++round) {
        const std::vector<item_desc> items = random_items(rng, 300);
        // Rounds 3, 7, 11, 15 and 19 are strict.
        const bool strict = round % 4 == 3;
        auto typed = make_source(items, strict);
        std::string text;
        for (int step = 0; step < 16; ++step) {
            // About one step in five deletes, so narrowing also has to start again from a
            // recalculated list. An empty text always grows.
            if (!text.empty() && rng() % 5 == 0)
                text.pop_back();
            else
                text += "abcdeAB._-"[rng() % (round % 2 ? 7 : 10)];
            typed->set_filter_text(text, 1);
            auto fresh = make_source(items, strict);
            fresh->set_filter_text(text, 1);
            // The same entries in the same rows with the same scores, and the same entries kept for
            // narrowing: weak matches and those a long part's poor score rejected.
            ASSERT_EQ(typed->rows(), fresh->rows()) << "round " << round << " text \"" << text << "\"";
            ASSERT_EQ(typed->ranked(), fresh->ranked()) << "round " << round << " text \"" << text << "\"";
        }
    }
}

TEST(auto_complete_source, parallel_scoring_equals_serial) {
    std::mt19937 rng(99);
    const std::vector<item_desc> items = random_items(rng, 5000);
    auto parallel = make_source(items, false, &global_task_scheduler());
    auto serial = make_source(items, false, nullptr);
    // The texts grow twice, then lose a character, then change in the middle, so narrowing and
    // recalculation are both compared.
    for (const char* text : {"a", "ab", "abc", "ab", "a.b"}) {
        parallel->set_filter_text(text, 1);
        serial->set_filter_text(text, 1);
        ASSERT_EQ(parallel->ranked().size(), serial->ranked().size()) << text;
        for (size_t i = 0; i < serial->ranked().size(); ++i) {
            EXPECT_EQ(parallel->ranked()[i].entry, serial->ranked()[i].entry);
            EXPECT_EQ(parallel->ranked()[i].score, serial->ranked()[i].score);
        }
    }
}

} // namespace

namespace {

TEST(auto_complete_source, widest_rows_are_sampled_widest_first) {
    auto source = make_source({{"ab", completion_source::completion_file, 0, "long annotation"},
                               {"abcdef"},
                               {"abc", completion_source::completion_file, 0, "x"},
                               {"a\u00e9b"}});
    // Starts as true so that the false expected below can only come from the call.
    bool has_details = true;
    std::vector<int32_t> triggers;
    std::vector<int32_t> annotations;
    source->collect_widest_rows(has_details, triggers, annotations);
    EXPECT_FALSE(has_details);
    // In graphemes the triggers measure 2, 6, 3 and 3. The é takes two bytes in UTF-8, so a count
    // of bytes would put row 3 before row 2.
    EXPECT_EQ(triggers, (std::vector<int32_t>{1, 2, 3, 0})) << "by graphemes, equal widths in row order";
    EXPECT_EQ(annotations.front(), 0);
    // Only "abc" reports a definition; one such row is enough to turn has_details on.
    source->definition_count = [](substring trigger) {
        return trigger == substring("abc") ? size_t(1) : size_t(0);
    };
    source->collect_widest_rows(has_details, triggers, annotations);
    EXPECT_TRUE(has_details) << "a definition counts as details";
}

} // namespace
