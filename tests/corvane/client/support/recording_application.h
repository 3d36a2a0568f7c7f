// The application as a tab sees it, writing each call into the shared log. Tabs it builds show a
// counter page and send their effects back to it.
#pragma once

#include "corvane/client/shell/application.h"
#include "corvane/client/support/event_log.h"

#include <vector>

class counter_page;

class recording_application : public application {
public:
    explicit recording_application(event_log& log) : log_(log) {}

    int auto_saves = 0;
    // The pages of the tabs build_tab made, in order.
    std::vector<counter_page*> built_pages;

    SP<repo_client_control> build_tab(const repo_client_arguments& arguments, const value* state) override;

    void prompt_open_repository() override { log_.push_back("prompt_open_repository"); }
    void prompt_new_repository() override { log_.push_back("prompt_new_repository"); }
    void quick_open_repository(bool flag) override {
        log_.push_back(std::string("quick_open_repository ") + (flag ? "true" : "false"));
    }
    void clone_completed(clone_page*, const std::string& path) override {
        log_.push_back("clone_completed " + path);
    }
    void open_repository_at(const std::string& path, bool select) override {
        log_.push_back("open_repository_at " + path + (select ? " select" : ""));
    }
    void schedule_auto_save() override { ++auto_saves; }

private:
    event_log& log_;
};
