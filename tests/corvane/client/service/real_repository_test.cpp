// The service on repositories made with git, in a headless tab on the engine's source: the first
// two loads, a command's result, a file written from outside, and a damaged index.
#include "corvane/client/support/recording_source.h"
#include "corvane/client/support/tab_fixture.h"
#include "corvane/operations/graph/commit_graph.h"
#include "corvane/operations/source/ostrel_repository_source.h"
#include "ostrel/repository/repository_snapshot.h"
#include "support/delivery_pump.h"
#include "support/git_fixture.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace {

using test_support::git_repository;

// A tab on a real repository: its page subscribes to the repository and records every snapshot.
class real_tab {
public:
    // The service is made through make_service, which is handed the harness as h because the
    // harness member may still be under construction when the lambda runs. The page's scripts are
    // set only afterwards, so messages are posted once the constructor has returned.
    explicit real_tab(const git_repository& repository)
        : harness([this](tab_harness& h) { return make_service(h); }) {
        git_dir = repository.path() + "/.git";
        work_tree = repository.path();
        harness.page->on_subscribe = [this](repository_subscription& s, const page_posts& posts) {
            s.location = {git_dir, work_tree, false};
            // The poster is copied into the callback, which outlives the posts reference. A
            // snapshot posts a message back, so the page goes through another update; its text
            // matches neither of the commands below.
            s.on_snapshot = [this, post = posts.welcome](ostrel::repository_snapshot snapshot,
                                                         uint32_t changes) {
                snapshots.push_back(std::move(snapshot));
                changes_seen.push_back(changes);
                post(text_message("snapshot"));
            };
            s.on_rescan_error = [this](const std::string& text) { errors.push_back(text); };
        };
        // The effects list may be null, so nothing is pushed without one. staged_command is copied
        // into the effect here, so a test must fill it before posting "stage".
        harness.page->on_update = [this](counter_page&, const counter_message& m, std::vector<app_effect>* e,
                                         const page_posts&) {
            if (m.text == "stage" && e)
                e->push_back({repository_effect{repository_run{"add", staged_command}}});
            if (m.text == "rescan" && e)
                e->push_back({repository_effect{repository_rescan{}}});
        };
    }

    std::unique_ptr<repository_service> make_service(tab_harness& h) {
        repository_service_setup setup;
        setup.hold_reads_until_status = true;
        setup.timers = &h.timers.timers;
        setup.ui_queue = &h.timers.queue;
        setup.settings = &settings;
        // Translates the client's location into the engine's and wraps the opened source, so that
        // rescan masks land in masks and the holding of reads in reads. A failed open passes its
        // error on and wraps nothing.
        setup.open_source =
            [this, &h](const repository_location& location) -> result<std::unique_ptr<repository_source>> {
            ostrel::repository_location engine;
            engine.git_dir = location.git_dir;
            engine.work_tree = location.working_dir;
            auto opened = create_repository_source(engine, &settings, &h.timers.queue);
            if (!opened.ok())
                return opened.take_error();
            return std::unique_ptr<repository_source>(new recording_source(
                std::unique_ptr<repository_source>(opened.release_value()), masks, &reads));
        };
        // Handles the platform never sees: the test fires the callbacks itself.
        setup.start_watch = [this](const std::string& path, bool, px_watch_callback callback, void* user) {
            watches.push_back({path, callback, user});
            // The handles follow the number of watches, 16 for the first and 32 for the second, so
            // they are distinct and not null. They must not be dereferenced.
            return reinterpret_cast<px_watch_t*>(static_cast<uintptr_t>(watches.size() * 16));
        };
        setup.stop_watch = [](px_watch_t*) {};
        setup.advise_watch = [this](px_watch_t*, const std::string& path) { advised.push_back(path); };
        return std::make_unique<repository_service>(std::move(setup));
    }

