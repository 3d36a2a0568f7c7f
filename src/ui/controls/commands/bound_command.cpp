// The callback adapters.
#include "ui/controls/commands/bound_command.h"

#include <utility>

// Adapts stored callables to the command interface: the base class's in-context forms forward to
// these overrides, which then call the function. Only the enabled test may be empty; the run
// function is called unchecked, and calling an empty std::function throws std::bad_function_call.
bound_command::bound_command(const char* name, std::function<void()> run_function)
    : name_(name), run_function_(std::move(run_function)) {}

bound_command::bound_command(const char* name, std::function<void()> run_function,
                             std::function<bool()> enabled_function)
    : name_(name), run_function_(std::move(run_function)), enabled_function_(std::move(enabled_function)) {}

void bound_command::run(const value&) {
    run_function_();
}

bool bound_command::is_enabled(const value&) const {
    return !enabled_function_ || enabled_function_();
}

bound_command_with_args::bound_command_with_args(const char* name,
                                                 std::function<void(const value&)> run_function)
    : name_(name), run_function_(std::move(run_function)) {}

void bound_command_with_args::run(const value& args) {
    run_function_(args);
}
