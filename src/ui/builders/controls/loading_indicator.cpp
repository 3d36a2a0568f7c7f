/*
 * Composes a column builder around a single themed icon and hands it to the caller, who owns it.
 */
#include "ui/builders/controls/loading_indicator.h"

#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/controls/icon_builders.h"
#include "ui/controls/containers/linear_container_control.h"

std::unique_ptr<linear_container_builder> loading_indicator_builder() {
    auto column = std::make_unique<linear_container_builder>(linear_container_control::column);
    column->theme_class = "terminator_container";
    // The first argument is the theme class that gives the icon its look, the second its tool tip.
    column->add_centred(std::make_unique<icon_builder>("loading", "Loading..."));
    return column;
}
