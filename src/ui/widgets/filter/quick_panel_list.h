// The list of a quick panel (the command palette's steps, the completions, the panel windows).
#pragma once

#include "core/memory/ref_counted.h"
#include "ui/controls/data/table_data_source.h"

#include <string>

class table_control;

// A table whose rows span the list: the marked row reads as one band, key bindings line up at its
// right edge, and long texts elide at the list's edge rather than at the width a row was first
// measured at. Every quick panel makes its list here.
SP<table_control> make_quick_panel_list(SP<table_data_source> source, const char* table_class,
                                        std::string row_class);
