// The syntax loader over mounted package folders: shared canonical syntaxes, lazy realisation,
// plain-text fallback on a broken definition, dependency-driven invalidation and batched
// "reload_file_settings" notices, and the lock-order check.
#include "core/json/json_value.h"
#include "support/loop_pump.h"
#include "support/temp_dir.h"
#include "text/syntax/build/syntax_build_context.h"
#include "text/syntax/discovery/syntax_finder.h"
#include "text/syntax/lexer/compiled_lexer.h"
#include "text/syntax/loading/lock_order.h"
#include "text/syntax/loading/syntax_loader.h"
#include "tools/support/log_capture.h"
#include "ui/resources/appearance/named_listeners.h"
#include "ui/resources/settings_loader/notification_target.h"
#include "ui/resources/support/resource_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Counts the "reload_file_settings" notices sent since the first call. The count belongs to the
// whole process and is not reset between tests, so tests compare it with a value read earlier
// instead of expecting an absolute number.
int reload_notice_count() {
    static int count = 0;
    static bool registered = false;
    // A second registration would add one more listener and count each notice twice, so only the
    // first call registers.
    if (!registered) {
        registered = true;
        add_named_listener(substring("reload_file_settings"), [](const value&) { ++count; });
    }
    return count;
}

// `rules` is pasted straight under "main:", so it must bring its own four-space indent and final
// newline. `extra` lands between the scope line and "contexts:" and must be whole lines as well.
std::string loader_syntax_text(const std::string& name, const std::string& scope, const std::string& rules,
                               const std::string& extra = "") {
    return "%YAML 1.2\n---\nname: '" + name + "'\nscope: " + scope + "\n" + extra + "contexts:\n  main:\n" +
           rules;
}

const std::string loader_word_rule = "    - match: '\\w+'\n      scope: word\n";

// Realises the syntax and reads its lexer under one hold of the syntax's lock. That lock is a
// plain std::mutex, so the caller must not already hold it. Scope text ends in a space: a file
// with scope "source.json" yields "source.json ".
std::string realised_top_scope(Syntax& syntax) {
    std::lock_guard<std::mutex> hold(syntax.lock());
    realise_syntax_on_demand(syntax);
    return syntax.lexer()->initial_state()->scope->text().to_string();
}

class syntax_loader_test : public resources_test::resource_fixture {
public:
    // The folders have to exist before mount_packages() names them. The call to
    // reload_notice_count() throws its result away; it is there to register the listener before
    // the test can cause a notice.
    syntax_loader_test() {
        std::filesystem::create_directories(dir / "cache");
        std::filesystem::create_directories(dir / "packages/User");
        reload_notice_count();
    }
    // Changes the disk only. A test that needs the change noticed at a known moment follows it
    // with change(), or with rescan_all() and a reload.
    void write(const std::string& name, const std::string& text) {
        test_support::write_file(dir / ("packages/" + name), text);
    }
    // Maps dir/packages to "Packages/", so a file written as "JSON/JSON.velvane-syntax" is asked
    // for as "Packages/JSON/JSON.velvane-syntax".
    void mount_packages() { mount({{"Packages/", dir / "packages", {}}, {"Cache/", dir / "cache", {}}}); }
    // Runs a reload the finder may have queued (writes reach it through the directory watch).
    void settle(SyntaxFinder& finder) {
        // Moving the test clock on lets a delayed reload fall due; the pump then runs until the
        // finder no longer reports that it is loading.
        clock.advance(1000);
        EXPECT_TRUE(test_support::pump_until([&] { return !finder.loading.current; }));
    }
    // One resource batch reporting the paths as modified.
    void change(const std::vector<std::string>& paths) {
        // The begin and end calls make one batch of all the paths, however many there are. Tests
        // that count notices depend on this, since a notice is expected per batch and not per
        // path.
        loader.notify_begin_changes();
        for (const std::string& path : paths)
            loader.notify_file_modified(substring(path));
        loader.notify_end_changes();
    }
};

