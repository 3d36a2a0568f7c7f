// Reading a theme's files level by level along its "extends" chain, then compiling them over the
// built-in base theme.
#include "ui/resources/theme/load/load_theme.h"

#include "core/base/log.h"
#include "core/fs/async_file_system.h"
#include "core/json/json_reader.h"
#include "core/memory/memory_arena.h"
#include "ui/resources/loader/resource_loader.h"
#include "ui/resources/loader/special_files.h"
#include "ui/resources/settings/settings.h"
#include "ui/resources/theme/compile/theme_compiler.h"
#include "ui/resources/theme/load/base_theme.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint64_t theme_file_limit = json_resource_limit;
constexpr const char* override_theme_path = "{memory}/Override.velvane-theme";

// One load, from the first level to the compile; it frees itself after the compile.
class load_theme_operation {
public:
    load_theme_operation(SP<compiled_theme> theme, SP<settings> current, const theme_load_request& request,
                         resource_loader& loader);

    // Drops the share the constructor held while it issued the first level.
    void start() { read_finished(); }
    // Every finished read ends here; the last one goes on along the chain or compiles.
    void read_finished();
    void add_error(load_error error) { errors_.push_back(std::move(error)); }
    // A file of the level being read that was no regular file: it is left out of the level.
    void refuse(const theme_file& file) { refused_.push_back(&file); }

private:
    void load_level(const std::string& name, bool first_only);
    // The "extends" name of the last level, the last file that has one deciding; empty for none.
    std::string extended_name() const;
    // A path of the last level that an earlier level read too.
    std::optional<std::string> repeated_path() const;
    void compile();
    void drop_refused_files();

    SP<compiled_theme> theme_;
    SP<settings> current_;
    resource_loader& loader_;
    int32_t pending_reads_ = 1;
    value base_;
    // Each level's files are read into place; a new level is only added once every read is done.
    std::vector<theme_level> levels_;
    std::vector<load_error> errors_;
    std::vector<const theme_file*> refused_;
};

// Parses on the reading thread into its own file's slot; reports a parse failure on the main thread.
class read_theme_callback : public read_file_callback {
public:
    read_theme_callback(load_theme_operation& operation, theme_file& file)
        : operation_(operation), file_(file) {}

    void file_read(substring, const char* data, uint64_t size) override {
        if (failure() == read_failure::not_a_regular_file)
            return;
        json_parse_result parsed = parse_json(data ? substring(data, size) : substring());
        file_.document = std::move(parsed.document);
        error_ = parsed.error;
    }

    void main_file_read(substring, const char*, uint64_t) override {
        if (failure() == read_failure::not_a_regular_file) {
            operation_.add_error(not_a_regular_file_error("parse file", file_.path));
            operation_.refuse(file_);
        } else if (error_) {
            load_error error;
            error.action = "parse file";
            error.message = error_->message ? error_->message : "";
            error.add_location(file_.path, error_->line, error_->column);
            operation_.add_error(std::move(error));
        }
        operation_.read_finished();
    }

private:
    load_theme_operation& operation_;
    theme_file& file_;
    std::optional<json_parse_error> error_;
};

load_theme_operation::load_theme_operation(SP<compiled_theme> theme, SP<settings> current,
                                           const theme_load_request& request, resource_loader& loader)
    : theme_(std::move(theme)), current_(std::move(current)), loader_(loader) {
    if (!request.override_text.empty()) {
        json_parse_result parsed = parse_json(substring(request.override_text));
        if (parsed.ok() && parsed.document.is_array())
            levels_.push_back({{override_theme_path, std::move(parsed.document)}});
    }
    if (!request.explicit_theme_name.empty())
        load_level(request.explicit_theme_name, true);
    else
        load_level(request.theme_name, false);
    base_ = parse_json(base_theme_text()).document;
}

void load_theme_operation::load_level(const std::string& name, bool first_only) {
    memory_arena arena(4096, 65536);
    std::vector<file_info> found;
    loader_.find_resource(substring(name), true, found, arena);
    if (const auto folder = user_folder_in_place(loader_, substring(name), found))
        add_error(not_a_regular_file_error("parse file", *folder));
    if (first_only && found.size() > 1)
        found.resize(1);
    theme_level& level = levels_.emplace_back();
    level.reserve(found.size());
    for (const file_info& file : found)
        level.push_back({file.path.to_string(), value()});
    pending_reads_ += static_cast<int32_t>(level.size());
    for (theme_file& file : level)
        loader_.read_file_async(substring(file.path), std::make_unique<read_theme_callback>(*this, file),
                                theme_file_limit);
}

std::string load_theme_operation::extended_name() const {
    std::string name;
    for (const theme_file& file : levels_.back()) {
        if (!file.document.is_object())
            continue;
        auto found = file.document.members().find("extends");
        if (found != file.document.members().end() && found->second.is_string())
            name = found->second.string_value();
    }
    return name;
}

std::optional<std::string> load_theme_operation::repeated_path() const {
    const theme_level& last = levels_.back();
    for (size_t i = 0; i + 1 < levels_.size(); ++i) {
        for (const theme_file& earlier : levels_[i]) {
            auto same = [&](const theme_file& file) { return file.path == earlier.path; };
            if (std::any_of(last.begin(), last.end(), same))
                return earlier.path;
        }
    }
    return std::nullopt;
}

void load_theme_operation::drop_refused_files() {
    if (refused_.empty())
        return;
    theme_level& level = levels_.back();
    level.erase(std::remove_if(level.begin(), level.end(),
                               [&](const theme_file& file) {
                                   return std::find(refused_.begin(), refused_.end(), &file) !=
                                          refused_.end();
                               }),
                level.end());
    refused_.clear();
}

void load_theme_operation::read_finished() {
    if (--pending_reads_ != 0)
        return;
    // Every read of the last level is in, so no callback holds its files any more.
    drop_refused_files();
    const std::string extended = levels_.empty() ? std::string() : extended_name();
    if (!extended.empty()) {
        if (std::optional<std::string> repeated = repeated_path()) {
            load_error error;
            error.action = "parse_file";
            error.message = "Dependency cycle on '" + *repeated + "'";
            add_error(std::move(error));
        } else {
            // A share of our own while the reads start, since they may finish at once.
            ++pending_reads_;
            load_level(extended, false);
            if (!levels_.back().empty()) {
                read_finished();
                return;
            }
            // Nothing will call back again, so the chain ends here.
            --pending_reads_;
            log_stream() << "Theme " << extended << " is extended but has no files";
        }
    }
    compile();
}

void load_theme_operation::compile() {
    levels_.push_back({{base_theme_path, std::move(base_)}});
    compiled_theme& theme = *theme_;
    theme.load_errors = std::move(errors_);
    load_from_values(theme, levels_, *current_, theme.load_errors);
    delete this;
}

} // namespace

void load_theme(const SP<compiled_theme>& theme, const theme_load_request& request, resource_loader& loader,
                const SP<settings>& current, theme_ready_function ready, void* user_data) {
    theme->loader = &loader;
    theme->set_ready_callback(ready, user_data);
    theme->add_pending();
    (new load_theme_operation(theme, current, request, loader))->start();
}

bool theme_has_source(const compiled_theme& theme, substring resource_path) {
    return std::any_of(theme.source_paths.begin(), theme.source_paths.end(),
                       [&](const std::string& path) { return substring(path) == resource_path; });
}
