// Completion files through the real resource loader: kinds, dropped entries, scope groups, the
// parse-error report, following file changes and a change while a load runs.
#include "text/buffer/completions/completion_loader.h"

#include "core/base/log.h"
#include "core/json/json_reader.h"
#include "support/temp_dir.h"
#include "ui/resources/support/resource_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace {

TEST(completion_kind, resolves_names_arrays_and_everything_else) {
    struct row {
        const char* json;
        int id;
        uint32_t letter;
        const char* text;
    };
    // A bare string has to match a known name exactly, case included, or the result is the snippet
    // kind. An array needs three elements with strings in the first two; there an unknown name
    // gives id 0 instead, and the given letter and text are kept. An empty letter falls back to
    // that of the named kind, so "type" yields t, and a third element that is not a string yields
    // empty text.
    const std::vector<row> table{
        {R"("keyword")", 1, U'k', ""},
        {R"("namespace")", 4, U'a', ""},
        {R"("snippet")", 8, U's', "Snippet"},
        {R"("color_dark")", 17, 0, ""},
        {R"("Keyword")", 8, U's', "Snippet"},
        {R"(["function", "F", "Call"])", 3, U'F', "Call"},
        {R"(["type", "", 5])", 2, U't', ""},
        {R"(["nope", "", ""])", 0, 0, ""},
        {R"(["nope", "\u00e9x", 1])", 0, U'\u00e9', ""},
        {R"(["nope", 1, 2])", 8, U's', "Snippet"},
        {R"(["function", "f"])", 8, U's', "Snippet"},
        {R"(42)", 8, U's', "Snippet"},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.json);
        const json_parse_result parsed = parse_json(substring(r.json));
        ASSERT_TRUE(parsed.ok());
        // The starting values occur in no row, so an output that was left unwritten shows up even
        // where 0 or an empty string is expected.
        uint8_t id = 99;
        uint32_t letter = 99;
        std::string text = "x";
        resolve_completion_kind(&parsed.document, id, letter, text);
        EXPECT_EQ(int(id), r.id);
        EXPECT_EQ(letter, r.letter);
        EXPECT_EQ(text, r.text);
    }
    uint8_t id = 0;
    uint32_t letter = 0;
    std::string text;
    resolve_completion_kind(nullptr, id, letter, text);
    EXPECT_EQ(int(id), 8) << "absent: a snippet";
}

// Collects log text for as long as it lives. Registration happens in the constructor's body, when
// the mutex and the vector already exist, and it ends before they are destroyed. Lines may arrive
// from a thread other than the reader's, so the vector is touched only under the mutex.
class log_lines final : public log_listener {
public:
    log_lines() { register_log_listener(this); }
    ~log_lines() override { unregister_log_listener(this); }
    void on_log(const source_location&, const char* text) override {
        std::lock_guard lock(mutex);
        lines.push_back(text);
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

class completion_files : public resources_test::resource_fixture {
public:
    void write(const std::string& name, const std::string& text) {
        test_support::write_file(dir / ("packages/" + name), text);
    }
    void mount_packages(resource_loader& on) { mount({{"Packages/", dir / "packages", {}}}, on); }
    void mount_packages() { mount_packages(loader); }
    // Results may be queried only after this has returned true, which is why callers assert it
    // before they look at triggers.
    bool wait_loaded(completion_loader& completions) {
        return test_support::pump_until([&] { return !completions.loading(); });
    }
    // Keeps the order the query gave, so callers can check the ranking. An annotation is added
    // after a slash, as in "malloc/alloc", and left out when empty.
    static std::vector<std::string> triggers(const completion_loader& completions, std::string_view prefix,
                                             const char* scope) {
        std::vector<completion_entry> found;
        completions.query(prefix, substring(scope), found);
        std::vector<std::string> out;
        for (const completion_entry& e : found)
            out.push_back(e.trigger.to_string() +
                          (e.annotation.empty() ? "" : "/" + e.annotation.to_string()));
        return out;
    }
};

TEST_F(completion_files, entries_by_scope_and_prefix_with_the_file_error_logged) {
    write("A/c.velvane-completions", R"({"scope": "source.c", "completions": [
        "printf", {"trigger": "malloc", "annotation": "alloc", "kind": "function"}, {"trigger": ""},
        {"annotation": "no trigger"}, 7, ["x"]]})");
    // The custom delimiter is needed because the contents value has a closing parenthesis followed
    // by a quote, which would end a plain raw string early. The file names no scope, so its
    // entries apply everywhere, and the leading comment must not make it unreadable.
    write("A/any.velvane-completions", R"json(// comment
        {"completions": ["print_all", {"trigger": "pr\tannotated", "contents": "pr($1)"}]})json");
    write("B/text.velvane-completions", R"({"scope": "text.plain", "completions": ["prose"]})");
    // Here the completions are an object rather than an array, so the file adds nothing to the
    // source.c results.
    write("B/none.velvane-completions", R"({"scope": "source.c", "completions": {"a": 1}})");
    // The comma between "a" and "b" is missing on the third line, which is where the logged
    // position must point.
    write("B/broken.velvane-completions", "{\n\"completions\": [\n  \"a\" \"b\"]}");
    // The listener has to exist before the completion loader starts, or the parse error could be
    // logged with nobody listening.
    log_lines logged;
    mount_packages();
    completion_loader completions(loader);
    ASSERT_TRUE(wait_loaded(completions));

