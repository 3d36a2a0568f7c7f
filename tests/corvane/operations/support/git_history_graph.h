// A commit graph filled from what git lists of a repository, for tests of the code that reads
// the graph, independent of the history loader.
#pragma once

#include "corvane/operations/graph/locked_graph.h"

#include <string>

namespace test_support {

// Every commit reachable from HEAD and the refs, loaded with its parents, author and committer
// time; subjects are stored only when asked. Commits already in the graph stay as they are, so
// a later call adds what git made since.
void fill_graph_from_git(commit_graph& graph, const std::string& repository, bool with_subjects = false);
// The same inside a step that holds the graph's lock already.
void fill_graph_from_git(const locked_graph& graph, const std::string& repository,
                         bool with_subjects = false);

} // namespace test_support
