// Lines chosen in a file body that the repository service delivered, staged, unstaged or discarded
// through the hunk commands, give what git gives for the same choice: two separate blocks of one
// hunk selected with two selection regions, inline and side by side.
#include <gtest/gtest.h>

#include "corvane/browse/subscriptions/file_keys.h"
#include "corvane/client/support/git_service_rig.h"
#include "corvane/diff/container/create_diff_builder.h"
#include "corvane/diff/container/diff_container.h"
#include "corvane/diff/hunk/hunk_container.h"
#include "corvane/diff/scroll/synchronised_scroll_handler.h"
#include "corvane/diff/support/diff_view_fixture.h"
#include "corvane/diff/text/diff_text_panes.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "ui/controls/commands/command.h"

#include <string>
#include <vector>

namespace resources_test {
namespace {

using test_support::git_repository;
using bounds_list = std::vector<diff_line_bounds>;

// 20 lines; the changed file replaces lines 5, 9 and 13, close enough to make one hunk of three
// blocks.
std::string text_with(std::initializer_list<int> changed) {
    // Line i of the text is "changed i" when i is in the list and "line i" otherwise, so every
    // version has the same 20 lines and the same line numbers. An empty list gives the unchanged
    // base.
    std::string text;
    for (int i = 1; i <= 20; ++i) {
        const bool is_changed = std::find(changed.begin(), changed.end(), i) != changed.end();
        text += (is_changed ? "changed " : "line ") + std::to_string(i) + "\n";
    }
    return text;
}

// Which hunk command a table row runs; it also decides how the repository is prepared, which key
// is asked for and what the twin has to look like.
enum class action { stage, unstage, discard };

// Swaps the two sides' ranges in each bound and keeps the order of the bounds.
bounds_list exchanged(const bounds_list& list) {
    bounds_list out;
    for (const diff_line_bounds& b : list)
        out.push_back({b.second_begin, b.second_end, b.first_begin, b.first_end});
    return out;
}

// Changes the selection as a command does, inside an edit group that tells the listeners.
void select(TextBufferView& view, std::vector<text_region> regions) {
    view.buffer().begin_edit("select_lines");
    // The whole list of regions is replaced, so no caret or region from before the call takes part
    // in the command.
    view.selection()->regions().regions = std::move(regions);
    view.buffer().end_edit(&view, false, false);
}

// The runs of rows whose two numbers do not both exist (the changed rows), as [begin, end).
std::vector<std::pair<int64_t, int64_t>> changed_runs(const std::vector<int32_t>& first,
                                                      const std::vector<int32_t>& second) {
    std::vector<std::pair<int64_t, int64_t>> runs;
    for (size_t row = 0; row < first.size(); ++row) {
        // Comparing the two numbers works because each change here replaces one line by one line,
        // so a context row has equal numbers on both sides. An inserted line would shift one side
        // and make the context rows after it count as changed.
        const bool changed = first[row] < 0 || second[row] < 0 || first[row] != second[row];
        if (!changed)
            continue;
        // The end of a run is exclusive, so a row that equals it continues the run. With first {4,
        // 5, -1, 6} and second {4, -1, 5, 6}, row 1 opens [1, 2), row 2 extends it to [1, 3) and
        // row 3 is left out.
        if (!runs.empty() && runs.back().second == int64_t(row))
            ++runs.back().second;
        else
            runs.emplace_back(int64_t(row), int64_t(row) + 1);
    }
    return runs;
}

// Adds nothing to the view fixture; it gives the test below a suite of its own.
class stage_lines_git : public diff_view_fixture {};

TEST_F(stage_lines_git, two_selected_blocks_act_on_exactly_those_lines) {
    struct row {
        const char* name;
        action what;
        file_diff_style style;
    } rows[] = {
        {"stage inline", action::stage, file_diff_style::inline_hunks},
        {"stage side by side", action::stage, file_diff_style::side_by_side},
        {"discard inline", action::discard, file_diff_style::inline_hunks},
        {"unstage inline", action::unstage, file_diff_style::inline_hunks},
        {"unstage side by side", action::unstage, file_diff_style::side_by_side},
    };
    const std::string base = text_with({});
    const std::string changed = text_with({5, 9, 13});
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Each row gets a fresh repository, since the command changes its index or its working
        // file.
        git_repository repository;
        repository.write("f.txt", base);
        repository.commit_all("base");
        repository.write("f.txt", changed);
        // With the change added, the index equals the working file, and the whole change is found
        // among the staged ones.
        if (r.what == action::unstage)
            repository.git({"add", "f.txt"});

        git_service_rig rig(repository);
        rig.service->update(rig.subscription({}));
        ASSERT_TRUE(rig.pump([&] { return rig.snapshots.size() >= 2; }));
        // A reference into the rig's list: it is read to build the key and no longer used once the
        // service is updated again.
        const ostrel::repository_snapshot& loaded = rig.snapshots.back();
        const file_key_sets sets;
        file_diff_key key;
        if (r.what == action::unstage) {
            ASSERT_EQ(loaded.working_tree.staged_changes.size(), 1u);
            key = staged_file_diff_key(sets, "k", loaded.working_tree.staged_changes[0]);
        } else {
            ASSERT_EQ(loaded.working_tree.working_changes.size(), 1u);
            key = modified_file_diff_key(sets, "k", loaded.working_tree.working_changes[0]);
        }
        // The second subscription names the key, and this is what makes the service deliver that
        // file's diff.
        rig.service->update(rig.subscription({key}));
        ASSERT_TRUE(rig.pump([&] { return rig.delivered.size() == 1; }));
        const shared_file_diff delivered = rig.delivered[0].second;
        ASSERT_TRUE(delivered && delivered->diff);

        // The page's side of the callbacks: the commands take the range of the side they rebuild
        // first.
        std::vector<bounds_list> asked;
        // Stands in for the page: it records the bounds, sends them as a git command and pumps
        // until one more command has finished. The count is taken before the command is applied,
        // so that an earlier result is not mistaken for this one. A failed ASSERT in here leaves
        // the lambda, not the test.
        auto run = [&](git_command_kind kind, const file_diff_key& k, const bounds_list& bounds) {
            asked.push_back(bounds);
            const git_command command = kind == git_command_kind::discard_hunk
                                            ? git_command{discard_hunk_payload{k, bounds}}
                                            : git_command{stage_hunk_payload{k, bounds}};
            const size_t before = rig.finished.size();
            rig.service->apply(repository_effect{repository_run{"lines", command}});
            ASSERT_TRUE(rig.pump([&] { return rig.finished.size() > before; }));
            EXPECT_EQ(rig.finished.back(), "");
        };
        // Staging and unstaging share this callback and the stage_hunk payload. The key's new side
        // tells them apart: the bounds go through as they are when it is the working directory and
        // with their sides exchanged otherwise.
        diff_stage_callback stage = [&](const file_diff_key& k, const bounds_list& b, resize_delay_action) {
            run(git_command_kind::stage_hunk, k, is_working_directory_id(k.new_id) ? b : exchanged(b));
        };
        diff_discard_callback discard = [&](const file_diff_key& k, const bounds_list& b,
                                            prompt_message_type) {
            run(git_command_kind::discard_hunk, k, exchanged(b));
        };
        show(create_diff_builder("", key, *delivered, r.style, {}, environment, timers.timers, stage,
                                 r.what == action::discard ? discard : nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr));

        // The diff container is looked for among the children of the body's linear container,
        // because it need not be the first of them.
        diff_container_control* container = nullptr;
        for (const SP<control>& c : static_cast<linear_container_control&>(*body()).ordered_children())
            if (auto* found = dynamic_cast<diff_container_control*>(c.get()))
                container = found;
        ASSERT_TRUE(container);
        ASSERT_EQ(container->ordered_children().size(), 1u);
        auto& box = static_cast<hunk_container&>(*container->ordered_children()[0]);

        // The first and the third block, each as one selection region over its rows.
        diff_text_control* pane = first_diff_text_control(*box.body());
        const lexed_diff& lexed = *delivered->diff;
        std::vector<std::pair<int64_t, int64_t>> runs;
        if (r.style == file_diff_style::inline_hunks) {
            runs = changed_runs(lexed.inline_blocks[0].old_line_numbers,
                                lexed.inline_blocks[0].new_line_numbers);
        } else {
            // A replaced line sits on one row of both panes: the rows' kinds tell.
            const side_by_side_diff_block& block = lexed.side_by_side_blocks[0];
            std::vector<int32_t> context_or_not(block.old_line_kinds.size());
            // Context rows become 0 and the others -1, the sign that changed_runs takes for a
            // missing number. The same list is passed for both sides, so the comparison of the two
            // numbers has no effect there.
            for (size_t i = 0; i < context_or_not.size(); ++i)
                context_or_not[i] = block.old_line_kinds[i] == side_row_context ? 0 : -1;
            runs = changed_runs(context_or_not, context_or_not);
            // The right pane: a selection there replaces the left's.
            auto* panes = dynamic_cast<synchronised_scroll_handler*>(
                static_cast<scroll_area_control&>(*box.body()).content());
            ASSERT_TRUE(panes && panes->pane_count() == 2);
            pane = dynamic_cast<diff_text_control*>(panes->pane(1));
        }
        ASSERT_TRUE(pane);
        // One run for each replaced line; the selection below relies on index 2 being the last
        // block.
        ASSERT_EQ(runs.size(), 3u) << lexed_test::dump_blocks(lexed);
        TokenStorage& storage = pane->view().buffer().storage();
        select(pane->view(),
               {text_region(storage.row_start(runs[0].first), storage.row_start(runs[0].second)),
                text_region(storage.row_start(runs[2].first), storage.row_start(runs[2].second))});

        command* chosen = box.find_command(r.what == action::discard   ? "discard_hunk"
                                           : r.what == action::unstage ? "unstage_hunk"
                                                                       : "stage_hunk");
        ASSERT_TRUE(chosen);
        chosen->run(value());
        // The command must have reached a callback exactly once before its bounds are read.
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].size(), 2u) << "two blocks, two bounds";

        // git's answer for the same choice, in a twin.
        git_repository twin;
        // The twin starts from the same commit and reaches the wanted state through plain writes
        // and adds, without the service.
        twin.write("f.txt", base);
        twin.commit_all("base");
        switch (r.what) {
        case action::stage:
            twin.write("f.txt", text_with({5, 13}));
            twin.git({"add", "f.txt"});
            twin.write("f.txt", changed);
            break;
        case action::unstage:
            twin.write("f.txt", text_with({9}));
            twin.git({"add", "f.txt"});
            twin.write("f.txt", changed);
            break;
        case action::discard:
            twin.write("f.txt", text_with({9}));
            break;
        }
        // The cached diff compares the index and the plain one the working file. The blob ids that
        // git prints depend on content alone, so equal states give equal text in both
        // repositories.
        EXPECT_EQ(repository.git({"diff", "--cached"}), twin.git({"diff", "--cached"}));
        EXPECT_EQ(repository.git({"diff"}), twin.git({"diff"}));
        // The view holds callbacks that refer to this round's locals, so it is dropped before they
        // go out of scope.
        shown = nullptr;
    }
}

} // namespace
} // namespace resources_test
