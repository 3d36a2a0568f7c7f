// Loading a theme by name: every package's file of that name, the themes its "extends" chain names,
// and the built-in base theme under them, read asynchronously and compiled into a new theme.
#pragma once

#include "core/memory/ref_counted.h"
#include "core/text/substring.h"
#include "ui/resources/theme/compiled_theme.h"

#include <string>

class resource_loader;
class settings;

struct theme_load_request {
    // Every package's file of this name is read ("Default.velvane-theme").
    std::string theme_name;
    // When not empty it replaces theme_name, and only the first file found of it is read.
    std::string explicit_theme_name;
    // JSON text compiled after everything else when it is an array of rules; otherwise ignored.
    std::string override_text;
};

// Starts loading into the theme, which must be new, and returns at once; main thread. The ready
// callback runs on the main thread once the compile and every texture it asked for are done; a load
// always ends there, from the built-in base theme alone at worst. Errors (unparsable files with
// their line and column, an "extends" cycle, compile errors) do not stop it: they are logged under
// "Errors parsing theme:" and kept in the theme's load_errors. Afterwards the theme's source_paths
// list every file compiled. The resource loader must outlive the load; the theme and the settings
// are held until the compile has run.
void load_theme(const SP<compiled_theme>& theme, const theme_load_request& request, resource_loader& loader,
                const SP<settings>& current, theme_ready_function ready, void* user_data);

// True when the resource path is exactly one of the files the theme was compiled from, so that an
// edit of it calls for a reload.
bool theme_has_source(const compiled_theme& theme, substring resource_path);
