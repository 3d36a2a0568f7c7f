// What a tab asks of the application that owns it. The application's real shell implements it;
// tests record the calls.
#pragma once

#include "core/memory/ref_counted.h"

#include <string>

class clone_page;
class repo_client_control;
class value;
struct repo_client_arguments;

class application {
public:
    virtual ~application() = default;

    // Makes a tab on the page the arguments select: the page first, then the loop marked for its
    // first pass with the application's theme; posts the page's settings and, when state is not
    // null, the saved state to restore.
    virtual SP<repo_client_control> build_tab(const repo_client_arguments& arguments, const value* state) = 0;

    // Folder pickers that open, or create, a repository in a tab.
    virtual void prompt_open_repository() = 0;
    virtual void prompt_new_repository() = 0;
    // A quick panel over the recent repositories.
    virtual void quick_open_repository(bool flag) = 0;
    // Replaces the clone's tab with a tab on the cloned repository.
    virtual void clone_completed(clone_page* page, const std::string& path) = 0;
    // Opens the repository holding path in a tab, or selects the tab already showing it.
    virtual void open_repository_at(const std::string& path, bool select) = 0;
    // Arms one session auto-save timer when none is pending.
    virtual void schedule_auto_save() = 0;
};
