// Submodules: discovery from ".gitmodules" (with the entries git refuses left out), and the pass
// that reloads each submodule, on superprojects made with git.
#include "ostrel/repository/submodules.h"

#include "ostrel/io/posix_file_system.h"
#include "ostrel/layout/directory_list.h"
#include "ostrel/repository/repository.h"
#include "ostrel/repository/repository_snapshot.h"
#include "support/git_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace ostrel;
using namespace test_support;

namespace {

std::string run_submodule_script(const std::string& dir, const std::string& text) {
    const std::string prelude =
        "set -e\ngit() { command git -c init.defaultBranch=main -c protocol.file.allow=always \"$@\"; }\n";
    const command_output out = run_command({"sh", "-c", prelude + text}, dir, "", git_environment());
    EXPECT_EQ(out.exit_code, 0) << text << "\n" << out.err;
    return out.out;
}

std::string head_commit(const std::string& dir) {
    return git_ok(dir, {"rev-parse", "HEAD"}).substr(0, 40);
}

std::unique_ptr<repository> open_submodule_engine(posix_file_system& fs, const std::string& work_tree) {
    return std::make_unique<repository>(&fs, work_tree + "/.git", work_tree, false,
                                        std::vector<config_file>{}, true);
}

// Discovery as the working-tree pass runs it, on the repository's own records.
void discover_submodules(repository& repo) {
    ostrel::discover_submodules(*repo.fs, repo.paths, repo.configuration.core.ignore_case, repo.names.refs,
                                repo.working_tree.submodules, repo.stamps.submodule_files);
}

// What the user interface sees after a rescan of the superproject.
repository_snapshot rescan_superproject(repository& repo) {
    optional<error> failure;
    repo.reload(failure, reload_mask::git_dir | reload_mask::working_tree | reload_mask::config, nullptr);
    repository_snapshot snapshot;
    repo.snapshot(snapshot);
    return snapshot;
}

const submodule_state* find_submodule(const std::vector<submodule_state>& list, const std::string& path) {
    for (const submodule_state& s : list)
        if (s.path == path)
            return &s;
    return nullptr;
}

// A value as the configuration reader gives it back: a doubled backslash of the file is one.
std::string unescaped(std::string value) {
    for (size_t at = value.find("\\\\"); at != std::string::npos; at = value.find("\\\\", at + 1))
        value.erase(at, 1);
    return value;
}

bool has_directory(const shared_directory_list& list, const std::string& path) {
    return list && std::any_of(list->begin(), list->end(),
                               [&](const atom* a) { return a->text() == substring(path); });
}

bool has_directory_under(const shared_directory_list& list, const std::string& prefix) {
    return list && std::any_of(list->begin(), list->end(),
                               [&](const atom* a) { return a->text().starts_with(prefix); });
}

// child: a repository with three files and a nested folder. super: "lib" added as a submodule
// (its git directory under .git/modules), "vendored" an existing repository added in place (its
// git directory inside its work tree), and "gone" added and then left without a url in the
// superproject's configuration, as if never initialised.
const char* const superproject_script =
    "git init -q child\ncd child\necho a > a\necho b > b\necho c > c\nmkdir -p dir/sub\necho d > dir/sub/d\n"
    "git add .\ngit commit -q -m child\ncd ..\n"
    "git init -q super\ncd super\ngit commit -q --allow-empty -m init\n"
    "git submodule add -q ../child lib\n"
    "git init -q vendored\n(cd vendored && echo v > v && git add v && git commit -q -m v && git pack-refs "
    "--all)\n"
    "git submodule add -q ../child vendored >/dev/null\n"
    "git submodule add -q ../child gone\n"
    "git commit -q -m submodules\n"
    "git config --remove-section submodule.gone\n";

// The superproject is made once; each test works on its own copy.
class submodules_superproject : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        made_ = new temp_dir;
        run_submodule_script(made_->path(), superproject_script);
    }
    static void TearDownTestSuite() {
        delete made_;
        made_ = nullptr;
    }
    void SetUp() override { run_submodule_script(copy_.path(), "cp -a '" + made_->path() + "/.' .\n"); }

    std::string super() const { return copy_ / "super"; }

private:
    static temp_dir* made_;
    temp_dir copy_;
};

