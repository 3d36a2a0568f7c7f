// A buffer's folding rules: where blocks can fold, from indentation (lines indented deeper than the
// line before them) and from scopes (a token whose scope matches a rule's begin selector up to the
// next one matching its end selector). Which source applies, and the selectors, come from meta info
// per scope; every answer is cached by scope id. It never folds anything: folds belong to views.
#pragma once

#include "core/memory/atom_table.h"
#include "core/memory/memory_arena.h"
#include "text/buffer/regions/region_set.h"
#include "text/scopes/selectors/scope_selector.h"
#include "text/syntax/discovery/meta_info_manager.h"
#include "ui/controls/tree/observable.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class TokenStorage;
struct scope_name;

struct fold_rule {
    fold_rule(scope_selector begin_selector, scope_selector end_selector, bool exclude)
        : begin(std::move(begin_selector)), end(std::move(end_selector)), exclude_trailing_newlines(exclude) {
    }
    scope_selector begin;
    scope_selector end;
    bool exclude_trailing_newlines = true;
};

// A foldable region: kind 0 a scope fold, 1 an indentation fold. The end is -1 while the fold is
// still open where the listed range ended; readers take it as the end of the text.
struct fold_record {
    int32_t kind = 0;
    text_region region{0, -1, -1.0};
};

// Main thread only. Without a MetaInfoManager every query answers nothing (an empty list or -1).
class fold_manager {
public:
    // Stacks of open folds stop growing here, so that pathological nesting costs no more.
    static constexpr size_t max_depth = 512;

    explicit fold_manager(MetaInfoManager* meta);
    ~fold_manager();
    fold_manager(const fold_manager&) = delete;
    fold_manager& operator=(const fold_manager&) = delete;

    // The folds that start in [start, end), in order of their start; folded text is skipped.
    std::vector<fold_record> list_folds(int32_t tab_size, TokenStorage& storage, int64_t start, int64_t end,
                                        const region_set& folded);
    // The end of the fold that starts at position, or -1.
    int64_t fold_end(int32_t tab_size, TokenStorage& storage, int64_t position);
    // The start of the innermost fold holding the region, or -1.
    int64_t enclosing_fold_start(int32_t tab_size, TokenStorage& storage, const text_region& region);

    bool indentation_folding_enabled(const scope_name* scope);
    // The first rule whose begin selector matches the scope, or null.
    const fold_rule* rule_for_scope(const scope_name* scope);

    // Forgets every per-scope answer and parsed rule; they are resolved again on demand.
    void reset_caches();

private:
    const std::vector<std::unique_ptr<fold_rule>>& rules_of(const meta_info_value& record);
    int64_t scope_fold_end(TokenStorage& storage, int64_t position);

    MetaInfoManager* meta_;
    std::unique_ptr<atom_table> atoms_;
    std::unique_ptr<memory_arena> arena_;
    // By the identity of the "foldScopes" record, which the entry keeps alive.
    struct rule_list {
        meta_info_value record;
        std::vector<std::unique_ptr<fold_rule>> rules;
    };
    std::unordered_map<const plist_value*, rule_list> rule_lists_;
    // By scope id: 0xFF unresolved, else 0 or 1.
    std::vector<uint8_t> indentation_enabled_;
    // By scope id: unresolved_rule until resolved, then a rule or null.
    std::vector<const fold_rule*> scope_rules_;
    observer meta_observer_;
};
