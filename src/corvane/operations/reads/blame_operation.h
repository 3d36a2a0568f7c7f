// The blame view's data for one file at a commit: each line's commit and its number there, where
// moved lines came from, and the subjects of the blamed commits stored in the history graph.
#pragma once

#include "corvane/operations/operations/repository_operation.h"
#include "ostrel/blame/moved_lines.h"
#include "ostrel/objects/object_id.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class commit_graph;

namespace ostrel {
class object_cache;
}

struct blame_data {
    std::string path; // the file's path at the target, followed through renames
    // One entry per line of the target version, or none when the walk did not reach the target.
    std::vector<ostrel::object_id> commits;
    std::vector<uint64_t> lines; // each line's 0-based number in its commit's version
    // Empty, or one entry per line: where the target commit moved the line from.
    std::vector<ostrel::moved_line_source> moved_from;
};

class blame_operation final : public read_repository_operation {
public:
    // A std::function: one completion, once.
    using callback = std::function<void(const operation_result&, blame_data&&)>;

    // graph may be null (no subjects are stored then).
    blame_operation(commit_graph* graph, const ostrel::object_id& start, const ostrel::object_id& target,
                    std::string path, callback done)
        : graph_(graph), start_(start), target_(target), path_(std::move(path)), callback_(std::move(done)) {}

    void run(ostrel::object_store& objects, const ostrel::attribute_store* attributes) override;
    void deliver() override;

protected:
    void cancel_work() override;

private:
    commit_graph* graph_;
    ostrel::object_id start_;
    ostrel::object_id target_;
    std::string path_;
    callback callback_;
    blame_data data_;
};

// Gives every blamed commit that the graph holds without a subject the first line of its
// message, and one without details (the history loader's readers not there yet) its author,
// author time and committer zone, read from the store; ids the graph lacks and unreadable
// commits are passed over. A
// run of equal neighbours costs one graph lookup. Takes the graph's lock for the whole walk.
// Returns the number of graph lookups.
size_t store_blame_subjects(commit_graph& graph, ostrel::object_store& objects, ostrel::object_cache* cache,
                            const std::vector<ostrel::object_id>& commits);
