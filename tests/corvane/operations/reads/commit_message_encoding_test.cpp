// Commits whose messages are in other encodings, through the reads that show them: the history
// row's subject, the details' message and the history search, each against what git shows
// (`git log`, which converts to UTF-8), with bytes git prints raw shown as U+FFFD.
#include "../source/source_test_support.h"
#include "core/text/utf8_repair.h"
#include "corvane/operations/support/loader_harness.h"
#include "support/encoded_commits.h"
#include "support/text_lines.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace test_support;

namespace {

std::string repaired(const std::string& text) {
    std::string out;
    append_utf8_repaired(substring(text), out);
    return out;
}

struct encoded_history {
    git_repository repository;
    std::vector<std::string> ids; // in the order of encoded_messages()

    encoded_history() {
        repository.commit_all("start");
        for (const encoded_message& message : encoded_messages())
            ids.push_back(commit_encoded(repository, message));
    }
    std::string git_shows(const std::string& format, const std::string& id) const {
        return repaired(repository.git({"log", "-1", "--format=" + format, id}));
    }
};

} // namespace

TEST(commit_message_encoding, the_row_and_the_details_show_what_git_shows) {
    encoded_history history;

    loader_harness loader;
    loader.request(loader.request_of(history.repository));
    ASSERT_TRUE(loader.wait_idle(1));
    std::map<std::string, std::string> subjects;
    for (const graph_delivery& delivery : loader.deliveries)
        for (const commit_summary* node : delivery.commits)
            if (node->subject)
                subjects[ostrel::to_hex(node->id)] = node->subject;

    source_harness source(history.repository);
    source.rescan();
    for (size_t i = 0; i < history.ids.size(); ++i) {
        const std::string& id = history.ids[i];
        SCOPED_TRACE(*encoded_messages()[i].encoding ? encoded_messages()[i].encoding : "no header");
        EXPECT_EQ(subjects[id] + "\n", history.git_shows("%s", id));

        bool delivered = false;
        std::string message;
        source.source->load_commit(ostrel::object_id_from_hex(id.data(), id.data() + 40),
                                   [&](const operation_result& result, const commit& loaded) {
                                       EXPECT_TRUE(result.success) << result.message;
                                       message = loaded.message;
                                       delivered = true;
                                   });
        ASSERT_TRUE(pump_until(source.runner, [&] { return delivered; }));
        EXPECT_EQ(message + "\n", history.git_shows("%B", id));
    }
}

// git's --grep searches the message converted to UTF-8, as the search must: a word typed in the
// search field finds the commit whatever encoding its message is stored in.
TEST(commit_message_encoding, the_search_finds_the_words_git_finds) {
    encoded_history history;
    for (const std::string word : {"Caf\xc3\xa9", "\xc5\xbelu\xc5\xa5ou\xc4\x8dk\xc3\xbd",
                                   "\xe6\x9c\xac\xe6\x96\x87", "\xe2\x82\xac", "cr\xc3\xa8me"}) {
        SCOPED_TRACE(word);
        const std::string expected =
            history.repository.git({"log", "--date-order", "--format=%H %P", "-F", "--grep=" + word});
        ASSERT_EQ(split_lines(expected).size(), 1u);
        const command_output probed = repo_probe({"log", history.repository.path(), word});
        ASSERT_EQ(probed.exit_code, 0) << probed.err;
        EXPECT_EQ(probed.out, expected);
    }
}
