// A repository command whose own class is not built yet: it bears the command's name, so that key
// bindings, menus and lookups see the whole set, but it is hidden, disabled and runs nothing.
#pragma once

#include "ui/controls/commands/command.h"

class stand_in_command : public command {
public:
    // Both texts are string literals: the command's name and the class it stands in for.
    stand_in_command(const char* name, const char* class_name) : name_(name), class_name_(class_name) {}

    const char* name() const override { return name_; }
    const char* class_name() const { return class_name_; }
    bool is_enabled(const value& args) const override;
    bool is_enabled_in_context(const value& args, const context_variable_map& context) const override;
    bool is_visible(const value& args) const override;
    bool is_visible_in_context(const value& args, const context_variable_map& context) const override;

private:
    const char* name_;
    const char* class_name_;
};
