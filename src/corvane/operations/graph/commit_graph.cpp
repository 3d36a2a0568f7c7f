// The commit graph's tables: nodes by id, tags by name, id and target, authors, upstreams.
#include "corvane/operations/graph/commit_graph.h"

#include "core/memory/hash.h"

#include <algorithm>
#include <cctype>
#include <new>

namespace {

constexpr size_t arena_block_size = 64 * 1024;
constexpr size_t subject_limit = 256;
// Tag chains are short; the bound only guards against a table that names a record in a loop.
constexpr int tag_depth_limit = 64;

bool is_hex_text(substring text) {
    return std::all_of(text.begin, text.end,
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

} // namespace

uint64_t commit_graph::author_traits::hash(const author_key& key) {
    const uint64_t h1 = substring_hash(key.name);
    const uint64_t h2 = substring_hash(key.email);
    return h1 ^ (h2 + (h1 << 6) + (h1 >> 2) + 0x9e3779b9u);
}

commit_graph::commit_graph()
    : node_arena_(arena_block_size, arena_block_size), text_arena_(arena_block_size, arena_block_size),
      commits_(1024) {
    void* memory = node_arena_.allocate_aligned(8, sizeof(commit_summary));
    root_ = new (memory) commit_summary{};
    root_->file_count = 0;
    root_->load_state.store(commit_load_state::loaded, std::memory_order_relaxed);
    root_->details_state.store(commit_details_state::ready, std::memory_order_relaxed);
}

// Nodes and records live in the arenas and hold nothing that needs destroying.
commit_graph::~commit_graph() {
    for (auto& entry : tags_by_target_)
        entry.value.clear();
}

commit_summary* commit_graph::find_commit(const ostrel::object_id& id) const {
    if (ostrel::object_id_is_zero(id))
        return root_;
    return commits_.find(id);
}

commit_summary* commit_graph::get_or_add_commit(const ostrel::object_id& id) {
    if (commit_summary* node = find_commit(id))
        return node;
    void* memory = node_arena_.allocate_aligned(8, sizeof(commit_summary));
    auto* node = new (memory) commit_summary{};
    node->id = id;
    commits_.insert(node);
    return node;
}

prefix_match commit_graph::find_commit_by_prefix(substring text, commit_summary** out) const {
    const size_t digits = text.length();
    if (digits > 2 * ostrel::object_id_size || !is_hex_text(text))
        return prefix_match::none;
    if (digits == 2 * ostrel::object_id_size) {
        commit_summary* node = commits_.find(ostrel::object_id_from_hex(text.begin, text.end));
        if (!node)
            return prefix_match::none;
        *out = node;
        return prefix_match::found;
    }
    const ostrel::object_id prefix = ostrel::object_id_from_hex_prefix(text.begin, text.end);
    commit_summary* match = nullptr;
    int found = 0;
    commits_.for_each([&](commit_summary* node) {
        if (found == 2 || !node->is_loaded())
            return;
        if (!ostrel::object_id_has_prefix(node->id, prefix, static_cast<uint32_t>(digits)))
            return;
        match = node;
        ++found;
    });
    if (found == 1)
        *out = match;
    return found == 0 ? prefix_match::none : found == 1 ? prefix_match::found : prefix_match::ambiguous;
}

void commit_graph::fill_commit(commit_summary* node, const commit_fields& fields,
                               const ostrel::object_id* parent_ids, uint32_t parent_count,
                               const substring* subject) {
    if (node->claim_details()) {
        node->author = fields.author;
        node->author_time = fields.author_time;
        node->committer_zone = static_cast<int16_t>(ostrel::packed_time_offset_minutes(fields.commit_time));
        node->publish_details();
    }
    if (subject)
        set_subject(node, *subject);
    fill_structure(node, ostrel::packed_time_moment(fields.commit_time), parent_ids, parent_count);
}

bool commit_graph::fill_details(commit_summary* node, substring author_name, substring author_email,
                                ostrel::packed_time author_time, int32_t committer_zone) {
    if (!node->claim_details())
        return false;
    node->author = intern_author(author_name, author_email);
    node->author_time = author_time;
    node->committer_zone = static_cast<int16_t>(committer_zone);
    node->publish_details();
    return true;
}

bool commit_graph::fill_details(commit_summary* node, const graph_commit& read) {
    return fill_details(node, read.author.name, read.author.email,
                        ostrel::pack_time(read.author.seconds, read.author.offset_minutes),
                        read.committer.offset_minutes);
}

void commit_graph::fill_structure(commit_summary* node, ostrel::packed_time commit_time,
                                  const ostrel::object_id* parent_ids, uint32_t parent_count) {
    if (parent_count >= 2) {
        void* memory = node_arena_.allocate_aligned(8, sizeof(commit_summary*) * 2 * parent_count);
        auto** links = static_cast<commit_summary**>(memory);
        std::fill(links, links + 2 * parent_count, nullptr);
        node->parents.many = links;
        node->next_siblings.many = links + parent_count;
    }
    node->commit_time = commit_time;
    node->parent_count = parent_count;
    for (uint32_t i = 0; i < parent_count; ++i) {
        commit_summary* parent = get_or_add_commit(parent_ids[i]);
        if (parent_count < 2)
            node->parents.one = parent;
        else
            node->parents.many[i] = parent;
        bool repeated = false;
        for (uint32_t j = 0; j < i && !repeated; ++j)
            repeated = node->parent(j) == parent;
        if (!repeated)
            append_child(parent, node);
    }
    node->load_state.store(commit_load_state::loaded, std::memory_order_release);
}

// Each child continues the list through its sibling link for the first index naming parent.
void commit_graph::append_child(commit_summary* parent, commit_summary* child) {
    commit_summary** link = &parent->first_child;
    while (*link) {
        commit_summary* sibling = *link;
        uint32_t i = 0;
        while (sibling->parent(i) != parent)
            ++i;
        link = &sibling->next_sibling(i);
    }
    *link = child;
}

uint32_t commit_graph::intern_author(substring name, substring email) {
    auto* entry = author_index_.find(author_key{name, email});
    if (entry)
        return entry->value;
    const char* name_copy = node_arena_.copy_c_str(name);
    const char* email_copy = node_arena_.copy_c_str(email);
    const auto index = static_cast<uint32_t>(authors_.size());
    authors_.push_back({name_copy, email_copy});
    author_index_.insert(author_key{substring(name_copy, name_copy + name.length()),
                                    substring(email_copy, email_copy + email.length())},
                         index);
    return index;
}

void commit_graph::set_subject(commit_summary* node, substring text) {
    if (text.length() > subject_limit)
        text.end = text.begin + subject_limit;
    node->subject = text_arena_.copy_c_str(text);
}

tag_record* commit_graph::find_tag(substring name) const {
    auto* entry = tags_by_name_.find(name);
    return entry ? entry->value : nullptr;
}

tag_record* commit_graph::get_or_add_tag(substring name) {
    if (tag_record* record = find_tag(name))
        return record;
    void* memory = node_arena_.allocate_aligned(8, sizeof(tag_record));
    auto* record = new (memory) tag_record{};
    const char* copy = node_arena_.copy_c_str(name);
    record->name = substring(copy, copy + name.length());
    tags_by_name_.insert(record->name, record);
    return record;
}

void commit_graph::remove_tag(tag_record* record) {
    if (auto* entry = tags_by_target_.find(record->target)) {
        auto& list = entry->value;
        auto at = std::find(list.begin(), list.end(), record);
        if (at != list.end())
            list.erase(at);
    }
    auto* by_name = tags_by_name_.find(record->name);
    if (by_name && by_name->value == record)
        tags_by_name_.erase(record->name);
    // Two tags may name the same object (two lightweight tags on one commit): the id entry is
    // this record's only when it holds it, and goes to a remaining twin rather than vanish.
    auto* by_id = tags_by_id_.find(record->id);
    if (!by_id || by_id->value != record)
        return;
    tags_by_id_.erase(record->id);
    if (auto* entry = tags_by_target_.find(record->target)) {
        for (tag_record* twin : entry->value) {
            if (twin->id == record->id) {
                tags_by_id_.insert(twin->id, twin);
                break;
            }
        }
    }
}

void commit_graph::index_tag(tag_record* record) {
    tags_by_target_.find_or_insert(record->target).first->value.push_back(record);
    tags_by_id_.insert(record->id, record);
}

ostrel::object_id commit_graph::peel_tag(const ostrel::object_id& id) const {
    return peel_tag(id, 0);
}

ostrel::object_id commit_graph::peel_tag(const ostrel::object_id& id, int depth) const {
    auto* entry = tags_by_id_.find(id);
    if (!entry || !entry->value->loaded || depth >= tag_depth_limit)
        return {};
    const tag_record* record = entry->value;
    if (record->target_type == ostrel::object_type::commit)
        return record->target;
    if (record->target_type == ostrel::object_type::tag)
        return peel_tag(record->target, depth + 1);
    return {};
}

ostrel::object_id commit_graph::resolve_tag(substring name) const {
    const tag_record* record = find_tag(name);
    if (!record || !record->loaded)
        return {};
    return peel_tag(record->id);
}

std::vector<tag_record*> commit_graph::tags_pointing_at(const ostrel::object_id& id) const {
    std::vector<tag_record*> out;
    tags_pointing_at(id, out, 0);
    return out;
}

void commit_graph::tags_pointing_at(const ostrel::object_id& id, std::vector<tag_record*>& out,
                                    int depth) const {
    auto* entry = tags_by_target_.find(id);
    if (!entry || depth >= tag_depth_limit)
        return;
    const std::vector<tag_record*> members = entry->value;
    out.insert(out.end(), members.begin(), members.end());
    for (tag_record* member : members)
        if (member->loaded && member->id != id)
            tags_pointing_at(member->id, out, depth + 1);
}

branch_upstream_counts commit_graph::find_branch_upstream(const std::string& branch) const {
    auto* entry = upstreams_.find(substring(branch));
    return entry ? entry->value : branch_upstream_counts{};
}

void commit_graph::clear_filter_marks() {
    mutex_lock hold(lock);
    commits_.for_each([](commit_summary* node) { node->filter_mark = 0; });
}