temp_dir* submodules_superproject::made_ = nullptr;

} // namespace

TEST_F(submodules_superproject, discovery_reads_gitmodules_and_resolves_each_head) {
    const std::string super = this->super();
    posix_file_system fs;
    auto repo = open_submodule_engine(fs, super);
    repo->stamps.submodule_files.push_back({"stale", file_stat{}});
    discover_submodules(*repo);

    ASSERT_EQ(repo->working_tree.submodules.size(), 3u);
    const submodule_state& gone = repo->working_tree.submodules[0];
    const submodule_state& lib = repo->working_tree.submodules[1];
    const submodule_state& vendored = repo->working_tree.submodules[2];
    EXPECT_EQ(gone.path, "gone");
    EXPECT_EQ(lib.name, "lib");
    EXPECT_EQ(lib.path, "lib");
    EXPECT_TRUE(lib.git_dir_in_modules);
    EXPECT_TRUE(gone.git_dir_in_modules);
    EXPECT_FALSE(vendored.git_dir_in_modules);
    EXPECT_EQ(to_hex(lib.head_id), head_commit(super + "/lib"));
    EXPECT_EQ(lib.head_text, head_commit(super + "/lib").substr(0, 8));
    // vendored's branch is only in its packed-refs.
    EXPECT_EQ(to_hex(vendored.head_id), head_commit(super + "/vendored"));
    for (const submodule_state& s : repo->working_tree.submodules) {
        EXPECT_TRUE(s.loaded) << s.path;
        EXPECT_FALSE(s.on_branch) << s.path;
        EXPECT_EQ(s.changed_count + s.untracked_count, 0u) << s.path;
    }

    // Every file read, with an absolute path, so that the reload can stat it.
    std::vector<std::string> files;
    for (const tracked_file& f : repo->stamps.submodule_files)
        files.push_back(f.path + (f.stat.size ? "" : " (missing)"));
    std::sort(files.begin(), files.end());
    const std::string modules = super + "/.git/modules/";
    EXPECT_EQ(files,
              (std::vector<std::string>{modules + "gone/HEAD", modules + "gone/refs/heads/main",
                                        modules + "lib/HEAD", modules + "lib/refs/heads/main",
                                        super + "/vendored/.git/HEAD", super + "/vendored/.git/packed-refs",
                                        super + "/vendored/.git/refs/heads/main (missing)"}));

    // A malformed ".gitmodules" and a missing one both give no submodules.
    write_file(super + "/.gitmodules", "[submodule \"lib\"\n");
    discover_submodules(*repo);
    EXPECT_TRUE(repo->working_tree.submodules.empty());
    run_submodule_script(super, "rm .gitmodules\n");
    discover_submodules(*repo);
    EXPECT_TRUE(repo->working_tree.submodules.empty());
    EXPECT_TRUE(repo->stamps.submodule_files.empty());
}

