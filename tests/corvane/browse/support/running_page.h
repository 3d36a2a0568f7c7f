// A browse page over a repository made with git whose requested git commands run through the
// repository source, reported back to the page as the service reports them.
#pragma once

#include "corvane/browse/support/git_page.h"
#include "corvane/operations/source/source_test_support.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace browse_test {

struct running_page : git_page {
    // With a first commit, or none.
    explicit running_page(bool first_commit = true) {
        if (first_commit) {
            repo.write("f", "one\n");
            repo.commit_all("first");
        }
        source = std::make_unique<test_support::source_harness>(repo);
        page.working_dir = repo.path();
        page.user_name = "Tester";
        page.user_email = "tester@example.com";
        rescan();
    }
    // Folds a rescan into the page, as the service delivers it.
    void rescan() { update(browse_messages::repository_snapshot{source->rescan(), 0}); }

    // Runs every command the page asked for through the repository source, reporting its start,
    // output and end to the page the way the service does.
    void run_requested() {
        std::vector<git_command> commands;
        for (app_effect& e : effects)
            if (auto* r = std::get_if<repository_effect>(&e.payload))
                if (auto* run = std::get_if<repository_run>(&r->payload))
                    commands.push_back(run->command);
        effects.clear();
        for (git_command& command : commands) {
            const uint64_t id = ++next_id;
            update(browse_messages::command_started{id, command});
            auto log = std::make_shared<test_support::command_log>();
            source->source->run_command(command, file_diff_texts{},
                                        std::make_unique<test_support::logging_events>(log));
            ASSERT_TRUE(test_support::pump_until(source->runner, [&] { return log->finished; }));
            update(browse_messages::command_output{id, log->output});
            update(browse_messages::command_finished{id, log->result});
        }
    }
    std::vector<git_command> requested() const {
        std::vector<git_command> out;
        for (const app_effect& e : effects)
            if (auto* r = std::get_if<repository_effect>(&e.payload))
                if (auto* run = std::get_if<repository_run>(&r->payload))
                    out.push_back(run->command);
        for (const browse_page_message& m : posted)
            if (auto* run = std::get_if<browse_messages::run_git_command>(&m.payload))
                out.push_back(run->command);
        return out;
    }
    bool shows_comment_refusal() const {
        for (const app_effect& e : effects)
            if (auto* d = std::get_if<dialog_effect>(&e.payload))
                if (auto* error = std::get_if<dialog_error>(&d->payload))
                    return error->text.find("only contains comments") != std::string::npos;
        return false;
    }
    void load_commit(const std::string& revision) {
        auto c = std::make_shared<commit>();
        c->id = id(revision);
        c->message = repo.git({"log", "-1", "--format=%B", revision});
        c->message.pop_back(); // the line feed --format adds
        std::istringstream parents(repo.git({"log", "-1", "--format=%P", revision}));
        for (std::string hex; parents >> hex;)
            c->parents.push_back(ostrel::object_id_from_hex(hex.data(), hex.data() + 40));
        page.commits.push_back(std::move(c));
    }

    std::unique_ptr<test_support::source_harness> source;
    uint64_t next_id = 0;
};

} // namespace browse_test
