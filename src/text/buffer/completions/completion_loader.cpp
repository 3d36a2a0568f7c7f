// Loading completion files asynchronously, building the scope table and answering queries.
#include "text/buffer/completions/completion_loader.h"

#include "core/base/log.h"
#include "core/json/json_value.h"
#include "core/text/fuzzy_match.h"
#include "core/text/unicode.h"
#include "text/scopes/selectors/scope_selector_node.h"
#include "ui/controls/kinds/symbol_kind.h"
#include "ui/resources/errors/load_error.h"
#include "ui/resources/loader/resource_loader.h"
#include "ui/resources/values/json_read_callback.h"

namespace {

// Reads the completion files the resource loader finds, parses them as JSON and turns them into a
// table from scope selector text to entries, which queries filter by scope and trigger. A load
// operation counts its reads, hands the parsed values to the loader when the count reaches zero
// and then deletes itself. Loader and operation point at each other: a rebuild clears the loader's
// pointer, and the loader's destructor detaches a running operation. Entry texts point into an
// arena that a rebuild clears, so entries copied out by a query are usable only until then.
constexpr uint64_t read_limit = uint64_t(1) << 30;
constexpr const char* completion_pattern = "*.velvane-completions";

const value* member(const value& object, const char* key) {
    if (!object.is_object())
        return nullptr;
    auto at = object.members().find(key);
    return at == object.members().end() ? nullptr : &at->second;
}

// A missing member and one of another type both read as empty, so a file without a "scope" joins
// the group of the empty scope.
std::string string_member(const value& object, const char* key) {
    const value* v = member(object, key);
    return v && v->is_string() ? v->string_value() : std::string();
}

uint32_t first_code_point(const std::string& text) {
    const std::u32string converted = utf8_to_utf32(substring(text.data(), text.size()));
    return converted.empty() ? 0 : uint32_t(converted.front());
}

} // namespace

// Tries a kind that parses by itself, then an array of name, letter and description, then the
// snippet defaults. A null kind takes the defaults, and every path sets all three outputs.
void resolve_completion_kind(const value* kind, uint8_t& id, uint32_t& letter, std::string& text) {
    symbol_kind named = symbol_kind::ambiguous;
    if (kind && parse_symbol_kind(*kind, named)) {
        id = uint8_t(named);
        letter = symbol_kind_letter(named);
        text = named == symbol_kind::snippet ? "Snippet" : "";
        return;
    }
    if (kind && kind->is_array() && kind->elements().size() == 3) {
        const value& name = kind->elements()[0];
        const value& given_letter = kind->elements()[1];
        const value& description = kind->elements()[2];
        const bool known = parse_symbol_kind(name, named);
        const bool has_letter = given_letter.is_string() && !given_letter.string_value().empty();
        // One usable element is enough: an unknown name with the letter "fn" and a description
        // that is no string gives id 0, letter 'f' and an empty text.
        if (known || has_letter || description.is_string()) {
            id = known ? uint8_t(named) : 0;
            letter = has_letter ? first_code_point(given_letter.string_value())
                                : symbol_kind_letter(symbol_kind(id));
            text = description.is_string() ? description.string_value() : std::string();
            return;
        }
    }
    id = uint8_t(symbol_kind::snippet);
    letter = U's';
    text = "Snippet";
}

// One load: every file listed, read asynchronously and parsed where it arrives; whoever finishes
// last rebuilds the loader's table, unless the loader went away first.
class completion_loader::load_operation {
public:
    explicit load_operation(completion_loader* owner) : owner_(owner) {}

    void start(resource_loader& loader) {
        memory_arena arena(4096, 65536);
        std::vector<file_info> found;
        loader.find_resources(completion_pattern, found, arena);
        // Every slot exists before the first read starts: the reads write into them.
        slots_.resize(found.size());
        for (size_t i = 0; i < found.size(); ++i) {
            // Counted before the call, because the callback gives the count back when it has run.
            ++outstanding_;
            loader.read_file_async(found[i].path, std::make_unique<read_callback>(this, &slots_[i]),
                                   read_limit);
        }
        // Gives back the count that start itself held. With no files found, or all reads done,
        // this deletes the operation, so no member may be touched afterwards.
        release();
    }

    void detach() { owner_ = nullptr; }

private:
    class read_callback final : public json_read_callback {
    public:
        read_callback(load_operation* operation, value* slot)
            : json_read_callback(slot), operation_(operation) {}

