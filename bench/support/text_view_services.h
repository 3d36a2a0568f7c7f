// What the benchmarks of the diff and merge views build their text controls with: the text
// services over an empty package folder of the benchmark's own, a window root whose children fill
// it, and timers that never fire.
#pragma once

#include "core/concurrency/timer.h"
#include "core/fs/default_file_system.h"
#include "platform/px_window.h"
#include "render/text/font_factory.h"
#include "support/resource_bench.h"
#include "text/view/environment/text_control_environment.h"
#include "text/view/render/token_renderer_factory.h"
#include "ui/controls/tree/control.h"
#include "ui/resources/settings_loader/settings_loader.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

// The text control environment over the packages in a temporary folder named `folder_name` (made
// when missing), with the token renderer's layouts and the environment's fonts.
struct text_view_services {
    std::string packages;
    default_file_system files{px_main_queue, 2};
    resource_loader loader{files, resource_bench::plain_order, ".velvane-package"};
    std::unique_ptr<settings_loader> settings_files;
    std::unique_ptr<text_control_environment> environment;
    token_renderer_factory layouts;

    explicit text_view_services(const std::string& folder_name)
        : packages((std::filesystem::temp_directory_path() / folder_name).string()) {
        std::filesystem::create_directories(packages);
        resource_bench::mount_packages(loader, packages);
        settings_files = std::make_unique<settings_loader>(loader, nullptr);
        environment = std::make_unique<text_control_environment>(&loader, settings_files.get(), nullptr,
                                                                 nullptr, false);
        environment->views.fonts = environment->font_factory.get();
        environment->views.layouts = &layouts;
    }
};

// The window's root: each child fills it.
class filling_root final : public control {
public:
    void on_layout() override {
        for (control* c = first_child(); c; c = c->next_sibling())
            c->set_bounds(local_rect());
    }
    void child_measure_changed(control*) override { mark_layout_dirty(); }
};

// Timeouts that never fire: nothing the benchmarks show waits on one.
class idle_timers final : public timer_scheduler {
public:
    void set_timeout(const std::function<void()>&, int32_t) override {}
    SP<ref_counted> set_cancellable_timeout(const std::function<void()>&, int32_t) override { return {}; }
    void cancel_timeout(SP<ref_counted>&) override {}
};