    // Posts a message and serves the tab until the page has n snapshots.
    bool post_until_snapshots(const std::string& text, size_t n) {
        // n counts the snapshots since the tab was made, not new ones: after "go" with 3, "stage"
        // with 5 waits for two more. With an n already reached, the call in effect posts and
        // updates only.
        harness.post(text);
        harness.update();
        return serve_until([&] { return snapshots.size() >= n; });
    }
    template <class Predicate>
    bool serve_until(Predicate done) {
        // The harness is updated before each check, so messages posted by a delivery have reached
        // the page when done() judges the state.
        return test_support::pump_until(harness.timers.runner, [&] {
            harness.update();
            return done();
        });
    }

    struct watch_record {
        std::string path;
        px_watch_callback callback;
        void* user;
    };

    // The service and the source are given this object's address, so it has to outlive them.
    git_process_settings settings;
    std::string git_dir;
    std::string work_tree;
    std::vector<ostrel::repository_snapshot> snapshots;
    // Filled together with snapshots: changes_seen[i] came with snapshots[i].
    std::vector<uint32_t> changes_seen;
    std::vector<std::string> errors;
    std::vector<uint32_t> masks;
    // Where the service held and released the source's reads.
    std::vector<std::string> reads;
    std::vector<watch_record> watches;
    std::vector<std::string> advised;
    git_command staged_command;
    // Declared last, so it is constructed after the members that make_service points into and
    // destroyed before them. Moved further up, its service could write to vectors that are already
    // gone.
    tab_harness harness;
};

// Drops order and repeats, for git output where neither matters. git_lines_in_order keeps both,
// for the stashes.
std::set<std::string> line_set(const std::string& text) {
    std::set<std::string> lines;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty())
            lines.insert(line);
    return lines;
}

// git status --porcelain=v2 as three path sets: staged, changed in the work tree, untracked.
struct status_sets {
    std::set<std::string> staged, changed, untracked;
    bool operator==(const status_sets&) const = default;
};

// An ordinary entry reads "1 XY ... path", with X the index's state, Y the work tree's and '.' for
// unchanged. "1 .M ... a.txt" has '.' at 2 and 'M' at 3, so a.txt is only in changed; "1 MM" would
// put it in both sets. The path is taken after the last space, so test files need names without
// spaces. Renames and conflicts start with other characters and are not collected.
status_sets git_status(const git_repository& repository) {
    status_sets sets;
    for (const std::string& line :
         line_set(repository.git({"status", "--porcelain=v2", "--untracked-files=all"}))) {
        if (line[0] == '?') {
            sets.untracked.insert(line.substr(2));
        } else if (line[0] == '1') {
            const std::string path = line.substr(line.rfind(' ') + 1);
            if (line[2] != '.')
                sets.staged.insert(path);
            if (line[3] != '.')
                sets.changed.insert(path);
        }
    }
    return sets;
}

// Builds the same three sets as git_status, so the two compare directly. A staged entry without a
// new path is listed under its old one.
status_sets snapshot_status(const ostrel::repository_snapshot& s) {
    status_sets sets;
    for (const auto& e : s.working_tree.staged_changes)
        sets.staged.insert(e.new_path.empty() ? e.old_path : e.new_path);
    for (const auto& e : s.working_tree.working_changes)
        (e.untracked() ? sets.untracked : sets.changed).insert(e.path);
    return sets;
}

// Each entry is "name id", the form the for-each-ref format in the first test prints, such as
// "feature" followed by its commit's hex id.
std::set<std::string> snapshot_refs(const ostrel::repository_snapshot& s) {
    std::set<std::string> refs;
    for (const auto* list : {&s.refs.local_branches, &s.refs.remote_branches, &s.refs.tags})
        for (const ostrel::ref_entry& e : *list)
            refs.insert(e.name.to_string() + " " + ostrel::to_hex(e.id));
    return refs;
}

// Walks the reflog backwards, because git stash list prints the newest stash first and the callers
// compare in order.
std::vector<std::string> snapshot_stashes(const ostrel::repository_snapshot& s) {
    std::vector<std::string> ids;
    for (auto it = s.refs.stash_reflog.rbegin(); it != s.refs.stash_reflog.rend(); ++it)
        ids.push_back(ostrel::to_hex(it->new_id));
    return ids;
}

