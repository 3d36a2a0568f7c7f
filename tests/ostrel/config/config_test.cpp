// The config reader on its own: syntax accepted and rejected, key normalisation, booleans,
// includes with their depth limit, conditional includes, levels and the table.
#include "ostrel/config/config.h"

#include "ostrel/io/posix_file_system.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

using namespace ostrel;
using test_support::temp_dir;
using test_support::write_file;

namespace {

// Loads one config text from a temporary directory. A null settings pointer means the load failed,
// and the error itself is dropped.
struct loaded_config {
    temp_dir dir;
    posix_file_system fs;
    SP<config> settings;

    // git_dir_name is joined to the temporary directory but not created here: the loader gets it
    // as a path, and the text is read from the separate file "config".
    explicit loaded_config(const std::string& text, const std::string& git_dir_name = "repo/.git") {
        write_file(dir / "config", text);
        auto loaded = config::load_single_file(fs, dir / git_dir_name, dir / "config");
        if (loaded.ok())
            settings = loaded.release_value();
    }
    // The marker keeps a missing key apart from one with an empty value. It is also returned after
    // a failed load, so callers check settings first.
    std::string get(const char* key) const {
        std::string value;
        if (!settings || !settings->get_string_copy(key, &value))
            return "<absent>";
        return value;
    }
};

} // namespace

TEST(config, reads_values) {
    struct value_case {
        const char* text;
        const char* key;
        const char* value;
    };
    // Section and key names fold to lower case, a quoted subsection keeps its case, and the dotted
    // form [branch.Main] folds as a whole. Quotes protect spaces and comment signs, so "x  #y"  z
    // keeps its inner gaps and loses the trailing ones. A key without an equals sign reads as
    // "true", but "k =" is empty. A carriage return before a line feed is dropped, and one inside
    // a value becomes a space.
    const value_case cases[] = {
        {"[core]\n\tautocrlf = true # comment\n", "core.autocrlf", "true"},
        {"[Remote \"Origin\"]\nURL = x\n", "remote.Origin.url", "x"},
        {"[Remote \"Origin\"]\nURL = x\n", "REMOTE.Origin.Url", "x"},
        {"[Remote \"Origin\"]\nURL = x\n", "remote.origin.url", "<absent>"},
        {"[branch.Main]\nremote = o\n", "branch.main.remote", "o"},
        {"[branch.Main]\nremote = o\n", "branch.Main.remote", "<absent>"},
        {"a = \"x  #y\"  z   \n", "a", "x  #y  z"},
        {"k = one\\\n   two\n", "k", "one   two"},
        {"k = one\\\r\n   two\n", "k", "one   two"},
        {"k =\n", "k", ""},
        {"k\n", "k", "true"},
        {"k", "k", "true"},
        {"k = a\\tb\\nc\\bd\\\\e\\\"f\n", "k", "a\tb\nc\bd\\e\"f"},
        {"k = last backslash\\", "k", "last backslash"},
        {"k = \"in ; quotes # too\"\n", "k", "in ; quotes # too"},
        {"k = a ; comment\n", "k", "a"},
        {"k = \t lead and trail \t \n", "k", "lead and trail"},
        {"k = a\r\n", "k", "a"},
        {"k = a\rb\n", "k", "a b"},
        {"\xEF\xBB\xBF[s]\nk = bom\n", "s.k", "bom"},
        {"[s] k = same line\n", "s.k", "same line"},
        {"[s \"sub\\\"q\\\\\"]\nk = v\n", "s.sub\"q\\.k", "v"},
        {"[ \"empty\"]\nk = v\n", ".empty.k", "v"},
        {"[s \r \"sub\"]\nk = v\n", "s.sub.k", "v"},
        {"[a.B.c]\nk = v\n", "a.b.c.k", "v"},
        {"[s]\nk = 1\nk = 2\n", "s.k", "2"},
        {"[s]\nk-dash9 = v\n", "s.k-dash9", "v"},
        {"; only a comment", "k", "<absent>"},
    };
    for (const value_case& c : cases) {
        loaded_config loaded(c.text);
        // This has to stop the test: after a failed load get returns "<absent>", which is just
        // what some cases expect, and the failure would pass as a hit.
        ASSERT_TRUE(loaded.settings) << c.text;
        EXPECT_EQ(loaded.get(c.key), c.value) << c.text;
    }
}

