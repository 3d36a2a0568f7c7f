// The syntax loader: lazy realisation through the build context's caches, dependency keys, and
// batched invalidation.
#include "text/syntax/loading/syntax_loader.h"

#include "core/base/log.h"
#include "core/fs/path.h"
#include "core/json/json_value.h"
#include "text/syntax/build/syntax_build_context.h"
#include "text/syntax/discovery/syntax_finder.h"
#include "text/syntax/errors/parse_exception.h"
#include "text/syntax/lexer/compiled_lexer.h"
#include "text/syntax/loading/lock_order.h"
#include "text/syntax/resolve/resolve_syntax.h"
#include "text/syntax/resolve/resolved_syntax.h"
#include "ui/resources/appearance/named_listeners.h"
#include "ui/resources/loader/resource_loader.h"
#include "ui/resources/settings_loader/notification_target.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// Goes through compile_syntax like any other spec list, so callers get an ordinary lexer and need
// no special case for plain text.
std::unique_ptr<CompiledLexer> plain_text_lexer() {
    auto lexer = std::make_unique<CompiledLexer>();
    lexer_spec_strings strings;
    std::vector<LexerContextSpec> specs(1);
    make_resolved_context(specs[0], strings, substring("main"), 0, substring(), substring(),
                          substring("text.plain"), 0);
    compile_syntax(*lexer, specs);
    return lexer;
}

bool is_syntax_file(substring path) {
    return path.ends_with_nocase(substring(".velvane-syntax")) ||
           path.ends_with_nocase(substring(".tmLanguage")) ||
           path.ends_with_nocase(substring(".hidden-tmLanguage"));
}

// The front context is taken as main. The empty check must come first, since front() on an empty
// list is undefined.
uint8_t main_has_no_rules(const CompiledLexer& lexer) {
    return lexer.contexts.empty() || lexer.contexts.front()->rule_count == 0 ? 1 : 0;
}

} // namespace

SP<Syntax> make_plain_text_syntax() {
    SP<Syntax> syntax = make_sp<Syntax>(nullptr);
    syntax->set_lexer(plain_text_lexer());
    return syntax;
}

syntax_details describe_syntax(const Syntax& syntax) {
    // The cast gives null both for a syntax without a loader and for one with another kind of
    // loader; both get the defaults, whose two ones are no_rules and fallback.
    if (auto* loader = dynamic_cast<PackageSyntaxLoader*>(syntax.loader()))
        return loader->details(syntax);
    return {"default", "default", 1, 1};
}

void realise_syntax_on_demand(Syntax& syntax) {
    // Keeps the syntax alive until realiseSyntax returns, even if the loader's cache drops its own
    // reference meanwhile.
    SP<Syntax> held(&syntax);
    if (!syntax.lexer() && syntax.loader())
        syntax.loader()->realiseSyntax(held);
}

// The finder's loading state is copied before subscribing, so finder_loading_changed can tell a
// real transition from a repeated notification.
PackageSyntaxLoader::PackageSyntaxLoader(resource_loader& resources, SyntaxFinder& finder)
    : resources_(resources), finder_(finder), plain_text_(make_plain_text_syntax()),
      finder_loading_(finder.loading.current), stamp_observer_([this] { finder_stamp_changed(); }),
      loading_observer_([this] { finder_loading_changed(); }) {
    resources_.add_change_listener(this, *this);
    subscribe(finder_, stamp_observer_);
    subscribe(finder_.loading, loading_observer_);
}

PackageSyntaxLoader::~PackageSyntaxLoader() {
    resources_.remove_change_listener(this);
}

std::string PackageSyntaxLoader::syntax_scope(substring path) const {
    return finder_.syntax_scope(path);
}

// Lookup and insertion happen under one hold of the cache lock, so two threads asking for the same
// path get the same object. The syntax is handed out without a lexer; realiseSyntax fills that in
// later.
SP<Syntax> PackageSyntaxLoader::get_syntax(substring path) {
    const std::string canonical = finder_.canonical_path(path);
    ranked_lock cache(cache_lock_, lock_rank::cache);
    auto found = cache_.find(canonical);
    if (found != cache_.end())
        return found->second;
    std::string name;
    {
        // The cache lock (3) is held here, so the finder (4) may still be entered; the mark lets
        // the order check see that nesting.
        held_rank in_finder(lock_rank::finder);
        name = finder_.syntax_name(substring(canonical));
    }
    SP<Syntax> syntax = make_sp<Syntax>(this);
    // Assigned rather than emplaced: records stay after a syntax is dropped, so a new syntax at a
    // reused address must replace the old record.
    details_[syntax.get()] = {canonical, std::move(name), 0, 0};
    cache_.emplace(canonical, syntax);
    return syntax;
}

