// Damaged repositories made from healthy ones that git wrote: a cut or flipped index, an
// unreadable HEAD, a missing work tree, odd ref files, refused formats and special files. Each
// gives an error naming the file and the cause, with no snapshot section filled from the failed
// read, or git's own answer.
#include "ostrel/layout/discovery.h"
#include "ostrel/support/forwarding_file_system.h"
#include "ostrel/support/reload_test_support.h"
#include "support/git_fixture.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace ostrel;
using namespace reload_test;
using test_support::read_file;
using test_support::temp_dir;
using test_support::write_file;

namespace {

// 24 committed files, one of them changed in the work tree, one staged, one untracked.
void make_healthy(const std::string& dir) {
    sh(dir, R"(
        git init -q -b main r && cd r
        for i in $(seq 10 33); do echo "file $i" > f$i.txt; done
        git add . && git commit -qm one
        echo changed > f10.txt && echo staged > f11.txt && git add f11.txt && echo new > untracked.txt
    )");
}

// The snapshot views the repository's names, so the repository stays with it.
struct reloaded {
    std::unique_ptr<posix_file_system> fs = std::make_unique<posix_file_system>();
    std::unique_ptr<repository> repo;
    optional<error> failure;
    repository_snapshot snapshot;
};

std::unique_ptr<reloaded> reload_once(const std::string& work_tree) {
    auto out = std::make_unique<reloaded>();
    out->repo = open_work_tree(*out->fs, work_tree);
    if (!out->repo)
        return out;
    out->repo->reload(out->failure, rescan | reload_mask::config, nullptr);
    out->repo->snapshot(out->snapshot);
    // A second reload does not forget the failure.
    optional<error> again;
    out->repo->reload(again, rescan, nullptr);
    EXPECT_EQ(again.has_value(), out->failure.has_value());
    return out;
}

void expect_failed_without_data(const reloaded& got, const std::string& what) {
    ASSERT_TRUE(got.failure.has_value()) << what;
    ASSERT_TRUE(got.snapshot.working_tree.failure.has_value()) << what;
    EXPECT_EQ(got.snapshot.working_tree.failure->message, got.failure->message) << what;
    EXPECT_TRUE(got.snapshot.working_tree.working_changes.empty()) << what;
    EXPECT_TRUE(got.snapshot.working_tree.staged_changes.empty()) << what;
    EXPECT_TRUE(got.snapshot.working_tree.unmerged_files.empty()) << what;
}

bool git_refuses(const std::string& work_tree) {
    return test_support::git(work_tree, {"status", "--porcelain"}).exit_code != 0;
}

// Refuses to read into memory any file above a small limit, as the real one refuses files above
// the object size limit, so that a test needs no gigabytes.
class small_memory_file_system final : public ostrel_test::forwarding_file_system {
public:
    static constexpr uint64_t in_memory_limit = 64 * 1024;

    result<mem_region_ptr> read_file(substring path, bool follow_symlinks, read_mode mode,
                                     size_limit limit) override {
        auto read = real.read_file(path, follow_symlinks, mode, limit);
        if (mode == read_mode::sequential && read.ok() && read.value()->size() > in_memory_limit)
            return error(error_kind::size_limit, object_size_limit_message);
        return read;
    }
};

} // namespace

