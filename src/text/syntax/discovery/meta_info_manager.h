// Scope-dependent editing preferences read from the packages' ".tmPreferences" files, summarised
// in a cache file and looked up by scope-selector score.
#pragma once

#include "core/text/substring.h"
#include "text/scopes/selectors/scope_selector.h"
#include "text/syntax/discovery/reload_timer.h"
#include "text/syntax/values/plist_value.h"
#include "ui/controls/tree/observable.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class notification_target;
class resource_loader;

inline constexpr const char* meta_info_cache_path = "Cache/Default/Meta Info Summary.cache";

// Every value of one reload: the document that owns their texts and each file's top value. A
// value handed out holds its store, so it outlives the reload that replaces it.
struct meta_info_store {
    plist_document document;
    std::vector<plist_value> values;
};

// A value of a store, keeping the store alive; null for none.
using meta_info_value = std::shared_ptr<const plist_value>;

struct meta_info_record {
    // Rule i is the scope of the i-th file that gives the key, in load order.
    scope_selector_list rules;
    std::vector<const plist_value*> values;
};

struct meta_info_file {
    std::string scope;
    const plist_dict* settings = nullptr;
};

// Its value is the stamp: the first eight bytes of the MD5 of the summary payload. Main thread.
class MetaInfoManager final : public observable<uint64_t> {
public:
    // Reloads once now, and again 250 ms after a "*.tmPreferences" resource changes. Errors go to
    // target when there is one.
    explicit MetaInfoManager(resource_loader& loader, notification_target* target = nullptr);
    ~MetaInfoManager() override;
    MetaInfoManager(const MetaInfoManager&) = delete;
    MetaInfoManager& operator=(const MetaInfoManager&) = delete;

    void queue_reload();
    void reload();

    // The value of the best-scoring file for the scope path (the earlier file on ties), or null.
    meta_info_value lookup(const std::string& key, substring scope_path) const;
    // Variables of every matching file, weakest first, so that the best score (the later file on
    // ties) wins; a comment start removes the matching end inherited from a weaker file.
    std::map<std::string, std::string> shell_variables(const std::string& key, substring scope_path) const;

    // One entry per loaded file, in load order; valid until the next reload.
    const std::vector<meta_info_file>& files() const { return files_; }
    // Keeps the present values alive for whoever walks files() across a reload.
    std::shared_ptr<const meta_info_store> store() const { return store_; }

private:
    // The file's top value, or false after reporting why it was left out.
    bool read_file(const std::string& path, plist_value& out);
    void report(const std::string& text);

    reload_timer timer_;
    std::shared_ptr<meta_info_store> store_;
    std::unordered_map<std::string, std::unique_ptr<meta_info_record>> settings_;
    std::vector<meta_info_file> files_;
    resource_loader& loader_;
    notification_target* target_;
};

// The first eight bytes of the MD5 digest, little-endian.
uint64_t digest_stamp(const void* data, size_t size);
