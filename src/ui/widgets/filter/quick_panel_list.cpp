// The list of a quick panel.
#include "ui/widgets/filter/quick_panel_list.h"

#include "ui/widgets/table/table_control.h"

#include <utility>

// Builds the table and sets fill_viewport_width before handing it out, so callers get a list whose
// rows already span the viewport.
SP<table_control> make_quick_panel_list(SP<table_data_source> source, const char* table_class,
                                        std::string row_class) {
    SP<table_control> list(new table_control(std::move(source), table_class, std::move(row_class)));
    list->fill_viewport_width = true;
    return list;
}
