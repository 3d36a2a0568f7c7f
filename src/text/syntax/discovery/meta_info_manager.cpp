// Loading ".tmPreferences" files through their summary cache and answering setting lookups.
#include "text/syntax/discovery/meta_info_manager.h"

#include "core/base/log.h"
#include "core/codec/byte_stream.h"
#include "core/codec/md5.h"
#include "core/text/inline_buffer.h"
#include "text/syntax/cache/cache_file.h"
#include "text/syntax/cache/plist_encoding.h"
#include "text/syntax/errors/parse_exception.h"
#include "ui/resources/loader/resource_loader.h"
#include "ui/resources/settings_loader/notification_target.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

// One preference file as the loader found it. The ordered list of these pairs is written in front
// of the cached values, and a reload compares it with the present list to decide whether the cache
// still applies.
struct listed_file {
    std::string path;
    uint64_t stamp;
};

std::vector<listed_file> list_preferences(resource_loader& loader) {
    memory_arena arena(4096, 4096);
    std::vector<file_info> found;
    loader.find_resources("*.tmPreferences", found, arena);
    std::vector<listed_file> out;
    out.reserve(found.size());
    for (const file_info& info : found)
        out.push_back({info.path.to_string(), static_cast<uint64_t>(info.last_write_time)});
    return out;
}

// The layout is count, stamps, count, paths. listing_matches reads it back in exactly this order,
// so the two must change together.
void write_listing(binary_output_stream& out, const std::vector<listed_file>& files) {
    out.write_u32(static_cast<uint32_t>(files.size()));
    for (const listed_file& file : files)
        out.write_u64(file.stamp);
    // The paths too: a file replaced by another with the same stamp must not pass as unchanged.
    out.write_u32(static_cast<uint32_t>(files.size()));
    for (const listed_file& file : files)
        out.write_string(file.path);
}

// Succeeds only when the files are the same ones with the same stamps in the same order. On
// success the stream stands just past the listing, where reload goes on to read the value count;
// after a mismatch the position is of no use.
bool listing_matches(binary_input_stream& in, const std::vector<listed_file>& files) {
    uint32_t count = 0;
    in.read_u32(count);
    if (count != files.size())
        return false;
    for (const listed_file& file : files) {
        uint64_t stamp = 0;
        in.read_u64(stamp);
        if (stamp != file.stamp)
            return false;
    }
    in.read_u32(count);
    if (count != files.size())
        return false;
    for (const listed_file& file : files) {
        std::string path;
        in.read_string(path);
        if (path != file.path)
            return false;
    }
    return true;
}

// Null when v is not a dictionary, so callers can pass an array element or a top value without
// checking its kind first.
const plist_value* member(const plist_value& v, const interned_name* key) {
    if (v.kind() != plist_kind::dict)
        return nullptr;
    return std::get<plist_dict>(v.payload).find(key);
}

// Leaves out untouched when it returns false; reload relies on this to keep an empty scope for a
// file that has no scope string.
bool string_member(const plist_value& v, const interned_name* key, std::string& out) {
    const plist_value* m = member(v, key);
    if (m == nullptr || m->kind() != plist_kind::string)
        return false;
    out = std::get<substring>(m->payload).to_string();
    return true;
}

} // namespace

uint64_t digest_stamp(const void* data, size_t size) {
    uint8_t digest[16];
    // The length parameter is a signed 32-bit number, so the size is capped at its maximum and
    // bytes beyond that do not enter the digest.
    md5_digest(data, static_cast<int32_t>(std::min<size_t>(size, std::numeric_limits<int32_t>::max())),
               digest);
    uint64_t stamp = 0;
    // Going from byte 7 down to byte 0 leaves byte 0 lowest: digest bytes 01 02 03 04 05 06 07 08
    // give 0x0807060504030201, whatever the byte order of the machine.
    for (int i = 7; i >= 0; --i)
        stamp = (stamp << 8) | digest[i];
    return stamp;
}

MetaInfoManager::MetaInfoManager(resource_loader& loader, notification_target* target)
    : loader_(loader), target_(target) {
    loader_.add_coalesced_listener(this, "*.tmPreferences", [this] { queue_reload(); });
    reload();
}

MetaInfoManager::~MetaInfoManager() {
    // The listeners go first so that none of them can arm the timer again after it is cancelled;
    // both callbacks hold a plain this.
    loader_.remove_change_listeners(this);
    timer_.cancel();
}

void MetaInfoManager::queue_reload() {
    timer_.arm([this] { reload(); });
}

void MetaInfoManager::report(const std::string& text) {
    if (target_ != nullptr)
        target_->errorMessage(text);
}

bool MetaInfoManager::read_file(const std::string& path, plist_value& out) {
    try {
        // The texts of the parsed value belong to the document of the current store, so reload
        // must have put the new store in place before calling this.
        read_plist_file(loader_, path, out, store_->document, false);
        return true;
    } catch (const ParseException& error) {
        report("error loading meta info from " + path + ": " + error.what());
        return false;
    }
}