// Returns a copy, since a reference into the map could be read after the lock is gone. A syntax
// without a record yields empty texts and zero flags.
syntax_details PackageSyntaxLoader::details(const Syntax& syntax) const {
    ranked_lock cache(cache_lock_, lock_rank::cache);
    auto found = details_.find(&syntax);
    return found != details_.end() ? found->second : syntax_details{};
}

std::vector<std::string> PackageSyntaxLoader::cached_paths() const {
    ranked_lock cache(cache_lock_, lock_rank::cache);
    std::vector<std::string> out;
    for (const auto& entry : cache_)
        out.push_back(entry.first);
    std::sort(out.begin(), out.end());
    return out;
}

void PackageSyntaxLoader::set_details(const Syntax& syntax, uint8_t no_rules, uint8_t fallback) {
    ranked_lock cache(cache_lock_, lock_rank::cache);
    syntax_details& d = details_[&syntax];
    d.no_rules = no_rules;
    d.fallback = fallback;
}

// An empty map stands for "not read yet", so the finder is asked on the first build and again for
// as long as it reports no scopes.
void PackageSyntaxLoader::fill_scope_map() {
    if (scope_map_.empty()) {
        held_rank in_finder(lock_rank::finder);
        scope_map_ = finder_.scope_paths();
    }
}

void PackageSyntaxLoader::record_dependencies(const std::string& path, const syntax_build_context& build) {
    std::vector<std::string> keys = build.dependency_files();
    for (const auto& lookup : build.scope_lookups())
        keys.push_back("scope:" + lookup.first);
    ranked_lock cache(cache_lock_, lock_rank::cache);
    for (const std::string& key : keys) {
        std::vector<std::string>& paths = dependencies_[key];
        // Each embed realised later records for the same owner again, so a path already listed is
        // skipped.
        if (std::find(paths.begin(), paths.end(), path) == paths.end())
            paths.push_back(path);
    }
}

void PackageSyntaxLoader::realiseSyntax(const SP<Syntax>& syntax) {
    held_rank syntax_lock(lock_rank::syntax);
    ranked_lock realise(realise_lock_, lock_rank::realise);
    // Looked at again under the realise lock, so a syntax that already has its lexer is not built
    // twice.
    if (syntax->lexer())
        return;
    const std::string path = details(*syntax).path;
    fill_scope_map();
    syntax_build_context build(resources_, true);
    // The build gets a pointer to the map, not a copy. The realise lock stays held until the build
    // is gone, which keeps finder_stamp_changed from replacing the map under it.
    build.set_scope_map(&scope_map_);
    try {
        std::unique_ptr<CompiledLexer> lexer = build.load_lexer(path);
        // Read now because the lexer is moved into the syntax below.
        const uint8_t no_rules = main_has_no_rules(*lexer);
        // The path is captured by value, so embeds merged later are recorded under this syntax.
        // The loader is captured as a bare pointer and must outlive every call of the hook.
        lexer->realise = [this, path](CompiledLexer& target, CompiledLexerContext::MatchData& entry) {
            realise_embed(path, target, &entry);
        };
        syntax->set_lexer(std::move(lexer));
        record_dependencies(path, build);
        set_details(*syntax, no_rules, 0);
    } catch (const ParseException& error) {
        // Recorded on failure too: a later change to one of these files then drops the plain-text
        // syntax, and the next get_syntax starts a new attempt.
        record_dependencies(path, build);
        const std::string message = "Error loading syntax file \"" + path + "\": " + error.what();
        if (notification_target* target = process_notification_target())
            target->errorMessage(substring(message));
        else
            log_printf("%s", message.c_str());
        // With a lexer in place realise_syntax_on_demand leaves this syntax alone, so the error is
        // not raised again on each use.
        syntax->set_lexer(plain_text_lexer());
        set_details(*syntax, 1, 1);
    }
}

