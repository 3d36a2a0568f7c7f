// Running clean filters through the shell, and the tables that find them.
#include "ostrel/content/filter.h"

#include "core/system/process.h"

namespace ostrel {

// Finds filter drivers by name and runs their clean command on a file's bytes through the shell. A
// filter_runner looks in its cache, then in the driver table, and hands out a bound_filter, whose
// apply passes the clean command on to be expanded and run. The runner and its filters hold plain
// pointers to the driver table and the work tree, so both must outlive them.
const filter_driver* filter_driver_table::find(substring name) const {
    return drivers_.find(name);
}

// The probe can land on a free slot, whose key has a null begin, so that is tested first.
substring filter_driver_table::stored_name(substring name) const {
    const auto* slot = drivers_.probe(name);
    return slot && slot->key.begin ? slot->key : substring();
}

void filter_driver_table::insert(substring name, filter_driver driver) {
    // An empty name would read as a free slot; no attribute can name such a driver anyway.
    if (name.empty() || drivers_.find(name))
        return;
    // The key views the arena's copy, so the caller's text may go away afterwards.
    drivers_.insert(names_.copy(name), std::move(driver));
}

std::string shell_quote(substring path) {
    std::string quoted = "'";
    for (char c : path.view()) {
        // The quoting is closed, the character escaped, and the quoting reopened: it's becomes
        // 'it'\''s'.
        if (c == '\'' || c == '!') {
            quoted += "'\\";
            quoted += c;
            quoted += '\'';
            continue;
        }
        quoted += c;
    }
    quoted += '\'';
    return quoted;
}

filter_result apply_single_filter(const bound_filter& filter, const std::string& command, substring path,
                                  substring data) {
    filter_result outcome;
    if (command.empty())
        return outcome;

    std::string expanded;
    expanded.reserve(command.size());
    // One pass, so a "%f" inside the path itself is not expanded again. There is no escape: "%%f"
    // gives a percent sign and then the quoted path, and a final "%" is copied as it is.
    for (size_t i = 0; i < command.size(); ++i) {
        if (command[i] == '%' && i + 1 < command.size() && command[i + 1] == 'f') {
            expanded += shell_quote(path);
            ++i;
            continue;
        }
        expanded += command[i];
    }

    // Running the configured command is the job, so it goes through the shell as written; only
    // the quoted file name is ours.
    const char* const arguments[] = {"sh", "-c", expanded.c_str(), nullptr};
    auto run = spawn_process(substring("/bin/sh"), arguments, data, {}, substring(filter.work_tree()),
                             spawn_inherit_environment);
    const bool required = filter.driver().required;
    if (!run.ok()) {
        if (required) {
            outcome.has_error = true;
            outcome.failure = run.take_error();
        }
        return outcome;
    }
    process_output& output = run.value();
    if (output.succeeded) {
        // Set even when the command printed nothing, which tells an empty result from no result.
        outcome.has_output = true;
        outcome.output = std::move(output.standard_output);
        return outcome;
    }
    if (required) {
        outcome.has_error = true;
        outcome.failure =
            ::error(error_kind::unspecified, "Filter execution failed", source_location::here());
    }
    return outcome;
}

filter_result bound_filter::apply(substring path, substring data) const {
    return apply_single_filter(*this, driver_->clean, path, data);
}

const bound_filter* filter_runner::find_filter(substring name) {
    if (auto* cached = cache_.find(name))
        return cached->value.get();
    const filter_driver* driver = drivers_ ? drivers_->find(name) : nullptr;
    if (!driver)
        return nullptr;
    // The filter sits behind a unique_ptr, so pointers handed out earlier stay valid when the
    // cache moves its entries.
    auto* entry =
        cache_.insert(drivers_->stored_name(name), std::make_unique<bound_filter>(driver, work_tree_));
    return entry->value.get();
}

} // namespace ostrel
