// Palette steps that pick one of the page's refs: any ref, a branch, or a tag.
#pragma once

#include "corvane/commands/set/repository_command.h"

#include "corvane/browse/model/browse_page_state_records.h"
#include "ostrel/refs/refs.h"
#include "ui/controls/commands/command_input_handler.h"

#include <cstdint>
#include <string>

// The kinds beside the rows of a ref list.
item_kind local_branch_item_kind();
item_kind remote_branch_item_kind();
item_kind tag_item_kind();

// Lists the local branches, then the remote branches, then the tags, each group in page order, and
// stores the chosen row as a full ref name told apart by the group its row falls in.
class select_ref_input_handler : public command_input_handler {
public:
    // preselect: a full or short ref name to select; empty selects the ref HEAD points to.
    select_ref_input_handler(std::optional<command_reads> page, std::string name, std::string preselect = {});

    std::string name() const override { return name_; }
    int32_t items(const value& args, const context_variable_map& context, input_items& out) override;
    value item_value(int32_t index, const std::string& text) override;
    // With prefill and a preselect: its short name for a local branch or an unknown name, else its
    // full name.
    value initial_value(const value& args, const context_variable_map& context) override;

    // With typed_when_unlisted, a text no row matches is the value, for the command to look up
    // and report.
    value typed_value(const std::string& text, bool rows_shown) override;

    // Whether a candidate stays out of the list.
    virtual bool is_excluded(ostrel::ref_kind /*kind*/, const page_ref& /*candidate*/) const { return false; }
    virtual std::string annotation() const { return {}; }

    bool skip_local = false;
    bool skip_remote = false;
    bool skip_tags = false;
    // The preselected ref is also the initial text and the initial value.
    bool prefill = false;
    bool typed_when_unlisted = false;

protected:
    std::optional<command_reads> page_;
    std::string name_;
    std::string preselect_;
    // Written by the last listing; item_value reads a row index against them.
    int32_t local_count_ = 0;
    int32_t local_and_remote_count_ = 0;
};

// Local and remote branches only; a local row stores its short name.
class select_branch_input_handler : public select_ref_input_handler {
public:
    select_branch_input_handler(std::optional<command_reads> page, std::string name,
                                std::string preselect = {});

    value item_value(int32_t index, const std::string& text) override;
};

// The page's tags; its preview names the commit a known tag points to.
class select_tag_input_handler : public command_input_handler {
public:
    select_tag_input_handler(std::optional<command_reads> page, std::string name)
        : page_(page), name_(std::move(name)) {}

    std::string name() const override { return name_; }
    int32_t items(const value& args, const context_variable_map& context, input_items& out) override;
    input_preview preview_in_context(const value& args, const context_variable_map& context,
                                     const value& entry) override;
    value item_value(int32_t index, const std::string& text) override;
    // As for the ref step.
    value typed_value(const std::string& text, bool rows_shown) override;

    bool typed_when_unlisted = false;

private:
    std::optional<command_reads> page_;
    std::string name_;
};
