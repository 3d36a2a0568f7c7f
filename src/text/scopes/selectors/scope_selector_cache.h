// A selector's answer per interned scope, computed once per scope id, and the selectors the text
// engine keeps for the whole run.
#pragma once

#include "text/scopes/names/scope_name_table.h"
#include "text/scopes/selectors/scope_selector.h"

#include <cstdint>
#include <memory>
#include <vector>

class scope_selector_cache {
public:
    scope_selector_cache();
    explicit scope_selector_cache(substring selector) : scope_selector_cache() { set_selector(selector); }
    scope_selector_cache(const scope_selector_cache&) = delete;
    scope_selector_cache& operator=(const scope_selector_cache&) = delete;
    ~scope_selector_cache();

    // Forgets every answer and the old selector's atoms.
    void set_selector(substring text);
    // False without a selector.
    bool matches(const scope_name* scope);
    // How often the selector itself ran.
    uint64_t evaluations() const { return evaluations_; }

private:
    // 0 not computed, 1 matches, 2 does not match.
    std::vector<int32_t> results_;
    std::unique_ptr<atom_table> atoms_;
    std::unique_ptr<scope_selector> selector_;
    uint64_t evaluations_ = 0;
};

// "meta.tag", for the tag highlight and the closing-tag lookup.
const scope_selector& meta_tag_selector();
// "source - comment", for telling code from comments in layout.
const scope_selector& source_code_selector();
