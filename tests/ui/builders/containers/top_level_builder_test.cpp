/*
 * Exercises a page-owning top-level builder and a builder that lends context variables, with small
 * alpha and beta controls as their content. A first builder makes the control, a later one updates
 * it, and the tests compare content pointers, labels and the shared build_counts to tell an update
 * in place from a replacement. The window test opens the control, runs its close commands and
 * reads the owner's counters once the events are pumped.
 */
#include "ui/builders/containers/top_level_builder.h"

#include <gtest/gtest.h>

#include "ui/builders/containers/context_variable_builder.h"
#include "ui/builders/containers/top_level_control.h"
#include "ui/builders/support/test_builders.h"
#include "ui/window/support/window_test_support.h"

namespace {

TEST(top_level_builder_test, page_owner_pass_keeps_or_replaces_the_content) {
    build_counts counts;
    top_level_builder first(std::make_unique<alpha_builder>(counts, "a"));
    SP<control> root(create_or_update_child(&first, nullptr));
    auto* top = dynamic_cast<top_level_control*>(root.get());
    ASSERT_NE(top, nullptr);
    control* content = top->content();
    EXPECT_EQ(top->focused_child(), content);

    // The same kind of content fits, so the control is kept and only its label goes from a to a2.
    // The label alone could not show that, hence the pointer comparison.
    top_level_builder same(std::make_unique<alpha_builder>(counts, "a2"));
    EXPECT_EQ(create_or_update_child(&same, root.get()), root);
    EXPECT_EQ(top->content(), content);
    EXPECT_EQ(label_of(content), "a2");

    top_level_builder other(std::make_unique<beta_builder>(counts, "b"));
    // An alpha control cannot become a beta one, so this pass destroys it and the content pointer
    // taken above must not be followed any more.
    other.update(*root);
    EXPECT_NE(dynamic_cast<beta_control*>(top->content()), nullptr);
    EXPECT_EQ(top->first_child(), top->content());
    EXPECT_EQ(top->first_child()->next_sibling(), nullptr);
    EXPECT_EQ(top->focused_child(), top->content());
    EXPECT_EQ(counts.destroyed, 1);

    root->set_bounds({0, 0, 80, 30});
    root->update_layout();
    EXPECT_EQ(top->content()->bounds(), (rect{0, 0, 80, 30}));
}

TEST(top_level_builder_test, context_container_lends_the_page_variables) {
    build_counts counts;
    int fills = 0;
    context_variable_builder first(std::make_unique<alpha_builder>(counts, "a"),
                                   [&](context_variable_map& map) {
                                       ++fills;
                                       map["commit"] = "old";
                                   });
    SP<control> c(first.create());

    context_variable_builder second(std::make_unique<alpha_builder>(counts, "a2"),
                                    [](context_variable_map& map) { map["commit"] = "new"; });
    second.answer_context = [](const context_rule&) { return true; };
    ASSERT_TRUE(second.can_update(c.get()));
    // Neither callback has run yet. Update swaps the stored one, so fills stays 0 when the
    // variables are finally asked for.
    second.update(*c);
    context_variable_map map;
    c->add_context_variables(map, nullptr);
    EXPECT_EQ(map["commit"], "new") << "the latest page's callback is the one called";
    EXPECT_EQ(fills, 0);
    EXPECT_EQ(label_of(c->first_child()), "a2");
}

class top_level_window_test : public window_test {};

TEST_F(top_level_window_test, refused_close_window_leaves_the_window_open) {
    build_counts counts;
    top_level_builder builder(std::make_unique<alpha_builder>(counts));
    SP<control> root(builder.create());
    window_impl* w = open(root.get());
    ASSERT_NE(w, nullptr);

    // The refused request still counts, so the granted one below brings close_requests to 2.
    owner.close_answer = false;
    command* close_window = root->find_command("close_window");
    ASSERT_NE(close_window, nullptr);
    close_window->run(value());
    pump();
    EXPECT_EQ(owner.close_requests, 1);
    EXPECT_EQ(owner.destroyed, 0);
    EXPECT_EQ(root->window(), w);

    owner.close_answer = true;
    root->find_command("close")->run(value());
    pump();
    EXPECT_EQ(owner.close_requests, 2);
    EXPECT_EQ(owner.destroyed, 1);
}

TEST(top_level_control_test, close_without_window_does_nothing) {
    SP<top_level_control> top(new top_level_control);
    top->close();
    EXPECT_EQ(top->window(), nullptr);
}

} // namespace