TEST_F(syntax_loader_test, moved_paths_share_one_syntax_realised_once) {
    write("JSON/JSON.velvane-syntax", loader_syntax_text("JSON", "source.json", loader_word_rule));
    write("Plain/Empty.velvane-syntax", loader_syntax_text("Empty", "source.empty", "    []\n"));
    mount_packages();
    SyntaxFinder finder(loader, nullptr, nullptr);
    PackageSyntaxLoader syntaxes(loader, finder);

    // No file is written under Packages/JavaScript, so this path can only be answered by finding
    // JSON.velvane-syntax in another folder. The result has to be the same object that the real
    // path gives.
    SP<Syntax> moved = syntaxes.get_syntax(substring("Packages/JavaScript/JSON.velvane-syntax"));
    SP<Syntax> direct = syntaxes.get_syntax(substring("Packages/JSON/JSON.velvane-syntax"));
    EXPECT_EQ(moved.get(), direct.get());
    EXPECT_EQ(moved->lexer(), nullptr) << "nothing is compiled until a lexer is needed";
    const syntax_details d = describe_syntax(*moved);
    // The syntax reports where its file really is, even though it was first asked for by the other
    // path.
    EXPECT_EQ(d.path, "Packages/JSON/JSON.velvane-syntax");
    EXPECT_EQ(d.name, "JSON");

    EXPECT_EQ(realised_top_scope(*moved), "source.json ");
    EXPECT_EQ(describe_syntax(*moved).no_rules, 0);
    EXPECT_EQ(describe_syntax(*moved).fallback, 0);

    // An empty rule list is a valid definition: the syntax keeps its own scope and reports
    // no_rules without fallback. The built-in plain text syntax below reports both, which is how
    // the two cases are told apart.
    SP<Syntax> empty = syntaxes.get_syntax(substring("Packages/Plain/Empty.velvane-syntax"));
    EXPECT_EQ(realised_top_scope(*empty), "source.empty ");
    EXPECT_EQ(describe_syntax(*empty).no_rules, 1) << "a main context without patterns";

    // This syntax comes with a lexer already in place and has no loader, so realising it on demand
    // must cope with having nothing to load.
    SP<Syntax> plain = make_plain_text_syntax();
    ASSERT_NE(plain->lexer(), nullptr);
    EXPECT_EQ(plain->loader(), nullptr);
    EXPECT_EQ(realised_top_scope(*plain), "text.plain ");
    const syntax_details p = describe_syntax(*plain);
    EXPECT_EQ(p.path, "default");
    EXPECT_EQ(p.name, "default");
    EXPECT_EQ(p.no_rules, 1);
    EXPECT_EQ(p.fallback, 1);
}

