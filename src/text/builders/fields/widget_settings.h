// The settings layers every text field outside the editing views reads.
#pragma once

class settings;
class settings_loader;

// Adds the base, preferences and both widget layers as parents of values, in that order; a layer
// that does not load is left out.
void add_widget_settings_layers(settings& values, settings_loader& files);
