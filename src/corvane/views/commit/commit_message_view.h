// The commit message field: a text field whose context menu can jump to a commit named by the
// hexadecimal id under the pointer.
#pragma once

#include "text/builders/fields/text_builder.h"
#include "ui/controls/commands/command.h"

#include <cstdint>
#include <functional>
#include <string>

using commit_navigate_callback = std::function<void(const std::string& commit)>;

class commit_message_control : public builder_text_control {
public:
    commit_message_control(TextBufferView* view, text_control_init_data init, flags f,
                           commit_navigate_callback navigate)
        : builder_text_control(view, init, f), on_navigate(std::move(navigate)) {}

    // The text commands, then "navigate_to_context_commit".
    void create_commands(std::vector<std::unique_ptr<command>>& list) override;

    commit_navigate_callback on_navigate;

protected:
    ~commit_message_control() override = default;
};

// "navigate_to_context_commit": shown only when the arguments carry the pointer of a context menu
// ("event" with "x" and "y" in window units) and the token under it is a commit id of at most 40
// hexadecimal digits; running it hands the id to the control's owner.
class navigate_to_context_commit_command final : public command {
public:
    navigate_to_context_commit_command(commit_message_control& control, commit_navigate_callback navigate)
        : control_(control), on_navigate_(std::move(navigate)) {}

    const char* name() const override { return "navigate_to_context_commit"; }
    // "Navigate to " and the id, or "Navigate to Commit" when there is none.
    const char* caption(const value& args, inline_buffer* buffer) const override;
    using command::run;
    void run(const value& args) override;
    bool is_visible(const value& args) const override;

    // The id under the pointer of args, or empty. The answer for one position of an unchanged
    // text is kept and given again.
    const std::string& find_commit(const value& args) const;

private:
    commit_message_control& control_;
    commit_navigate_callback on_navigate_;
    mutable std::string word_;
    mutable int64_t position_ = -1;
    mutable int32_t change_count_ = 0;
};

// A text field builder that makes a commit_message_control with a copy of on_navigate.
class commit_message_builder : public text_builder {
public:
    using text_builder::text_builder;

    commit_navigate_callback on_navigate;

protected:
    SP<builder_text_control> make_control(TextBufferView* view) override;
};
