// A single-child container that lends its page's context variables and context answers to the
// commands and menus run inside it.
#pragma once

#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/commands/command.h"
#include "ui/controls/tree/basic_container_control.h"

#include <functional>
#include <memory>

struct context_rule;

// std::function for both: each is one question a page answers with a lambda.
using fill_variables_function = std::function<void(context_variable_map&)>;
using answer_context_function = std::function<bool(const context_rule&)>;

class context_container_control : public basic_container_control {
public:
    fill_variables_function fill_variables;
    answer_context_function answer_context;

    // The base answer, or the page's when it has one.
    bool query_context(const context_rule& query) override;
    void add_context_variables(context_variable_map& map, const vec2* point) override;
};

class context_variable_builder : public control_builder {
public:
    // The child builder must not be null.
    context_variable_builder(std::unique_ptr<control_builder> child, fill_variables_function fill)
        : child(std::move(child)), fill_variables(std::move(fill)) {}

    std::unique_ptr<control_builder> child;
    fill_variables_function fill_variables;
    answer_context_function answer_context; // empty unless the page sets it

    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};
