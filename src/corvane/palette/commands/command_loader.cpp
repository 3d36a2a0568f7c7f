// Reading the command files on the I/O workers and merging their entries on the main thread.
#include "corvane/palette/commands/command_loader.h"

#include "core/base/log.h"
#include "core/fs/async_file_system.h"
#include "core/fs/file.h"
#include "core/json/json_reader.h"
#include "core/json/json_value.h"
#include "core/system/platform_name.h"
#include "platform/window/command_string.h"
#include "ui/resources/errors/load_error.h"
#include "ui/resources/loader/resource_loader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace {

constexpr const char* command_file_pattern = "*.velvane-commands";
constexpr uint64_t command_file_limit = uint64_t{1} << 30;

const std::string* string_member(const value& object, const char* key) {
    const auto found = object.members().find(key);
    if (found == object.members().end() || !found->second.is_string())
        return nullptr;
    return &found->second.string_value();
}

// The JSON reader takes a text without a value as null; a command file without one (an empty or an
// unreadable file) is reported like any other file that holds no list.
json_parse_result parse_command_file(substring text) {
    substring rest = text;
    if (rest.length() >= 3 && std::memcmp(rest.begin, "\xEF\xBB\xBF", 3) == 0)
        rest.begin += 3;
    json_reader reader(rest, "//", "/*", "*/");
    reader.skip_space();
    if (reader.cursor < reader.end)
        return parse_json(text);
    json_parse_result result;
    result.error = json_parse_error{"Expected value", reader.line_count,
                                    static_cast<int32_t>(reader.cursor - reader.line_start)};
    return result;
}

} // namespace

// One load of every command file; it frees itself once its last read has finished, whether or not
// the loader that started it is still there.
class load_commands_operation {
public:
    load_commands_operation(resource_loader& resources, command_loader* owner) : owner_(owner) {
        memory_arena arena(4096, 65536);
        std::vector<file_info> found;
        resources.find_resources(substring(command_file_pattern), found, arena);
        // Every slot exists before the first read starts: the reads parse into them on the workers.
        results_.resize(found.size());
        for (size_t i = 0; i < found.size(); ++i) {
            ++pending_;
            resources.read_file_async(found[i].path, std::make_unique<read_callback>(this, &results_[i]),
                                      command_file_limit);
        }
    }

    // Drops the start-up count; with no files this merges an empty list at once. Called once, after
    // the constructor has returned, so that the owner knows the operation before it can finish.
    void start() { finish_one(); }
    void orphan() { owner_ = nullptr; }

private:
    // Parses on the reading thread into its own slot; reports and counts on the main thread.
    class read_callback final : public read_file_callback {
    public:
        read_callback(load_commands_operation* operation, value* slot) : operation_(operation), slot_(slot) {}

        void file_read(substring, const char* data, uint64_t size) override {
            json_parse_result parsed =
                parse_command_file(data ? substring(data, static_cast<size_t>(size)) : substring());
            if (parsed.error)
                error_ = *parsed.error;
            else
                *slot_ = std::move(parsed.document);
        }
        void main_file_read(substring path, const char*, uint64_t) override {
            if (error_) {
                load_error error;
                error.action = "parse file";
                error.message = error_->message;
                error.add_location(path.to_string(), error_->line, error_->column);
                log_stream() << "Error loading commands: " << format_load_error(error);
            }
            operation_->finish_one();
        }

    private:
        load_commands_operation* operation_;
        value* slot_;
        std::optional<json_parse_error> error_;
    };

    void finish_one() {
        if (--pending_ > 0)
            return;
        if (command_loader* owner = owner_) {
            owner->current_ = nullptr;
            owner->entries_.clear();
            owner->arena_.clear();
            for (const value& file : results_)
                append_command_entries(file, owner->entries_, owner->arena_);
            sort_command_entries(owner->entries_);
        }
        delete this;
    }

    command_loader* owner_;
    // Outstanding reads, plus one until every read has been started.
    int32_t pending_ = 1;
    std::vector<value> results_;
};

command_loader::command_loader(resource_loader& resources) : resources_(resources) {
    resources_.add_coalesced_listener(this, substring(command_file_pattern), [this] { load(); });
    load();
}

command_loader::~command_loader() {
    resources_.remove_change_listeners(this);
    if (current_)
        current_->orphan();
}

void command_loader::load() {
    if (current_)
        return;
    auto* operation = new load_commands_operation(resources_, this);
    current_ = operation;
    operation->start();
}

bool command_platform_listed(const value& entry) {
    const std::string* platform = string_member(entry, "platform");
    if (!platform)
        return true;
    if (*platform == platform_name)
        return true;
    if (platform->empty() || (*platform)[0] != '!')
        return false;
    return std::string_view(*platform).substr(1) != platform_name;
}

void append_command_entries(const value& file, std::vector<command_entry>& out, memory_arena& arena) {
    if (!file.is_array())
        return;
    std::string text;
    for (const value& element : file.elements()) {
        if (!element.is_object())
            continue;
        const std::string* caption = string_member(element, "caption");
        const std::string* name = string_member(element, "command");
        if (!caption || !name || !command_platform_listed(element))
            continue;
        const auto args = element.members().find("args");
        format_command_string(substring(*name), args == element.members().end() ? value() : args->second,
                              text);
        out.push_back({arena.copy(substring(*caption)), arena.copy(substring(text))});
    }
}

void sort_command_entries(std::vector<command_entry>& entries) {
    std::sort(entries.begin(), entries.end(), [](const command_entry& a, const command_entry& b) {
        return a.caption.view() < b.caption.view();
    });
}
