// Collecting filter drivers from the configuration.
#include "ostrel/config/config.h"
#include "ostrel/content/filter.h"

namespace ostrel {

filter_driver load_filter_driver(substring name, const config& configuration) {
    filter_driver driver;
    const std::string prefix = "filter." + name.to_string() + ".";
    configuration.get_string_copy(substring(prefix + "clean"), &driver.clean);
    configuration.get_string_copy(substring(prefix + "smudge"), &driver.smudge);
    configuration.get_string_copy(substring(prefix + "process"), &driver.process);
    configuration.get_bool(substring(prefix + "required"), driver.required);
    return driver;
}

SP<filter_driver_table> load_filter_drivers(const config& configuration) {
    SP<filter_driver_table> table = make_sp<filter_driver_table>();
    configuration.for_each_entry([&](const config_entry& entry) {
        const substring key(entry.key);
        if (key.length() <= 7 || !key.starts_with("filter."))
            return;
        // The driver name runs to the next '.', so a dotted subsection gives the part before
        // its first dot.
        const substring rest(key.begin + 7, key.end);
        const char* dot = rest.find_char('.');
        if (!dot)
            return;
        const substring name(rest.begin, dot);
        if (table->find(name))
            return;
        table->insert(name, load_filter_driver(name, configuration));
    });
    return table;
}

} // namespace ostrel
