// The palette step that takes a commit: a loaded history row picked from the list, or a typed
// (partial) id that names exactly one loaded commit.
#pragma once

#include "corvane/commands/set/repository_command.h"

#include "ui/controls/commands/command_input_handler.h"

#include <functional>
#include <string>

class partial_commit_id_input_handler : public command_input_handler {
public:
    partial_commit_id_input_handler(std::optional<command_reads> page, std::string name)
        : page_(page), name_(std::move(name)) {}

    std::string name() const override { return name_; }
    // The loaded commits of the history, in row order: the 40-digit id, a tab and the subject.
    int32_t items(const value& args, const context_variable_map& context, input_items& out) override;
    // 1 to 40 hexadecimal digits that name exactly one loaded commit.
    bool is_valid(const value& entry) override;
    // A row stores its 40-digit id.
    value item_value(int32_t index, const std::string& text) override;
    // Typed hexadecimal text is an id or a prefix and is judged as such, not by the fuzzy row that
    // ranks first; any other text stands for itself when no row matches it.
    value typed_value(const std::string& text, bool rows_shown) override;

    // Told the message for a text the step refuses; unset refuses silently.
    std::function<void(const std::string&)> report_refusal;

protected:
    std::optional<command_reads> page_;
    std::string name_;
};

// True for 1 to 40 hexadecimal digits.
bool is_commit_id_text(const std::string& text);

// "Cannot find a commit matching " and the text in double quotes.
std::string commit_not_found_text(const std::string& text);
