// The key-sequence matcher: waiting on prefixes, later bindings first, contexts, the any-character
// entry, exact modifiers, no bindings, and bindings without keys.
#include "ui/controls/input/key_sequence_matcher.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Feeds key and character events to a key_sequence_matcher and compares what it hands back as
// short text. Small builders make the events, keystrokes and bindings; the fixture gives the
// matcher pointers to its own bindings and contexts, so a test changes behaviour by assigning to
// those members. feed() sends events one at a time and shows each call's results. Events the
// matcher holds back stay pending from one feed to the next, so a test that leaves a prefix
// waiting affects what follows.
px_event_t key(int32_t code, uint32_t modifiers = 0) {
    px_event_t e(px_event_key, nullptr);
    e.key = {true, code, modifiers};
    return e;
}

px_event_t typed(uint32_t code_point) {
    px_event_t e(px_event_char, nullptr);
    e.character.code_point = code_point;
    return e;
}

// A keystroke for a key has character 0, while one for a typed character has key code and
// modifiers 0. That keeps the two kinds apart in a binding.
keystroke chord(int32_t code, uint32_t modifiers = 0) {
    return {code, modifiers, 0};
}

keystroke character(int32_t c) {
    return {0, 0, c};
}

key_binding binding(std::vector<keystroke> keys, std::string command, std::string context = "") {
    key_binding b;
    // The count has to agree with the entries filled below, because the matcher is given no other
    // length. An empty list gives a binding of 0 keys.
    b.key_count = static_cast<int32_t>(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        b.keys[i] = keys[i];
    b.command_text = std::move(command);
    // An empty context adds no rule, so the binding applies everywhere.
    if (!context.empty())
        b.context.push_back({context, context_operator::equal, value(true), false});
    return b;
}

// Contexts hold when their key is in the set.
bool context_in_set(const context_rule& rule, void* context) {
    // The pointer must be the set given to set_context_test, as the cast cannot check it. Only the
    // rule's key is looked at; its operator and value play no part here.
    return static_cast<std::set<std::string>*>(context)->count(rule.key) != 0;
}

std::string describe(const px_event_t& e) {
    if (e.kind == px_event_char)
        return "'" + std::string(1, static_cast<char>(e.character.code_point)) + "'";
    // Other modifiers are left out of the text, and the code is narrowed to a char, so tests
    // should keep to ctrl, shift and ASCII keys.
    std::string text = (e.key.modifiers & px_mod_ctrl) ? "ctrl+" : "";
    if (e.key.modifiers & px_mod_shift)
        text += "shift+";
    return text + static_cast<char>(e.key.key_code);
}

// "command@event" or "-@event" for an ordinary event; "*" marks the wildcard.
std::string describe(const std::vector<match_result>& results) {
    std::string text;
    for (const match_result& r : results) {
        if (!text.empty())
            text += " ";
        // A null command marks an event handed back without completing a binding.
        text += (r.command ? *r.command : "-") + "@" + describe(r.event) + (r.character_wildcard ? "*" : "");
    }
    return text;
}

class key_sequence : public ::testing::Test {
protected:
    void SetUp() override {
        // The matcher gets addresses, not contents, so assigning to bindings or contexts later
        // takes effect without another call. The members are declared before the matcher and
        // therefore outlive it.
        matcher.set_bindings(&bindings);
        matcher.set_context_test(context_in_set, &contexts);
    }

    // Feeds the events and describes what each call handed back, "|" between calls, "..." for a
    // call that waits.
    std::string feed(const std::vector<px_event_t>& events) {
        std::string text;
        for (const px_event_t& e : events) {
            // Fresh for each event, so that an empty list means this very call is waiting.
            std::vector<match_result> results;
            if (e.kind == px_event_char)
                matcher.match_character_event(e, results);
            else
                matcher.match_key_event(e, results);
            if (!text.empty())
                text += " | ";
            text += results.empty() ? "..." : describe(results);
        }
        return text;
    }

    std::vector<key_binding> bindings;
    std::set<std::string> contexts;
    key_sequence_matcher matcher;
};

const uint32_t ctrl = px_mod_ctrl;

} // namespace