std::vector<std::string> git_lines_in_order(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// A repository with a branch, a tag, a stash and every kind of change.
void fill_repository(const git_repository& repository) {
    // Leaves c.txt staged, a.txt changed, d.txt untracked and b.txt clean. The commit has to come
    // first, as branch, tag and stash all need one.
    repository.write("a.txt", "one\n");
    repository.write("b.txt", "two\n");
    repository.commit_all("first");
    repository.git({"branch", "feature"});
    repository.git({"tag", "v1"});
    repository.write("a.txt", "stashed\n");
    // Stashing puts a.txt back to "one", so the next write is a fresh change against the commit,
    // separate from the stashed one.
    repository.git({"stash", "-q"});
    repository.write("a.txt", "changed\n");
    repository.write("c.txt", "staged\n");
    repository.git({"add", "c.txt"});
    repository.write("d.txt", "untracked\n");
}

TEST(repository_service_real, first_two_loads_match_git) {
    git_repository repository;
    fill_repository(repository);
    real_tab tab(repository);
    ASSERT_TRUE(tab.post_until_snapshots("go", 3));
    // Two rescans stand against three snapshots, because the first snapshot is delivered without
    // one. The list is exact, so an extra rescan would fail here too.
    EXPECT_EQ(tab.masks, (std::vector<uint32_t>{11, 3}));

    std::set<std::string> refs;
    for (const std::string& line :
         line_set(repository.git({"for-each-ref", "--format=%(refname:lstrip=2) %(objectname)", "refs/heads",
                                  "refs/tags", "refs/remotes"})))
        refs.insert(line);
    const std::vector<std::string> stashes =
        git_lines_in_order(repository.git({"stash", "list", "--format=%H"}));
    // The first is the empty one the new page gets at once; then the quick load without the work
    // tree, and the full one with git's status.
    ASSERT_EQ(tab.snapshots.size(), 3u);
    EXPECT_TRUE(tab.snapshots[0].refs.local_branches.empty());
    // Refs and stashes must be right from the quick load on, so both loaded snapshots are checked.
    // The work tree's lists are compared for the last one only.
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(snapshot_refs(tab.snapshots[i]), refs);
        EXPECT_EQ(snapshot_stashes(tab.snapshots[i]), stashes);
    }
    EXPECT_EQ(snapshot_status(tab.snapshots[2]), git_status(repository));
    EXPECT_EQ(git_status(repository).untracked, std::set<std::string>{"d.txt"});
}

// The history's reads wait until the page has taken the first snapshot of the work tree: the
// head's tree, asked for at once, arrives after the full load, never beside the status scan.
TEST(repository_service_real, reads_wait_for_the_first_status) {
    git_repository repository;
    fill_repository(repository);
    real_tab tab(repository);
    // The output ends in a newline; the first 40 characters are the SHA-1 id in hex.
    const std::string hex = repository.git({"rev-parse", "HEAD"}).substr(0, 40);
    const ostrel::object_id head = ostrel::object_id_from_hex(hex.data(), hex.data() + 40);
    std::vector<std::string> events;
    // Keeps the fixture's script, which the replacement calls first for the location and callbacks
    // before adding its own wishes.
    auto subscribe = tab.harness.page->on_subscribe;
    tab.harness.page->on_subscribe = [&](repository_subscription& s, const page_posts& posts) {
        subscribe(s, posts);
        s.trees = {head};
        // Wraps the fixture's callback instead of replacing it: snapshots must still be recorded
        // and posted, or post_until_snapshots would never reach its count.
        auto snapshot = std::move(s.on_snapshot);
        s.on_snapshot = [&events, snapshot](ostrel::repository_snapshot taken, uint32_t changes) {
            events.push_back("snapshot");
            snapshot(std::move(taken), changes);
        };
        // A delivery whose first entry has no tree yet is not logged, so "tree" marks the arrival
        // and not the request.
        s.on_trees = [&events](std::vector<tree_delivery>&& trees) {
            if (!trees.empty() && trees.front().tree)
                events.push_back("tree");
        };
    };
    ASSERT_TRUE(tab.post_until_snapshots("go", 3));
    ASSERT_TRUE(tab.serve_until([&] { return !events.empty() && events.back() == "tree"; }));
    // The whole order is compared, so a tree that came before the third snapshot would fail the
    // test.
    EXPECT_EQ(events, (std::vector<std::string>{"snapshot", "snapshot", "snapshot", "tree"}));
    EXPECT_EQ(tab.reads, (std::vector<std::string>{"held", "released"}));
}

