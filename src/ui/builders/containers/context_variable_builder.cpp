// The container that carries a page's context variables.
#include "ui/builders/containers/context_variable_builder.h"

// Gives a container two page callbacks, one filling context variables and one answering context
// queries. The base class is asked first, and the page's answer is sought only when the base says
// no. The builder copies both callbacks when making and when updating.
bool context_container_control::query_context(const context_rule& query) {
    bool answer = basic_container_control::query_context(query);
    if (answer_context)
        answer = answer || answer_context(query);
    return answer;
}

void context_container_control::add_context_variables(context_variable_map& map, const vec2*) {
    if (fill_variables)
        fill_variables(map);
}

SP<control> context_variable_builder::make() {
    const SP<control> made = child->create();
    SP<context_container_control> container(new context_container_control);
    container->fill_variables = fill_variables;
    container->answer_context = answer_context;
    add_and_focus_child(*container, made.get());
    return container;
}

void context_variable_builder::update(control& existing) {
    // The unchecked cast relies on accepts having approved this control.
    auto& container = static_cast<context_container_control&>(existing);
    // Replaced on every update, so that the control uses the current builder's callbacks instead
    // of those it was made with.
    container.fill_variables = fill_variables;
    container.answer_context = answer_context;
    reconcile_single_child(container, *child);
}

bool context_variable_builder::accepts(control* existing) {
    return dynamic_cast<context_container_control*>(existing) != nullptr;
}
