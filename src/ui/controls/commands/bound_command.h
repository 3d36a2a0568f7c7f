// Commands made from callbacks: one that runs a function without the arguments, with an optional
// enabled test, and one that hands the arguments to its function.
#pragma once

#include <functional>

#include "ui/controls/commands/command.h"

// std::function: a command's run and enabled tests are single questions, bound to lambdas.
class bound_command : public command {
public:
    // The name is not copied: callers pass string literals.
    bound_command(const char* name, std::function<void()> run_function);
    // An empty enabled function means enabled.
    bound_command(const char* name, std::function<void()> run_function,
                  std::function<bool()> enabled_function);

    const char* name() const override { return name_; }
    using command::run;
    void run(const value& args) override;
    bool is_enabled(const value& args) const override;

private:
    const char* name_;
    std::function<void()> run_function_;
    std::function<bool()> enabled_function_;
};

class bound_command_with_args : public command {
public:
    // The name is not copied: callers pass string literals.
    bound_command_with_args(const char* name, std::function<void(const value&)> run_function);

    const char* name() const override { return name_; }
    using command::run;
    void run(const value& args) override;

private:
    const char* name_;
    std::function<void(const value&)> run_function_;
};