TEST(config, rejects_malformed_files) {
    // Many of these sit next to a form accepted above. A dash in a key is fine but an underscore
    // is not. A bare key may end its line but not be followed by a comment. A backslash continues
    // a line before a line feed or a carriage return with line feed, but not before a lone
    // carriage return. Spaces may stand before a quoted subsection, but not between its closing
    // quote and the bracket.
    for (const char* text :
         {"k = \"unterminated\n", "k = \"unterminated", "k = bad \\q escape\n", "k = bad \\\rx\n", "[sec\n",
          "[sec", "[]\n", "[s \"x\" ]\n", "[s \"x\"\n", "[s \"line\nend\"]\n", "[s \"esc\\\n\"]\n", "[s x]\n",
          "1key = v\n", "key_name = v\n", "k v\n", "k = v\n\x01\n", "[s]\r\n\tk\r = v\n", "k ; comment\n",
          "[s\r\n]\n"}) {
        loaded_config loaded(text);
        EXPECT_FALSE(loaded.settings) << text;
    }
    // A file holding nothing but a byte order mark is valid and gives a config without entries.
    loaded_config only_bom("\xEF\xBB\xBF");
    ASSERT_TRUE(only_bom.settings);
    EXPECT_EQ(only_bom.settings->size(), 0u);
}

// The reload reports which file broke and where, from the error alone: the line that does not
// parse, or, for an include, the included file's own line, or the include that nests too deep.
TEST(config, a_failure_names_the_file_and_the_line) {
    temp_dir dir;
    posix_file_system fs;
    for (int i = 0; i <= 11; ++i)
        write_file(dir / ("c" + std::to_string(i)),
                   "[level]\n\tn = yes\n[include]\n\tpath = c" + std::to_string(i + 1) + "\n");
    write_file(dir / "broken", "[ok]\n\n[oops\n");
    struct failure_case {
        const char* file;
        std::string text; // empty: already written
        std::string failing_file;
        const char* reason;
    };
    const failure_case cases[] = {
        {"top", "[s]\n\tk = v\n[broken\n", "top", "line 3 is malformed"},
        {"top", "k = \"open\n", "top", "line 1 is malformed"},
        {"top", "[s]\r\n\tk = \"open\r\n", "top", "line 2 is malformed"},
        {"top", "[s]\n\tk = one\\\n  two \\q\n", "top", "line 3 is malformed"},
        {"top", "[include]\n\tpath = ~user/x\n\tpath = ~\n", "top", "line 2 is malformed"},
        {"top", "[s]\n[include]\n\tpath = broken\n[t]\n\tk = v\n", "broken", "line 3 is malformed"},
        {"c0", "", "c10", "the include on line 4 nests more than 10 files deep"},
    };
    for (const failure_case& c : cases) {
        if (!c.text.empty())
            write_file(dir / c.file, c.text);
        const auto loaded = config::load_single_file(fs, dir / ".git", dir / c.file);
        ASSERT_FALSE(loaded.ok()) << c.text;
        EXPECT_EQ(loaded.error().kind, error_kind::malformed) << c.text;
        // The message carries the full path of the failing file, which for an include differs from
        // the file that was asked for.
        EXPECT_EQ(loaded.error().message,
                  "The git configuration file " + (dir / c.failing_file) + " could not be read: " + c.reason)
            << c.text;
    }

    // Through load, the first file that fails is the one named.
    write_file(dir / "repo/.git/config", "[also\n");
    // The missing file is passed over without an error. Both "broken" and the repository's own
    // config are malformed, and "broken" is named because the listed files are read before the
    // repository's.
    const auto loaded =
        config::load(fs, {{dir / "missing", config_level::system}, {dir / "broken", config_level::global}},
                     dir / "repo/.git");
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error().message,
              "The git configuration file " + (dir / "broken") + " could not be read: line 3 is malformed");
}

TEST(config, normalises_keys_and_reads_booleans) {
    // What lies between the first and the last dot is the subsection and keeps its case, so Origin
    // and Feature/X survive. With one dot or none there is no such part, and the whole key is
    // folded.
    EXPECT_EQ(config::normalise_key("Remote.Origin.URL"), "remote.Origin.url");
    EXPECT_EQ(config::normalise_key("branch.Feature/X.merge"), "branch.Feature/X.merge");
    EXPECT_EQ(config::normalise_key("Core.AutoCRLF"), "core.autocrlf");
    EXPECT_EQ(config::normalise_key("NoDot"), "nodot");

    // The accepted words are matched without regard to case. The numbers 1 and 0, the unfinished
    // "tru" and an empty value are not booleans here, while h, which has no equals sign, reads as
    // true.
    loaded_config loaded("[b]\na = YES\nb = Off\nc = on\nd = 1\ne = 0\nf = tru\ng =\nh\n");
    // present is the expected return of get_bool, not whether the key exists: b.d is in the file
    // but its value 1 gives false.
    struct bool_case {
        const char* key;
        bool present;
        bool value;
    };
    for (const bool_case& c :
         {bool_case{"b.a", true, true}, bool_case{"b.b", true, false}, bool_case{"b.c", true, true},
          bool_case{"b.d", false, false}, bool_case{"b.e", false, false}, bool_case{"b.f", false, false},
          bool_case{"b.g", false, false}, bool_case{"b.h", true, true}, bool_case{"b.none", false, false}}) {
        // The output starts at the opposite of what a hit writes, and is kept on a miss.
        const bool initial = c.present ? !c.value : true;
        // For b.b the output starts as true and must turn false. For b.d it starts as true and
        // must stay so, which shows that a miss writes nothing.
        bool out = initial;
        EXPECT_EQ(loaded.settings->get_bool(c.key, out), c.present) << c.key;
        EXPECT_EQ(out, c.present ? c.value : initial) << c.key;
    }
}