TEST(damaged_repository, an_unreadable_index_fails_the_reload) {
    struct index_case {
        const char* what;
        const char* damage; // shell run in the repository
        error_kind kind;
        const char* cause;
    };
    const index_case cases[] = {
        {"cut in half", "truncate -s $(( $(stat -c %s .git/index) / 2 )) .git/index", error_kind::malformed,
         "Bad index file checksum"},
        {"cut in half without a checksum",
         "git config index.skipHash true && rm .git/index && git reset -q && git add f11.txt && "
         "truncate -s $(( $(stat -c %s .git/index) / 2 )) .git/index",
         error_kind::truncated, "Index file cut short: 24 entries declared, entry 13 unreadable"},
        {"a flipped byte in a name", "printf 'g' | dd of=.git/index bs=1 seek=74 conv=notrunc 2>/dev/null",
         error_kind::malformed, "Bad index file checksum"},
        {"empty", ": > .git/index", error_kind::malformed, "Index too small"},
        {"an unknown version",
         "printf '\\000\\000\\000\\005' | dd of=.git/index bs=1 seek=4 conv=notrunc 2>/dev/null",
         error_kind::unsupported, "Unsupported index version"},
        {"split", "git update-index --split-index", error_kind::unsupported, "Split index is not supported"},
    };
    for (const index_case& c : cases) {
        temp_dir dir;
        make_healthy(dir.path());
        sh(dir / "r", c.damage);
        const std::unique_ptr<reloaded> owner = reload_once(dir / "r");
        const reloaded& got = *owner;
        expect_failed_without_data(got, c.what);
        if (!got.failure)
            continue;
        EXPECT_EQ(got.failure->kind, c.kind) << c.what;
        EXPECT_EQ(got.failure->message, "Unable to read the index " + dir / "r/.git/index" + ": " + c.cause)
            << c.what;
    }
}

TEST(damaged_repository, an_index_without_a_checksum_is_read_when_whole) {
    temp_dir dir;
    make_healthy(dir.path());
    sh(dir / "r", "git config index.skipHash true && rm .git/index && git reset -q && git add f11.txt");
    const std::unique_ptr<reloaded> owner = reload_once(dir / "r");
    const reloaded& got = *owner;
    EXPECT_FALSE(got.failure.has_value()) << got.failure->message;
    EXPECT_EQ(got.snapshot.working_tree.staged_changes.size(), 1u);
    // f10.txt changed and untracked.txt new.
    EXPECT_EQ(got.snapshot.working_tree.working_changes.size(), 2u);
}

// HEAD's commit or tree unreadable: comparing the empty tree would show every file added. The
// object store names the cause; the reload stops with it.
TEST(damaged_repository, an_unreadable_head_fails_the_reload) {
    struct head_case {
        const char* what;
        const char* damage;
        const char* names; // what the message names: "commit" or "tree"
    };
    const head_case cases[] = {
        {"the commit's loose object gone", "rm -f .git/objects/$(git rev-parse HEAD | sed 's|^..|&/|')",
         "commit"},
        {"the root tree garbage",
         "f=.git/objects/$(git rev-parse HEAD^{tree} | sed 's|^..|&/|'); chmod u+w $f; echo garbage > $f",
         "tree"},
        {"an empty pack",
         "git repack -qad && for p in .git/objects/pack/*.pack; do chmod u+w $p; : > $p; done", "commit"},
    };
    for (const head_case& c : cases) {
        temp_dir dir;
        make_healthy(dir.path());
        const std::string head = trimmed(sh(dir / "r", "git rev-parse HEAD"));
        const std::string tree = trimmed(sh(dir / "r", "git rev-parse HEAD^{tree}"));
        sh(dir / "r", c.damage);
        const std::unique_ptr<reloaded> owner = reload_once(dir / "r");
        const reloaded& got = *owner;
        expect_failed_without_data(got, c.what);
        if (!got.failure)
            continue;
        const std::string named =
            std::string(c.names) == "commit" ? "HEAD commit " + head : "HEAD tree " + tree;
        EXPECT_EQ(got.failure->message.rfind("Unable to read " + named + ": ", 0), 0u)
            << c.what << ": " << got.failure->message;
        EXPECT_NE(got.failure->kind, error_kind::unspecified) << c.what;
    }
}

TEST(damaged_repository, a_head_that_names_nothing_fails_the_reload) {
    // Neither "ref: refs/..." nor an id: git does not take the folder for a repository, and an
    // unborn branch would show every file as added.
    const char* contents[] = {"garbage\n", "", "ref: heads/main\n"};
    for (const char* content : contents) {
        temp_dir dir;
        make_healthy(dir.path());
        write_file(dir / "r/.git/HEAD", content);
        EXPECT_TRUE(git_refuses(dir / "r")) << content;
        const std::unique_ptr<reloaded> owner = reload_once(dir / "r");
        const reloaded& got = *owner;
        expect_failed_without_data(got, content);
        if (got.failure)
            EXPECT_EQ(got.failure->message,
                      "Unable to read HEAD " + dir / "r/.git/HEAD: neither a reference nor an object id");
    }
}

