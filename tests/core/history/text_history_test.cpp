// Text history against a std::deque model under every flag combination the program uses, the JSON
// round trip, the 128-entry limit, the listeners, and the two repairs: a failed load keeps the
// draft readable, and URL passwords never enter the history.
#include "core/history/text_history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace {

// What the history should hold, kept the plain way.
struct history_model {
    int32_t flags;
    std::deque<std::string> entries;
    std::vector<std::string> edits;

    explicit history_model(int32_t flags) : flags(flags) { reset_edits(); }

    void reset_edits() { edits.assign((flags & text_history::keep_edits) ? 129 : 0, std::string()); }

    void add(const std::string& text) {
        if (flags & text_history::no_duplicates) {
            auto found =
                std::find(entries.begin() + std::min<size_t>(1, entries.size()), entries.end(), text);
            if (found != entries.end())
                entries.erase(found);
        }
        if (((flags & text_history::allow_empty) || !text.empty()) &&
            (entries.empty() || entries.front() != text)) {
            entries.push_front(text);
            if (entries.size() > 128)
                entries.pop_back();
        }
        if (flags & text_history::keep_edits)
            reset_edits();
    }

    std::string get(int32_t index) const {
        if (index < 0)
            return edits[0];
        if ((flags & text_history::keep_edits) && !edits[size_t(index) + 1].empty())
            return edits[size_t(index) + 1];
        return entries[size_t(index)];
    }
};

std::vector<std::string> entries_of(const text_history& h) {
    std::vector<std::string> texts;
    for (size_t i = 0; i < h.size(); ++i)
        texts.push_back(h.get(int32_t(i)));
    return texts;
}

struct counting_listener : history_listener {
    std::vector<bool> calls;
    void history_changed(bool notify) override { calls.push_back(notify); }
};

} // namespace

TEST(text_history, agrees_with_a_deque_model_under_random_adds_edits_and_reads) {
    for (const int32_t flags : {0, 2, 4, 8, 11}) {
        const unsigned seed = 0x5eed0000u + unsigned(flags);
        SCOPED_TRACE("flags " + std::to_string(flags) + ", seed " + std::to_string(seed));
        std::mt19937 random(seed);
        text_history history(flags);
        history_model model(flags);
        const bool edits = flags & text_history::keep_edits;
        for (int step = 0; step < 4000; ++step) {
            const unsigned op = random() % 10;
            if (op < 5) {
                // Few enough texts to repeat often, enough to fill and wrap the ring.
                const unsigned pick = random() % 200;
                const std::string text = pick < 8 ? std::string() : "text " + std::to_string(pick);
                history.add(text);
                model.add(text);
            } else if (op < 7 && edits) {
                const int32_t index = int32_t(random() % (model.entries.size() + 1)) - 1;
                const std::string text = random() % 4 ? "edit " + std::to_string(step) : std::string();
                history.set_edit(index, text);
                model.edits[size_t(index + 1)] = text;
            }
            ASSERT_EQ(history.size(), model.entries.size()) << "step " << step;
            for (int32_t i = edits ? -1 : 0; i < int32_t(model.entries.size()); ++i)
                ASSERT_EQ(history.get(i), model.get(i)) << "step " << step << " index " << i;
        }
    }
}

TEST(text_history, duplicates_and_empty_texts) {
    text_history plain(0);
    for (const char* text : {"a", "a", "b", "a", ""})
        plain.add(text);
    EXPECT_EQ(entries_of(plain), (std::vector<std::string>{"a", "b", "a"}));

    text_history unique(text_history::no_duplicates);
    for (const char* text : {"a", "a", "b", "a"})
        unique.add(text);
    EXPECT_EQ(entries_of(unique), (std::vector<std::string>{"a", "b"}));

    text_history empties(text_history::allow_empty);
    empties.add("");
    empties.add("");
    EXPECT_EQ(entries_of(empties), (std::vector<std::string>{""}));
}

