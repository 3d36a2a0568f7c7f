// The per-scope selector cache and the process-wide selectors.
#include "text/scopes/selectors/scope_selector_cache.h"

scope_selector_cache::scope_selector_cache() = default;

scope_selector_cache::~scope_selector_cache() {
    selector_.reset();
}

void scope_selector_cache::set_selector(substring text) {
    results_.clear();
    selector_.reset();
    atoms_ = std::make_unique<atom_table>(4096, 4096);
    selector_ = std::make_unique<scope_selector>(text, *atoms_);
}

bool scope_selector_cache::matches(const scope_name* scope) {
    if (!selector_ || !scope)
        return false;
    if (scope->id >= results_.size())
        results_.resize(size_t(scope->id) + 1, 0);
    int32_t& result = results_[scope->id];
    if (result == 0) {
        ++evaluations_;
        result = selector_->matches_text(scope->text()) ? 1 : 2;
    }
    return result == 1;
}

const scope_selector& meta_tag_selector() {
    static const scope_selector* selector = new scope_selector("meta.tag", global_scope_atoms());
    return *selector;
}

const scope_selector& source_code_selector() {
    static const scope_selector* selector = new scope_selector("source - comment", global_scope_atoms());
    return *selector;
}

namespace {
// Both are made before main runs, while there is one thread: parsing adds to the shared table,
// which later matches on any thread only read.
[[maybe_unused]] const scope_selector& source_code_at_start = source_code_selector();
[[maybe_unused]] const scope_selector& meta_tag_at_start = meta_tag_selector();
} // namespace
