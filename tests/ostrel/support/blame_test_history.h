// An in-memory history for the blame and moved-line tests: commits with parents and files, blobs
// named by their content, and rename pairing by exact content or by hints the test gives.
#pragma once

#include "ostrel/blame/blame_history.h"

#include <map>
#include <string>
#include <vector>

namespace blame_test {

class memory_history : public ostrel::blame_history {
public:
    using files = std::map<std::string, std::string>;

    // Adds a commit; its id is derived from the name, and it doubles as its tree's id.
    ostrel::object_id commit(const std::string& name, const std::vector<ostrel::object_id>& parents,
                             const files& contents);
    // Pairs this deletion and addition as a rename wherever both appear in one comparison.
    void rename_hint(const std::string& old_path, const std::string& new_path);
    void cancel_after(int reads) { reads_before_cancel_ = reads; }

    // Marks an id as damaged: reading it fails as malformed.
    void damage(const ostrel::object_id& id) { damaged_.push_back(id); }

    result<ostrel::history_commit> read_commit(const ostrel::object_id& id) override;
    result<ostrel::object_data> read_blob(const ostrel::object_id& id) override;
    result<ostrel::object_id> find_path_in_tree(const ostrel::object_id& tree, substring path) override;
    result<ostrel::history_changes> changes_for_followed_path(const ostrel::object_id& older,
                                                              const ostrel::object_id& newer,
                                                              substring path) override;
    result<std::vector<ostrel::history_file_change>>
    changes_to_first_parent(const ostrel::object_id& commit) override;
    bool cancelled() const override { return reads_before_cancel_ == 0; }

    static ostrel::object_id id_of(const std::string& text);
    int commit_reads = 0;

private:
    struct commit_record {
        std::vector<ostrel::object_id> parents;
        files contents;
    };
    ostrel::history_changes compare(const files& older, const files& newer, const std::string* followed);

    std::map<ostrel::object_id, commit_record> commits_;
    std::map<ostrel::object_id, std::string> blobs_;
    std::vector<std::pair<std::string, std::string>> hints_;
    int reads_before_cancel_ = -1;
    std::vector<ostrel::object_id> damaged_;
};

} // namespace blame_test