TEST(repository_service_real, staging_through_a_command_shows_in_the_next_snapshot) {
    git_repository repository;
    fill_repository(repository);
    real_tab tab(repository);
    ASSERT_TRUE(tab.post_until_snapshots("go", 3));
    // Set before the post, since the "stage" update copies the command.
    tab.staged_command.payload = stage_files_payload{{"a.txt"}};
    // The predicted lists at once, then the rescan's.
    ASSERT_TRUE(tab.post_until_snapshots("stage", 5));
    // Index 3 is the prediction, where a.txt has already left the changed files. Index 4 is the
    // rescan's result, delivered although it reports 0 changes, and that one is held against git.
    EXPECT_EQ(tab.changes_seen[3], 3u);
    EXPECT_EQ(snapshot_status(tab.snapshots[3]).changed.count("a.txt"), 0u);
    EXPECT_EQ(tab.changes_seen[4], 0u);
    EXPECT_EQ(snapshot_status(tab.snapshots[4]), git_status(repository));
    EXPECT_EQ(snapshot_status(tab.snapshots[4]).staged, (std::set<std::string>{"a.txt", "c.txt"}));
    EXPECT_EQ(tab.masks.back(), 1u);
}

TEST(repository_service_real, file_written_from_outside_arrives_after_one_coalesced_rescan) {
    git_repository repository;
    fill_repository(repository);
    real_tab tab(repository);
    ASSERT_TRUE(tab.post_until_snapshots("go", 3));
    // Picks the work tree's watch, not the one on .git. The iterator points into watches, so it is
    // valid only while no further watch is started.
    const auto working = std::find_if(tab.watches.begin(), tab.watches.end(),
                                      [&](const auto& w) { return w.path == tab.work_tree; });
    ASSERT_NE(working, tab.watches.end());
    repository.write("e.txt", "new\n");
    repository.write("f.txt", "new\n");
    repository.write("sub/g.txt", "new\n");
    // inotify reports the folder whose entries changed, once per burst the watcher sees.
    working->callback(tab.work_tree.c_str(), px_watch_changed, working->user);
    tab.harness.timers.advance(10);
    // The same folder with a trailing slash must count as the same change and not add a second
    // rescan.
    working->callback((tab.work_tree + "/").c_str(), px_watch_changed, working->user);
    tab.harness.timers.advance(39);
    // The clock is 49 past the first callback and 39 past the second, and no third rescan has
    // begun. The next 11 bring these to 60 and 50, by which time it is due.
    EXPECT_EQ(tab.masks.size(), 2u);
    tab.harness.timers.advance(11);
    ASSERT_TRUE(tab.serve_until([&] { return tab.snapshots.size() >= 4; }));
    // One added mask for two callbacks and three new files shows that the changes were joined into
    // one rescan.
    EXPECT_EQ(tab.masks, (std::vector<uint32_t>{11, 3, 2}));
    EXPECT_EQ(snapshot_status(tab.snapshots[3]), git_status(repository));
    EXPECT_EQ(snapshot_status(tab.snapshots[3]).untracked,
              (std::set<std::string>{"d.txt", "e.txt", "f.txt", "sub/g.txt"}));
    // The new folder is handed to the work tree's watch.
    EXPECT_NE(std::find(tab.advised.begin(), tab.advised.end(), tab.work_tree + "/sub"), tab.advised.end());
}