    EXPECT_EQ(triggers(completions, "pr", "source.c.embedded meta.block"),
              (std::vector<std::string>{"print_all", "pr\tannotated", "printf"}))
        << "the empty scope first, then source.c; empty triggers and other elements dropped";
    EXPECT_EQ(triggers(completions, "PR", "text.plain"),
              (std::vector<std::string>{"print_all", "pr\tannotated", "prose"}));
    // A query matches when its characters occur in the trigger in order, with gaps allowed: m, l
    // and c all appear in that order in malloc, while c before m does not.
    EXPECT_EQ(triggers(completions, "mlc", "source.c"), (std::vector<std::string>{"malloc/alloc"}));
    EXPECT_EQ(triggers(completions, "cm", "source.c"), (std::vector<std::string>{})) << "in order only";

    std::vector<completion_entry> found;
    completions.query("malloc", substring("source.c"), found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(int(found[0].kind_id), 3);
    EXPECT_EQ(found[0].letter, U'f');

    std::lock_guard lock(logged.mutex);
    bool reported = false;
    // The prefix, the file name and the line number must all be in the same message; finding them
    // spread over several lines does not count.
    for (const std::string& line : logged.lines)
        if (line.find("Error loading completion: ") == 0 &&
            line.find("broken.velvane-completions") != std::string::npos &&
            line.find(":3:") != std::string::npos)
            reported = true;
    EXPECT_TRUE(reported) << "the broken file's line is reported";
}

TEST_F(completion_files, follows_files_and_keeps_a_change_made_during_a_load) {
    // Sorting takes the order of the files out of the comparison, and the empty prefix lists each
    // trigger that the scope lets through.
    auto sorted = [&](completion_loader& loader) {
        std::vector<std::string> out = triggers(loader, "", "source");
        std::sort(out.begin(), out.end());
        return out;
    };
    // A large first file keeps each load running while a rescan reports the next change.
    write("A/one.velvane-completions",
          R"({"completions": ["alpha"], "padding": ")" + std::string(8 << 20, 'x') + "\"}");
    mount_packages();
    completion_loader completions(loader);
    ASSERT_TRUE(wait_loaded(completions));
    EXPECT_EQ(sorted(completions), (std::vector<std::string>{"alpha"}));

    write("A/two.velvane-completions", R"({"completions": ["beta"]})");
    rescan_all();
    ASSERT_TRUE(wait_loaded(completions));
    EXPECT_EQ(sorted(completions), (std::vector<std::string>{"alpha", "beta"})) << "added";

    // The load lists its files first; a file added while it reads must not be lost.
    completions.start_load();
    // If the load had already ended here, the next file would be picked up by an ordinary rescan
    // and the overlap would go unchecked.
    ASSERT_TRUE(completions.loading());
    write("A/three.velvane-completions", R"({"completions": ["gamma"]})");
    rescan_all();
    // The wait stops as soon as loading() is false, so loading() has to stay true from the running
    // load through the follow-up one. A gap between the two would end the wait without gamma.
    ASSERT_TRUE(wait_loaded(completions));
    EXPECT_EQ(sorted(completions), (std::vector<std::string>{"alpha", "beta", "gamma"}))
        << "the change made during the load is loaded afterwards";

    std::filesystem::remove(dir / "packages/A/two.velvane-completions");
    rescan_all();
    ASSERT_TRUE(wait_loaded(completions));
    EXPECT_EQ(sorted(completions), (std::vector<std::string>{"alpha", "gamma"})) << "removed";
}

TEST_F(completion_files, a_load_finishing_after_the_loader_changes_nothing) {
    write("A/one.velvane-completions", R"({"completions": ["alpha"]})");
    // One I/O worker answers reads in the order they were asked, so once a later loader has its
    // files the first load has ended (and freed itself, which the leak check sees). With more
    // workers the first read could still be in flight when the test ends.
    default_file_system one_worker{px_main_queue, 1};
    // Declared after the file system it reads through, so it is destroyed first.
    resource_loader ordered{one_worker, resources_test::package_order, ".velvane-package"};
    mount_packages(ordered);
    {
        completion_loader completions(ordered);
        // The completion loader dies at the end of this block with its load still running. The
        // load's end must then not touch the destroyed object.
        ASSERT_TRUE(completions.loading());
    }
    completion_loader later(ordered);
    ASSERT_TRUE(wait_loaded(later));
    EXPECT_EQ(triggers(later, "", "source"), (std::vector<std::string>{"alpha"}));
}

} // namespace
