// The service's request tables: per key, the request still running and what its answer left.
#pragma once

#include "core/memory/hash.h"
#include "core/memory/open_hash_table.h"
#include "corvane/browse/subscriptions/repository_subscription.h"
#include "corvane/client/service/file_diff_provider.h"
#include "corvane/operations/operations/repository_operation.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace service_keys {

inline uint64_t first_bytes(const ostrel::object_id& id, size_t count) {
    uint64_t value = 0;
    std::memcpy(&value, id.bytes.data(), count);
    return value;
}

inline uint64_t hash(const ostrel::object_id& id) {
    return first_bytes(id, 4);
}
inline uint64_t hash(const tree_diff_key& key) {
    return first_bytes(key.old_id, 4) ^ first_bytes(key.new_id, 4);
}
inline uint64_t hash(const file_diff_key& key) {
    uint64_t h = string_hash(key.old_path);
    if (key.new_path != key.old_path)
        h ^= string_hash(key.new_path);
    return h ^ first_bytes(key.old_id, 8) ^ first_bytes(key.new_id, 8);
}
inline uint64_t hash(const file_merge_key& key) {
    return string_hash(key.path) ^ first_bytes(key.base_id, 8) ^ first_bytes(key.ours_id, 8) ^
           first_bytes(key.theirs_id, 8);
}
inline uint64_t hash(const blame_key& key) {
    return first_bytes(key.commit_id, 8) ^ first_bytes(key.target_id, 8) ^ string_hash(key.path);
}
inline uint64_t hash(const blob_key& key) {
    return first_bytes(key.id, 4);
}

template <class Key>
struct traits {
    static uint64_t hash(const Key& key) { return service_keys::hash(key); }
    static bool equal(const Key& stored, const Key& key) { return stored == key; }
    static Key make_key(const Key& key) { return key; }
};

} // namespace service_keys

// Tells the first time each key of a list is met: a key listed twice is delivered once.
template <class Key>
class first_occurrences {
public:
    bool first(const Key& key) { return seen_.find_or_insert(key).second; }

private:
    removable_hash_table<Key, no_value, service_keys::traits<Key>> seen_;
};

// One key's state: the request while it runs (null once answered, cancelled or handed over),
// whether an answer came, what it left, and the error of a failed read.
template <class Request, class Result>
struct request_entry {
    Request* request = nullptr;
    bool answered = false;
    Result result{};
    std::string error;
};

template <class Key, class Request, class Result>
using request_table = removable_hash_table<Key, request_entry<Request, Result>, service_keys::traits<Key>>;

using commit_table = request_table<ostrel::object_id, repository_operation, commit_handle>;
using signature_table = request_table<ostrel::object_id, repository_operation, signature_result>;
using tree_diff_table = request_table<tree_diff_key, repository_operation, shared_diff_entries>;
using file_merge_table = request_table<file_merge_key, provider_request, std::shared_ptr<lexed_merge>>;
using blame_table = request_table<blame_key, repository_operation, blame_data>;
using blob_table = request_table<blob_key, provider_request, std::shared_ptr<lexed_file>>;
using tree_table = request_table<ostrel::object_id, repository_operation, std::shared_ptr<tree_data>>;
// A loaded diff, or the one shown meanwhile while its request runs.
using file_diff_table = request_table<file_diff_key, provider_request, shared_file_diff>;

// A diff computed by a hunk command's prediction; generation 1 when made from a loaded diff, one
// more than its base when made from a predicted one.
struct predicted_diff {
    shared_file_diff diff;
    uint32_t generation = 0;
};
using predicted_diff_table =
    removable_hash_table<file_diff_key, predicted_diff, service_keys::traits<file_diff_key>>;

inline void cancel_request(repository_operation* operation) {
    operation->cancel();
}
inline void cancel_request(provider_request* request) {
    request->cancel();
}

// Cancels every request the table still holds and forgets them.
template <class Table>
void cancel_all_requests(Table& table) {
    for (auto& entry : table)
        if (entry.value.request) {
            cancel_request(entry.value.request);
            entry.value.request = nullptr;
        }
}
