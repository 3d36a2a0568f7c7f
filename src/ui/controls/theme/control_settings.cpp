// The controls' process-wide settings, at their defaults until the settings load.
#include "ui/controls/theme/control_settings.h"

control_settings ui_control_settings;
