/*
 * Checks a store of keyed values built in layers: a lookup tries a layer's own values first and
 * then its parents, while a change notification travels the other way, from a parent to the layers
 * attached to it. The lookup tests build short chains from JSON, and the typed reads are also
 * checked for what they leave in the output after a miss. The notification tests log callback
 * names in a vector, so the order of the walk is compared too, even when callbacks change the
 * lists being walked.
 */
#include "ui/resources/settings/settings.h"

#include "core/json/json_reader.h"
#include "core/text/inline_buffer.h"
#include "ui/resources/support/json_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test_support::json;
using test_support::layer;

// Folds the three outcomes of a lookup into one string, so a missing key, a value of another type
// and a wrong number each show up differently in a failed comparison.
std::string int_at(const settings& s, const char* key) {
    const value* v = s.get(substring(key));
    if (!v)
        return "absent";
    return v->is_integer() ? std::to_string(v->integer_value()) : "other";
}

TEST(settings_layers, lookups_fall_through_to_parents_last_added_first) {
    SP<settings> defaults = layer(R"({"a": 1, "b": 1, "c": 1})");
    SP<settings> variant = layer(R"({"b": 2, "c": 2})");
    variant->add_parent(defaults);
    SP<settings> user = layer(R"({"c": 3})");
    user->add_parent(variant);

    // Only defaults holds "a", two levels up. For "b" the 2 in variant hides the 1 in defaults,
    // and for "c" the layer's own 3 hides both.
    EXPECT_EQ(int_at(*user, "a"), "1");
    EXPECT_EQ(int_at(*user, "b"), "2");
    EXPECT_EQ(int_at(*user, "c"), "3");
    EXPECT_EQ(int_at(*user, "d"), "absent");

    // Two parents of one layer: the later one hides the earlier.
    SP<settings> a = layer(R"({"k": 1})");
    SP<settings> b = layer(R"({"k": 2})");
    SP<settings> child = make_sp<settings>();
    child->add_parent(a);
    child->add_parent(b);
    EXPECT_EQ(int_at(*child, "k"), "2");
}

TEST(settings_layers, erase_touches_own_values_only) {
    SP<settings> parent = layer(R"({"k": 1})");
    SP<settings> child = make_sp<settings>();
    child->add_parent(parent);

    // The key is visible through the parent, yet the child has no value of its own to remove, so
    // erase returns false and the lookup still finds 1.
    EXPECT_FALSE(child->erase("k"));
    EXPECT_EQ(int_at(*child, "k"), "1");

    child->set("k", value(5));
    EXPECT_EQ(int_at(*child, "k"), "5");
    // Removing the child's own 5 uncovers the parent's 1 again, which shows that set had hidden
    // the parent's value and not overwritten it.
    EXPECT_TRUE(child->erase("k"));
    EXPECT_EQ(int_at(*child, "k"), "1");
    EXPECT_EQ(int_at(*parent, "k"), "1");
}

TEST(settings_layers, to_value_holds_own_values_in_byte_order) {
    SP<settings> parent = layer(R"({"inherited": 1})");
    SP<settings> child = make_sp<settings>();
    child->add_parent(parent);
    // An inherited key is left out: a layer that has only a parent converts to an empty object.
    EXPECT_TRUE(child->to_value().equals(value::make_object()));

    // Keys go in out of order. By unsigned bytes "B" is 0x42, "a" 0x61 and the last key starts
    // with 0xC3; "a" comes before "ab" because a prefix sorts first.
    child->set("b", value(1));
    child->set("ab", value(2));
    child->set("a", value(3));
    child->set("\xC3\xA9", value(4)); // above every ASCII key as unsigned bytes
    child->set("B", value(5));
    inline_buffer out;
    child->to_value().write_json(out);
    EXPECT_EQ(out.str(), "{\"B\": 5, \"a\": 3, \"ab\": 2, \"b\": 1, \"\xC3\xA9\": 4}");
}

TEST(settings_layers, set_after_get_changes_the_value_seen_through_the_pointer) {
    SP<settings> s = layer(R"({"k": 1})");
    const value* seen = s->get("k");
    // The new value must be stored in the same object that get returned. If set replaced the entry
    // with another object, the pointer taken before would no longer show the current value.
    s->set("k", value(7));
    ASSERT_TRUE(seen->is_integer());
    EXPECT_EQ(seen->integer_value(), 7);
}

