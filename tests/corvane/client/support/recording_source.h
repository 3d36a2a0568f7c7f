// The engine's repository source with every rescan mask written down, and where the reads are held
// and released, for tests that check what the service asks for on a real repository.
#pragma once

#include "corvane/operations/source/repository_source.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A pass-through around another source. Nothing is answered here: each call reaches the inner
// source with its arguments, and the handle it returns goes straight back, so a cancel acts on the
// inner operation directly. A method added to the interface needs forwarding here too if the inner
// source is to receive it.
class recording_source final : public repository_source {
public:
    // Takes ownership of the inner source, which must not be null. The two logs belong to the test
    // and must outlive this object; leaving reads null turns off the logging of holds and
    // releases.
    recording_source(std::unique_ptr<repository_source> inner, std::vector<uint32_t>& masks,
                     std::vector<std::string>* reads = nullptr)
        : inner_(std::move(inner)), masks_(masks), reads_(reads) {}

    const std::string& work_tree_path() const override { return inner_->work_tree_path(); }
    const std::string& git_dir_path() const override { return inner_->git_dir_path(); }
    const std::string& common_dir_path() const override { return inner_->common_dir_path(); }
    // The mask is written down before the call goes on, so it is already in the log if the inner
    // source calls back at once. Masks are appended one per request, repeats included.
    rescan_operation* rescan(uint32_t flags, rescan_operation::callback done) override {
        masks_.push_back(flags);
        return inner_->rescan(flags, std::move(done));
    }
    // Logged before the inner source acts, so the entry marks when the hold was asked for and not
    // when it took effect. The call is forwarded whether or not a log was given.
    void hold_reads() override {
        if (reads_)
            reads_->push_back("held");
        inner_->hold_reads();
    }
    // Shares the log with hold_reads, so one hold and its release read as "held", "released" in
    // that order. Pairing is not checked here.
    void release_reads() override {
        if (reads_)
            reads_->push_back("released");
        inner_->release_reads();
    }
    // The callback is moved through unchanged, so this wrapper sees neither the result nor a
    // failure.
    load_commit_operation* load_commit(const ostrel::object_id& id,
                                       load_commit_operation::callback done) override {
        return inner_->load_commit(id, std::move(done));
    }
    load_tag_operation* load_tag(const ostrel::object_id& id, load_tag_operation::callback done) override {
        return inner_->load_tag(id, std::move(done));
    }
    load_tree_operation* load_tree(const ostrel::object_id& id, load_tree_operation::callback done) override {
        return inner_->load_tree(id, std::move(done));
    }
    load_diff_operation* load_diff(const ostrel::object_id& a, const ostrel::object_id& b,
                                   load_diff_operation::callback done) override {
        return inner_->load_diff(a, b, std::move(done));
    }
    // The graph pointer is handed on without being kept, so its lifetime is a matter between the
    // caller and the inner source.
    blame_operation* blame(commit_graph* graph, const ostrel::object_id& start,
                           const ostrel::object_id& target, const std::string& path,
                           blame_operation::callback done) override {
        return inner_->blame(graph, start, target, path, std::move(done));
    }
    verify_signature_operation* verify_signature(const ostrel::object_id& id,
                                                 verify_signature_operation::callback done) override {
        return inner_->verify_signature(id, std::move(done));
    }
    // The listener's ownership passes to the inner source, which reports the command's events
    // without coming back through here.
    repository_operation* run_command(const git_command& command, const file_diff_texts& texts,
                                      std::unique_ptr<run_command_events> listener) override {
        return inner_->run_command(command, texts, std::move(listener));
    }
    // Both callbacks are moved on, and the shared handle returned is the inner loader itself.
    SP<load_commit_graph_repository_operation> load_commit_graph(commit_graph* graph,
                                                                 commit_graph_loaded_callback loaded,
                                                                 commit_graph_idle_callback idle) override {
        return inner_->load_commit_graph(graph, std::move(loaded), std::move(idle));
    }
    SP<filter_commit_graph_repository_operation>
    filter_commit_graph(commit_graph* graph, const std::string& query, const ostrel::object_id& root,
                        filter_commit_graph_callback callback) override {
        return inner_->filter_commit_graph(graph, query, root, std::move(callback));
    }
    // The synchronous reads from here down run on the calling thread and return the inner source's
    // answer as it is, errors included.
    object_read find_object(const ostrel::object_id& id, ostrel::size_limit limit) override {
        return inner_->find_object(id, limit);
    }
    object_read find_file_at_commit(const std::string& path, const ostrel::object_id& id) override {
        return inner_->find_file_at_commit(path, id);
    }
    result<ostrel::mem_region_ptr> read_lfs_object(const std::string& name,
                                                   ostrel::size_limit limit) override {
        return inner_->read_lfs_object(name, limit);
    }
    result<ostrel::mem_region_ptr> read_working_file(const std::string& path,
                                                     ostrel::size_limit limit) override {
        return inner_->read_working_file(path, limit);
    }
    ostrel::path_attributes get_attributes(const std::string& path) override {
        return inner_->get_attributes(path);
    }
    void input_focus_gained() override { inner_->input_focus_gained(); }
    void input_focus_lost() override { inner_->input_focus_lost(); }

private:
    // Destroyed with this object, so handles it still owns must not be used after that.
    std::unique_ptr<repository_source> inner_;
    // A reference and not a copy, so the test can read the masks while the service owns this
    // source.
    std::vector<uint32_t>& masks_;
    // May be null, hence the check before each use.
    std::vector<std::string>* reads_;
};