TEST(submodules, entries_git_refuses_are_skipped) {
    git_repository git_repo;
    const std::string dir = git_repo.path();
    struct entry_case {
        const char* section; // as written in the file
        const char* path;
        bool kept;
    };
    const entry_case cases[] = {
        {"[submodule \"good\"]", "good", true},
        // Git accepts these: the name only ever goes below the modules folder.
        {"[submodule \"/abs-name\"]", "abs-name", true},
        {"[submodule \"x/.git\"]", "dot-git-name", true},
        {"[submodule \"odd\"]", "deep/.gitx/a\\\\..\\\\b", true},
        // Names git ignores as suspicious.
        {"[submodule \"../evil\"]", "evil1", false},
        {"[submodule \"a/../b\"]", "evil2", false},
        {"[submodule \"a\\\\..\\\\b\"]", "evil3", false},
        {"[submodule \"..\"]", "evil4", false},
        {"[submodule \"\"]", "empty-name", false},
        // A section without a name.
        {"[submodule]", "nameless", false},
        // Paths git never has a submodule at.
        {"[submodule \"p1\"]", "../outside", false},
        {"[submodule \"p2\"]", "/tmp/absolute", false},
        {"[submodule \"p3\"]", "a/.git/b", false},
        {"[submodule \"p4\"]", ".GIT", false},
        {"[submodule \"p5\"]", "a/../b", false},
        {"[submodule \"p6\"]", "a//b", false},
        {"[submodule \"p7\"]", "a/", false},
        {"[submodule \"p8\"]", "./a", false},
        {"[submodule \"p9\"]", "-looks-like-an-option", false},
        {"[submodule \"p10\"]", "x/.git. ", false},
        {"[submodule \"p11\"]", "Git~1", false},
        {"[submodule \"p12\"]", "", false},
    };
    std::string gitmodules;
    std::vector<std::string> kept;
    for (const entry_case& c : cases) {
        gitmodules += std::string(c.section) + "\n\tpath = \"" + c.path + "\"\n\turl = ../x\n";
        if (c.kept)
            kept.push_back(unescaped(c.path));
    }
    write_file(dir + "/.gitmodules", gitmodules);
    // The engine reads the file as git does: the same paths, before any is refused.
    ASSERT_NE(git_ok(dir, {"config", "-f", ".gitmodules", "--get-regexp", "path"}).find("../outside"),
              std::string::npos);
    posix_file_system fs;
    auto repo = open_submodule_engine(fs, dir);
    discover_submodules(*repo);
    std::vector<std::string> paths;
    for (const submodule_state& s : repo->working_tree.submodules)
        paths.push_back(s.path);
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(paths, kept);
}

TEST(submodules, paths_differing_in_case_sort_folded_under_ignorecase) {
    git_repository git_repo;
    const std::string dir = git_repo.path();
    write_file(dir + "/.gitmodules",
               "[submodule \"upper\"]\n\tpath = Lib\n[submodule \"lower\"]\n\tpath = lib\n"
               "[submodule \"b\"]\n\tpath = b\n");
    posix_file_system fs;
    auto repo = open_submodule_engine(fs, dir);
    struct order_case {
        bool ignore_case;
        std::vector<std::vector<std::string>> orders; // either is right when two paths fold equal
    };
    const order_case cases[] = {
        {false, {{"Lib", "b", "lib"}}},
        {true, {{"b", "Lib", "lib"}, {"b", "lib", "Lib"}}},
    };
    for (const order_case& c : cases) {
        repo->configuration.core.ignore_case = c.ignore_case;
        discover_submodules(*repo);
        std::vector<std::string> paths;
        for (const submodule_state& s : repo->working_tree.submodules)
            paths.push_back(s.path);
        EXPECT_NE(std::find(c.orders.begin(), c.orders.end(), paths), c.orders.end()) << c.ignore_case;
    }
}

TEST_F(submodules_superproject, pass_summarises_each_submodule) {
    const std::string super = this->super();
    run_submodule_script(
        super + "/lib",
        "echo x >> a\necho x >> b\necho x >> c\ngit add c\necho 1 > u1\necho 2 > u2\necho 3 > u3\n");
    posix_file_system fs;
    auto repo = open_submodule_engine(fs, super);
    repository_snapshot snapshot = rescan_superproject(*repo);

    ASSERT_EQ(snapshot.working_tree.submodules.size(), 3u);
    const submodule_state* lib = find_submodule(snapshot.working_tree.submodules, "lib");
    ASSERT_TRUE(lib);
    EXPECT_TRUE(lib->loaded);
    EXPECT_TRUE(lib->on_branch);
    EXPECT_EQ(lib->head_text, "main");
    EXPECT_EQ(lib->changed_count, 3u);
    EXPECT_EQ(lib->untracked_count, 3u);

    const submodule_state* vendored = find_submodule(snapshot.working_tree.submodules, "vendored");
    ASSERT_TRUE(vendored);
    EXPECT_TRUE(vendored->loaded);
    EXPECT_EQ(vendored->head_text, "main");
    EXPECT_EQ(vendored->changed_count + vendored->untracked_count, 0u);

    // Without a url in the superproject's configuration the submodule is not entered, but its
    // folder is still watched.
    const submodule_state* gone = find_submodule(snapshot.working_tree.submodules, "gone");
    ASSERT_TRUE(gone);
    EXPECT_FALSE(gone->loaded);
    EXPECT_EQ(gone->changed_count + gone->untracked_count, 0u);
    EXPECT_TRUE(has_directory(snapshot.directories.submodules, "gone"));

    // Working-tree folders of every loaded submodule; git-directory folders only of the one
    // whose git directory lives inside its work tree.
    EXPECT_TRUE(has_directory(snapshot.directories.submodules, "lib"));
    EXPECT_TRUE(has_directory(snapshot.directories.submodules, "lib/dir/sub"));
    EXPECT_TRUE(has_directory(snapshot.directories.submodules, "vendored/.git/refs/heads"));
    EXPECT_FALSE(has_directory_under(snapshot.directories.submodules, "lib/.git"));
    EXPECT_FALSE(has_directory_under(snapshot.directories.submodules, "gone/"));
    std::vector<const atom*> sorted = *snapshot.directories.submodules;
    sort_in_path_order(sorted);
    EXPECT_EQ(sorted, *snapshot.directories.submodules);

    // Detached, the submodule shows its commit.
    run_submodule_script(super + "/lib", "git checkout -q --detach\n");
    snapshot = rescan_superproject(*repo);
    lib = find_submodule(snapshot.working_tree.submodules, "lib");
    ASSERT_TRUE(lib);
    EXPECT_FALSE(lib->on_branch);
    EXPECT_EQ(lib->head_text, head_commit(super + "/lib").substr(0, 8));
}