TEST(config, follows_includes_to_a_depth_of_ten) {
    temp_dir dir;
    posix_file_system fs;
    // A chain of 10 includes below the top file loads; one more fails.
    for (int i = 0; i <= 11; ++i)
        write_file(dir / ("c" + std::to_string(i)), "[level]\n\tn" + std::to_string(i) +
                                                        " = yes\n[include]\n\tpath = c" +
                                                        std::to_string(i + 1) + "\n");
    // Starting at c2 puts c11 exactly ten levels down. Its own include of c12 would be the
    // eleventh, but a file that does not exist is no error.
    write_file(dir / "ten", "[include]\n\tpath = c2\n");
    const auto loaded_ten = config::load_single_file(fs, dir / ".git", dir / "ten");
    ASSERT_TRUE(loaded_ten) << "c2 .. c11 is a chain of 10 below the top file; c12 is missing";
    const SP<config>& ten = loaded_ten.value();
    std::string value;
    // The key is set in c11 alone, so finding it proves that the deepest file was read and not
    // silently cut off.
    EXPECT_TRUE(ten->get_string_copy("level.n11", &value));
    // From c0 the file c11 is the eleventh level and does exist, so the whole load fails.
    EXPECT_FALSE(config::load_single_file(fs, dir / ".git", dir / "c0"));

    // A file that includes itself has no natural end, so the load has to fail instead of going on.
    write_file(dir / "self", "[include]\n\tpath = self\n");
    EXPECT_FALSE(config::load_single_file(fs, dir / ".git", dir / "self"));
    // A lone tilde and the ~user form are errors in the path itself, unlike a well-formed path to
    // a file that is not there.
    write_file(dir / "tilde", "[include]\n\tpath = ~\n");
    EXPECT_FALSE(config::load_single_file(fs, dir / ".git", dir / "tilde"));
    write_file(dir / "tilde-name", "[include]\n\tpath = ~user/x\n");
    EXPECT_FALSE(config::load_single_file(fs, dir / ".git", dir / "tilde-name"));
    // Neither the relative nor the absolute path exists, and the load still succeeds.
    write_file(dir / "missing", "[include]\n\tpath = does-not-exist\n\tpath = /also/missing\n[x]\n\ty = 1\n");
    EXPECT_TRUE(config::load_single_file(fs, dir / ".git", dir / "missing"));
    write_file(dir / "broken-include", "[include]\n\tpath = broken\n");
    write_file(dir / "broken", "[oops\n");
    EXPECT_FALSE(config::load_single_file(fs, dir / ".git", dir / "broken-include"));
    // A path key without a value must not fail the load either.
    write_file(dir / "no-value-include", "[include]\n\tpath\n");
    EXPECT_TRUE(config::load_single_file(fs, dir / ".git", dir / "no-value-include"));
}

