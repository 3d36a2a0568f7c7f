#include "corvane/client/service/repository_service.h"

// The loading model fills these in; until then a tab subscribes to nothing and runs no command.
repository_service::~repository_service() = default;

void repository_service::update(repository_subscription&&) {}

void repository_service::apply(repository_effect&&) {}

void repository_service::input_focus_changed(bool) {}