TEST(settings_layers, typed_reads_leave_the_output_alone_on_a_miss) {
    SP<settings> s = layer(R"({"flag": true, "name": "x", "int": 3, "real": 2.5, "list": ["a", 1, "b"],
                               "strings": ["p", "q"], "text": "t"})");
    bool flag = false;
    EXPECT_TRUE(s->get_bool("flag", flag));
    EXPECT_TRUE(flag);
    // The flag is true from the read before, so a miss that reset it to false would be caught
    // below. An integer does not count as a bool.
    EXPECT_FALSE(s->get_bool("int", flag));
    EXPECT_FALSE(s->get_bool("none", flag));
    EXPECT_TRUE(flag);

    std::string name = "keep";
    EXPECT_FALSE(s->get_string("int", name));
    EXPECT_EQ(name, "keep");
    EXPECT_TRUE(s->get_string("name", name));
    EXPECT_EQ(name, "x");

    substring view;
    EXPECT_TRUE(s->get_substring("text", view));
    EXPECT_EQ(view.data(), s->get("text")->string_value().data()); // a view, not a copy

    float f = -1;
    // Number reads convert between integers and reals: 3 reads as 3.0f here, and 2.5 reads as an
    // int further down. Strings and bools are refused.
    EXPECT_TRUE(s->get_float("int", f));
    EXPECT_EQ(f, 3.0f);
    EXPECT_FALSE(s->get_float("name", f));
    EXPECT_EQ(f, 3.0f);
    double d = -1;
    EXPECT_TRUE(s->get_double("real", d));
    EXPECT_EQ(d, 2.5);
    EXPECT_FALSE(s->get_double("flag", d));
    EXPECT_EQ(d, 2.5);
    std::int32_t i = -1;
    EXPECT_TRUE(s->get_int("real", i));
    EXPECT_EQ(i, 2); // truncated
    EXPECT_TRUE(s->get_int("int", i));
    EXPECT_EQ(i, 3);
    EXPECT_FALSE(s->get_int("name", i));
    EXPECT_FALSE(s->get_int("none", i));
    EXPECT_EQ(i, 3);

    const value* found = nullptr;
    EXPECT_FALSE(s->find("none", found));
    EXPECT_EQ(found, nullptr);
    EXPECT_TRUE(s->find("int", found));
    // Both lookups must give the same address, so find hands out the stored value and not a copy.
    EXPECT_EQ(found, s->get("int"));

    s->set_bool("flag", false);
    EXPECT_TRUE(s->get_bool("flag", flag));
    EXPECT_FALSE(flag);
}

TEST(settings_layers, string_arrays_stop_at_the_first_non_string) {
    SP<settings> s = layer(R"({"mixed": ["a", 1, "b"], "strings": ["p", "q"], "scalar": "x"})");
    // The old entry tells two kinds of failure apart: a key that is missing or no array leaves the
    // output as it was, while an array that fails partway has already replaced it.
    std::vector<std::string> copies{"old"};
    EXPECT_FALSE(s->get_string_array("scalar", copies));
    EXPECT_FALSE(s->get_string_array("none", copies));
    EXPECT_EQ(copies, std::vector<std::string>{"old"});
    EXPECT_FALSE(s->get_string_array("mixed", copies));
    // The 1 ends the read but still has its slot, so the result is "a" and an empty string; "b" is
    // not reached.
    EXPECT_EQ(copies, (std::vector<std::string>{"a", ""}));
    EXPECT_TRUE(s->get_string_array("strings", copies));
    EXPECT_EQ(copies, (std::vector<std::string>{"p", "q"}));

    std::vector<substring> views{substring("old")};
    EXPECT_FALSE(s->get_string_list("scalar", views));
    ASSERT_EQ(views.size(), 1u);
    EXPECT_FALSE(s->get_string_list("mixed", views));
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0].to_string(), "a");
    EXPECT_TRUE(views[1].empty());
    EXPECT_TRUE(s->get_string_list("strings", views));
    ASSERT_EQ(views.size(), 2u);
    // Equal data pointers show that the views refer to the strings inside the settings, so they
    // depend on those strings staying in place.
    EXPECT_EQ(views[1].data(), s->get("strings")->elements()[1].string_value().data());
}

// Notification order across a chain, parents added twice, and detaching.
TEST(settings_notify, reaches_every_layer_above_once_depth_first) {
    std::vector<std::string> ran;
    SP<settings> bottom = make_sp<settings>();
    SP<settings> middle = make_sp<settings>();
    SP<settings> top = make_sp<settings>();
    SP<settings> side = make_sp<settings>();
    middle->add_parent(bottom);
    middle->add_parent(bottom); // already a parent: nothing changes
    top->add_parent(middle);
    side->add_parent(bottom);
    EXPECT_TRUE(middle->has_parent(bottom));
    // Only direct parents count: top reaches bottom through middle, but has_parent does not follow
    // the chain.
    EXPECT_FALSE(top->has_parent(bottom));
    EXPECT_EQ(middle->parents().size(), 1u);

    // The first argument is an owner tag, which clear_on_change takes to find callbacks again.
    // Nothing is cleared in this test, so one shared tag will do.
    bottom->add_on_change(&ran, [&] { ran.push_back("bottom"); });
    middle->add_on_change(&ran, [&] { ran.push_back("middle"); });
    top->add_on_change(&ran, [&] { ran.push_back("top"); });
    side->add_on_change(&ran, [&] { ran.push_back("side"); });

    bottom->notify_changed();
    // Middle's own observer, top, runs before side, although side is attached to bottom directly.
    // Adding bottom twice to middle must not make middle run twice.
    EXPECT_EQ(ran, (std::vector<std::string>{"bottom", "middle", "top", "side"}));

    ran.clear();
    top->notify_changed();
    // A notification does not go down to parents, so middle and bottom stay silent.
    EXPECT_EQ(ran, std::vector<std::string>{"top"});

    ran.clear();
    // Cutting the link between middle and bottom also cuts off top, which is still attached to
    // middle. Lookups through middle lose bottom's values as well.
    middle->detach_parents();
    bottom->notify_changed();
    EXPECT_EQ(ran, (std::vector<std::string>{"bottom", "side"}));
    bottom->set("k", value(1));
    EXPECT_EQ(middle->get("k"), nullptr);
}