// Runs from the lexer's hook after realiseSyntax has returned, and takes the realise lock itself,
// so the calling thread must not hold it. The entry comes as void* because the header only
// forward-declares CompiledLexer and cannot name its nested type.
void PackageSyntaxLoader::realise_embed(const std::string& owner, CompiledLexer& lexer, void* entry) {
    ranked_lock realise(realise_lock_, lock_rank::realise);
    fill_scope_map();
    syntax_build_context build(resources_, true);
    build.set_scope_map(&scope_map_);
    try {
        build.merge_external_syntax(lexer, *static_cast<CompiledLexerContext::MatchData*>(entry));
        record_dependencies(owner, build);
    } catch (const ParseException& error) {
        // The owner keeps its lexer when an embed fails; the recorded keys let a change to the
        // embedded files drop it.
        record_dependencies(owner, build);
        log_printf("Error loading embed in syntax file \"%s\": %s", owner.c_str(), error.what());
    }
}

// Batches nest, and only the outermost begin clears dirty_. Example: loading starts (depth 1), a
// file change begins and ends inside it (2, then 1), loading stops (0), and one announcement
// covers it all.
void PackageSyntaxLoader::begin_changes() {
    if (batch_depth_++ == 0)
        dirty_ = false;
}

void PackageSyntaxLoader::end_changes() {
    // An end without a begin is possible when the finder was already loading at construction;
    // returning keeps the unsigned depth from wrapping.
    if (batch_depth_ == 0)
        return;
    if (--batch_depth_ == 0 && dirty_) {
        // Cleared before the listeners run, and callers have released their locks by now, so a
        // listener may fetch syntaxes or open a new batch.
        dirty_ = false;
        notify_named_listeners(substring("reload_file_settings"), value());
    }
}

// Moves the syntaxes into released instead of freeing them under the cache lock. A listed path may
// already be gone through another key and is then skipped; dirty_ is set as soon as the key is
// known.
void PackageSyntaxLoader::drop_dependents(const std::string& key, std::vector<SP<Syntax>>& released) {
    auto found = dependencies_.find(key);
    if (found == dependencies_.end())
        return;
    for (const std::string& path : found->second) {
        auto cached = cache_.find(path);
        if (cached != cache_.end()) {
            released.push_back(std::move(cached->second));
            cache_.erase(cached);
        }
    }
    dependencies_.erase(found);
    dirty_ = true;
}

void PackageSyntaxLoader::invalidate_syntax_file(substring path) {
    if (!is_syntax_file(path))
        return;
    begin_changes();
    // Read before the locks: the header read goes through the finder and the resources only.
    std::string scope = finder_.syntax_scope(path);
    {
        ranked_lock realise(realise_lock_, lock_rank::realise);
        // The finder knows no scope for this path, so the header is read from the definition
        // itself.
        if (scope.empty()) {
            syntax_build_context build(resources_, false);
            ResolvedSyntax header;
            try {
                resolve_syntax(build, path, header, true);
                scope = header.scope;
            } catch (const ParseException&) {
                // Only the path and file-name keys apply.
            }
        }
        // Dropped syntaxes are released after the lock: a last reference frees a whole lexer.
        std::vector<SP<Syntax>> released;
        {
            ranked_lock cache(cache_lock_, lock_rank::cache);
            if (!scope.empty())
                drop_dependents("scope:" + scope, released);
            drop_dependents(path.to_string(), released);
            drop_dependents(path_file_name(path).to_string(), released);
        }
    }
    end_changes();
}

// Reads the new map before taking locks, then compares it with the one builds have used. A
// different set of scopes drops every cached syntax, since any scope reference may now resolve
// differently.
void PackageSyntaxLoader::finder_stamp_changed() {
    std::map<std::string, std::string> fresh = finder_.scope_paths();
    begin_changes();
    {
        ranked_lock realise(realise_lock_, lock_rank::realise);
        std::vector<SP<Syntax>> released;
        {
            ranked_lock cache(cache_lock_, lock_rank::cache);
            // Equal sizes and every new scope found in the old map mean equal sets: {a, b} against
            // {a, c} has equal sizes but fails at b.
            bool same = fresh.size() == scope_map_.size();
            for (auto entry = fresh.begin(); same && entry != fresh.end(); ++entry)
                same = scope_map_.count(entry->first) != 0;
            if (!same) {
                scope_map_ = std::move(fresh);
                dependencies_.clear();
                for (auto& entry : cache_)
                    released.push_back(std::move(entry.second));
                cache_.clear();
                dirty_ = true;
            }
        }
    }
    end_changes();
}

void PackageSyntaxLoader::finder_loading_changed() {
    const bool loading = finder_.loading.current;
    // Only transitions pass, so each end_changes here answers at most one begin_changes, and all
    // drops during a load share one batch.
    if (loading == finder_loading_)
        return;
    finder_loading_ = loading;
    if (loading)
        begin_changes();
    else
        end_changes();
}
