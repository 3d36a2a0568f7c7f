// The frame every text command shares: one run is one undo group of the buffer, named by the
// command string; and the two wrappers of a plain function as a command.
#pragma once

#include "core/json/json_value.h"
#include "core/memory/ref_counted.h"
#include "ui/controls/commands/command.h"

#include <functional>
#include <string>

class TextBufferView;
class skyline_text_control;

// The name alone for null arguments, else the name, a blank and the compact JSON.
std::string text_command_string(const char* name, const value& args);

// Arguments as the text commands read them: an absent key or one of another type takes fallback.
bool arg_bool(const value& args, const char* key, bool fallback);
double arg_number(const value& args, const char* key, double fallback);
// False when the key is absent or not a string.
bool arg_string(const value& args, const char* key, std::string& out);

class text_command : public command {
public:
    explicit text_command(skyline_text_control* control) : control_(control) {}

    // Opens the group, runs the body on the control's current view, closes the group, redraws.
    void run(const value& args) override;
    using command::run;
    // The body.
    virtual void run(const SP<TextBufferView>& view, const value& args) = 0;
    // Whether a group that changed nothing is kept.
    virtual bool keeps_unchanged_group() const { return false; }
    // Whether the next command's group may merge into this one's.
    virtual bool allows_coalescing() const { return true; }

protected:
    skyline_text_control* control_;
};

using view_function = std::function<void(const SP<TextBufferView>&)>;

// A function run inside the frame; the arguments are ignored.
class bound_text_command : public text_command {
public:
    bound_text_command(skyline_text_control* control, const char* name, view_function function)
        : text_command(control), name_(name), function_(std::move(function)) {}
    const char* name() const override { return name_; }
    using text_command::run;
    void run(const SP<TextBufferView>& view, const value& args) override;

private:
    const char* name_;
    view_function function_;
};

// A function run on the current view without an undo group of its own, for the commands that act
// on the groups around them.
class xbound_command : public command {
public:
    xbound_command(skyline_text_control* control, const char* name, view_function function)
        : name_(name), control_(control), function_(std::move(function)) {}
    const char* name() const override { return name_; }
    using command::run;
    void run(const value& args) override;

private:
    const char* name_;
    skyline_text_control* control_;
    view_function function_;
};