// Changing values or parents is silent; observers hear of it only when notify_changed is called,
// so several changes can share one notification.
TEST(settings_notify, setting_values_runs_no_callback) {
    int runs = 0;
    SP<settings> s = make_sp<settings>();
    s->add_on_change(nullptr, [&] { ++runs; });
    s->set("k", value(1));
    s->erase("k");
    s->assign(json(R"({"a": 1})"));
    s->clear();
    s->add_parent(make_sp<settings>());
    EXPECT_EQ(runs, 0);
}

// Callbacks that change the callback list while a notification walks it.
TEST(settings_notify, callbacks_may_remove_and_add_callbacks_while_running) {
    SP<settings> s = make_sp<settings>();
    std::vector<std::string> ran;
    int owner_a = 0, owner_b = 0, owner_c = 0;
    // The addresses of these ints serve as owner tags; their values are not used. Owner a has
    // callbacks on both sides of b, to show that removals in the middle of the walk do not skip
    // a2.
    s->add_on_change(&owner_a, [&] { ran.push_back("a1"); });
    s->add_on_change(&owner_b, [&] {
        ran.push_back("b");
        s->clear_on_change(&owner_b); // itself
        s->clear_on_change(&owner_c); // one that has not run yet
        // A callback added during a walk waits for the next one, hence no "added" in the first
        // result. It is added once only, since b has removed itself before the second round.
        s->add_on_change(&owner_a, [&] { ran.push_back("added"); });
    });
    s->add_on_change(&owner_c, [&] { ran.push_back("c"); });
    s->add_on_change(&owner_a, [&] { ran.push_back("a2"); });

    s->notify_changed();
    EXPECT_EQ(ran, (std::vector<std::string>{"a1", "b", "a2"}));
    ran.clear();
    s->notify_changed();
    EXPECT_EQ(ran, (std::vector<std::string>{"a1", "a2", "added"}));

    ran.clear();
    // One call drops all three callbacks of this owner: a1, a2 and the one added during the walk.
    s->clear_on_change(&owner_a);
    s->notify_changed();
    EXPECT_TRUE(ran.empty());
}

TEST(settings_notify, observers_may_detach_or_attach_while_notified) {
    SP<settings> base = make_sp<settings>();
    SP<settings> first = make_sp<settings>();
    SP<settings> second = make_sp<settings>();
    SP<settings> late = make_sp<settings>();
    first->add_parent(base);
    second->add_parent(base);
    std::vector<std::string> ran;
    first->add_on_change(nullptr, [&] {
        ran.push_back("first");
        // Leaving base's observers in the middle of its walk must not make the walk skip second,
        // the next in line. Late joins in the same walk but is first notified in the next.
        first->detach_parents();
        late->add_parent(base);
    });
    second->add_on_change(nullptr, [&] { ran.push_back("second"); });
    late->add_on_change(nullptr, [&] { ran.push_back("late"); });

    base->notify_changed();
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
    ran.clear();
    base->notify_changed();
    EXPECT_EQ(ran, (std::vector<std::string>{"second", "late"}));
}

TEST(settings_notify, a_callback_may_drop_the_last_reference_to_an_observer) {
    SP<settings> base = make_sp<settings>();
    SP<settings> doomed = make_sp<settings>();
    SP<settings> after = make_sp<settings>();
    doomed->add_parent(base);
    after->add_parent(base);
    int after_runs = 0;
    // The callback resets the test's own handle to the layer whose callback is running. The walk
    // must get through that and still reach after, and the second notification checks that base
    // can walk its observers again.
    doomed->add_on_change(nullptr, [&] { doomed.reset(); });
    after->add_on_change(nullptr, [&] { ++after_runs; });
    base->notify_changed();
    EXPECT_EQ(doomed, nullptr);
    EXPECT_EQ(after_runs, 1);
    base->notify_changed();
    EXPECT_EQ(after_runs, 2);
}

} // namespace
