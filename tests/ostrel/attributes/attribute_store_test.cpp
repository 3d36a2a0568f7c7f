// The attribute store: defaults from the configuration, the order of the attribute layers, macro
// scopes, per-directory rules and case folding.
#include "ostrel/attributes/attribute_store.h"

#include "ostrel/config/config.h"
#include "ostrel/io/posix_file_system.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

using namespace ostrel;
using test_support::temp_dir;
using test_support::write_file;

namespace {

struct store_fixture {
    temp_dir dir;
    std::string work_tree = dir / "work";
    std::string git_dir = work_tree + "/.git";
    posix_file_system fs;
    SP<attribute_store> store;

    // Loads a store whose repository config holds config_text.
    void load(const std::string& config_text, bool ignore_case = false, std::vector<config_file> files = {}) {
        write_file(git_dir + "/config", config_text);
        auto loaded = config::load(fs, {}, git_dir);
        ASSERT_TRUE(loaded);
        const SP<config> settings = loaded.value();
        store = make_sp<attribute_store>(&fs, work_tree);
        store->load(git_dir, *settings, ignore_case, files);
    }
    void load_directories_of(const std::string& path) {
        for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
            const std::string directory = path.substr(0, slash);
            store->load_directory(work_tree + "/" + directory + "/.gitattributes", directory);
        }
    }
    // "newline eol encoding wte filter" of a path.
    std::string get(const std::string& path) {
        load_directories_of(path);
        const path_attributes a = store->get_attributes(split_file_name(path));
        return std::to_string(int(a.newline)) + " " + std::to_string(int(a.eol)) + " " +
               std::to_string(a.encoding) + " " + std::to_string(a.working_tree_encoding) + " " +
               a.filter.to_string();
    }
};

} // namespace

TEST(attribute_store, takes_defaults_from_the_configuration) {
    struct test_case {
        const char* config;
        const char* expected;
    };
    const test_case cases[] = {
        {"", "0 1 0 0 "},
        {"[core]\n\teol = lf\n", "0 2 0 0 "},
        {"[core]\n\teol = CRLF\n", "0 3 0 0 "},
        {"[core]\n\tautocrlf = TRUE\n", "4 3 0 0 "},
        {"[core]\n\tautocrlf = input\n", "5 1 0 0 "},
        {"[core]\n\tautocrlf = false\n\teol = crlf\n", "0 1 0 0 "}, // core.eol is not read then
        {"[core]\n\tautocrlf = maybe\n", "0 1 0 0 "},
        {"[gui]\n\tencoding = utf-8\n", "0 1 38 0 "},
        {"[gui]\n\tencoding = klingon\n", "0 1 0 0 "},
    };
    for (const test_case& c : cases) {
        store_fixture f;
        f.load(c.config);
        EXPECT_EQ(f.get("a.txt"), c.expected) << c.config;
    }
}

TEST(attribute_store, layers_rules_from_the_machine_to_info_attributes) {
    store_fixture f;
    const std::string etc = f.dir / "etc";
    write_file(etc + "/gitconfig", "");
    write_file(etc + "/gitattributes", "*.sys text\n*.txt eol=lf\n[attr]from-system eol=crlf\n");
    write_file(f.dir / "user-attributes", "[attr]user-macro working-tree-encoding=utf-16\n*.txt eol=crlf\n");
    write_file(f.work_tree + "/.gitattributes",
               "*.txt text user-macro from-system\n*.png binary\ndir/ text\n!*.md text\n*.bin filter=lfs\n"
               "*.h info-macro\n");
    write_file(f.work_tree + "/sub/.gitattributes", "*.txt -text user-macro\n[attr]local text\n*.c local\n");
    write_file(f.work_tree + "/sub/deeper/.gitattributes", "*.txt text=auto\n");
    write_file(f.git_dir + "/info/attributes",
               "[attr]info-macro text\n*.info info-macro\nforced.txt !text\n");
    f.load("[core]\n\tattributesFile = " + f.dir / "user-attributes" + "\n", false,
           {{etc + "/gitconfig", config_level::system}});

    EXPECT_EQ(f.get("a.txt"), "2 3 0 37 ");            // top-level text; user eol; macros from both files
    EXPECT_EQ(f.get("x.sys"), "2 1 0 0 ");             // the machine's file
    EXPECT_EQ(f.get("sub/a.txt"), "1 3 0 37 ");        // the subdirectory wins over the top level
    EXPECT_EQ(f.get("sub/deeper/a.txt"), "3 3 0 37 "); // and the deeper one over both
    EXPECT_EQ(f.get("sub/a.c"), "0 1 0 0 ");           // "[attr]" is ignored in a subdirectory
    EXPECT_EQ(f.get("forced.txt"), "0 3 0 37 ");       // info/attributes comes last: back to the default
    EXPECT_EQ(f.get("sub/forced.txt"), "0 3 0 37 ");
    EXPECT_EQ(f.get("pic.png"), "1 1 0 0 "); // the built-in binary macro
    EXPECT_EQ(f.get("sub/deeper/pic.png"), "1 1 0 0 ");
    EXPECT_EQ(f.get("dir"), "0 1 0 0 ");     // directory patterns never apply
    EXPECT_EQ(f.get("read.md"), "0 1 0 0 "); // nor negated ones
    EXPECT_EQ(f.get("x.info"), "2 1 0 0 ");  // a macro of info/attributes serves that file
    EXPECT_EQ(f.get("x.h"), "0 1 0 0 ");     // but not the top-level file
    EXPECT_EQ(f.get("data.bin"), "0 1 0 0 lfs");

    // The filter name is a view into the store, valid as long as it lives.
    const substring filter = f.store->get_attributes(split_file_name("data.bin")).filter;
    EXPECT_EQ(filter.to_string(), "lfs");
    // A directory's file is read once per store: later changes to it are not seen.
    write_file(f.work_tree + "/sub/.gitattributes", "*.txt text\n");
    EXPECT_EQ(f.get("sub/a.txt"), "1 3 0 37 ");
}

TEST(attribute_store, folds_directory_keys_with_ignore_case) {
    store_fixture f;
    write_file(f.work_tree + "/Src/.gitattributes", "*.C text\n");
    f.load("", true);
    f.store->load_directory(f.work_tree + "/Src/.gitattributes", "Src");
    const path_attributes a = f.store->get_attributes(split_file_name("src/a.c"));
    EXPECT_EQ(a.newline, newline_normalisation::text_set);
}
