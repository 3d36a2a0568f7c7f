// The widget settings layers.
#include "text/builders/fields/widget_settings.h"

#include "ui/resources/settings/settings.h"
#include "ui/resources/settings_loader/settings_loader.h"

// Loads four fixed settings files in turn, from the base file to the theme's widget file, and adds
// each one that loads as a parent of values.
void add_widget_settings_layers(settings& values, settings_loader& files) {
    for (const char* name : {"Base File.velvane-settings", "Preferences.velvane-settings",
                             "Widget.velvane-settings", "Widget - Theme.velvane-settings"})
        if (SP<settings> layer = files.load(substring(name)))
            values.add_parent(layer);
}
