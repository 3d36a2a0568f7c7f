// Class records and properties: indexes along a chain, lookup and hiding, replacement, compound
// properties over a sub-object, aliases, failed conversions and the 64-property limit.
#include "ui/controls/registry/control_class_info.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/controls/registry/property_kinds.h"
#include "ui/controls/support/probe_control.h"

namespace {

// A property that only has a name.
struct named_property : property {
    using property::property;
    // The accessors do nothing, so a table built from these properties can be checked only for
    // names, indexes and counts.
    value get_value(const property_holder&) const override { return value(); }
    void set_value(property_holder&, const value&) const override {}
    bool is_default(const property_holder&) const override { return true; }
    void reset_to_default(property_holder&) const override {}
};

// Names run from prefix0 to prefix(count - 1): table_of(24, "f") holds f0 to f23, added in that
// order, so the number in a name is also its position within the table.
property_table table_of(int count, const std::string& prefix) {
    property_table t;
    for (int i = 0; i < count; ++i)
        t.add(std::make_unique<named_property>(prefix + std::to_string(i)));
    return t;
}

// Each call builds a new control, so the change and set counters a test reads start at zero.
SP<probe_control> probe() {
    return SP<probe_control>(new probe_control);
}

} // namespace

TEST(class_registry, indexes_run_on_from_the_ancestors_and_lookups_climb_the_chain) {
    const control_class_info& base = control::class_record();
    const control_class_info& probe_record = probe_control::class_record();
    const control_class_info& sub = probe_subcontrol::class_record();
    EXPECT_EQ(base.name(), "control");
    EXPECT_EQ(base.parent(), nullptr);
    EXPECT_EQ(probe_record.parent(), &base);
    EXPECT_EQ(sub.parent(), &probe_record);

    // layer0.* (six), spacing, caption, margin, gap: 0 .. 9 in registration order.
    const char* names[] = {"layer0.texture",
                           "layer0.tint",
                           "layer0.opacity",
                           "layer0.draw_center",
                           "layer0.inner_margin",
                           "layer0.repeat",
                           "spacing",
                           "caption",
                           "margin",
                           "gap"};
    // The loop counter doubles as the expected index, so the order of the names array is part of
    // the check: moving an entry in it, or a registration in the control, breaks the test.
    for (uint32_t i = 0; i < std::size(names); ++i) {
        const property* p = find_property(probe_record, names[i]);
        ASSERT_NE(p, nullptr) << names[i];
        EXPECT_EQ(p->index, i) << names[i];
        EXPECT_EQ(p->property_name(), substring(names[i]));
    }
    // The subclass's first property comes after all of its ancestors'.
    const property* hiding = find_property(sub, "spacing");
    ASSERT_NE(hiding, nullptr);
    // The ancestors hold 0 to 9. The subclass's "spacing" takes a new index, 10, instead of
    // reusing 6, so the hidden property and the hiding one stay distinct.
    EXPECT_EQ(hiding->index, 10u);
    // Comparing pointers shows that an inherited lookup returns the ancestor's own property
    // object, not a copy made for the subclass.
    EXPECT_EQ(find_property(sub, "caption"), find_property(probe_record, "caption"));
    EXPECT_EQ(find_property(sub, "no_such"), nullptr);
    // Lookups only climb: the base record does not see what a descendant registers.
    EXPECT_EQ(find_property(base, "spacing"), nullptr);

    SP<probe_subcontrol> c(new probe_subcontrol);
    // Hiding depends on the record the lookup starts from, not on the object. Both properties work
    // on the same control, and each writes its own field: 4 goes to sub_spacing, then 6 to
    // spacing.
    hiding->set_value(*c, value(4.0));
    EXPECT_EQ(c->sub_spacing, 4.0);
    EXPECT_EQ(c->spacing, 0.0);
    find_property(probe_record, "spacing")->set_value(*c, value(6.0));
    EXPECT_EQ(c->spacing, 6.0);
}

