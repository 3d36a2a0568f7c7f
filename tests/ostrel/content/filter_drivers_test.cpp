// Filter drivers read from the configuration, run for the paths whose filter attribute names
// them, against what git itself stores through the same clean command.
#include "ostrel/attributes/attribute_store.h"
#include "ostrel/config/config.h"
#include "ostrel/content/filter.h"
#include "ostrel/io/posix_file_system.h"
#include "support/git_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace ostrel;
using namespace test_support;

TEST(filter_drivers, reads_drivers_from_the_configuration) {
    temp_dir dir;
    // The six sections give four drivers: [filter] without a subsection names none, and "a.b" and
    // "a" share one entry.
    write_file(dir / "config",
               "[filter \"lfs\"]\n\tclean = git-lfs clean -- %f\n\tsmudge = s\n\tprocess = p\n"
               "\trequired = true\n"
               "[filter \"a.b\"]\n\tclean = dotted\n"
               "[filter \"a\"]\n\tclean = plain-a\n"
               "[filter \"Upper\"]\n\tclean = u\n"
               "[filter]\n\tclean = no driver name\n"
               "[filter \"off\"]\n\trequired = maybe\n");
    posix_file_system fs;
    auto loaded = config::load_single_file(fs, dir.path(), dir / "config");
    ASSERT_TRUE(loaded);
    const SP<config> settings = loaded.value();
    const SP<filter_driver_table> drivers = load_filter_drivers(*settings);
    EXPECT_EQ(drivers->size(), 4u); // lfs, a, Upper, off

    const filter_driver* lfs = drivers->find(substring("lfs"));
    ASSERT_NE(lfs, nullptr);
    EXPECT_EQ(lfs->clean, "git-lfs clean -- %f");
    EXPECT_EQ(lfs->smudge, "s");
    EXPECT_EQ(lfs->process, "p");
    EXPECT_TRUE(lfs->required);
    // Driver names come from the subsection and keep their case, so "LFS" is a different name from
    // "lfs".
    EXPECT_EQ(drivers->find(substring("LFS")), nullptr);
    // filter.a.b.clean names the driver 'a', whose commands come from filter.a.*.
    ASSERT_NE(drivers->find(substring("a")), nullptr);
    // Were the commands taken from the section that introduced the name, this would read "dotted".
    EXPECT_EQ(drivers->find(substring("a"))->clean, "plain-a");
    EXPECT_NE(drivers->find(substring("Upper")), nullptr);
    // "maybe" is not a boolean. The driver is still listed, but as one that is not required.
    EXPECT_FALSE(drivers->find(substring("off"))->required);
}

TEST(filter_drivers, clean_output_equals_what_git_stores) {
    git_repository repo;
    // The driver and .gitattributes must both be in place before `git add`, since that is when git
    // runs the clean command and stores its output.
    repo.git({"config", "filter.upper.clean", "tr a-z A-Z"});
    repo.git({"config", "filter.upper.required", "true"});
    repo.write(".gitattributes", "*.up filter=upper\n");
    const std::string name = "odd $(touch pwned) 'name'; x.up";
    repo.write(name, "some text\nmore text\n");
    repo.git({"add", "."});
    // ":" followed by a path names the blob in the index, so no commit is needed.
    const std::string stored = repo.git({"cat-file", "blob", ":" + name});

    posix_file_system fs;
    auto loaded = config::load(fs, {}, repo / ".git");
    ASSERT_TRUE(loaded);
    const SP<config> settings = loaded.value();
    SP<attribute_store> store = make_sp<attribute_store>(&fs, repo.path());
    store->load(repo / ".git", *settings, false, {});
    // The pattern *.up must select the driver even for this awkward name. The check below stops
    // the test early, because the lookup that follows depends on the attribute.
    const path_attributes attributes = store->get_attributes(split_file_name(name));
    ASSERT_EQ(attributes.filter.to_string(), "upper");

    const SP<filter_driver_table> drivers = load_filter_drivers(*settings);
    const std::string work_tree = repo.path();
    // The runner is given pointers to the table and to the work tree path, so both are locals
    // declared ahead of it and outlive it.
    filter_runner runner(drivers.get(), &work_tree);
    const bound_filter* filter = runner.find_filter(attributes.filter);
    ASSERT_NE(filter, nullptr);
    // Gets the same bytes that were written to the file, so the result can be compared directly
    // with git's blob, "SOME TEXT\nMORE TEXT\n".
    const filter_result result = filter->apply(substring(name), substring("some text\nmore text\n"));
    ASSERT_TRUE(result.has_output);
    EXPECT_EQ(result.output, stored);
    // A shell that expanded the file name while working in the repository would have left this
    // file behind.
    EXPECT_FALSE(std::filesystem::exists(repo / "pwned"));
}
