// The alternates file: each real object folder is taken once, however often and however it is
// named, and the repository's own folder never.
#include "ostrel/repository/reload_passes.h"

#include "ostrel/support/reload_test_support.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace ostrel;
using namespace reload_test;
using test_support::temp_dir;
using test_support::write_file;

TEST(reload_alternates, repeated_folders_are_opened_once) {
    temp_dir dir;
    sh(dir.path(), R"(
        git init -q -b main src && cd src && echo a > a.txt && git add a.txt && git commit -qm one && cd ..
        git init -q -b main other && cd other && echo o > o.txt && git add o.txt && git commit -qm other && cd ..
        ln -s src linked
        git clone -q -s src dst
    )");
    // Git records an alternate as a path to an objects folder, while the reload is expected to
    // list its parent, so this string ends in objects and the expected one does not.
    const std::string src = dir / "src/.git/objects";
    const std::string spellings[] = {
        src,
        src + "/",
        "../../../src/.git/objects",
        dir / "linked/.git/objects",
        dir / "src/./.git/../.git/objects",
        dir / "dst/.git/objects", // the repository's own folder
        "../../../dst/.git/objects",
    };
    // Seven spellings over 2000 rounds make 14000 lines. The other folder comes after them, so it
    // is found only if the repeats neither stop the reading nor use up a limit.
    std::string text;
    for (int round = 0; round < 2000; ++round)
        for (const std::string& line : spellings)
            text += line + "\n";
    text += dir / "other/.git/objects\n";
    text += src + "\n";
    write_file(dir / "dst/.git/objects/info/alternates", text);

    counting_file_system fs;
    auto repo = open_work_tree(fs, dir / "dst");
    reload(*repo, rescan);
    EXPECT_EQ(repo->stores.alternates, (std::vector<std::string>{dir / "src/.git", dir / "other/.git"}));
    // Three roots are dst's own objects, src and other.
    EXPECT_EQ(repo->stores.objects->root_count(), 3u);
    // HEAD's tree lies in src, so an empty list shows that the borrowed objects were really
    // reached.
    EXPECT_TRUE(repo->working_tree.staged_changes.empty());
}
