// Folder names derived from clone sources: web and scp-like addresses, local folders, a trailing
// '/', blanks and the case of ".git".
#include "corvane/browse/clone/repository_name.h"

#include <gtest/gtest.h>

namespace {

TEST(repository_name, comes_from_the_last_part_of_the_source) {
    const struct {
        const char* url;
        const char* name;
    } cases[] = {
        {"https://example.org/team/widget.git", "widget"},
        {"git@example.org:widget.git", "widget"},
        {"git@example.org:team/widget.git", "widget"},
        {"  https://example.org/team/widget.git  ", "widget"},
        {"https://example.org/team/widget", "widget"},
        {"https://example.org/team/widget/", ""},
        {"https://example.org/team/widget.GIT", "widget.GIT"},
        {"file:///srv/repos/bare.git", "bare"},
        {"/srv/repos/project", "project"},
        {"widget.git", "widget"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(repository_name_from_url(c.url), c.name) << '"' << c.url << '"';
}

} // namespace
