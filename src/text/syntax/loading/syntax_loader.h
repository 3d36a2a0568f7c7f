// Hands out syntaxes by path, compiles each one the first time it is needed, remembers which
// files and scopes each compiled syntax depends on, and drops the affected syntaxes (announcing
// "reload_file_settings" once per batch) when those files or the set of syntaxes change.
#pragma once

#include "core/memory/ref_counted.h"
#include "core/text/substring.h"
#include "text/storage/lexing/syntax_lexer.h"
#include "ui/controls/tree/observable.h"
#include "ui/resources/loader/resource_change_listener.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class CompiledLexer;
class SyntaxFinder;
class resource_loader;
class syntax_build_context;

// What a loader knows of a syntax besides its lexer.
struct syntax_details {
    // The canonical syntax path.
    std::string path;
    std::string name;
    // 1 when the lexer's main context has no patterns.
    uint8_t no_rules = 0;
    // 1 when the lexer is plain text standing in for a definition that failed to load, and on
    // every syntax make_plain_text_syntax makes.
    uint8_t fallback = 0;
};

// A syntax with path and name "default", no loader, and a lexer whose only context has the
// scope "text.plain " and no patterns.
SP<Syntax> make_plain_text_syntax();

// One per text control environment. Syntaxes are fetched on any thread; the resource and finder
// notifications arrive on the main thread. Locks nest: the Syntax lock, the realise lock, the
// cache lock, then (for single calls) the finder's.
class PackageSyntaxLoader final : public SyntaxLoader, public resource_change_listener {
public:
    PackageSyntaxLoader(resource_loader& resources, SyntaxFinder& finder);
    ~PackageSyntaxLoader() override;
    PackageSyntaxLoader(const PackageSyntaxLoader&) = delete;
    PackageSyntaxLoader& operator=(const PackageSyntaxLoader&) = delete;

    // Never null: the cached syntax of the canonical path, or a new unrealised one.
    SP<Syntax> get_syntax(substring path);
    // Called with the Syntax lock held, only while the syntax has no lexer. A definition that
    // fails to load leaves a plain-text lexer, one error message and the fallback flag.
    void realiseSyntax(const SP<Syntax>& syntax) override;
    std::string syntax_scope(substring path) const;
    // The plain-text syntax made at construction.
    const SP<Syntax>& plain_text() const { return plain_text_; }

    void begin_changes() override;
    void end_changes() override;
    void file_modified(substring path) override { invalidate_syntax_file(path); }
    void file_added(substring path) override { invalidate_syntax_file(path); }
    void file_removed(substring path) override { invalidate_syntax_file(path); }
    // Drops the syntaxes that depend on a changed definition file; other paths are ignored.
    void invalidate_syntax_file(substring path);

    // The details of a syntax this loader made (the last known ones for a syntax dropped since).
    syntax_details details(const Syntax& syntax) const;
    // Canonical paths of the syntaxes cached now, sorted.
    std::vector<std::string> cached_paths() const;

private:
    void finder_stamp_changed();
    void finder_loading_changed();
    // Under the realise lock.
    void fill_scope_map();
    void record_dependencies(const std::string& path, const syntax_build_context& build);
    // Under the realise and cache locks: drops the syntaxes listed under key.
    void drop_dependents(const std::string& key, std::vector<SP<Syntax>>& released);
    void realise_embed(const std::string& owner, CompiledLexer& lexer, void* entry);
    void set_details(const Syntax& syntax, uint8_t no_rules, uint8_t fallback);

    resource_loader& resources_;
    SyntaxFinder& finder_;
    std::mutex realise_lock_;
    mutable std::mutex cache_lock_;
    // Key (resource path, bare file name or "scope:" + scope) -> dependent syntax paths.
    std::unordered_map<std::string, std::vector<std::string>> dependencies_;
    std::unordered_map<std::string, SP<Syntax>> cache_;
    // Guarded by the cache lock.
    std::unordered_map<const Syntax*, syntax_details> details_;
    SP<Syntax> plain_text_;
    std::map<std::string, std::string> scope_map_;
    // Main thread only.
    uint32_t batch_depth_ = 0;
    bool dirty_ = false;
    bool finder_loading_ = false;
    observer stamp_observer_;
    observer loading_observer_;
};

// Realises syntax through its own loader when it has no lexer yet; the caller holds its lock.
void realise_syntax_on_demand(Syntax& syntax);

// The details of any syntax: a loader's record, or the plain-text defaults for one without a
// loader.
syntax_details describe_syntax(const Syntax& syntax);