TEST(repository_service_real, damaged_index_keeps_the_lists_and_says_why) {
    git_repository repository;
    fill_repository(repository);
    real_tab tab(repository);
    ASSERT_TRUE(tab.post_until_snapshots("go", 3));
    const status_sets before = snapshot_status(tab.snapshots[2]);
    const std::string index = test_support::read_file(repository / ".git/index");
    // Half an index cannot be read as a whole one, so the rescan has to fail while refs and files
    // stay as they were.
    test_support::write_file(repository / ".git/index", index.substr(0, index.size() / 2));
    tab.harness.post("rescan");
    tab.harness.update();
    ASSERT_TRUE(tab.serve_until([&] { return !tab.errors.empty(); }));
    EXPECT_NE(tab.errors[0].find("index"), std::string::npos) << tab.errors[0];
    // The failure goes to on_rescan_error alone: no snapshot is delivered, and the model goes on
    // showing the lists from before.
    EXPECT_EQ(tab.snapshots.size(), 3u);
    EXPECT_EQ(snapshot_status(tab.harness.model->snapshot()), before);
    // Guards the comparison above, which would prove little if the lists had been empty all along.
    EXPECT_FALSE(before.changed.empty());
}

// The history search runs when the page asks for one: matches arrive as git's own search finds
// them, and a new query cancels the old search and delivers for itself alone.
TEST(repository_service_real, a_history_search_streams_what_git_finds_and_a_new_query_replaces_it) {
    git_repository repository;
    // Each subject is also written to the file, so every commit has a change to record. Two of the
    // four contain "fix" and one contains "beta".
    for (const char* subject : {"alpha fix", "beta", "gamma fix", "delta"}) {
        test_support::write_file(repository / "f.txt", subject);
        repository.git({"add", "f.txt"});
        repository.git({"commit", "-q", "-m", subject});
    }
    // Made before the tab, so that the tab's service stops its searches before the graph goes.
    commit_graph graph;
    std::optional<history_filter> wanted;
    // Results are kept per query, so a delivery for the old search cannot be mistaken for one of
    // the new. Like the graph, these maps are made before the tab whose callbacks write to them.
    std::map<std::string, std::set<std::string>> found;
    std::map<std::string, bool> complete;
    real_tab tab(repository);
    auto subscribe = tab.harness.page->on_subscribe;
    tab.harness.page->on_subscribe = [&](repository_subscription& s, const page_posts& posts) {
        subscribe(s, posts);
        s.graph = &graph;
        s.filter = wanted;
        // Matches may come in several deliveries, so they are added up, and a query once complete
        // stays complete. The ids are copied as text, so no commit pointer is kept past the call.
        s.on_filtered = [&](std::string query, bool, bool done, std::vector<commit_summary*> commits,
                            std::vector<filter_commit_data>) {
            for (const commit_summary* c : commits)
                found[query].insert(ostrel::to_hex(c->id));
            complete[query] = complete[query] || done;
        };
    };
    ASSERT_TRUE(tab.post_until_snapshots("go", 2));

    // Changing wanted does nothing by itself: the page hands it over at its next subscription,
    // which the following post brings about.
    wanted = history_filter{"fix", {}};
    // Two snapshots are already there, so this does not wait for the search; the next line does.
    ASSERT_TRUE(tab.post_until_snapshots("search", 2));
    ASSERT_TRUE(tab.serve_until([&] { return complete["fix"]; }));
    EXPECT_EQ(found["fix"], line_set(repository.git({"log", "--format=%H", "--grep=fix"})));

    wanted = history_filter{"beta", {}};
    tab.harness.post("search again");
    tab.harness.update();
    ASSERT_TRUE(tab.serve_until([&] { return complete["beta"]; }));
    EXPECT_EQ(found["beta"], line_set(repository.git({"log", "--format=%H", "--grep=beta"})));
    EXPECT_EQ(found["fix"].size(), 2u) << "the first search delivers nothing once replaced";
}

} // namespace
