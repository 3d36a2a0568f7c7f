// What the repository views need of the application: a narrow record the page fills in from its
// tab's context, so that the views stay below the tab loop.
#pragma once

class text_control_environment;
class timer_scheduler;
class window_factory;

struct repo_view_context {
    timer_scheduler* timers = nullptr;
    text_control_environment* text_environment = nullptr;
    window_factory* windows = nullptr;
};
