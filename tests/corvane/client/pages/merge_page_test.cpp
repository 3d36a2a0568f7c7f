// The merge tab on files in a temporary folder: a missing file names itself, a merge without a base
// file merges against the lines both sides share, and the waiters hear the outcome once.
#include "corvane/browse/effects/app_effect.h"
#include "corvane/client/messages/page_posts.h"
#include "corvane/client/messages/repo_client_changes.h"
#include "corvane/client/messages/repo_client_context.h"
#include "corvane/client/messages/repo_client_message.h"
#include "corvane/client/pages/merge_page.h"
#include "corvane/lexed/display/lexed_diff.h"
#include "platform/px_dialog.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// The tests write small input files, build a merge page from the base, left, right and output
// paths, and look at the merge made in the constructor or at the page's answers to messages. An
// empty base path means that there is no base. Messages go through post(), which returns the
// effects of that one update. Waiters registered this way are answered by the finished message or,
// failing that, by the page's destruction.
class merge_page_test : public testing::Test {
protected:
    void TearDown() override { px_headless_clear_dialogs(); }

    // Binary mode keeps "\n" as written on any platform. The stream is a temporary that closes at
    // the end of its statement, so the file is complete when the path is returned.
    std::string file(const std::string& name, const std::string& text) {
        const std::string path = folder.path() + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::vector<app_effect> post(merge_page& page, merge_page_message message) {
        repo_client_changes changes;
        std::vector<app_effect> effects;
        page.update(context, changes, &effects, page_posts{}, repo_client_message{std::move(message)});
        return effects;
    }
    static std::string text_of(const lexed_file& file) {
        std::string out;
        // Leaves out the last element of the text, so "a\nc\n" is read from five elements. Writing
        // i + 1 < size, not i < size - 1, keeps an empty text from wrapping around.
        for (size_t i = 0; i + 1 < file.text->size(); ++i)
            out += char(file.text->at(i));
        return out;
    }

    test_support::temp_dir folder;
    repo_client_context context;
};

TEST_F(merge_page_test, a_missing_right_file_is_named_and_no_merge_is_made) {
    const std::string left = file("left.txt", "a\n");
    const std::string missing = folder.path() + "/right.txt";
    merge_page page({"", left, missing, folder.path() + "/out.txt"}, nullptr);
    EXPECT_EQ(page.merge(), nullptr);
    EXPECT_EQ(page.load_error(), "Error reading file: " + missing);
}

TEST_F(merge_page_test, without_a_base_the_shared_lines_are_the_base) {
    merge_page page({"", file("l", "a\nleft\nc\n"), file("r", "a\nright\nc\n"), folder.path() + "/o"},
                    nullptr);
    ASSERT_NE(page.merge(), nullptr);
    EXPECT_EQ(text_of(page.merge()->base), "a\nc\n");
    // Only the middle line differs, so "left" against "right" forms the single region between the
    // shared "a" and "c".
    ASSERT_EQ(page.merge()->regions.size(), 1u);
    EXPECT_TRUE(page.merge()->regions[0].conflict) << "both sides have their own version of the line";
}

TEST_F(merge_page_test, the_waiters_are_told_once_and_the_tab_closes_once) {
    merge_page page({file("b", "x\n"), file("l", "x\n"), file("r", "x\n"), folder.path() + "/o"}, nullptr);
    std::vector<std::string> heard;
    post(page,
         {merge_messages::wait{[&](bool ok) { heard.push_back(std::string("first ") + (ok ? "1" : "0")); }}});
    post(page, {merge_messages::wait{
                   [&](bool ok) { heard.push_back(std::string("second ") + (ok ? "1" : "0")); }}});
    // A status message updates the page but does not answer the waiters, who are still silent at
    // this point.
    post(page, merge_messages::status{merge_status{true, 3, 1}});
    EXPECT_EQ(page.status(), (merge_status{true, 3, 1}));

    const std::vector<app_effect> first = post(page, merge_messages::finished{true});
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<close_window_effect>(first[0].payload));
    EXPECT_EQ(heard, (std::vector<std::string>{"first 1", "second 1"}));

    EXPECT_TRUE(post(page, merge_messages::finished{false}).empty()) << "finished once";
    EXPECT_EQ(heard.size(), 2u);
    // The later finished{false} did not replace the first outcome.
    EXPECT_TRUE(page.result());
    // A late waiter hears the outcome at once.
    post(page,
         {merge_messages::wait{[&](bool ok) { heard.push_back(std::string("late ") + (ok ? "1" : "0")); }}});
    EXPECT_EQ(heard.back(), "late 1");
}

TEST_F(merge_page_test, a_page_closed_before_it_finished_tells_its_waiters_false) {
    std::vector<bool> heard;
    {
        // The inner scope destroys the page while heard, declared outside it, is still there for
        // the waiter to write to.
        merge_page page({"", file("l", "a\n"), file("r", "b\n"), folder.path() + "/o"}, nullptr);
        post(page, {merge_messages::wait{[&](bool ok) { heard.push_back(ok); }}});
    }
    EXPECT_EQ(heard, (std::vector<bool>{false}));
}

} // namespace
