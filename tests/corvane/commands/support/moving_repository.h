// A repository whose every git move is a moment later than the one before, as a user's moves are:
// HEAD's reflog then holds one undo step per move rather than one for all the moves of a test.
#pragma once

#include "scoped_home.h"
#include "support/git_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace commands_test {

struct moving_repository {
    scoped_home home;
    test_support::git_repository repo;
    int moment = 0;

    moving_repository() {
        repo.git({"config", "user.name", "Test"});
        repo.git({"config", "user.email", "test@example.com"});
    }

    void git(const std::vector<std::string>& arguments) {
        ++moment;
        const std::string date = "GIT_COMMITTER_DATE=" + std::to_string(1700000000 + 60 * moment) + " +0000";
        const test_support::command_output out =
            test_support::git_with_environment(repo.path(), arguments, {date});
        ASSERT_EQ(out.exit_code, 0) << out.err;
    }

    // Adds the file `name` holding its name and commits it with the name as its message.
    void commit(const std::string& name) {
        repo.write(name, name + "\n");
        repo.git({"add", name});
        git({"commit", "-q", "-m", name});
    }

    std::string rev(const std::string& revision) const {
        return repo.git({"rev-parse", revision}).substr(0, 40);
    }
};

} // namespace commands_test
