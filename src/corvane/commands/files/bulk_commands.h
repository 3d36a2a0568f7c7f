// The working-directory commands that act on a whole list of files at once, optionally only on the
// files the file filter leaves ("filtered"): stage, discard or delete them, or unstage everything.
#pragma once

#include "corvane/browse/records/browse_page_records.h"
#include "corvane/commands/set/repository_command.h"

#include <string>
#include <vector>

class bulk_file_command : public repository_command {
public:
    enum class action {
        stage_modified,
        discard_modified,
        stage_untracked,
        clean,
        stage_unmerged,
        unstage_all
    };

    bulk_file_command(browse_page_post post, std::optional<command_reads> page, action what)
        : repository_command(std::move(post), page), what_(what) {}

    const char* name() const override;
    // The verb, the number of files concerned, the list's noun and "File" or "Files".
    const char* caption_in_context(const value& args, const context_variable_map& context,
                                   inline_buffer* buffer) const override;
    using command::run;
    void run(const value& args) override;
    // Shown exactly while the list concerned holds files.
    bool is_visible(const value& args) const override;

private:
    // The table of contents section of the list the command counts.
    file_section section() const;
    // The number of files concerned: the filtered set with "filtered", else the whole list.
    size_t count(const value& args) const;
    // The paths of the filtered set, or of the whole list, in list order.
    std::vector<std::string> paths(bool filtered) const;
    // "filtered" is set and the filter is active.
    bool filter_used(const value& args) const;

    action what_;
};