TEST(text_history, the_129th_text_drops_the_oldest) {
    text_history history(0);
    for (int i = 0; i < 129; ++i)
        history.add("t" + std::to_string(i));
    EXPECT_EQ(history.size(), 128u);
    EXPECT_EQ(history.get(0), "t128");
    EXPECT_EQ(history.get(127), "t1");
    EXPECT_EQ(history.to_value().elements().size(), 128u);
}

TEST(text_history, json_round_trip_keeps_the_order_and_skips_what_it_cannot_hold) {
    text_history history(text_history::keep_edits | text_history::no_duplicates);
    for (const char* text : {"oldest", "middle", "newest"})
        history.add(text);
    history.add(std::string(70000, 'x'));
    const value saved = history.to_value();
    ASSERT_TRUE(saved.is_array());
    EXPECT_EQ(saved.elements().size(), 3u) << "texts over 65535 bytes are left out";

    value::array with_others = saved.elements();
    with_others.insert(with_others.begin() + 1, value(42));
    with_others.push_back(value(nullptr));
    text_history loaded(text_history::keep_edits | text_history::no_duplicates);
    counting_listener listener;
    loaded.add_listener(&listener);
    ASSERT_TRUE(loaded.from_value(value(with_others)));
    EXPECT_EQ(entries_of(loaded), (std::vector<std::string>{"newest", "middle", "oldest"}));
    EXPECT_EQ(loaded.get(-1), "");
    EXPECT_TRUE(loaded.to_value().equals(saved));
    EXPECT_EQ(listener.calls, (std::vector<bool>{true}));
    loaded.remove_listener(&listener);
}

TEST(text_history, edits_stand_in_until_the_next_add_and_listeners_hear_every_change) {
    text_history history(11);
    counting_listener listener;
    history.add_listener(&listener);
    for (const char* text : {"a", "b", "c", "d", "e"})
        history.add(text);
    history.set_edit(3, "b edited");
    history.set_edit(-1, "draft");
    EXPECT_EQ(history.get(3), "b edited");
    EXPECT_EQ(history.get(-1), "draft");
    history.add("f");
    EXPECT_EQ(history.get(3), "c");
    EXPECT_EQ(history.get(-1), "");
    EXPECT_EQ(listener.calls, std::vector<bool>(6, false)) << "flag 1 quiets the notices";
    history.remove_listener(&listener);
}

TEST(text_history, a_failed_load_empties_the_history_but_keeps_the_draft_readable) {
    text_history history(11);
    history.add("kept?");
    history.set_edit(-1, "draft");
    counting_listener listener;
    history.add_listener(&listener);
    EXPECT_FALSE(history.from_value(value("not an array")));
    EXPECT_EQ(history.size(), 0u);
    EXPECT_EQ(history.get(-1), "");
    history.set_edit(-1, "typing again");
    EXPECT_EQ(history.get(-1), "typing again");
    EXPECT_TRUE(listener.calls.empty());
    history.remove_listener(&listener);
}

TEST(text_history, a_url_keeps_its_user_but_never_its_password) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://user:token@example.com/repo.git", "https://user@example.com/repo.git"},
        {"https://user:@example.com/repo.git", "https://user@example.com/repo.git"},
        {"https://:token@example.com", "https://@example.com"},
        {"ssh://git:pa:ss@host:22/path", "ssh://git@host:22/path"},
        {"https://user@example.com/a:b@c", "https://user@example.com/a:b@c"},
        {"https://example.com:8443/repo", "https://example.com:8443/repo"},
        {"git@example.com:owner/repo.git", "git@example.com:owner/repo.git"},
        {"clone https://a:b@h/x and http://c:d@i?q", "clone https://a@h/x and http://c@i?q"},
        {"://user:secret@host", "://user:secret@host"},
        {"plain text: not@a url", "plain text: not@a url"},
    };
    for (const auto& [typed, stored] : cases) {
        text_history history(0);
        history.add(typed);
        EXPECT_EQ(history.get(0), stored) << typed;
    }
}
