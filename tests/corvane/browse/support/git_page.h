// A browse page over a repository made with git: its graph filled from what git lists, messages
// run through the page's update, and the messages it posts run after them.
#pragma once

#include "corvane/browse/effects/app_effect.h"
#include "corvane/browse/model/browse_page.h"
#include "corvane/client/messages/repo_client_context.h"
#include "corvane/operations/support/git_history_graph.h"
#include "support/git_fixture.h"

#include <sstream>
#include <string>
#include <vector>

namespace browse_test {

struct git_page {
    test_support::git_repository repo;
    browse_page page;
    repo_client_context context;
    browse_page_changes changes;
    std::vector<app_effect> effects;
    std::vector<browse_page_message> posted;

    // Handles the message, then everything it posted, in order.
    void update(browse_page_message&& message) {
        page.update(
            &changes, &effects, [this](browse_page_message&& m) { posted.push_back(std::move(m)); },
            std::move(message));
        while (!posted.empty()) {
            browse_page_message next = std::move(posted.front());
            posted.erase(posted.begin());
            update(std::move(next));
        }
    }

    ostrel::object_id id(const std::string& revision) const {
        const std::string hex = repo.git({"rev-parse", revision}).substr(0, 40);
        return ostrel::object_id_from_hex(hex.data(), hex.data() + 40);
    }
    commit_summary* node(const std::string& revision) {
        return page.lock_graph().get_or_add_commit(id(revision));
    }
    // The graph as git lists it now, in `git log --all --topo-order` order, with HEAD as the
    // history's start and only head.
    std::vector<commit_summary*> load_graph() {
        test_support::fill_graph_from_git(page.lock_graph(), repo.path(), true);
        std::vector<commit_summary*> commits;
        std::istringstream log(repo.git({"log", "--all", "--topo-order", "--format=%H"}));
        for (std::string hex; std::getline(log, hex);) {
            commits.push_back(
                page.lock_graph().get_or_add_commit(ostrel::object_id_from_hex(hex.data(), hex.data() + 40)));
        }
        page.head_commit = node("HEAD");
        page.head = page.head_commit->id;
        page.history.start_commit = page.head_commit;
        page.history.set_tips({page.head_commit});
        return commits;
    }
    // The subject of the commit, as git tells it.
    std::string subject(const ostrel::object_id& commit) const {
        if (commit == ostrel::object_id{})
            return "";
        std::string s = repo.git({"log", "-1", "--format=%s", ostrel::to_hex(commit)});
        s.pop_back();
        return s;
    }
    std::string selected_subject() const { return subject(selected_commit(page)); }
};

} // namespace browse_test
