// repo_probe hash-object against git: every line-ending kind (attributes and core.autocrlf) over
// CRLF, LF, mixed, lone-CR and NUL contents, with and without CRLF already in the index, clean
// filters, working-tree encodings and a symbolic link. One repository holds every file; two
// copies of it differ only in core.autocrlf.
#include "support/git_fixture.h"
#include "support/text_lines.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace test_support;

namespace {

// `git hash-object --path` is the oracle, except where it does not see what a status check sees:
// it never reads the index (so it ignores CRLF already staged, which the engine's check honours),
// and it follows a symbolic link. There the oracle is the id `git add` stores.
enum class oracle { hash_object, add };

struct file_case {
    const char* path;
    const char* attributes;       // the path's line in .gitattributes; empty for none
    std::string content;          // a link's target for `link`
    const char* staged = nullptr; // in the index beforehand, stored without conversion
    oracle expected_from = oracle::hash_object;
    bool link = false;
};

std::string utf16(const std::u16string& text, bool big_endian, bool byte_order_mark) {
    std::u16string units = byte_order_mark ? u"\uFEFF" + text : text;
    std::string bytes;
    for (char16_t unit : units) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += big_endian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

const std::string crlf = "one\r\ntwo\r\n";
const std::string lf = "one\ntwo\n";
const std::string mixed = "one\r\ntwo\nthree\r\n";
const std::string lone_cr = "one\rtwo\r\n";
const std::string cr_crlf = "one\r\r\ntwo\r\n";
const std::string with_nul = std::string("one\r\n\0two\r\n", 11);
const std::u16string wide = u"h\u00e9llo\r\nw\u00f6rld \U0001F600\r\n";

// One control byte among 100 CRLF lines of one printable byte: git does not count line ends as
// printable, so it takes this for binary.
std::string sparse_text() {
    std::string text = "\x01";
    for (int i = 0; i < 100; ++i)
        text += "x\r\n";
    return text;
}

std::vector<file_case> cases() {
    const oracle add = oracle::add;
    return {
        {"plain.crlf", "", crlf},
        {"plain.lone-cr", "", lone_cr},
        {"plain.mixed", "", mixed},
        {"plain.nul", "", with_nul},
        {"plain.empty", "", ""},
        {"plain.staged-crlf", "", crlf, "old\r\nline\r\n", add},
        {"plain.staged-lf", "", crlf, "old\nline\n", add},
        {"text.crlf", "text", crlf},
        {"text.lf", "text", lf},
        {"text.mixed", "text", mixed},
        // Only a CR before an LF goes: a lone CR stays, or the file would never match the index.
        {"text.lone-cr", "text", lone_cr},
        {"text.cr-crlf", "text", cr_crlf},
        {"text.nul", "text", with_nul},
        {"text.staged-crlf", "text", crlf, "old\r\nline\r\n", add},
        {"binary.crlf", "-text", crlf},
        {"auto.crlf", "text=auto", crlf},
        {"auto.mixed", "text=auto", mixed},
        {"auto.lone-cr", "text=auto", lone_cr},
        {"auto.nul", "text=auto", with_nul},
        {"auto.sparse", "text=auto", sparse_text()},
        {"auto.empty", "text=auto", ""},
        {"auto.staged-crlf", "text=auto", crlf, "old\r\nline\r\n", add},
        {"auto.staged-lf", "text=auto", crlf, "old\nline\n", add},
        // A staged blob whose CR is a lone one is binary to git and does not hold CRs back.
        {"auto.staged-binary", "text=auto", crlf, "old\rline\n", add},
        {"eol-crlf.crlf", "eol=crlf", crlf},
        {"eol-crlf.lone-cr", "eol=crlf", lone_cr},
        {"eol-lf.mixed", "eol=lf", mixed},
        {"binary-eol.crlf", "-text eol=crlf", crlf},
        {"auto-eol.lone-cr", "text=auto eol=crlf", lone_cr},
        {"auto-eol.crlf", "text=auto eol=lf", crlf},
        {"upper.txt", "filter=upper", "hello\r\nworld\n"},
        {"upper-text.txt", "filter=upper text", "hello\r\nworld\r\n"},
        {"no-driver.txt", "filter=nosuchdriver text", crlf},
        // A driver that fails and is not required: git and the engine both keep the bytes.
        {"flaky.txt", "filter=flaky", crlf},
        {"utf16.txt", "working-tree-encoding=UTF-16", utf16(wide, false, true)},
        {"utf16-big-endian-mark.txt", "working-tree-encoding=UTF-16", utf16(wide, true, true)},
        {"utf16-no-mark.txt", "working-tree-encoding=UTF-16", utf16(wide, false, false)},
        {"utf16-text.txt", "working-tree-encoding=UTF-16 text", utf16(wide, false, true)},
        {"utf16-empty.txt", "working-tree-encoding=UTF-16", ""},
        {"utf16le.txt", "working-tree-encoding=UTF-16LE", utf16(wide, false, false)},
        {"utf16le-with-mark.txt", "working-tree-encoding=UTF-16LE", utf16(wide, false, true)},
        {"utf16le-odd.txt", "working-tree-encoding=UTF-16LE", utf16(wide, false, false) + "x"},
        {"utf16le-cut-surrogate.txt", "working-tree-encoding=UTF-16LE", utf16(u"ab\xD83D", false, false)},
        {"utf16le-lone-surrogate.txt", "working-tree-encoding=UTF-16LE", utf16(u"a\xDC00z\n", false, false)},
        {"utf16be.txt", "working-tree-encoding=UTF-16BE", utf16(wide, true, false)},
        {"utf16le-bom.txt", "working-tree-encoding=UTF-16LE-BOM", utf16(wide, false, true)},
        {"utf16-upper.txt", "working-tree-encoding=UTF-16 filter=upper", utf16(u"abc\r\n", false, true)},
        {"latin1.txt", "working-tree-encoding=ISO-8859-1", "caf\xe9\r\n"},
        {"cp1252.txt", "working-tree-encoding=CP1252", "\x80 \x93quoted\x94\n"},
        {"cp1252-undefined.txt", "working-tree-encoding=CP1252", "a\x81z\x80\n"},
        {"gb18030.txt", "working-tree-encoding=GB18030", "\xd6\xd0\xce\xc4\r\n"},
        {"utf8.txt", "working-tree-encoding=UTF-8", "caf\xc3\xa9\r\n"},
        // git stores a link's text as it is, whatever the attributes say.
        {"link", "filter=upper text working-tree-encoding=UTF-16", "target\r\nname", nullptr, add, true},
        // The subfolder's file wins over the top-level one.
        {"sub/inner.x", "", crlf},
    };
}

std::string joined(const std::vector<std::string>& paths) {
    std::string text;
    for (const std::string& path : paths)
        text += path + "\n";
    return text;
}

// The repository with every case's file, its attributes, the staged versions and the drivers.
void build(const std::string& dir, const std::vector<file_case>& files, const std::string& scratch) {
    git_ok("", {"init", "-q", dir});
    git_ok(dir, {"config", "filter.upper.clean", "tr a-z A-Z"});
    git_ok(dir, {"config", "filter.flaky.clean", "cat >/dev/null; exit 3"});
    std::string attributes = "*.x -text\n";
    std::vector<std::string> staged_files, staged_paths;
    for (const file_case& c : files) {
        const std::string path = c.path;
        if (c.attributes[0])
            attributes += "/" + path + " " + c.attributes + "\n";
        if (c.link)
            std::filesystem::create_symlink(c.content, dir + "/" + path);
        else
            write_file(dir + "/" + path, c.content);
        if (c.staged) {
            staged_files.push_back(scratch + "/staged-" + std::to_string(staged_files.size()));
            write_file(staged_files.back(), c.staged);
            staged_paths.push_back(path);
        }
    }
    write_file(dir + "/.gitattributes", attributes);
    write_file(dir + "/sub/.gitattributes", "*.x text\n");
    const std::vector<std::string> ids = split_lines(
        git_ok(dir, {"hash-object", "-w", "--no-filters", "--stdin-paths"}, joined(staged_files)));
    std::string index_info;
    for (size_t i = 0; i < ids.size(); ++i)
        index_info += "100644 " + ids[i] + "\t" + staged_paths[i] + "\n";
    git_ok(dir, {"update-index", "--index-info"}, index_info);
}

// What git stores for each path when it adds it now, through a copy of the index so that the
// repository's own index stays as the probe saw it.
std::map<std::string, std::string> ids_git_adds(const std::string& dir, const std::vector<std::string>& paths,
                                                const std::string& index_copy) {
    std::filesystem::copy_file(dir + "/.git/index", index_copy,
                               std::filesystem::copy_options::overwrite_existing);
    std::vector<std::string> add = {"add", "--"};
    add.insert(add.end(), paths.begin(), paths.end());
    const command_output added = git_with_environment(dir, add, {"GIT_INDEX_FILE=" + index_copy});
    EXPECT_EQ(added.exit_code, 0) << added.err;
    std::vector<std::string> list = {"ls-files", "-s", "--"};
    list.insert(list.end(), paths.begin(), paths.end());
    const command_output listed = git_with_environment(dir, list, {"GIT_INDEX_FILE=" + index_copy});
    std::map<std::string, std::string> ids;
    for (const std::string& line : split_lines(listed.out)) // "mode id stage\tpath"
        ids[line.substr(line.find('\t') + 1)] = line.substr(7, 40);
    return ids;
}

void expect_matches_git(const std::string& dir, const std::vector<file_case>& files,
                        const std::string& setting, const std::string& index_copy) {
    std::vector<std::string> all, hashed, added;
    for (const file_case& c : files) {
        all.push_back(c.path);
        (c.expected_from == oracle::add ? added : hashed).push_back(c.path);
    }
    std::vector<std::string> probe_arguments = {"hash-object", dir};
    probe_arguments.insert(probe_arguments.end(), all.begin(), all.end());
    const command_output probe = repo_probe(probe_arguments);
    ASSERT_EQ(probe.exit_code, 0) << setting << ": " << probe.err;
    const std::vector<std::string> probe_ids = split_lines(probe.out);
    ASSERT_EQ(probe_ids.size(), all.size()) << setting;

    const command_output git_hashes = git(dir, {"hash-object", "--stdin-paths"}, joined(hashed));
    ASSERT_EQ(git_hashes.exit_code, 0) << setting << ": " << git_hashes.err;
    const std::vector<std::string> hash_ids = split_lines(git_hashes.out);
    ASSERT_EQ(hash_ids.size(), hashed.size()) << setting;
    std::map<std::string, std::string> expected = ids_git_adds(dir, added, index_copy);
    for (size_t i = 0; i < hashed.size(); ++i)
        expected[hashed[i]] = hash_ids[i];

    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(probe_ids[i], expected[all[i]]) << "core.autocrlf " << setting << ", " << all[i];
}

} // namespace

TEST(probe_hash_object, equals_git_for_every_attribute_and_autocrlf_setting) {
    temp_dir folder;
    const std::vector<file_case> files = cases();
    const std::string plain = folder / "plain";
    build(plain, files, folder.path());
    const std::string autocrlf_true = folder / "autocrlf-true";
    const std::string autocrlf_input = folder / "autocrlf-input";
    const auto copy_options =
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks;
    std::filesystem::copy(plain, autocrlf_true, copy_options);
    std::filesystem::copy(plain, autocrlf_input, copy_options);
    git_ok(autocrlf_true, {"config", "core.autocrlf", "true"});
    git_ok(autocrlf_input, {"config", "core.autocrlf", "input"});

    expect_matches_git(plain, files, "unset", folder / "index-copy");
    expect_matches_git(autocrlf_true, files, "true", folder / "index-copy");
    expect_matches_git(autocrlf_input, files, "input", folder / "index-copy");
}

TEST(probe_hash_object, an_unreadable_file_or_failing_required_filter_gives_the_zero_id) {
    git_repository repo;
    repo.git({"config", "filter.broken.clean", "cat >/dev/null; exit 3"});
    repo.git({"config", "filter.broken.required", "true"});
    repo.write(".gitattributes", "broken.txt filter=broken\n");
    repo.write("broken.txt", "data\n");
    repo.write("fine.txt", "data\n");
    const command_output probe =
        repo_probe({"hash-object", repo.path(), "missing.txt", "broken.txt", "fine.txt"});
    EXPECT_EQ(probe.exit_code, 1);
    const std::string zero(40, '0');
    EXPECT_EQ(probe.out, zero + "\n" + zero + "\n" + repo.git({"hash-object", "fine.txt"}));
    EXPECT_NE(probe.err.find("missing.txt"), std::string::npos);
    EXPECT_NE(probe.err.find("broken.txt"), std::string::npos);
    // git stops with an error on both; the engine's zero id makes a status show the file changed.
    EXPECT_NE(git(repo.path(), {"hash-object", "--path=broken.txt", "broken.txt"}).exit_code, 0);
    EXPECT_NE(git(repo.path(), {"hash-object", "missing.txt"}).exit_code, 0);
}