// Takes the file values from the summary cache when its listing still matches, otherwise parses
// the files and rewrites the cache. Either way the lookup tables are then rebuilt from the store,
// and observers hear of it only if the payload digest changed.
void MetaInfoManager::reload() {
    // The old store lives on in the values handed out from it.
    store_ = std::make_shared<meta_info_store>();
    const std::vector<listed_file> listed = list_preferences(loader_);

    bool cached = false;
    uint64_t stamp = 0;
    inline_buffer payload;
    if (read_cache_file(loader_, meta_info_cache_path, cache_tag_meta_info_summary, 0, 0, payload,
                        cache_read_limit)) {
        binary_input_stream in(payload.data(), payload.data() + payload.size());
        if (listing_matches(in, listed)) {
            uint32_t count = 0;
            in.read_u32(count);
            // The check of the remaining bytes ends the loop on a payload that is shorter than its
            // count claims.
            for (uint32_t i = 0; i < count && in.remaining() > 0; ++i) {
                plist_value v;
                plist_read_binary(in, v, store_->document);
                store_->values.push_back(std::move(v));
            }
            cached = true;
            stamp = digest_stamp(payload.data(), payload.size());
        }
    }
    if (!cached) {
        log_stream(__func__, __FILE__, __LINE__) << "generating meta info summary";
        for (const listed_file& file : listed) {
            plist_value v;
            // A file that fails to parse is reported and left out, so there can be fewer values
            // than listed files. That is why the payload carries a separate value count.
            if (read_file(file.path, v))
                store_->values.push_back(std::move(v));
        }
        binary_output_stream out;
        write_listing(out, listed);
        out.write_u32(static_cast<uint32_t>(store_->values.size()));
        for (const plist_value& v : store_->values)
            plist_write_binary(out, v);
        write_cache_file(loader_, meta_info_cache_path, cache_tag_meta_info_summary, 0, 0, out.data(),
                         out.size());
        // Digested from the same bytes that were just written, so a later reload that reads this
        // payload back gets the same stamp and does not notify.
        stamp = digest_stamp(out.data(), out.size());
    }

    // The tables hold raw pointers into store_->values. They are refilled only now, when that
    // vector has stopped growing, and it must not change while they are in use.
    settings_.clear();
    files_.clear();
    for (const plist_value& top : store_->values) {
        if (top.kind() != plist_kind::dict)
            continue;
        const plist_value* settings = member(top, plist_keys::settings);
        if (settings == nullptr || settings->kind() != plist_kind::dict) {
            report(std::string("Error loading meta info: ") +
                   (settings == nullptr ? "No settings key" : "Settings must be dictionaries"));
            continue;
        }
        std::string scope;
        string_member(top, plist_keys::scope, scope);
        const plist_dict& entries = std::get<plist_dict>(settings->payload);
        entries.for_each([&](const interned_name* key, const plist_value& v) {
            std::unique_ptr<meta_info_record>& record = settings_[key->text().to_string()];
            if (!record)
                record = std::make_unique<meta_info_record>();
            // The rule and the value are added together, so one index serves both lists. lookup
            // and shell_variables depend on that when they turn a rule index into a value.
            record->rules.add(scope);
            record->values.push_back(&v);
        });
        files_.push_back({scope, &entries});
    }

    if (stamp != current) {
        // Set before notifying, so that an observer reading current sees the new stamp.
        current = stamp;
        notify(*this);
    }
}

meta_info_value MetaInfoManager::lookup(const std::string& key, substring scope_path) const {
    const auto found = settings_.find(key);
    if (found == settings_.end())
        return nullptr;
    const int64_t best = found->second->rules.best_match(scope_path);
    if (best < 0)
        return nullptr;
    // This shared pointer shares ownership of the whole store while pointing at one value inside
    // it, so the caller's value survives a reload that replaces store_.
    return meta_info_value(store_, found->second->values[static_cast<size_t>(best)]);
}

std::map<std::string, std::string> MetaInfoManager::shell_variables(const std::string& key,
                                                                    substring scope_path) const {
    std::map<std::string, std::string> out;
    const auto found = settings_.find(key);
    if (found == settings_.end())
        return out;
    std::vector<size_t> order;
    found->second->rules.all_matches(scope_path, order);
    static const std::array<std::pair<const char*, const char*>, 3> comment_pairs = {{
        {"TM_COMMENT_START", "TM_COMMENT_END"},
        {"TM_COMMENT_START_2", "TM_COMMENT_END_2"},
        {"TM_COMMENT_START_3", "TM_COMMENT_END_3"},
    }};
    // Matches come weakest first, so a later assignment overrides an earlier one. If a weak file
    // gives TM_COMMENT_START "<!--" and TM_COMMENT_END "-->" and a stronger one gives just
    // TM_COMMENT_START "//", the result has "//" and no end.
    for (size_t index : order) {
        const plist_value& v = *found->second->values[index];
        if (v.kind() != plist_kind::array)
            continue;
        const auto& elements = std::get<std::vector<plist_value>>(v.payload);
        // The erasing takes a pass of its own before any assignment. In a single pass, an array
        // that lists its end before its start would lose the end it had just set.
        for (const plist_value& element : elements) {
            std::string name;
            if (!string_member(element, plist_keys::name, name))
                continue;
            for (const auto& [start, end] : comment_pairs) {
                if (name == start)
                    out.erase(end);
            }
        }
        for (const plist_value& element : elements) {
            std::string name;
            std::string text;
            if (string_member(element, plist_keys::name, name) &&
                string_member(element, plist_keys::value, text))
                out[name] = text;
        }
    }
    return out;
}
