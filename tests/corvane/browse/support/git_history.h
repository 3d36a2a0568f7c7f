// Commit graphs for the history tests: commits named by numbers, or read from a git-made
// repository in `git log --topo-order` order.
#pragma once

#include "corvane/operations/graph/locked_graph.h"
#include "support/git_fixture.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace history_support {

// One commit that adds the file `name` holding its own name, with `name` as the message.
inline void commit_file(const test_support::git_repository& repo, const std::string& name) {
    repo.write(name, name + "\n");
    repo.commit_all(name);
}

class numbered_graph {
public:
    commit_summary* add(uint32_t n, const std::vector<uint32_t>& parents) {
        const locked_graph graph(graph_);
        std::vector<ostrel::object_id> ids;
        for (uint32_t p : parents)
            ids.push_back(id(p));
        commit_fields fields;
        fields.author = graph.intern_author("A", "a@example.com");
        commit_summary* node = graph.get_or_add_commit(id(n));
        graph.fill_commit(node, fields, ids.data(), static_cast<uint32_t>(ids.size()), nullptr);
        return node;
    }
    commit_summary* node(uint32_t n) { return locked_graph(graph_).get_or_add_commit(id(n)); }

private:
    static ostrel::object_id id(uint32_t n) {
        ostrel::object_id out;
        for (int i = 0; i < 4; ++i)
            out.bytes[i] = static_cast<uint8_t>(n >> (8 * i));
        out.bytes[19] = 1;
        return out;
    }
    commit_graph graph_;
};

// One commit of a git log, its parents numbered like the commits.
struct logged_commit {
    uint32_t number;
    std::vector<uint32_t> parents;
    std::string subject;
};

// Numbers git's commit ids in the order they are first seen.
class git_numbers {
public:
    uint32_t operator()(const std::string& hash) {
        return numbers_.emplace(hash, static_cast<uint32_t>(numbers_.size() + 1)).first->second;
    }

private:
    std::map<std::string, uint32_t> numbers_;
};

// `git log ARGUMENTS --format=...` of the repository, one record per commit.
inline std::vector<logged_commit> git_log(const test_support::git_repository& repo, git_numbers& number,
                                          std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "log");
    arguments.push_back("--format=%H %P|%s");
    std::istringstream log(repo.git(arguments));
    std::vector<logged_commit> out;
    for (std::string line; std::getline(log, line);) {
        std::istringstream fields(line.substr(0, line.find('|')));
        std::string hash;
        fields >> hash;
        logged_commit commit{number(hash), {}, line.substr(line.find('|') + 1)};
        for (std::string parent; fields >> parent;)
            commit.parents.push_back(number(parent));
        out.push_back(commit);
    }
    return out;
}

// The commit the revision names, numbered.
inline uint32_t git_commit(const test_support::git_repository& repo, git_numbers& number,
                           const std::string& revision) {
    std::string hash = repo.git({"rev-parse", revision});
    hash.pop_back();
    return number(hash);
}

} // namespace history_support