TEST(damaged_repository, a_missing_work_tree_fails_the_reload) {
    temp_dir dir;
    make_healthy(dir.path());
    sh(dir / "r", "git config core.worktree " + dir / "gone");
    const std::unique_ptr<reloaded> owner = reload_once(dir / "r");
    const reloaded& got = *owner;
    expect_failed_without_data(got, "core.worktree");
    ASSERT_TRUE(got.failure);
    EXPECT_EQ(got.failure->kind, error_kind::not_found);
    EXPECT_EQ(got.failure->message, "The work tree " + dir / "gone" + " does not exist");
}

// repo_probe status stops with the message where git stops.
TEST(damaged_repository, probe_status_exits_with_the_failure) {
    temp_dir dir;
    make_healthy(dir.path());
    sh(dir / "r", "truncate -s 500 .git/index");
    const test_support::command_output probe = test_support::repo_probe({"status", dir / "r"});
    EXPECT_NE(probe.exit_code, 0);
    EXPECT_EQ(probe.out, "");
    EXPECT_NE(probe.err.find("Unable to read the index " + dir / "r/.git/index"), std::string::npos)
        << probe.err;
}

// Ref files written by other tools: git trims trailing whitespace (CR LF too), and skips
// packed-refs lines that hold no valid id or a name its rules refuse.
TEST(damaged_repository, odd_ref_files_read_as_git_reads_them) {
    struct ref_case {
        const char* what;
        const char* damage;
        bool git_reads = true; // git stops at lines without a valid id; we skip them
    };
    const ref_case cases[] = {
        {"HEAD with CR LF", "printf 'ref: refs/heads/main\\r\\n' > .git/HEAD"},
        {"detached HEAD with CR LF", "printf '%s\\r\\n' $(git rev-parse HEAD) > .git/HEAD"},
        {"branch file with trailing blanks",
         "printf '%s  \\t\\n' $(git rev-parse HEAD) > .git/refs/heads/blanks && "
         "printf '%s\\r\\n' $(git rev-parse HEAD) > .git/refs/tags/crlf"},
        {"packed-refs names git refuses",
         "git pack-refs --all && id=$(git rev-parse HEAD) && "
         "printf '%s refs/heads/dots..name\\n%s refs/heads/cr\\r\\n%s refs/heads/fine\\n' $id $id $id "
         ">> .git/packed-refs"},
        {"packed-refs lines without an id",
         "git pack-refs --all && id=$(git rev-parse HEAD) && "
         "printf 'xyz%s refs/heads/bad-hex\\n%.39sg refs/heads/bad-digit\\n%s refs/heads/fine\\n' $id $id "
         "$id "
         ">> .git/packed-refs",
         false},
    };
    for (const ref_case& c : cases) {
        temp_dir dir;
        make_healthy(dir.path());
        const std::string head = trimmed(sh(dir / "r", "git rev-parse HEAD"));
        sh(dir / "r", c.damage);
        const std::unique_ptr<reloaded> owner = reload_once(dir / "r");
        const reloaded& got = *owner;
        EXPECT_FALSE(got.failure.has_value()) << c.what;
        std::string ours;
        for (const auto* list : {&got.snapshot.refs.local_branches, &got.snapshot.refs.tags})
            for (const ref_entry& ref : *list)
                ours += ref.name.to_string() + " " + to_hex(ref.id) + "\n";
        if (c.git_reads) {
            EXPECT_EQ(ours, sh(dir / "r", "git for-each-ref --format='%(refname:short) %(objectname)' "
                                          "refs/heads refs/tags"))
                << c.what;
        } else {
            EXPECT_EQ(ours, "fine " + head + "\nmain " + head + "\n") << c.what;
        }
        EXPECT_EQ(to_hex(got.snapshot.operation.head_id), head) << c.what;
        // HEAD resolves, so only the one staged file is staged: not every file as added.
        EXPECT_EQ(got.snapshot.working_tree.staged_changes.size(), 1u) << c.what;
    }
}

