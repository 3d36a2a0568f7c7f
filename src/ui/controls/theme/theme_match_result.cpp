// Theme match results: entries with a membership mask by property index.
#include "ui/controls/theme/theme_match_result.h"

bool theme_match_result::set(const property& p, value setting, theme_value_kind kind) {
    if (p.index >= max_class_chain_properties)
        return false;
    if (contains(p)) {
        for (theme_match_entry& e : entries_) {
            if (e.target->index == p.index) {
                e = {&p, std::move(setting), kind};
                return true;
            }
        }
    }
    members_ |= uint64_t(1) << p.index;
    entries_.push_back({&p, std::move(setting), kind});
    return true;
}