TEST_F(key_sequence, a_shorter_binding_listed_first_waits_for_the_longer_one) {
    // Later bindings are looked at first. After ctrl+k, "two" is met first and is a prefix match,
    // so the matcher waits although "one" is already complete.
    bindings = {binding({chord('k', ctrl)}, "one"), binding({chord('k', ctrl), chord('b', ctrl)}, "two")};
    EXPECT_EQ(feed({key('k', ctrl), key('b', ctrl)}), "... | two@ctrl+b");
    // A completed sequence must use up its events, or the next feed would start in the middle of
    // one.
    EXPECT_EQ(matcher.pending_count(), 0u);
    // Anything else completes the short one with the ctrl+k event, then is matched on its own.
    EXPECT_EQ(feed({key('k', ctrl), key('x')}), "... | one@ctrl+k -@x");
    // The second ctrl+k does two jobs: it breaks the longer sequence, which completes "one" with
    // the first event, and then starts a new wait that ctrl+b finishes.
    EXPECT_EQ(feed({key('k', ctrl), key('k', ctrl), key('b', ctrl)}), "... | one@ctrl+k | two@ctrl+b");
}

TEST_F(key_sequence, a_shorter_binding_listed_last_completes_at_once) {
    // Here "one" is met first and completes, so "two" cannot be reached by typing it.
    bindings = {binding({chord('k', ctrl), chord('b', ctrl)}, "two"), binding({chord('k', ctrl)}, "one")};
    EXPECT_EQ(feed({key('k', ctrl), key('b', ctrl)}), "one@ctrl+k | -@ctrl+b");
}

TEST_F(key_sequence, of_equal_bindings_the_later_wins_unless_its_context_fails) {
    bindings = {binding({chord('p', ctrl)}, "early", "any"), binding({chord('p', ctrl)}, "late", "panel")};
    contexts = {"any", "panel"};
    EXPECT_EQ(feed({key('p', ctrl)}), "late@ctrl+p");
    contexts = {"any"};
    EXPECT_EQ(feed({key('p', ctrl)}), "early@ctrl+p");
    contexts = {};
    EXPECT_EQ(feed({key('p', ctrl)}), "-@ctrl+p");
    // Without a context test every rule holds.
    matcher.set_context_test(nullptr, nullptr);
    // The set is still empty from the step above, so "late" can only win because no test is asked.
    EXPECT_EQ(feed({key('p', ctrl)}), "late@ctrl+p");
}

TEST_F(key_sequence, a_waiting_prefix_needs_its_context) {
    bindings = {binding({chord('k', ctrl), chord('b', ctrl)}, "two", "editor")};
    // Without the context the longer binding is out of play, so the key comes back at once instead
    // of being held.
    EXPECT_EQ(feed({key('k', ctrl)}), "-@ctrl+k");
    contexts = {"editor"};
    EXPECT_EQ(feed({key('k', ctrl), key('b', ctrl)}), "... | two@ctrl+b");
}

TEST_F(key_sequence, the_any_character_entry_matches_typed_characters_only) {
    // The character -1 accepts whatever is typed; the other binding asks for one exact character.
    bindings = {binding({chord('g', ctrl), character(-1)}, "go_to"), binding({character('q')}, "quit")};
    EXPECT_EQ(feed({key('g', ctrl), typed('x')}), "... | go_to@'x'*");
    // A key where a character is expected: the prefix is released and the key matched alone.
    EXPECT_EQ(feed({key('g', ctrl), key('x')}), "... | -@ctrl+g -@x");
    // The same letter arrives as a character and as a key, and only the character fits an entry
    // made for characters.
    EXPECT_EQ(feed({typed('q'), key('q')}), "quit@'q' | -@q");
    // The waiting sequence takes the q before "quit" can, and the star shows that it came through
    // the wildcard.
    EXPECT_EQ(feed({key('g', ctrl), typed('q')}), "... | go_to@'q'*");
}

