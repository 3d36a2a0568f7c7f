// A browse page on a repository git made, its commands run as a key binding would and every
// record they post run through the repository source, a confirmation or dialog as if confirmed.
#pragma once

#include "../../operations/source/source_test_support.h"
#include "command_fixture.h"

#include <string>
#include <vector>

namespace commands_test {

struct git_page : command_fixture {
    explicit git_page(const test_support::git_repository& repository) : git_page(repository.path()) {}
    explicit git_page(const std::string& work_tree) : harness(location(work_tree)), path(work_tree) {
        refresh();
    }

    static ostrel::repository_location location(const std::string& work_tree) {
        ostrel::repository_location where;
        where.git_dir = work_tree + "/.git";
        where.work_tree = work_tree;
        return where;
    }

    // Reads the repository again into the page.
    void refresh() {
        browse_page_changes changes;
        page.apply_repository_snapshot(harness.rescan(), 0, changes, nullptr, nullptr);
    }

    // Runs the command, then every record it posted (confirming every dialog), then reads the
    // repository again. The results of the git commands, in order.
    std::vector<operation_result> run_all(const std::string& name, const value& args,
                                          const context_variable_map& context = {}) {
        posted.clear();
        EXPECT_TRUE(run(name, args, context)) << name;
        return run_posted();
    }

    // run_all expecting every git command to succeed; the status afterwards.
    std::string run_ok(const std::string& name, const value& args, const context_variable_map& context = {}) {
        for (const operation_result& result : run_all(name, args, context))
            EXPECT_TRUE(result.success) << name << ": " << result.message;
        return repository_status();
    }

    // Runs what was posted so far, as run_all does.
    std::vector<operation_result> run_posted() {
        std::vector<operation_result> results;
        for (size_t i = 0; i < posted.size(); ++i) {
            const browse_page_message& message = posted[i];
            if (const auto* dialog = std::get_if<browse_messages::show_dialog>(&message.payload)) {
                if (const auto* confirm = std::get_if<dialog_confirm>(&dialog->dialog.payload))
                    confirm->on_confirm();
                continue;
            }
            if (!std::holds_alternative<browse_messages::run_git_command>(message.payload) &&
                !std::holds_alternative<browse_messages::confirm_git_command>(message.payload))
                continue;
            auto log = std::make_shared<test_support::command_log>();
            harness.source->run_command(command_of(i), file_diff_texts{},
                                        std::make_unique<test_support::logging_events>(log));
            EXPECT_TRUE(test_support::pump_until(harness.runner, [&] { return log->finished; }));
            results.push_back(log->result);
            outputs.push_back(log->output);
        }
        refresh();
        return results;
    }

    // Fills the page's commit graph from git's own listing of every ref's history, and the
    // branches' upstream counts from git's, as the graph loader would.
    void load_graph() {
        const locked_graph graph = page.lock_graph();
        const std::string listing = test_support::git_ok(path, {"rev-list", "--parents", "--all"});
        for (size_t begin = 0; begin < listing.size();) {
            const size_t end = listing.find('\n', begin);
            std::vector<ostrel::object_id> ids;
            for (size_t at = begin; at + 40 <= end; at += 41)
                ids.push_back(ostrel::object_id_from_hex(listing.data() + at, listing.data() + at + 40));
            commit_summary* node = graph.get_or_add_commit(ids.front());
            graph.fill_commit(node, commit_fields{}, ids.data() + 1, static_cast<uint32_t>(ids.size() - 1),
                              nullptr);
            begin = end + 1;
        }
        string_hash_map<branch_upstream_counts> upstreams;
        const std::string branches = test_support::git_ok(
            path, {"for-each-ref", "--format=%(refname:short) %(upstream:short)", "refs/heads"});
        for (size_t begin = 0; begin < branches.size();) {
            const size_t end = branches.find('\n', begin);
            const std::string line = branches.substr(begin, end - begin);
            begin = end + 1;
            const size_t blank = line.find(' ');
            const std::string branch = line.substr(0, blank);
            const std::string upstream = line.substr(blank + 1);
            if (upstream.empty())
                continue;
            const auto count = [&](const std::string& range) {
                return std::stoull(test_support::git_ok(path, {"rev-list", "--count", range}));
            };
            upstreams.insert(branch, branch_upstream_counts{upstream, count(upstream + ".." + branch),
                                                            count(branch + ".." + upstream)});
        }
        graph.replace_upstreams(std::move(upstreams));
    }

    std::string repository_status() const { return test_support::git_ok(path, {"status", "--porcelain"}); }

    test_support::source_harness harness;
    std::string path;
    // What each git command run by run_posted printed, in order.
    std::vector<std::string> outputs;
};

// Every ref of the repository with the trees and subjects of its history, newest first: equal for
// two repositories whose refs hold the same work, whatever the commits' dates.
inline std::string ref_histories(const std::string& directory) {
    std::string out;
    const std::string refs = test_support::git_ok(
        directory, {"for-each-ref", "--format=%(refname)", "refs/heads", "refs/remotes", "refs/tags"});
    size_t begin = 0;
    while (begin < refs.size()) {
        const size_t end = refs.find('\n', begin);
        const std::string ref = refs.substr(begin, end - begin);
        begin = end == std::string::npos ? refs.size() : end + 1;
        if (ref.empty())
            continue;
        out += ref + "\n" + test_support::git_ok(directory, {"log", "--format=  %T %s", ref});
    }
    return out;
}

} // namespace commands_test