TEST(class_registry, a_name_registered_twice_finds_the_second_under_the_first_index) {
    property_table t;
    t.add(std::make_unique<named_property>("a"));
    property* first = t.add(std::make_unique<named_property>("twice"));
    property* second = t.add(std::make_unique<named_property>("twice"));
    property* last = t.add(std::make_unique<named_property>("b"));
    // Four adds leave three entries: "a" at 0, "twice" at 1 and "b" at 2. The replacement uses up
    // no index, so there is no gap before "b".
    EXPECT_EQ(t.count(), 3u);
    EXPECT_EQ(t.find_entry("twice"), second);
    EXPECT_EQ(second->index, first->index);
    EXPECT_EQ(last->index, 2u);
}

TEST(class_registry, the_table_grows_in_powers_of_two_and_finds_every_name) {
    property_table t;
    // A table with nothing added reports no capacity at all; the loop below checks the capacity
    // only after an add.
    EXPECT_EQ(t.capacity(), 0u);
    for (int i = 0; i < 60; ++i) {
        t.add(std::make_unique<named_property>("p" + std::to_string(i)));
        const uint32_t capacity = t.capacity();
        // A power of two has a single bit set, so it shares no bit with the number below it: 64 &
        // 63 is 0, while 96 & 95 is 64. Zero would pass too, but the next check rules it out once
        // there is an entry.
        EXPECT_EQ(capacity & (capacity - 1), 0u);
        // At most three quarters of the slots may be filled. With 64 slots, 48 entries just fit
        // (192 <= 192), and the 49th needs a larger table (196 > 192).
        EXPECT_LE(t.count() * 4, capacity * 3);
    }
    // Looking the names up again after the last add shows that entries added before each growth
    // are still found and keep their indexes.
    for (int i = 0; i < 60; ++i) {
        const property* p = t.find_entry("p" + std::to_string(i));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->index, uint32_t(i));
    }
    EXPECT_EQ(t.find_entry("p60"), nullptr);
}

TEST(class_registry, compound_properties_forward_and_touch_the_sub_object_only_on_change) {
    SP<probe_control> c = probe();
    const control_class_info& record = probe_control::class_record();
    const property* tint = find_property(record, "layer0.tint");
    const property* texture = find_property(record, "layer0.texture");
    ASSERT_NE(tint, nullptr);
    ASSERT_NE(texture, nullptr);

    EXPECT_TRUE(tint->get_value(*c).equals(color_to_value(rgba8{0xffffffff})));
    EXPECT_TRUE(tint->is_default(*c));
    // Setting the value already held and resetting a value already at its default must both leave
    // the change count at 0.
    tint->set_value(*c, color_to_value(rgba8{0xffffffff}));
    tint->reset_to_default(*c);
    EXPECT_EQ(c->layer0_changes, 0);

    tint->set_value(*c, value(value::array{value(255), value(0), value(0), value(128)}));
    // The array is red, green, blue, alpha, while the packed colour has alpha in the top byte and
    // red in the lowest: 128 becomes 0x80 at the top and 255 becomes 0xff at the bottom.
    EXPECT_EQ(c->layer0.tint, rgba8{0x800000ff});
    EXPECT_EQ(c->layer0_changes, 1);
    EXPECT_FALSE(tint->is_default(*c));
    // The same value again: read first, no change.
    tint->set_value(*c, tint->get_value(*c));
    EXPECT_EQ(c->layer0_changes, 1);

    texture->set_value(*c, value("res://a.png"));
    EXPECT_EQ(c->layer0.texture, "res://a.png");
    // Texture and tint are fields of the same sub-object, so their changes add to one count.
    EXPECT_EQ(c->layer0_changes, 2);
    tint->reset_to_default(*c);
    EXPECT_EQ(c->layer0.tint, rgba8{0xffffffff});
    // A reset that really alters the value counts as a change, unlike the one at the start of the
    // test.
    EXPECT_EQ(c->layer0_changes, 3);
}

TEST(class_registry, an_alias_sets_through_but_is_always_default_and_never_reset) {
    SP<probe_control> c = probe();
    const property* gap = find_property(probe_control::class_record(), "gap");
    ASSERT_NE(gap, nullptr);
    gap->set_value(*c, value(2.5));
    EXPECT_EQ(c->spacing, 2.5);
    EXPECT_TRUE(gap->get_value(*c).equals(value(2.5)));
    // The alias reads and writes spacing but reports default even at 2.5, and its reset leaves the
    // 2.5 in place. Only the "spacing" property itself, checked below, sees the value as changed
    // and can restore 0.
    EXPECT_TRUE(gap->is_default(*c));
    gap->reset_to_default(*c);
    EXPECT_EQ(c->spacing, 2.5);
    const property* spacing = find_property(probe_control::class_record(), "spacing");
    EXPECT_FALSE(spacing->is_default(*c));
    spacing->reset_to_default(*c);
    EXPECT_EQ(c->spacing, 0.0);
}