TEST(damaged_repository, refuses_formats_it_would_misread) {
    struct format_case {
        const char* config;
        const char* refusal; // empty when the repository is read
    };
    const format_case cases[] = {
        {"[core]\n\trepositoryformatversion = 2\n",
         "This repository has format version 2; only versions 0 and 1 can be read"},
        {"[core]\n\trepositoryformatversion = 1\n[extensions]\n\tfancyNewThing = true\n",
         "This repository uses the extension fancynewthing, which this program cannot read"},
        {"[core]\n\trepositoryformatversion = 1\n[extensions]\n\trefStorage = reftable\n",
         "This repository keeps its refs in reftable storage; only refs kept in files can be read"},
        {"[core]\n\trepositoryformatversion = 1\n[extensions]\n\tworktreeConfig = true\n", ""},
        // git ignores the extensions of a version 0 repository.
        {"[core]\n\trepositoryformatversion = 0\n[extensions]\n\tfancyNewThing = true\n", ""},
    };
    for (const format_case& c : cases) {
        temp_dir dir;
        sh(dir.path(), "git init -q -b main r");
        write_file(dir / "r/.git/config", c.config);
        posix_file_system fs;
        const auto checked = check_object_format(fs, dir / "r/.git");
        EXPECT_EQ(git_refuses(dir / "r"), *c.refusal != '\0') << c.config;
        if (*c.refusal == '\0') {
            EXPECT_TRUE(checked.ok()) << c.config;
            continue;
        }
        ASSERT_FALSE(checked.ok()) << c.config;
        EXPECT_EQ(checked.error().message, c.refusal);
        EXPECT_EQ(checked.error().kind, error_kind::unsupported);
        const test_support::command_output probe = test_support::repo_probe({"status", dir / "r"});
        EXPECT_NE(probe.exit_code, 0) << c.config;
        EXPECT_NE(probe.err.find(c.refusal), std::string::npos) << probe.err;
    }

    // A ".git" file naming the folder it is in would make the work tree its own git directory.
    temp_dir dir;
    sh(dir.path(), "mkdir w && cd w && git init -q --bare . && rm -rf .git && printf 'gitdir: .\\n' > .git");
    EXPECT_FALSE(open_repository(dir / "w").has_value());
}

// A tracked file too large to read into memory, touched but unchanged, is hashed where it lies.
TEST(damaged_repository, a_file_above_the_memory_limit_is_hashed_as_a_stream) {
    temp_dir dir;
    sh(dir.path(),
       "git init -q -b main r && cd r && head -c 200000 /dev/zero | tr '\\0' x > big.bin && "
       "head -c 200000 /dev/zero | tr '\\0' y > changed.bin && git add . && git commit -qm one && "
       "touch big.bin && printf z | dd of=changed.bin bs=1 seek=5 conv=notrunc 2>/dev/null");
    small_memory_file_system fs;
    auto repo = open_work_tree(fs, dir / "r");
    ASSERT_TRUE(repo);
    reload(*repo, rescan);
    std::vector<std::string> changed;
    for (const working_diff_entry& change : repo->working_tree.working_changes)
        changed.push_back(change.path);
    EXPECT_EQ(changed, std::vector<std::string>{"changed.bin"});
    EXPECT_EQ(sh(dir / "r", "git status --porcelain"), " M changed.bin\n");
}

// FIFOs and sockets are passed over as git passes over them.
TEST(damaged_repository, special_files_are_not_untracked_files) {
    temp_dir dir;
    make_healthy(dir.path());
    ASSERT_EQ(mkfifo((dir / "r/pipe").c_str(), 0644), 0);
    ASSERT_EQ(mkdir((dir / "r/sub").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((dir / "r/sub/pipe").c_str(), 0644), 0);
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = dir / "r/sock";
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::copy(socket_path.begin(), socket_path.end(), address.sun_path);
    ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const test_support::command_output probe = test_support::repo_probe({"status", dir / "r"});
    close(sock);
    EXPECT_EQ(probe.exit_code, 0) << probe.err;
    EXPECT_EQ(probe.out, sh(dir / "r", "git status --porcelain=v1 --untracked-files=all"));
    EXPECT_EQ(probe.out.find("pipe"), std::string::npos) << probe.out;
}