TEST_F(key_sequence, modifiers_must_match_exactly) {
    bindings = {binding({chord('p', ctrl | px_mod_shift)}, "palette")};
    // The binding also asks for shift, so ctrl alone must neither match nor wait.
    EXPECT_EQ(feed({key('p', ctrl)}), "-@ctrl+p");
    EXPECT_EQ(feed({key('p', ctrl | px_mod_shift)}), "palette@ctrl+shift+p");
}

TEST_F(key_sequence, a_mismatch_releases_the_oldest_event_and_matches_the_rest_again) {
    bindings = {binding({chord('a'), chord('b'), chord('c')}, "abc"),
                binding({chord('b'), chord('d')}, "bd")};
    // a and b wait as the start of "abc", then d breaks it. Only a is released; b and d are tried
    // again and complete "bd", so the last call hands back two results.
    EXPECT_EQ(feed({key('a'), key('b'), key('d')}), "... | ... | -@a bd@d");
    std::vector<px_event_t> leading;
    // An x begins no binding and is handed straight back, which leaves nothing pending to list.
    feed({typed('x')});
    matcher.leading_character_events(leading);
    EXPECT_TRUE(leading.empty());
}

TEST_F(key_sequence, leading_character_events_stop_at_the_first_key) {
    // The binding needs ctrl+c to finish, so two typed characters leave it waiting with both of
    // them pending.
    bindings = {binding({character('a'), character('b'), chord('c', ctrl)}, "abc")};
    EXPECT_EQ(feed({typed('a'), typed('b')}), "... | ...");
    std::vector<px_event_t> leading;
    matcher.leading_character_events(leading);
    // The list must hold two events before the second is read.
    ASSERT_EQ(leading.size(), 2u);
    EXPECT_EQ(leading[1].character.code_point, uint32_t('b'));
    // Drops the waiting events; the binding can no longer be completed by ctrl+c alone.
    matcher.clear_pending();
    EXPECT_EQ(matcher.pending_count(), 0u);
}

TEST_F(key_sequence, without_bindings_every_event_is_handed_back) {
    matcher.set_bindings(nullptr);
    // Shared by both calls, which append to it, so the text below shows both events in order.
    std::vector<match_result> results;
    // False, as the event was handed back and nothing is waiting.
    EXPECT_FALSE(matcher.match_key_event(key('k', ctrl), results));
    EXPECT_FALSE(matcher.match_character_event(typed('z'), results));
    EXPECT_EQ(describe(results), "-@ctrl+k -@'z'");
    EXPECT_EQ(matcher.pending_count(), 0u);
}

TEST_F(key_sequence, a_binding_without_keys_is_skipped) {
    // The empty binding stands last, where the matcher looks first, so it would get ahead of "one"
    // if it were not passed over.
    bindings = {binding({chord('k', ctrl)}, "one"), binding({}, "empty")};
    EXPECT_EQ(feed({key('k', ctrl), key('x')}), "one@ctrl+k | -@x");
}

TEST_F(key_sequence, the_answer_tells_waiting_or_a_final_completion) {
    bindings = {binding({chord('k', ctrl), chord('b', ctrl)}, "two")};
    std::vector<match_result> results;
    // True covers two outcomes: this call waits and adds nothing to results, and the next one
    // completes "two". Only the x, handed back without a command, gives false. A caller that must
    // tell waiting from completion has to look at the results as well.
    EXPECT_TRUE(matcher.match_key_event(key('k', ctrl), results));
    EXPECT_TRUE(matcher.match_key_event(key('b', ctrl), results));
    EXPECT_FALSE(matcher.match_key_event(key('x'), results));
    EXPECT_EQ(describe(results), "two@ctrl+b -@x");
}
