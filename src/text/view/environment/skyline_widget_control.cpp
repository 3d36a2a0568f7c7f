// Widget text controls: their buffer, view and settings layers.
#include "text/view/environment/skyline_widget_control.h"

#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/view/environment/text_control_environment.h"
#include "ui/resources/settings/settings.h"
#include "ui/resources/settings_loader/settings_loader.h"

namespace {

// Builds a text control around a buffer and view made just for it. The helper creates a plain-text
// buffer on the environment's services, and the constructor gives its view to the base class. The
// settings object then gets the files as parents and is installed on the view.
SP<TextBufferView> new_widget_view(text_control_environment& environment) {
    return make_sp<TextBufferView>(environment.create_buffer(), environment.views);
}

} // namespace

skyline_widget_control::skyline_widget_control(text_control_environment& environment, int32_t multi_line,
                                               SP<settings> values, bool widget_layers)
    : skyline_text_control(new_widget_view(environment).get(), environment.init_data()),
      multi_line_(multi_line), settings_(values ? std::move(values) : make_sp<settings>()) {
    // Without a settings loader the control has no file layers, only its own values.
    if (settings_loader* files = environment.settings_files) {
        std::vector<const char*> names{"Base File.velvane-settings", "Preferences.velvane-settings"};
        if (widget_layers) {
            names.push_back("Widget.velvane-settings");
            names.push_back("Widget - Theme.velvane-settings");
        }
        for (const char* name : names)
            if (SP<settings> layer = files->load(substring(name)))
                settings_->add_parent(layer);
    }
    view().options(settings_, true);
    set_class("text_area_control");
}
