// Refs and reflogs against git: loose and packed refs, refs in both, symbolic refs, remote
// branches and annotated tags; the HEAD reflog and the stash reflog.
#include "core/memory/atom_table.h"
#include "ostrel/io/posix_file_system.h"
#include "ostrel/refs/refs.h"
#include "support/git_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

using namespace test_support;

namespace {

// git's refs, without those the engine deliberately leaves out: only branches, remote branches
// and tags are listed, and symbolic refs (such as a remote's HEAD) are not.
std::string git_listed_refs(const std::string& dir) {
    const std::string all = git_ok(dir, {"for-each-ref", "--format=%(objectname) %(refname) %(symref)"});
    std::istringstream lines(all);
    std::string out, line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        // Declared anew for each line because an ordinary ref has no third field. Extraction at
        // the end of the line leaves symref untouched, so a reused string would still hold the
        // previous line's target.
        std::string id, name, symref;
        fields >> id >> name >> symref;
        if (!symref.empty())
            continue;
        // With a start position of 0, rfind can find the prefix only at the beginning, which makes
        // it a "starts with" test.
        if (name.rfind("refs/heads/", 0) == 0 || name.rfind("refs/remotes/", 0) == 0 ||
            name.rfind("refs/tags/", 0) == 0)
            out += id + " " + name + "\n";
    }
    return out;
}

// Compares the output as one string, so the order of the refs must agree with git's as well as the
// ids and names.
void expect_refs_match(const std::string& dir) {
    const command_output probe = repo_probe({"refs", dir});
    EXPECT_EQ(probe.exit_code, 0) << probe.err;
    EXPECT_EQ(probe.out, git_listed_refs(dir));
}

} // namespace

TEST(probe_refs, loose_packed_and_mixed_refs) {
    git_repository repo;
    repo.commit_all("one");
    // git lists refs in byte order, so release-10 comes before release-9, and the probe must print
    // them that way.
    repo.git({"branch", "release-9"});
    repo.git({"branch", "release-10"});
    repo.git({"branch", "feature/deep/name"});
    repo.git({"tag", "light"});
    // An annotated tag has an object of its own, and git lists that object's id, not the commit's.
    // Once packed, the tag is followed by a "^" line with the commit id, which must not replace
    // it.
    repo.git({"tag", "-a", "-m", "annotated", "v1.0"});
    expect_refs_match(repo.path());

    repo.git({"pack-refs", "--all"});
    expect_refs_match(repo.path());

    // Moving a packed branch writes a loose file that hides the packed line.
    repo.commit_all("two");
    repo.git({"branch", "-f", "release-9", "HEAD"});
    repo.git({"tag", "-a", "-m", "second", "v2.0"});
    expect_refs_match(repo.path());
    const command_output head = repo_probe({"head", repo.path()});
    EXPECT_EQ(head.out, "refs/heads/main\n");

    // A branch that exists only in packed-refs still resolves HEAD.
    repo.git({"pack-refs", "--all"});
    repo.git({"checkout", "-q", "release-10"});
    EXPECT_EQ(repo_probe({"head", repo.path()}).out, git_ok(repo.path(), {"symbolic-ref", "HEAD"}));
    expect_refs_match(repo.path());
}

TEST(probe_refs, remote_branches_and_symbolic_refs) {
    git_repository upstream;
    upstream.commit_all("base");
    upstream.git({"branch", "other"});
    // The target is a relative name, so the clone lands inside the upstream's temporary folder.
    // The test stops here on failure because the later steps need the clone.
    const command_output clone = git(upstream.folder().path(), {"clone", "-q", upstream.path(), "clone"});
    ASSERT_EQ(clone.exit_code, 0) << clone.err;
    const std::string dir = upstream.folder() / "clone";
    // The alias has a branch name but is symbolic, so both sides must leave it out although its
    // prefix is one that is listed.
    git_ok(dir, {"symbolic-ref", "refs/heads/alias", "refs/heads/main"});
    expect_refs_match(dir);
    git_ok(dir, {"fetch", "-q", "origin"});
    git_ok(dir, {"update-ref", "refs/remotes/origin/loose", "HEAD"});
    expect_refs_match(dir);
}

TEST(probe_refs, reflogs_read_as_git_shows_them) {
    git_repository repo;
    repo.write("f", "tracked\n");
    repo.commit_all("first");
    repo.commit_all("second");
    repo.git({"checkout", "-q", "-b", "topic"});
    repo.git({"reset", "-q", "--hard", "HEAD~1"});
    repo.write("f", "change\n");
    repo.git({"stash", "-q"});
    // The second stash gives the stash log two entries, so a wrong order would show.
    repo.write("f", "other change\n");
    repo.git({"stash", "-q"});

    ostrel::posix_file_system fs;
    struct reflog_case {
        const char* file;
        const char* ref;
    };
    for (const reflog_case& c :
         {reflog_case{".git/logs/HEAD", "HEAD"}, reflog_case{".git/logs/refs/stash", "refs/stash"}}) {
        // The entries point to names interned in this table, so it must live as long as they do.
        atom_table names;
        auto text =
            fs.read_file(repo / c.file, true, ostrel::read_mode::sequential, ostrel::size_limit::none);
        ASSERT_TRUE(text.ok()) << c.file;
        auto entries = ostrel::parse_reflog(text.value()->bytes(), names);
        std::reverse(entries.begin(), entries.end()); // git shows the newest first
        std::string engine;
        for (const ostrel::reflog_entry& e : entries) {
            // Division and remainder of a negative number would carry the sign into both parts.
            // With the sign taken off first, -90 prints as "-", 90 / 60 = 1 and 90 % 60 = 30,
            // giving "-0130".
            const int zone = e.tz_offset < 0 ? -e.tz_offset : e.tz_offset;
            char selector[64];
            std::snprintf(selector, sizeof selector, "@{%lld %c%02d%02d}", static_cast<long long>(e.time),
                          e.tz_offset < 0 ? '-' : '+', zone / 60, zone % 60);
            // Builds the line that the --format below asks git for: new id, name, email, selector
            // and message. With raw dates the selector holds the seconds and zone instead of a
            // position such as "@{0}".
            engine += ostrel::to_hex(e.new_id) + "|" + e.name->text().to_string() + "|" +
                      e.email->text().to_string() + "|" + c.ref + selector + "|" + e.message + "\n";
        }
        const std::string expected =
            git_ok(repo.path(), {"log", "-g", "--format=%H|%gn|%ge|%gD|%gs", "--date=raw", c.ref});
        EXPECT_EQ(engine, expected) << c.file;
    }
}