TEST(class_registry, a_value_that_does_not_convert_changes_nothing) {
    SP<probe_control> c = probe();
    // These starting values differ from what the failing cases try to set, and writing the fields
    // directly leaves spacing_sets at 0, which is checked later.
    c->spacing = 1;
    c->caption = "kept";
    c->margin = {1, 2, 3, 4};
    const control_class_info& record = probe_control::class_record();
    struct failing_case {
        const char* property_name;
        value setting;
    };
    const failing_case cases[] = {
        {"spacing", value("wide")},
        {"spacing", value(true)},
        {"caption", value(3)},
        {"margin", value(value::array{value(1), value(2), value(3)})},
        {"margin", value("all")},
        {"layer0.tint", value("not a colour")},
        {"layer0.opacity", value(value::object{})},
        {"layer0.repeat", value(1)},
    };
    for (const failing_case& f : cases) {
        const property* p = find_property(record, f.property_name);
        ASSERT_NE(p, nullptr) << f.property_name;
        // set_value returns nothing, so a failed conversion shows only in the state checked after
        // the loop.
        p->set_value(*c, f.setting);
    }
    EXPECT_EQ(c->spacing, 1.0);
    // The count shows that a failed conversion stops before the setter runs, not merely that the
    // old value was written back.
    EXPECT_EQ(c->spacing_sets, 0);
    EXPECT_EQ(c->caption, "kept");
    EXPECT_TRUE(c->margin == (rect{1, 2, 3, 4}));
    EXPECT_EQ(c->layer0.tint, rgba8{0xffffffff});
    EXPECT_EQ(c->layer0.opacity, 1.0f);
    EXPECT_FALSE(c->layer0.repeat);

    // The forms that do convert.
    find_property(record, "margin")->set_value(*c, value(value::array{value(5), value(6)}));
    // Two numbers are enough for a margin and repeat as a pair, so 5, 6 gives 5, 6, 5, 6; the
    // three numbers above were refused.
    EXPECT_TRUE(c->margin == (rect{5, 6, 5, 6}));
    find_property(record, "spacing")->set_value(*c, value(7));
    EXPECT_EQ(c->spacing, 7.0);
}

TEST(class_registry, a_chain_of_more_than_64_properties_is_refused_naming_the_class) {
    // The child records below are given this record's address, so it is declared first and is
    // destroyed after them.
    control_class_info parent;
    ASSERT_TRUE(parent.init("wide_parent", table_of(40, "p"), nullptr).ok());

    control_class_info fits;
    ASSERT_TRUE(fits.init("fits", table_of(24, "f"), &parent).ok());
    EXPECT_EQ(fits.properties().find_entry("f0")->index, 40u);
    // 40 inherited and 24 own properties make exactly 64, so the last one gets index 63, the
    // highest allowed.
    EXPECT_EQ(fits.properties().find_entry("f23")->index, 63u);

    control_class_info too_wide;
    // One property more than the case above: 40 + 25 is 65, the total that the error message must
    // mention along with the class name.
    result<void> refused = too_wide.init("too_wide", table_of(25, "t"), &parent);
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().is(error_kind::size_limit));
    EXPECT_NE(refused.error().message.find("too_wide"), std::string::npos) << refused.error().message;
    EXPECT_NE(refused.error().message.find("65"), std::string::npos) << refused.error().message;
    // The refused class styles nothing of its own; its ancestors' properties are still found.
    EXPECT_EQ(find_property(too_wide, "t0"), nullptr);
    // The parent link survives the refusal, which is why the lookup can still climb to "p0".
    EXPECT_NE(find_property(too_wide, "p0"), nullptr);

    control_class_info alone;
    // The limit also applies to a class without a parent, where its own 65 properties are the
    // whole chain.
    EXPECT_FALSE(alone.init("alone", table_of(65, "a"), nullptr).ok());
}
