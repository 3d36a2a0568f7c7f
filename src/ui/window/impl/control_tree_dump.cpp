/*
 * Keeps one process-wide pointer to the installed dump writer; null means there is none.
 */
#include "ui/window/impl/control_tree_dump.h"

namespace {

control_tree_dumper dumper_in_use = nullptr;

} // namespace

void set_control_tree_dumper(control_tree_dumper dumper) {
    dumper_in_use = dumper;
}

control_tree_dumper installed_control_tree_dumper() {
    return dumper_in_use;
}