TEST(submodules, recursion_stops_at_cycles_and_at_the_depth_limit) {
    temp_dir dir;
    // a and b name each other as submodules through links; a also holds a link to itself.
    run_submodule_script(
        dir.path(), "git init -q a\ngit init -q b\n"
                    "ln -s ../b a/b\nln -s ../a b/a\nln -s . a/self\n"
                    "printf '[submodule \"b\"]\\n\\tpath = b\\n[submodule \"self\"]\\n\\tpath = self\\n' > "
                    "a/.gitmodules\n"
                    "printf '[submodule \"a\"]\\n\\tpath = a\\n' > b/.gitmodules\n"
                    "git -C a config submodule.b.url ../b\ngit -C a config submodule.self.url .\n"
                    "git -C b config submodule.a.url ../a\n");
    posix_file_system fs;
    auto repo = open_submodule_engine(fs, dir / "a");
    const repository_snapshot snapshot = rescan_superproject(*repo);
    const submodule_state* b = find_submodule(snapshot.working_tree.submodules, "b");
    const submodule_state* self = find_submodule(snapshot.working_tree.submodules, "self");
    ASSERT_TRUE(b && self);
    EXPECT_TRUE(b->loaded);     // b is entered once; its link back to a is refused there
    EXPECT_FALSE(self->loaded); // a's own work tree again

    // A real submodule is entered up to the depth limit and not beyond.
    run_submodule_script(dir.path(), "git init -q child\ngit -C child commit -q --allow-empty -m c\n"
                                     "git init -q super\ngit -C super submodule add -q ../child lib\n");
    for (uint32_t depth : {maximum_submodule_depth - 1, maximum_submodule_depth}) {
        auto super = open_submodule_engine(fs, dir / "super");
        super->nesting.depth = depth;
        const repository_snapshot nested = rescan_superproject(*super);
        ASSERT_EQ(nested.working_tree.submodules.size(), 1u);
        EXPECT_EQ(nested.working_tree.submodules[0].loaded, depth < maximum_submodule_depth) << depth;
    }
}

TEST(submodules, sort_by_path_with_and_without_case_folding) {
    auto paths_after_sort = [](std::vector<std::string> paths, bool fold) {
        std::vector<submodule_state> modules;
        for (auto& p : paths) {
            submodule_state module;
            module.name = module.path = p;
            modules.push_back(module);
        }
        sort_submodules_by_path(modules, fold);
        std::string out;
        for (auto& m : modules)
            out += m.path + ",";
        return out;
    };
    EXPECT_EQ(paths_after_sort({"a", "B"}, true), "a,B,");
    EXPECT_EQ(paths_after_sort({"a", "B"}, false), "B,a,");
    EXPECT_EQ(paths_after_sort({"lib/x", "lib", "Lib"}, false), "Lib,lib,lib/x,");
    EXPECT_EQ(paths_after_sort({"libx", "LIB"}, true), "LIB,libx,");
}
