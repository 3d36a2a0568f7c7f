// Answers reaching the page: one delivery per burst, failed reads with their error and asked
// again after a rescan, signatures with their commit, file diffs shown meanwhile.
#include "corvane/client/support/service_rig.h"

namespace {

TEST(repository_service_delivery, ten_answers_in_one_turn_give_one_call) {
    service_rig rig;
    rig.open();
    rig.service->update(rig.subscription({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    const size_t deliveries = rig.page.commits.size();
    for (size_t i = 0; i < 10; ++i)
        rig.source().answer_commit(i);
    rig.run();
    ASSERT_EQ(rig.page.commits.size(), deliveries + 1);
    EXPECT_EQ(rig.page.commits.back(), numbered_ids({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

// A commit that cannot be read is delivered as a failure with its error, never left out silently
// (the page would show it as a commit still loading, or as an empty one).
TEST(repository_service_delivery, failed_commit_comes_with_its_error_then_is_asked_again_after_a_rescan) {
    service_rig rig;
    rig.open();
    rig.service->update(rig.subscription({1, 2}));
    rig.source().answer_commit(0, false);
    rig.run();
    ASSERT_FALSE(rig.page.commit_failures.empty()) << "a failure alone is delivered";
    EXPECT_EQ(rig.page.commit_failures.back(),
              (std::vector<commit_read_failure>{{numbered_id(1), "bad object"}}));
    rig.source().answer_commit(1);
    rig.run();
    EXPECT_EQ(rig.page.commits.back(), numbered_ids({2}));
    EXPECT_EQ(rig.page.commit_failures.back(),
              (std::vector<commit_read_failure>{{numbered_id(1), "bad object"}}))
        << "every later delivery keeps the failure while the commit is wanted";
    // The same list again asks for nothing until a rescan says the repository may have changed.
    rig.service->update(rig.subscription({1, 2}));
    EXPECT_EQ(rig.source().commits.size(), 2u);

    rig.service->apply(repository_effect{repository_rescan{}});
    rig.source().answer_rescan(rig.source().rescans.size() - 1, {});
    rig.run();
    rig.service->update(rig.subscription({1, 2}));
    ASSERT_EQ(rig.source().commits.size(), 3u);
    EXPECT_EQ(rig.source().commits[2].key, numbered_id(1));
    rig.source().answer_commit(2);
    rig.run();
    EXPECT_EQ(rig.page.commits.back(), numbered_ids({1, 2}));
    EXPECT_TRUE(rig.page.commit_failures.back().empty());
    rig.service->update(rig.subscription({2}));
    EXPECT_TRUE(rig.page.commit_failures.back().empty());
}

TEST(repository_service_delivery, signatures_arrive_with_their_commit) {
    service_rig rig;
    rig.open();
    repository_subscription s = rig.subscription();
    s.signatures = numbered_ids({1, 2});
    rig.service->update(std::move(s));
    rig.source().answer_signature(1, "good two");
    rig.run();
    ASSERT_FALSE(rig.page.signatures.empty());
    ASSERT_EQ(rig.page.signatures.back().size(), 1u);
    EXPECT_EQ(rig.page.signatures.back()[0].first, numbered_id(2));
    EXPECT_EQ(rig.page.signatures.back()[0].second.second, "good two");
}

TEST(repository_service_delivery, failed_reads_carry_their_error) {
    service_rig rig;
    rig.open();
    repository_subscription s = rig.subscription();
    s.tree_diffs = {{numbered_id(1), numbered_id(2)}};
    s.blames = {{numbered_id(1), numbered_id(1), "a.txt"}};
    s.trees = numbered_ids({3});
    rig.service->update(std::move(s));
    rig.source().answer_tree_diff(0, {}, "bad tree");
    rig.source().answer_blame(0, {}, "no such path");
    rig.source().answer_tree(0);
    rig.run();
    ASSERT_EQ(rig.page.tree_diffs.back().size(), 1u);
    EXPECT_EQ(rig.page.tree_diffs.back()[0].error, "bad tree");
    ASSERT_EQ(rig.page.blames.back().size(), 1u);
    EXPECT_EQ(rig.page.blames.back()[0].error, "no such path");
    ASSERT_EQ(rig.page.trees.back().size(), 1u);
    EXPECT_EQ(rig.page.trees.back()[0].error, "");
    EXPECT_TRUE(rig.page.trees.back()[0].tree);
}

// A comparison can list a whole tree and goes out again with every later answer: each delivery
// hands on the one list the service keeps, never a copy.
TEST(repository_service_delivery, comparisons_are_delivered_without_copies) {
    service_rig rig;
    rig.open();
    repository_subscription s = rig.subscription();
    s.tree_diffs = {{numbered_id(1), numbered_id(2)}, {numbered_id(2), numbered_id(3)}};
    rig.service->update(std::move(s));
    ostrel::diff_summary_entry file;
    file.old_path = file.new_path = "a.txt";
    rig.source().answer_tree_diff(0, {file, file}, "");
    rig.run();
    rig.source().answer_tree_diff(1, {file}, "");
    rig.run();
    // One delivery after each answer (after one for the update that asked).
    const auto& deliveries = rig.page.tree_diffs;
    ASSERT_GE(deliveries.size(), 2u);
    ASSERT_EQ(deliveries.back().size(), 2u);
    const tree_diff_delivery& first = deliveries[deliveries.size() - 2].at(0);
    const tree_diff_delivery& again = deliveries.back().at(0);
    ASSERT_TRUE(first.entries && again.entries);
    EXPECT_EQ(again.key, first.key);
    EXPECT_EQ(first.entries->size(), 2u);
    EXPECT_EQ(again.entries.get(), first.entries.get()) << "the second delivery copied the list";
    EXPECT_EQ(deliveries.back().at(1).entries->size(), 1u);
}

TEST(repository_service_delivery, posted_delivery_after_destruction_does_nothing) {
    service_rig rig;
    rig.open();
    rig.service->update(rig.subscription({1}));
    rig.source().answer_commit(0);
    // Run the answer only: it posts the delivery, which the queue still holds.
    rig.timers.runner.run_pass();
    const size_t deliveries = rig.page.commits.size();
    rig.service.reset();
    rig.run();
    EXPECT_EQ(rig.page.commits.size(), deliveries);
}

file_diff_key working_key(const std::string& path, int old_id, uint64_t stamp) {
    file_diff_key k;
    k.old_path = path;
    k.new_path = path;
    k.old_id = numbered_id(old_id);
    k.new_id = working_directory_id();
    k.stamp = stamp;
    return k;
}

TEST(repository_service_delivery, new_version_of_a_file_shows_the_previous_diff_meanwhile) {
    service_rig rig;
    rig.open();
    const file_diff_key first = working_key("a.txt", 1, 10);
    repository_subscription s = rig.subscription();
    s.file_diffs = {first};
    rig.service->update(std::move(s));
    ASSERT_EQ(rig.diffs().requests.size(), 1u);
    EXPECT_TRUE(rig.page.file_diffs.back().empty());
    const shared_file_diff loaded = fake_diff_provider::text_diff("a\n", "b\n");
    rig.diffs().answer(0, loaded);
    rig.run();
    ASSERT_EQ(rig.page.file_diffs.back().size(), 1u);
    EXPECT_EQ(rig.page.file_diffs.back()[0].second, loaded);

    // The file changed again: the old diff stays on screen until the new one loads.
    const file_diff_key second = working_key("a.txt", 1, 11);
    s = rig.subscription();
    s.file_diffs = {second};
    rig.service->update(std::move(s));
    ASSERT_EQ(rig.diffs().requests.size(), 2u);
    ASSERT_EQ(rig.page.file_diffs.back().size(), 1u);
    EXPECT_TRUE(rig.page.file_diffs.back()[0].first == second);
    EXPECT_EQ(rig.page.file_diffs.back()[0].second, loaded);

    const shared_file_diff newer = fake_diff_provider::text_diff("a\n", "c\n");
    rig.diffs().answer(1, newer);
    rig.run();
    EXPECT_EQ(rig.page.file_diffs.back()[0].second, newer);

    // A diff without content is not shown.
    s = rig.subscription();
    s.file_diffs = {working_key("b.txt", 2, 1)};
    rig.service->update(std::move(s));
    rig.diffs().answer(2, fake_diff_provider::failed_diff());
    rig.run();
    EXPECT_TRUE(rig.page.file_diffs.back().empty());

    // A size-limited diff is shown: it carries the reason the view gives instead of the lines.
    s = rig.subscription();
    s.file_diffs = {working_key("c.txt", 3, 1)};
    rig.service->update(std::move(s));
    auto limited = std::make_shared<file_diff>();
    limited->diff = std::make_shared<lexed_diff>();
    limited->diff->limit_state = diff_limit_automatic;
    rig.diffs().answer(3, limited);
    rig.run();
    ASSERT_EQ(rig.page.file_diffs.back().size(), 1u);
    EXPECT_EQ(rig.page.file_diffs.back()[0].second, limited);
}

} // namespace
