// The indicator a view shows while its data is on the way.
#pragma once

#include <memory>

class linear_container_builder;

// A column of class "terminator_container" with the "loading" icon centred in its width.
std::unique_ptr<linear_container_builder> loading_indicator_builder();
