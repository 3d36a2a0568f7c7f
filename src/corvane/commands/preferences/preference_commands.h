// Commands that change settings rather than the repository: flip or set a preference in a settings
// file, choose the diff's word wrap, show or hide whitespace changes in diffs.
#pragma once

#include "core/memory/ref_counted.h"
#include "core/text/substring.h"
#include "corvane/commands/browse_page/page_commands.h"

#include <memory>
#include <string>

class settings;
class settings_loader;

// Settings files by name: the layered settings of a name and the save of its user layer.
class settings_files {
public:
    virtual ~settings_files() = default;
    // Null when the name cannot be loaded.
    virtual SP<settings> load(substring file_name) = 0;
    virtual bool save(substring file_name) = 0;
};

// The settings loader's files; a null loader loads nothing.
class loader_settings_files final : public settings_files {
public:
    explicit loader_settings_files(settings_loader* loader) : loader_(loader) {}
    SP<settings> load(substring file_name) override;
    bool save(substring file_name) override;

private:
    settings_loader* loader_;
};

// Whether a "file" argument names a settings file of the user's own folder: a plain file name
// (no folder, so nothing outside that folder) ending in ".velvane-settings".
bool is_settings_file_name(const std::string& name);

// "toggle_ignore_diff_whitespace".
std::span<const page_command_row> whitespace_command_rows();

// "set_preference": "setting" in "file" to "value", saved only when it changes.
class set_preference_command : public command {
public:
    explicit set_preference_command(std::shared_ptr<settings_files> files) : files_(std::move(files)) {}

    const char* name() const override { return "set_preference"; }
    void run(const value& args) override;
    bool is_checked(const value& args) const override;

private:
    std::shared_ptr<settings_files> files_;
};

// "toggle_preference": the boolean "setting" in "file" flipped and saved.
class toggle_preference_command : public command {
public:
    explicit toggle_preference_command(std::shared_ptr<settings_files> files) : files_(std::move(files)) {}

    const char* name() const override { return "toggle_preference"; }
    void run(const value& args) override;

private:
    std::shared_ptr<settings_files> files_;
};

// "set_word_wrap": the diff's "word_wrap" setting. Without the text services (null files) it does
// nothing and is never checked.
class set_word_wrap_command : public command {
public:
    explicit set_word_wrap_command(std::shared_ptr<settings_files> files) : files_(std::move(files)) {}

    const char* name() const override { return "set_word_wrap"; }
    const char* caption(const value& args, inline_buffer* buffer) const override;
    void run(const value& args) override;
    bool is_checked(const value& args) const override;

private:
    std::shared_ptr<settings_files> files_;
};