        void main_file_read(substring path, const char*, uint64_t) override {
            // A parse failure is only logged. The release below runs either way, since a count
            // that never reached zero would keep the load pending for good.
            if (!parsed_) {
                load_error error;
                error.action = "parse file";
                error.message = message_;
                error.add_location(path.to_string(), line_, column_);
                log_stream() << "Error loading completion: " << format_load_error(error);
            }
            operation_->release();
        }

    private:
        load_operation* operation_;
    };

    // The count is a plain integer, so releases must not run at the same time on different
    // threads.
    void release() {
        if (--outstanding_ > 0)
            return;
        if (owner_)
            owner_->rebuild(slots_);
        // Deleted only after the rebuild, which reads slots_ by reference. A load started from
        // within that rebuild is a separate operation.
        delete this;
    }

    completion_loader* owner_;
    // Starts at 1 on behalf of start: with three files, even reads that finish inside the loop
    // can't bring it to zero before all three are issued.
    int32_t outstanding_ = 1;
    std::vector<value> slots_;
};

completion_loader::completion_loader(resource_loader& loader) : loader_(loader) {
    loader_.add_coalesced_listener(this, completion_pattern, [this] { start_load(); });
    start_load();
}

completion_loader::~completion_loader() {
    // The listener captures this, so it has to go before the loader does.
    loader_.remove_change_listeners(this);
    if (pending_)
        pending_->detach();
}

void completion_loader::start_load() {
    if (pending_) {
        // The running load listed its files before this change; it is not lost.
        load_again_ = true;
        return;
    }
    // Stored before start runs: a load that finishes inside start calls rebuild, which clears
    // pending_, and a later assignment would leave it pointing at a deleted operation.
    pending_ = new load_operation(this);
    pending_->start(loader_);
}

void completion_loader::rebuild(const std::vector<value>& files) {
    // Cleared first, so that the start_load at the end begins a new load instead of just setting
    // the flag again.
    pending_ = nullptr;
    // Table and arena are emptied together, because the table's entries point at texts in the
    // arena.
    table_.clear();
    arena_.clear();
    for (const value& file : files) {
        const value* completions = member(file, "completions");
        if (!completions || !completions->is_array())
            continue;
        // Files with the same scope text share one group, each appending to it in file order.
        std::vector<completion_entry>& group = table_[string_member(file, "scope")];
        group.reserve(group.size() + completions->elements().size());
        for (const value& element : completions->elements()) {
            std::string trigger;
            std::string annotation;
            std::string details;
            std::string contents;
            std::string kind_text;
            completion_entry entry;
            if (element.is_string()) {
                trigger = element.string_value();
                resolve_completion_kind(nullptr, entry.kind_id, entry.letter, kind_text);
            } else if (element.is_object()) {
                trigger = string_member(element, "trigger");
                annotation = string_member(element, "annotation");
                details = string_member(element, "details");
                contents = string_member(element, "contents");
                resolve_completion_kind(member(element, "kind"), entry.kind_id, entry.letter, kind_text);
            } else {
                continue;
            }
            if (trigger.empty())
                continue;
            // The strings above die with this iteration, so the entry must point at arena copies.
            auto keep = [&](const std::string& text) {
                return arena_.copy(substring(text.data(), text.size()));
            };
            entry.trigger = keep(trigger);
            entry.annotation = keep(annotation);
            entry.details = keep(details);
            entry.contents = keep(contents);
            entry.kind_text = keep(kind_text);
            group.push_back(entry);
        }
    }
    if (load_again_) {
        // Reset before the new load starts, as that load may finish, and rebuild again, inside the
        // call.
        load_again_ = false;
        start_load();
    }
}

void completion_loader::query(std::string_view prefix, substring scope_path,
                              std::vector<completion_entry>& out) const {
    for (const auto& [scope, entries] : table_) {
        // An empty scope applies everywhere and skips the selector match.
        if (!scope.empty() &&
            match_scope_selector_text(substring(scope.data(), scope.size()), scope_path) == 0)
            continue;
        for (const completion_entry& entry : entries)
            if (fuzzy_subsequence_match(prefix,
                                        std::string_view(entry.trigger.begin, entry.trigger.length())))
                out.push_back(entry);
    }
}
