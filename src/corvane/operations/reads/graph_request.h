// The loader's request as the repository service builds it from a repository snapshot.
#pragma once

#include "corvane/operations/reads/load_commit_graph_operation.h"

namespace ostrel {
struct repository_snapshot;
}

commit_graph_request commit_graph_request_of(const ostrel::repository_snapshot& snapshot);
