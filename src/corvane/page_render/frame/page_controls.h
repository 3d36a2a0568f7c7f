// Which control of the rendered page stands for each target the page's control effects name: the
// classes this render and the views it is made of give those controls. The application installs
// it in each tab's control effects.
#pragma once

#include "corvane/browse/effects/page_control.h"
#include "corvane/client/effects/control_selector.h"

#include <optional>

std::optional<control_selector> page_control_selector(page_control target);