TEST(config, conditional_includes_match_the_git_directory) {
    temp_dir dir;
    posix_file_system fs;
    write_file(dir / "hit", "[hit]\n\tyes = true\n");
    // git_dir is compared as text, so the directories named in the cases need not exist.
    struct condition_case {
        std::string condition;
        std::string git_dir;
        bool included;
    };
    // A pattern without a leading slash may match at any depth, and one ending in a slash covers
    // everything below it. Without that slash the whole path has to match, so /home/u/work misses
    // /home/u/work/p/.git. A single star needs a directory name to stand for, which /p/.git lacks.
    // "./" means the directory of the config file, and gitdir/i ignores case on both sides.
    // Condition kinds that are not supported count as false, not as errors.
    const condition_case cases[] = {
        {"gitdir:work/", "/home/u/work/project/.git", true},
        {"gitdir:work/", "/home/u/play/project/.git", false},
        {"gitdir:/home/u/work/", "/home/u/work/p/.git", true},
        {"gitdir:/home/u/work", "/home/u/work/p/.git", false},
        {"gitdir:/home/u/work/p/.git", "/home/u/work/p/.git", true},
        {"gitdir:/home/U/Work/", "/home/u/work/p/.git", false},
        {"gitdir/i:/home/U/Work/", "/home/u/work/p/.git", true},
        {"gitdir/i:/home/u/work/", "/HOME/U/WORK/p/.git", true},
        {"gitdir:*/p/.git", "/x/p/.git", true},
        {"gitdir:*/p/.git", "/p/.git", false},
        {"gitdir:**/p/.git", "/x/y/p/.git", true},
        {"gitdir:./", dir.path() + "/sub/.git", true},
        {"gitdir:!/home/", "/home/u/.git", false},
        {"onbranch:main", "/home/u/.git", false},
        {"hasconfig:remote.*.url:x", "/home/u/.git", false},
    };
    for (const condition_case& c : cases) {
        // The relative path is resolved beside the config file, where "hit" was written above.
        write_file(dir / "config", "[includeIf \"" + c.condition + "\"]\n\tpath = hit\n");
        const auto loaded = config::load_single_file(fs, c.git_dir, dir / "config");
        // A condition that does not match must still load. Without this check, a failed load could
        // not be told from an include that was left out.
        ASSERT_TRUE(loaded) << c.condition;
        const SP<config>& settings = loaded.value();
        std::string value;
        EXPECT_EQ(settings->get_string_copy("hit.yes", &value), c.included)
            << c.condition << " on " << c.git_dir;
    }
}

TEST(config, later_files_win_and_keep_their_level) {
    temp_dir dir;
    posix_file_system fs;
    write_file(dir / "system", "[k]\n\ta = system\n\tb = system\n");
    write_file(dir / "global", "[k]\n\ta = global\n[include]\n\tpath = global-include\n");
    write_file(dir / "global-include", "[k]\n\tc = included\n");
    write_file(dir / "repo/.git/config", "[k]\n\ta = repository\n");
    // Order decides: each listed file overrides those before it, and the config inside the git
    // directory is read last. The missing xdg file is skipped and does not shift the levels of the
    // others.
    const auto loaded = config::load(fs,
                                     {{dir / "system", config_level::system},
                                      {dir / "missing", config_level::xdg},
                                      {dir / "global", config_level::global}},
                                     dir / "repo/.git");
    ASSERT_TRUE(loaded);
    const SP<config>& settings = loaded.value();
    config_value value;
    // k.a is set in three files and the repository's value wins, along with its level 5. k.b is
    // set in the system file alone and keeps level 2.
    ASSERT_TRUE(settings->get_value("k.a", value));
    EXPECT_EQ(value.value, "repository");
    EXPECT_EQ(value.level, 5);
    ASSERT_TRUE(settings->get_value("k.b", value));
    EXPECT_EQ(value.level, 2);
    ASSERT_TRUE(settings->get_value("k.c", value));
    EXPECT_EQ(value.level, 4) << "an included file counts at its includer's level";
    substring view;
    int32_t level = 0;
    // The key is normalised at lookup, so K.B finds k.b.
    ASSERT_TRUE(settings->get_string("K.B", &view, &level));
    EXPECT_EQ(view.to_string(), "system");

    write_file(dir / "bad", "[[\n");
    // One malformed file fails the whole load; there is no config made from the parts that could
    // be read.
    EXPECT_FALSE(config::load(fs, {{dir / "bad", config_level::global}}, dir / "repo/.git"));
}

// The second loop sets the 250 even keys again, so the text has 750 assignments for 500 keys. A
// repeated key replaces its entry: key0 reads "again", and the odd key499 keeps its first value.
TEST(config, table_holds_many_keys_and_visits_each_once) {
    std::string text = "[many]\n";
    for (int i = 0; i < 500; ++i)
        text += "\tkey" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    for (int i = 0; i < 500; i += 2)
        text += "\tkey" + std::to_string(i) + " = again\n";
    loaded_config loaded(text);
    ASSERT_TRUE(loaded.settings);
    EXPECT_EQ(loaded.settings->size(), 500u);
    EXPECT_EQ(loaded.get("many.key0"), "again");
    EXPECT_EQ(loaded.get("many.key499"), "499");
    int visited = 0;
    // Counting the visits catches entries that are skipped or met twice. Each has level 5, so a
    // file loaded on its own counts at the repository's level.
    loaded.settings->for_each_entry([&](const config_entry& entry) {
        ++visited;
        EXPECT_EQ(entry.level, 5);
    });
    EXPECT_EQ(visited, 500);

    // A config that has loaded nothing must answer a lookup with a miss.
    config empty;
    std::string value;
    EXPECT_FALSE(empty.get_string_copy("any.key", &value));
}
