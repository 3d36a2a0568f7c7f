// The commit template file in a headless tab on a real repository: read when named, read again
// when its directory reports a change that alters the file, normalised to LF, cleared when the
// setting goes, limited in size, and silent once the tab is gone.
#include "core/fs/default_file_system.h"
#include "corvane/client/support/tab_fixture.h"
#include "corvane/operations/source/ostrel_repository_source.h"
#include "ostrel/repository/repository_snapshot.h"
#include "support/delivery_pump.h"
#include "support/git_fixture.h"

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using test_support::git_repository;

class template_tab {
public:
    explicit template_tab(const git_repository& repository)
        : repo(repository), harness([this](tab_harness& h) { return make_service(h); }) {
        harness.page->on_subscribe = [this](repository_subscription& s, const page_posts&) {
            if (open_repository)
                s.location = {repo.path() + "/.git", repo.path(), false};
            s.commit_template_path = template_path;
            s.on_snapshot = [this](ostrel::repository_snapshot, uint32_t) { ++snapshots; };
            s.on_commit_template = [this](const std::string& text) { texts.push_back(text); };
        };
    }

    // A rescan still running when the tab goes would outlive it: the loads finish first.
    ~template_tab() {
        if (open_repository && harness.tab && harness.model)
            test_support::pump_until(harness.timers.runner, [&] {
                harness.update();
                return snapshots >= 2 && !harness.model->rescan_running();
            });
    }

    std::unique_ptr<repository_service> make_service(tab_harness& h) {
        files = std::make_unique<default_file_system>(h.timers.queue, 1);
        repository_service_setup setup;
        setup.timers = &h.timers.timers;
        setup.ui_queue = &h.timers.queue;
        setup.settings = &settings;
        setup.file_system = files.get();
        setup.open_source =
            [this, &h](const repository_location& location) -> result<std::unique_ptr<repository_source>> {
            ostrel::repository_location engine;
            engine.git_dir = location.git_dir;
            engine.work_tree = location.working_dir;
            auto opened = create_repository_source(engine, &settings, &h.timers.queue);
            if (!opened.ok())
                return opened.take_error();
            return std::unique_ptr<repository_source>(opened.release_value());
        };
        // The test reports the directory's changes itself, as the platform's watch would.
        setup.start_watch = [this](const std::string& path, bool, px_watch_callback callback, void* user) {
            watches.push_back({path, callback, user});
            return reinterpret_cast<px_watch_t*>(static_cast<uintptr_t>(watches.size() * 16));
        };
        setup.stop_watch = [this](px_watch_t*) { ++stopped_watches; };
        setup.advise_watch = [](px_watch_t*, const std::string&) {};
        return std::make_unique<repository_service>(std::move(setup));
    }

    // Subscribes with the current path and serves the tab until the page has n texts.
    bool subscribe_until(size_t n) {
        harness.post("subscribe");
        return serve_until(n);
    }
    bool serve_until(size_t n) {
        return test_support::pump_until(harness.timers.runner, [&] {
            harness.update();
            return texts.size() >= n;
        });
    }
    // Reports a change in the template's directory to the newest watch on it.
    void report_change() {
        for (size_t i = watches.size(); i-- > 0;)
            if (watches[i].path == repo.path()) {
                watches[i].callback(template_path.c_str(), 0, watches[i].user);
                return;
            }
        ADD_FAILURE() << "no watch on the template's folder";
    }
    // Lets every queued read and stat finish and be delivered; with the tab closed, only the queue
    // runs.
    void settle() {
        for (int i = 0; i < 50; ++i) {
            harness.timers.runner.run_until_idle();
            if (harness.tab)
                harness.update();
            usleep(2000);
        }
    }

    struct watch_record {
        std::string path;
        px_watch_callback callback;
        void* user;
    };

    const git_repository& repo;
    git_process_settings settings;
    std::unique_ptr<default_file_system> files;
    std::string template_path;
    bool open_repository = true;
    int snapshots = 0;
    std::vector<std::string> texts;
    std::vector<watch_record> watches;
    int stopped_watches = 0;
    tab_harness harness;
};

void set_times(const std::string& path, time_t seconds) {
    const struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimes(path.c_str(), times), 0);
}

TEST(commit_template, an_edit_on_disk_reaches_the_page_and_an_unchanged_file_is_not_read_again) {
    git_repository repo;
    repo.write("f", "one\n");
    repo.commit_all("first");
    const std::string path = repo / "template.txt";
    repo.write("template.txt", "Subject\r\n\r\nBody\r\n");
    set_times(path, 1000000);
    template_tab tab(repo);
    tab.template_path = path;
    ASSERT_TRUE(tab.subscribe_until(1));
    EXPECT_EQ(tab.texts.back(), "Subject\n\nBody\n");

    // The first report records the file as it is; it has not changed since, so nothing is read.
    tab.report_change();
    tab.settle();
    const size_t after_first = tab.texts.size();
    // The same size and times again: not read.
    repo.write("template.txt", "Subject\r\n\r\nBody\r\n");
    set_times(path, 1000000);
    tab.report_change();
    tab.settle();
    EXPECT_EQ(tab.texts.size(), after_first);

    repo.write("template.txt", "Changed\n");
    set_times(path, 2000000);
    tab.report_change();
    ASSERT_TRUE(tab.serve_until(after_first + 1));
    EXPECT_EQ(tab.texts.back(), "Changed\n");

    // Unsetting the template clears it at once and gives up the watch.
    tab.template_path.clear();
    ASSERT_TRUE(tab.subscribe_until(after_first + 2));
    EXPECT_EQ(tab.texts.back(), "");
    EXPECT_EQ(tab.stopped_watches, 1);
}

TEST(commit_template, a_missing_or_oversized_template_reads_as_empty) {
    git_repository repo;
    repo.write("f", "one\n");
    repo.commit_all("first");
    for (const bool oversized : {false, true}) {
        template_tab tab(repo);
        if (oversized)
            repo.write("big.txt", std::string((1 << 20) + 1, 'x'));
        tab.template_path = repo / (oversized ? "big.txt" : "missing.txt");
        ASSERT_TRUE(tab.subscribe_until(1));
        EXPECT_EQ(tab.texts.back(), "");
    }
}

TEST(commit_template, a_tab_closed_during_the_read_calls_nothing) {
    git_repository repo;
    repo.write("f", "one\n");
    repo.commit_all("first");
    repo.write("template.txt", "Subject\n");
    std::vector<std::string> texts;
    {
        template_tab tab(repo);
        // No repository: nothing but the template's read is in flight when the tab closes.
        tab.open_repository = false;
        tab.template_path = repo / "template.txt";
        tab.harness.post("subscribe");
        tab.harness.update();
        texts = tab.texts;
        tab.harness.tab.reset();
        tab.settle();
        EXPECT_EQ(tab.texts, texts);
    }
    EXPECT_TRUE(texts.empty());
}

} // namespace
