// Matching carried from folder to child must answer exactly as matching the joined path would,
// whatever the order of the questions and however odd the bytes of the filter.
#include "corvane/browse/contents/tree_path_matcher.h"

#include "contents_fixture.h"
#include "core/text/fuzzy_match.h"

#include <gtest/gtest.h>

using namespace contents_test;

namespace {

TEST(tree_path_matcher, answers_as_the_joined_path_in_any_order) {
    // The paths mix upper and lower case, two-byte letters in folder and file names, and a folder
    // name that ends in the middle of a three-byte sequence.
    const auto tree = tree_of({"src/Main.c", "src/ma/x", "lib/\xc3\x84rger/m\xc3\xa4h", "lib/\xe2\x82/a",
                               "docs/read.me", "a/b-x", "a/b/c", "MAKEFILE"});
    std::vector<std::string> paths;
    for (size_t node = 0; node < tree->nodes.size(); ++node) {
        inline_buffer path;
        ostrel::file_tree_path(tree->nodes, static_cast<int32_t>(node), path);
        paths.push_back(path.str());
    }
    // Some filters end inside a code point or begin with a continuation byte, and others are
    // longer than the path they resemble. With "a/bc" the match of a/b/c is split: the folder a/b
    // uses up "a/b" and the child supplies the "c".
    const std::vector<std::string> filters = {"m",
                                              "sma",
                                              "SRC/MA",
                                              "src/ma/x/",
                                              "/",
                                              "\xc3\xa4",
                                              "\xc3\x84h",
                                              "lib/\xe2",
                                              "\xe2\x82"
                                              "a",
                                              "\x82/",
                                              "\xe2\x82\x41",
                                              "\x80",
                                              "ab-",
                                              "a/bc",
                                              "makefilee"};
    for (const std::string& filter : filters) {
        SCOPED_TRACE("filter " + filter);
        tree_path_matcher forward(tree->nodes, filter);
        std::vector<bool> answers;
        // Folders are asked as well as files, each compared with a match on its full path.
        for (size_t node = 0; node < paths.size(); ++node) {
            answers.push_back(forward.matches(static_cast<int32_t>(node)));
            EXPECT_EQ(answers.back(), fuzzy_subsequence_match(filter, paths[node])) << paths[node];
        }
        // A new matcher starts with nothing remembered from the forward pass, so its answers
        // depend on the reversed order alone.
        tree_path_matcher backward(tree->nodes, filter);
        // The condition compares before it decrements, so the loop runs from the last node down to
        // 0 and the unsigned index is never used after wrapping.
        for (size_t node = paths.size(); node-- > 0;)
            EXPECT_EQ(backward.matches(static_cast<int32_t>(node)), answers[node]) << paths[node];
    }
}

} // namespace