TEST_F(syntax_loader_test, threads_fetching_one_syntax_realise_it_once) {
    write("JSON/JSON.velvane-syntax", loader_syntax_text("JSON", "source.json", loader_word_rule));
    write("Other/Other.velvane-syntax", loader_syntax_text("Other", "source.other", loader_word_rule));
    mount_packages();
    SyntaxFinder finder(loader, nullptr, nullptr);
    PackageSyntaxLoader syntaxes(loader, finder);
    // The compile counter is shared by the whole process, so only its growth from here on says
    // anything about this test.
    const uint64_t compiles = build_counters().compiles.load();
    std::vector<std::thread> threads;
    std::vector<Lexer*> lexers(4, nullptr);
    for (size_t t = 0; t < lexers.size(); ++t) {
        // `t` is captured by value because the loop goes on changing it while the threads run. The
        // rest is captured by reference, which holds because all the threads are joined before
        // those locals go away.
        threads.emplace_back([&, t] {
            const char* path =
                t % 2 ? "Packages/JavaScript/JSON.velvane-syntax" : "Packages/JSON/JSON.velvane-syntax";
            // Odd threads use the moved path and even ones the real path, so both spellings
            // compete for the same syntax.
            SP<Syntax> syntax = syntaxes.get_syntax(substring(path));
            // This syntax is fetched but not realised, so it adds traffic in the loader without
            // adding to the compile count expected below.
            syntaxes.get_syntax(substring("Packages/Other/Other.velvane-syntax"));
            std::lock_guard<std::mutex> hold(syntax->lock());
            realise_syntax_on_demand(*syntax);
            // Each thread writes its own element of a vector that is not resized, so the writes
            // need no lock of their own. The pointers are only compared afterwards, not followed.
            lexers[t] = syntax->lexer();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (Lexer* lexer : lexers)
        EXPECT_EQ(lexer, lexers[0]);
    // Four null pointers would also pass the equality loop, so the shared value is checked
    // separately.
    EXPECT_NE(lexers[0], nullptr);
    EXPECT_EQ(build_counters().compiles.load() - compiles, 1u);
}

TEST_F(syntax_loader_test, a_broken_definition_is_plain_text_until_fixed) {
    // The YAML here is well formed; it is the regular expression, with its open parenthesis, that
    // makes the definition fail.
    const std::string broken = "    - match: '(unclosed'\n      scope: bad\n";
    write("Bad/Bad.velvane-syntax", loader_syntax_text("Bad", "source.bad", broken));
    mount_packages();
    SyntaxFinder finder(loader, nullptr, nullptr);
    PackageSyntaxLoader syntaxes(loader, finder);
    test_support::log_capture log;

    SP<Syntax> bad = syntaxes.get_syntax(substring("Packages/Bad/Bad.velvane-syntax"));
    EXPECT_EQ(realised_top_scope(*bad), "text.plain ");
    EXPECT_EQ(describe_syntax(*bad).fallback, 1);
    EXPECT_EQ(describe_syntax(*bad).no_rules, 1);
    EXPECT_EQ(log.count_starting_with("Error loading syntax file \"Packages/Bad/Bad.velvane-syntax\": "), 1);
    EXPECT_EQ(realised_top_scope(*syntaxes.get_syntax(substring("Packages/Bad/Bad.velvane-syntax"))),
              "text.plain ");
    EXPECT_EQ(log.count_starting_with("Error loading syntax file"), 1) << "not retried while cached";

    // Saving the fix: the watch (where it runs) and the explicit batch both report the change.
    const int before = reload_notice_count();
    write("Bad/Bad.velvane-syntax", loader_syntax_text("Bad", "source.bad", loader_word_rule));
    // If the watch reported the write, its batch is dealt with here and the cached syntax is
    // already gone when the explicit batch arrives. That batch then has nothing to drop, so the
    // total is one notice whether or not the watch ran.
    settle(finder);
    change({"Packages/Bad/Bad.velvane-syntax"});
    settle(finder);
    EXPECT_EQ(reload_notice_count(), before + 1);

    SP<Syntax> fixed = syntaxes.get_syntax(substring("Packages/Bad/Bad.velvane-syntax"));
    // `bad` still holds the old object, so the new one cannot have been given the same address and
    // the comparison means what it says.
    EXPECT_NE(fixed.get(), bad.get()) << "a fresh syntax after the fix";
    EXPECT_EQ(realised_top_scope(*fixed), "source.bad ");
    EXPECT_EQ(describe_syntax(*fixed).fallback, 0);
    EXPECT_EQ(realised_top_scope(*bad), "text.plain ") << "the old holder keeps its syntax";
}

// Collects the messages meant for the user, so a test can tell an error that was shown from one
// that was only logged.
class shown_messages final : public notification_target {
public:
    void errorMessage(substring text) override { messages.push_back(text.to_string()); }
    std::vector<std::string> messages;
};

TEST_F(syntax_loader_test, definition_errors_are_shown_and_embed_errors_only_logged) {
    write("Bad/Bad.velvane-syntax", loader_syntax_text("Bad", "source.bad", "    - match: '(unclosed'\n"));
    write("Good/Good.velvane-syntax", loader_syntax_text("Good", "source.good", loader_word_rule));
    mount_packages();
    SyntaxFinder finder(loader, nullptr, nullptr);
    PackageSyntaxLoader syntaxes(loader, finder);
    shown_messages target;
    // The notification target is shared by the process, so the earlier one is remembered and put
    // back further down.
    notification_target* previous = process_notification_target();
    set_process_notification_target(&target);
    test_support::log_capture log;

    EXPECT_EQ(realised_top_scope(*syntaxes.get_syntax(substring("Packages/Bad/Bad.velvane-syntax"))),
              "text.plain ");
    ASSERT_EQ(target.messages.size(), 1u);
    EXPECT_EQ(target.messages[0].rfind("Error loading syntax file \"Packages/Bad/Bad.velvane-syntax\": ", 0),
              0u)
        << target.messages[0];
    EXPECT_EQ(log.count_starting_with("Error loading syntax file"), 0) << "shown, not logged";

    SP<Syntax> good = syntaxes.get_syntax(substring("Packages/Good/Good.velvane-syntax"));
    realised_top_scope(*good);
    // The cast relies on the syntax having been realised from a file, which gives it a
    // CompiledLexer; the call just above sees to that.
    auto* lexer = static_cast<CompiledLexer*>(good->lexer());
    ASSERT_TRUE(lexer->realise);
    // Calling the lexer's callback by hand with default match data brings about the embed error
    // directly, with no need for a definition whose embed is broken.
    CompiledLexerContext::MatchData without_reference;
    lexer->realise(*lexer, without_reference);
    set_process_notification_target(previous);
    EXPECT_EQ(target.messages.size(), 1u) << "embed errors are not shown";
    EXPECT_EQ(
        log.count_starting_with("Error loading embed in syntax file \"Packages/Good/Good.velvane-syntax\": "),
        1);
}

TEST_F(syntax_loader_test, invalidation_drops_the_dependents_of_each_key) {
    write("Base/Base.velvane-syntax", loader_syntax_text("Base", "source.base", loader_word_rule));
    write("Shared/Shared.velvane-syntax", loader_syntax_text("Shared", "source.shared", loader_word_rule));
    write("New/Copy.velvane-syntax", loader_syntax_text("Copy", "source.shared", loader_word_rule));
    // Child depends on Base through a bare file name, while Other depends on a scope that both
    // Shared and Copy declare. The table below relies on these two kinds of dependency.
    write("Child/Child.velvane-syntax",
          loader_syntax_text("Child", "source.child", "    - include: Base.velvane-syntax\n"));
    write("Other/Other.velvane-syntax",
          loader_syntax_text("Other", "source.other", "    - include: scope:source.shared\n"));
    mount_packages();
    SyntaxFinder finder(loader, nullptr, nullptr);
    PackageSyntaxLoader syntaxes(loader, finder);
    const std::string child = "Packages/Child/Child.velvane-syntax";
    const std::string other = "Packages/Other/Other.velvane-syntax";
    // Puts both syntaxes in the cache and compiles them, so that their dependencies are known. The
    // closing settle() finishes any queued reload, which might otherwise send its notice inside
    // the part being counted.
    const auto realise_both = [&] {
        EXPECT_EQ(realised_top_scope(*syntaxes.get_syntax(substring(child))), "source.child ");
        EXPECT_EQ(realised_top_scope(*syntaxes.get_syntax(substring(other))), "source.other ");
        settle(finder);
    };

    struct row {
        std::string path;
        std::vector<std::string> cached_after;
        int notices;
    };
    // Base reaches Child only. The path under Elsewhere has no file, yet it drops Child because a
    // bare include could resolve to that name. Copy and Shared both declare source.shared, so
    // either one drops Other. A readme beside Child, or a syntax file that matches no key, drops
    // nothing and sends no notice.
    for (const row& r : std::vector<row>{
             {"Packages/Base/Base.velvane-syntax", {other}, 1},
             {"Packages/Elsewhere/Base.velvane-syntax", {other}, 1},
             {"Packages/New/Copy.velvane-syntax", {child}, 1},
             {"Packages/Shared/Shared.velvane-syntax", {child}, 1},
             {"Packages/Child/readme.txt", {child, other}, 0},
             {"Packages/New/Unrelated.velvane-syntax", {child, other}, 0},
         }) {
        // The row before may have emptied part of the cache, so both entries are restored before
        // the next path is reported.
        realise_both();
        const int before = reload_notice_count();
        change({r.path});
        settle(finder);
        EXPECT_EQ(syntaxes.cached_paths(), r.cached_after) << r.path;
        EXPECT_EQ(reload_notice_count() - before, r.notices) << r.path;
    }

    realise_both();
    const int before = reload_notice_count();
    // Base drops Child through its include and Other is dropped by its own path, so the batch
    // empties the cache by two different routes.
    change({"Packages/Base/Base.velvane-syntax", "Packages/Other/Other.velvane-syntax"});
    settle(finder);
    EXPECT_TRUE(syntaxes.cached_paths().empty());
    EXPECT_EQ(reload_notice_count() - before, 1) << "two drops in one batch: one notice";
}

TEST_F(syntax_loader_test, finder_reloads_clear_all_only_when_the_scope_set_changes) {
    write("A/A.velvane-syntax", loader_syntax_text("A", "source.a", loader_word_rule));
    write("Keep/Keep.velvane-syntax", loader_syntax_text("Keep", "source.keep", loader_word_rule));
    mount_packages();
    SyntaxFinder finder(loader, nullptr, nullptr);
    PackageSyntaxLoader syntaxes(loader, finder);
    const std::string keep = "Packages/Keep/Keep.velvane-syntax";
    realised_top_scope(*syntaxes.get_syntax(substring(keep)));
    settle(finder);

    // The same scope at another path: the scope set is unchanged.
    std::filesystem::remove(dir / "packages/A/A.velvane-syntax");
    write("B/A.velvane-syntax", loader_syntax_text("A", "source.a", loader_word_rule));
    rescan_all();
    settle(finder);
    // Read after settle(), so only the explicit reload below is measured.
    int before = reload_notice_count();
    finder.reload();
    // Shows that the finder did pick up the move, so the untouched cache is not merely the result
    // of a reload that saw nothing.
    EXPECT_EQ(finder.path_of_scope("source.a"), "Packages/B/A.velvane-syntax");
    EXPECT_EQ(syntaxes.cached_paths(), std::vector<std::string>{keep});
    EXPECT_EQ(reload_notice_count(), before);

    // Read before the write this time. The new scope may be found by a reload that settle() runs
    // or by the explicit one; the other then sees an unchanged set, so the sum is one notice
    // either way.
    before = reload_notice_count();
    write("C/C.velvane-syntax", loader_syntax_text("C", "source.c", loader_word_rule));
    rescan_all();
    settle(finder);
    finder.reload();
    EXPECT_TRUE(syntaxes.cached_paths().empty());
    EXPECT_EQ(reload_notice_count(), before + 1);

    // While the finder loads, the drops of every batch wait for the end of its load.
    realised_top_scope(*syntaxes.get_syntax(substring(keep)));
    realised_top_scope(*syntaxes.get_syntax(substring("Packages/C/C.velvane-syntax")));
    settle(finder);
    before = reload_notice_count();
    // The flag is set by hand and announced, which puts the listeners in the loading state for as
    // long as the test needs. The settle() above makes sure that no real load is under way.
    finder.loading.current = true;
    notify(finder.loading);
    change({keep});
    change({"Packages/C/C.velvane-syntax"});
    EXPECT_EQ(reload_notice_count(), before) << "held back while the finder loads";
    finder.loading.current = false;
    // Announcing the end of the load releases what both batches held back, and the two drops are
    // reported with a single notice.
    notify(finder.loading);
    EXPECT_EQ(reload_notice_count(), before + 1);
    EXPECT_TRUE(syntaxes.cached_paths().empty());
}

#ifndef NDEBUG
// The handler lambda captures nothing, so it has to record into a variable at namespace scope.
// Each entry is the rank being taken, then the rank already held.
std::vector<std::pair<int, int>> violations;

TEST(syntax_lock_order, a_rank_taken_inside_an_equal_or_higher_one_is_reported) {
    violations.clear();
    set_lock_order_handler(
        [](lock_rank taken, lock_rank held) { violations.emplace_back(int(taken), int(held)); });
    std::mutex realise;
    std::mutex cache;
    {
        // Ranks rise from syntax (1) through realise (2) and cache (3) to finder, so taking them
        // in this order reports nothing.
        held_rank syntax(lock_rank::syntax);
        ranked_lock outer(realise, lock_rank::realise);
        ranked_lock inner(cache, lock_rank::cache);
        held_rank finder(lock_rank::finder);
    }
    EXPECT_TRUE(violations.empty());
    {
        // Taking realise (2) while cache (3) is held gives the entry {2, 3}.
        ranked_lock outer(cache, lock_rank::cache);
        ranked_lock inner(realise, lock_rank::realise);
    }
    {
        // An equal rank counts as a violation too, which gives {1, 1}.
        held_rank syntax(lock_rank::syntax);
        held_rank again(lock_rank::syntax);
    }
    { ranked_lock outer(realise, lock_rank::realise); }
    set_lock_order_handler(nullptr);
    EXPECT_EQ(violations, (std::vector<std::pair<int, int>>{{2, 3}, {1, 1}}))
        << "released ranks are forgotten";
}
#endif

} // namespace
