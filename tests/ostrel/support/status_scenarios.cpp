// The status scenario generator: per family a set-up script, then steps of random changes, each
// step one shell script (one process) followed by repo_probe status and git's status.
#include "ostrel/support/status_scenarios.h"

#include "ostrel/support/status_scenario_model.h"
#include "support/git_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace status_scenarios {

// The switch has no default branch, so "?" is reached only by a value outside the listed families.
// run_scenarios puts the name into each scenario's label.
const char* family_name(family kind) {
    switch (kind) {
    case family::edits:
        return "edits";
    case family::ignores:
        return "ignores";
    case family::conflicts:
        return "conflicts";
    case family::submodules:
        return "submodules";
    case family::encodings:
        return "encodings";
    }
    return "?";
}

// Base 0 lets the variable hold decimal, hexadecimal or octal: "16" and "0x10" both give 16, while
// "010" gives 8. An unset or empty variable gives the fallback, but text that does not start with
// a number gives 0, and a value too large for 64 bits gives the largest one.
uint64_t seed_from_environment(uint64_t fallback) {
    const char* text = std::getenv("CORVANE_STATUS_SEED");
    if (!text || !*text)
        return fallback;
    return std::strtoull(text, nullptr, 0);
}

// Unset, zero, negative and non-numeric values all end up as 1, so a caller can multiply by the
// result without getting an empty run.
int scale_from_environment() {
    const char* text = std::getenv("CORVANE_STATUS_SCALE");
    const int scale = text ? std::atoi(text) : 1;
    return scale > 0 ? scale : 1;
}

namespace {

// Put in front of each generated script and of the replay text. With "set -e" the first failing
// command ends the step and shows up as its exit code, so a command that may rightly fail has to
// carry "|| true". The g wrapper fixes the first branch's name, which set_up_conflicts relies on
// when it checks out main, and allows the local file transport that adding a submodule from a
// folder needs.
const char* const script_prelude =
    "set -e\n"
    "g() { git -c init.defaultBranch=main -c protocol.file.allow=always \"$@\"; }\n";

// Files whose edits would change how other files are read (their attributes, the submodule
// list): the generator writes them in the set-up only, so that git's answer never depends on
// whether it happened to compare a file's content.
bool is_protected(const std::string& path) {
    // Only the last component counts, so "src/.gitattributes" is protected as well as the one at
    // the root. Without a slash the whole path is the name.
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name == ".gitattributes" || name == ".gitmodules";
}

// Each path gets a space in front, so the result can follow a command's "--" directly; an empty
// list gives an empty string.
std::string join_quoted(const std::vector<std::string>& paths) {
    std::string out;
    for (const std::string& path : paths)
        out += " " + shell_quote(path);
    return out;
}

// Double quotes, unlike shell_quote's single ones, let sh expand $PWD, which is the repository
// while the changes run. The result is an absolute path to something beside the repository; git
// would resolve a bare "../lib" given as a submodule's URL against the superproject's remote
// instead. The argument goes in unescaped, so pass plain names only.
std::string relative_to_folder(const std::string& path) {
    return "\"$PWD/../" + path + "\"";
}

// Declared ahead of its definition so that change_function can point to its members. The contract
// of a change: it returns false only while it has emitted nothing, which lets make_change roll
// again without leaving half a change in the script. Random numbers and serials may be used up by
// then, which is harmless, since the same seed repeats them.
class scenario;
using change_function = bool (scenario::*)();

// One row of the table. The weight is looked up with the family's enum value as index, so the
// order of the columns has to follow the order of the enum; 0 keeps a change out of a family.
struct change_choice {
    change_function make;
    int weight[5]; // edits, ignores, conflicts, submodules, encodings
};

// One temporary folder with one repository in it. The changes do not touch the disk themselves:
// they append shell lines to script_ and note the effect in model_, and the whole script runs only
// once the step is complete. Later changes in a step therefore see earlier ones through the model
// alone. After the step both status outputs are compared and the model is read afresh.
class scenario {
public:
    // root_ is built from folder_, which works because folder_ is declared before it; members are
    // initialised in the order of their declaration, not of this list.
    scenario(family kind, uint64_t seed, std::string label)
        : kind_(kind), random_(seed), seed_(seed), label_(std::move(label)), root_(folder_ / "repo") {}

    void run(int steps, run_result& result);

    // Changes available to every family.
    bool create_file();
    bool edit_same_size();
    bool edit_other_size();
    bool rewrite_identical();
    bool delete_file();
    bool remove_with_git();
    bool stage_paths();
    bool stage_tracked();
    bool edit_right_after_add();
    bool rename_staged();
    bool rename_unstaged();
    bool rename_by_add();
    bool toggle_executable();
    bool file_to_symlink();
    bool symlink_to_file();
    bool create_symlink();
    bool file_to_directory();
    bool directory_to_file();
    bool commit();
    bool restore_file();
    bool unstage_path();
    bool make_empty_directory();
    bool make_nested_repository();
    bool embed_nested_repository();
    // Ignore rules.
    bool create_ignorable_file();
    bool edit_ignore_rules();
    bool force_add_ignored();
    // Conflicts.
    bool resolve_by_add();
    bool resolve_by_remove();
    bool take_side();
    bool edit_conflicted();
    bool conclude_merge();
    bool abort_merge();
    // Submodules.
    bool submodule_edit();
    bool submodule_untracked();
    bool submodule_ignored();
    bool submodule_checkout();
    bool submodule_stage();
    bool submodule_commit_inside();
    bool submodule_stage_inside();
    bool submodule_clean();
    bool submodule_remove_directory();
    bool submodule_restore();
    bool submodule_add();
    bool submodule_remove();
    // Line ends, encodings and filters.
    bool toggle_line_ends();
    bool flip_case();
    bool renormalize();

private:
    void emit(const std::string& line) { script_ += line + "\n"; }
    void emit_parent(const std::string& path);
    // Changes that replace a work tree file should go through here rather than emit a redirection
    // of their own: this also deals with links, missing folders and the record of the new bytes.
    void write(const std::string& path, const std::string& bytes);
    std::string new_text(const std::string& path, int lines);
    std::string new_path(const std::vector<std::string>& directories, const std::vector<std::string>& names,
                         const std::vector<std::string>& extensions);
    std::string new_file_path();
    std::string new_directory_path();
    std::string extension_of(const std::string& path) const;
    std::vector<std::string> editable_files() const;
    // With `links` set, symbolic links may be chosen too; they have no content to carry over.
    std::vector<std::string> movable_files(bool links) const;
    std::vector<std::string> submodule_paths() const;
    // One checked-out submodule chosen at random; false when there is none.
    bool pick_submodule(std::string& path);

    void set_up();
    void set_up_edits();
    void set_up_ignores();
    void set_up_conflicts();
    void set_up_submodules();
    void set_up_encodings();
    void make_change();

    bool execute(const std::string& step, run_result& result);
    bool compare(const std::string& step, bool last, run_result& result);
    void fail(const std::string& step, const std::string& what, run_result& result) const;

    family kind_;
    random_source random_;
    // Kept next to random_, whose state moves on with each draw, so that fail can still print the
    // seed the scenario started from.
    uint64_t seed_;
    std::string label_;
    test_support::temp_dir folder_;
    std::string root_;
    // Exact right after compare has refreshed it and only followed by hand within a step. Where a
    // change leaves something out, the next refresh puts it right.
    tree_model model_;
    // The current step's commands without the prelude; run starts it anew for each step.
    std::string script_;
    // All steps so far, each in a subshell of its own, so that the text can be pasted and replayed
    // from the start.
    std::string history_;
    // Never reset within a scenario, so the file names, words, commit messages and folders built
    // from it stay distinct across steps.
    int serial_ = 0;
    bool stale_ = false; // the step changed the work tree beyond what the model follows
};

// Weights count relative to their own column. The edits column adds up to 84, so create_file with
// 8 is drawn in 8 of 84 rolls. A change that finds nothing to work on is rolled again, which makes
// the real shares differ from the weights.
const std::vector<change_choice>& change_table() {
    static const std::vector<change_choice> table = {
        {&scenario::create_file, {8, 6, 4, 4, 6}},
        {&scenario::edit_same_size, {8, 4, 4, 3, 8}},
        {&scenario::edit_other_size, {6, 3, 3, 3, 6}},
        {&scenario::rewrite_identical, {3, 2, 2, 2, 6}},
        {&scenario::delete_file, {4, 3, 2, 2, 3}},
        {&scenario::remove_with_git, {3, 2, 2, 2, 2}},
        {&scenario::stage_paths, {6, 4, 4, 4, 5}},
        {&scenario::stage_tracked, {2, 1, 1, 2, 2}},
        {&scenario::edit_right_after_add, {6, 2, 2, 2, 6}},
        {&scenario::rename_staged, {5, 2, 2, 2, 3}},
        {&scenario::rename_unstaged, {3, 1, 1, 1, 2}},
        {&scenario::rename_by_add, {3, 1, 1, 1, 2}},
        {&scenario::toggle_executable, {4, 1, 1, 1, 2}},
        {&scenario::file_to_symlink, {3, 1, 1, 1, 1}},
        {&scenario::symlink_to_file, {2, 1, 1, 1, 1}},
        {&scenario::create_symlink, {2, 1, 1, 1, 1}},
        {&scenario::file_to_directory, {2, 1, 1, 1, 1}},
        {&scenario::directory_to_file, {1, 1, 1, 1, 1}},
        {&scenario::commit, {3, 2, 1, 3, 3}},
        {&scenario::restore_file, {3, 1, 2, 1, 3}},
        {&scenario::unstage_path, {3, 1, 2, 1, 2}},
        {&scenario::make_empty_directory, {1, 1, 0, 0, 0}},
        {&scenario::make_nested_repository, {2, 5, 1, 1, 0}},
        {&scenario::embed_nested_repository, {1, 1, 0, 1, 0}},
        {&scenario::create_ignorable_file, {0, 10, 0, 0, 0}},
        {&scenario::edit_ignore_rules, {0, 6, 0, 0, 0}},
        {&scenario::force_add_ignored, {0, 3, 0, 0, 0}},
        {&scenario::resolve_by_add, {0, 0, 8, 0, 0}},
        {&scenario::resolve_by_remove, {0, 0, 3, 0, 0}},
        {&scenario::take_side, {0, 0, 4, 0, 0}},
        {&scenario::edit_conflicted, {0, 0, 4, 0, 0}},
        {&scenario::conclude_merge, {0, 0, 2, 0, 0}},
        {&scenario::abort_merge, {0, 0, 1, 0, 0}},
        {&scenario::submodule_edit, {0, 0, 0, 6, 0}},
        {&scenario::submodule_untracked, {0, 0, 0, 5, 0}},
        {&scenario::submodule_ignored, {0, 0, 0, 3, 0}},
        {&scenario::submodule_checkout, {0, 0, 0, 5, 0}},
        {&scenario::submodule_stage, {0, 0, 0, 4, 0}},
        {&scenario::submodule_commit_inside, {0, 0, 0, 3, 0}},
        {&scenario::submodule_stage_inside, {0, 0, 0, 3, 0}},
        {&scenario::submodule_clean, {0, 0, 0, 3, 0}},
        {&scenario::submodule_remove_directory, {0, 0, 0, 2, 0}},
        {&scenario::submodule_restore, {0, 0, 0, 2, 0}},
        {&scenario::submodule_add, {0, 0, 0, 1, 0}},
        {&scenario::submodule_remove, {0, 0, 0, 1, 0}},
        {&scenario::toggle_line_ends, {0, 0, 0, 0, 8}},
        {&scenario::flip_case, {0, 0, 0, 0, 4}},
        {&scenario::renormalize, {0, 0, 0, 0, 1}},
    };
    return table;
}

// ---- small helpers ----

void scenario::emit_parent(const std::string& path) {
    // A path at the root needs no folder, and one the model already knows needs no command.
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return;
    const std::string directory = path.substr(0, slash);
    if (model_.directories.count(directory))
        return;
    emit("mkdir -p " + shell_quote(directory));
    // mkdir -p makes the folders in between too, so each of them goes into the model. For
    // "deep/er/est" the loop adds "deep" and "deep/er", and the line after it adds the full path.
    for (size_t at = directory.find('/'); at != std::string::npos; at = directory.find('/', at + 1))
        model_.directories.insert(directory.substr(0, at));
    model_.directories.insert(directory);
}

// Replaces or creates a file and records its bytes, which tree_model::content hands to later
// changes in the same step while the disk still holds the old ones.
void scenario::write(const std::string& path, const std::string& bytes) {
    auto existing = model_.files.find(path);
    if (existing != model_.files.end() && existing->second == 'l') {
        // A redirection follows a symbolic link and would change or create its target, so the link
        // has to go first. Erasing its entry also lets the emplace below record a regular file.
        emit("rm -f -- " + shell_quote(path));
        model_.files.erase(existing);
    }
    emit_parent(path);
    emit(printf_bytes(bytes) + " > " + shell_quote(path));
    // emplace leaves an existing entry alone, which is what an executable needs: the redirection
    // keeps the file's mode, so an 'x' has to stay an 'x'.
    model_.files.emplace(path, 'f');
    model_.written[path] = bytes;
}

// The growing serial goes into the tag, so two files made in one scenario do not start from the
// same words and cannot be taken for a rename of each other by accident.
std::string scenario::new_text(const std::string& path, int lines) {
    return encode_content(random_, kind_of_path(path),
                          make_text(random_, "f" + std::to_string(++serial_), lines));
}

// The dot counts only inside the last component and not as its first character: "src/a.txt" gives
// ".txt", while "a.b/file", ".gitignore" and "src/.gitignore" give "". In the last case the slash
// is at 3 and the dot at 4, which the slash + 1 test rejects.
std::string scenario::extension_of(const std::string& path) const {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || dot == 0 || (slash != std::string::npos && dot <= slash + 1))
        return "";
    return path.substr(dot);
}

// Draws until the model says the path is free, at most 20 times, and returns an empty string when
// none was; callers must check for that before they emit anything.
std::string scenario::new_path(const std::vector<std::string>& directories,
                               const std::vector<std::string>& names,
                               const std::vector<std::string>& extensions) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        std::string directory;
        // About 35 in 100 draws take a folder that exists already, the next 35 one from the
        // caller's list, and the rest the root. While no folder exists, the first share goes to
        // the list as well.
        const uint32_t where = random_.below(100);
        if (where < 35 && !model_.directories.empty())
            directory = random_.pick(model_.directories);
        else if (where < 70)
            directory = random_.pick(directories);
        std::string name = random_.pick(names);
        // The number makes a clash unlikely. The 30 in 100 names without one are wanted too: they
        // can bring back a path that was deleted earlier or match a rule such as "!keep.log"
        // exactly.
        if (random_.chance(70))
            name += std::to_string(++serial_);
        name += random_.pick(extensions);
        const std::string path = directory.empty() ? name : directory + "/" + name;
        if (model_.free_path(path))
            return path;
    }
    return "";
}

std::string scenario::new_file_path() {
    static const std::vector<std::string> plain_directories = {"",    "src",         "src/core",   "docs",
                                                               "a b", "caf\xc3\xa9", "deep/er/est"};
    static const std::vector<std::string> plain_names = {"file",       "notes",       "main", "readme",
                                                         "with space", "caf\xc3\xa9", "x"};
    // Names that need care on the way: tab, quote, backslash and line feed are quoted in git's
    // porcelain output, "*" and "#" mean something in ignore files, and a leading dash looks like
    // an option, which is why the commands here put "--" before a path.
    static const std::vector<std::string> odd_names = {"tab\there", "quo\"te", "back\\slash", "new\nline",
                                                       "star*",     "-dash",   "#hash"};
    static const std::vector<std::string> plain_extensions = {".txt", ".c", ".h", "", ".md"};
    // Chosen to meet the patterns of set_up_ignores and edit_ignore_rules, so that a new file is
    // often ignored, or ignored and then brought back by a "!" rule.
    static const std::vector<std::string> ignore_directories = {
        "", "build", "tmp1", "tmp-keep", "src/build", "logs", "out", "docs/gen", "src"};
    static const std::vector<std::string> ignore_extensions = {".txt", ".log", ".o", ".tmp", ".gen", ""};
    static const std::vector<std::string> encoding_extensions = {".crlf", ".auto", ".u16", ".u16le", ".u16be",
                                                                 ".up",   ".raw",  ".bin", ".txt"};
    // About one path in twenty gets an odd name, whichever the family.
    const std::vector<std::string>& names = random_.chance(5) ? odd_names : plain_names;
    switch (kind_) {
    case family::ignores:
        return new_path(ignore_directories, names, ignore_extensions);
    case family::encodings:
        return new_path(plain_directories, names, encoding_extensions);
    default:
        return new_path(plain_directories, names, plain_extensions);
    }
}

// Goes through new_path with an empty extension, so the result is a free path as well, and empty
// when none was found.
std::string scenario::new_directory_path() {
    static const std::vector<std::string> parents = {"", "src", "docs", "build", "fresh", "fresh/er"};
    static const std::vector<std::string> names = {"nested", "inner", "module", "vendor"};
    return new_path(parents, names, {""});
}

// Leaves out four groups: links, whose content is a target; protected files; conflicted files,
// which have changes of their own; and renamed files, whose content has to stay as it was for the
// rename to be detected the same way on both sides.
std::vector<std::string> scenario::editable_files() const {
    std::vector<std::string> out;
    for (const auto& [path, kind] : model_.files)
        if (kind != 'l' && !is_protected(path) && !model_.conflicted.count(path) &&
            !model_.renamed.count(path))
            out.push_back(path);
    return out;
}

std::vector<std::string> scenario::submodule_paths() const {
    std::vector<std::string> out;
    for (const std::string& path : model_.submodules)
        if (model_.nested.count(path))
            out.push_back(path);
    return out;
}

bool scenario::pick_submodule(std::string& path) {
    const auto paths = submodule_paths();
    if (paths.empty())
        return false;
    path = random_.pick(paths);
    return true;
}

// ---- changes every family makes ----

bool scenario::create_file() {
    const std::string path = new_file_path();
    if (path.empty())
        return false;
    // Out of 100, 4 files are empty, 4 have one line and the rest 3 to 14 lines. The empty and the
    // one-line ones are there for the edges of content comparison.
    const uint32_t size = random_.below(100);
    write(path, new_text(path, size < 4 ? 0 : size < 8 ? 1 : 3 + static_cast<int>(random_.below(12))));
    return true;
}

// An edit that a comparison of sizes cannot notice. When the file has no letter that could be
// replaced, the bytes come back unchanged and the change gives up, so another one is rolled.
bool scenario::edit_same_size() {
    const auto files = editable_files();
    if (files.empty())
        return false;
    const std::string& path = random_.pick(files);
    const std::string before = model_.content(root_, path);
    const std::string after = same_size_edit(random_, before, false);
    if (after == before)
        return false;
    write(path, after);
    return true;
}

bool scenario::edit_other_size() {
    const auto files = editable_files();
    if (files.empty())
        return false;
    const std::string& path = random_.pick(files);
    const std::string before = model_.content(root_, path);
    const content_kind kind = kind_of_path(path);
    std::string after;
    // Cuts the end off instead of adding to it. UTF-16 kinds lose two bytes so that the rest still
    // consists of whole units, and the size test keeps the file from becoming empty.
    if (random_.chance(30) && before.size() > 2) {
        after = before.substr(0, before.size() - (kind == content_kind::utf16_bom ||
                                                          kind == content_kind::utf16_le ||
                                                          kind == content_kind::utf16_be
                                                      ? 2
                                                      : 1));
    } else {
        after = append_line(kind, before, "added " + std::to_string(++serial_));
    }
    write(path, after);
    return true;
}

// The file looks touched but its content is the same, so a status that trusts the stat data alone
// would report a change that is not there. One half rewrites the file in place. The other swaps in
// a copy made outside the repository, where an untracked file cannot appear; cp -p keeps the mode,
// so the model's entry stays right.
bool scenario::rewrite_identical() {
    const auto files = editable_files();
    if (files.empty())
        return false;
    const std::string& path = random_.pick(files);
    if (random_.chance(50)) {
        write(path, model_.content(root_, path));
    } else {
        // A new inode with the same bytes: every stat field but the size changes.
        emit("cp -p -- " + shell_quote(path) + " ../copy");
        emit("mv -- ../copy " + shell_quote(path));
    }
    return true;
}

// Takes any unprotected entry, be it tracked, untracked, conflicted or a link. The index is left
// alone, so a tracked path shows as deleted in the work tree.
bool scenario::delete_file() {
    if (model_.files.empty())
        return false;
    std::vector<std::string> candidates;
    for (const auto& [path, kind] : model_.files)
        if (!is_protected(path))
            candidates.push_back(path);
    if (candidates.empty())
        return false;
    const std::string path = random_.pick(candidates);
    emit("rm -f -- " + shell_quote(path));
    model_.forget_file(path);
    return true;
}

bool scenario::remove_with_git() {
    std::vector<std::string> candidates;
    for (const std::string& path : model_.tracked_paths())
        if (!is_protected(path))
            candidates.push_back(path);
    if (candidates.empty())
        return false;
    const std::string path = random_.pick(candidates);
    // With --cached the file stays on disk and turns untracked or ignored, so only the index entry
    // leaves the model; otherwise both go. The -f is needed because git refuses to remove a path
    // whose content differs from the index or HEAD.
    const bool cached = random_.chance(40);
    emit(std::string("g rm -q -f ") + (cached ? "--cached " : "") + "-- " + shell_quote(path));
    model_.index.erase(path);
    if (!cached)
        model_.forget_file(path);
    return true;
}

bool scenario::stage_paths() {
    std::vector<std::string> candidates = model_.untracked_files();
    for (const std::string& path : model_.tracked_paths())
        candidates.push_back(path);
    if (candidates.empty())
        return false;
    std::vector<std::string> chosen;
    // One to three draws. A repeated draw is dropped, and so is a path that is no longer in the
    // work tree, since naming a missing file to git add can fail and would end the script.
    for (uint32_t n = 1 + random_.below(3); n > 0; --n) {
        const std::string& path = random_.pick(candidates);
        if (model_.files.count(path) && std::find(chosen.begin(), chosen.end(), path) == chosen.end())
            chosen.push_back(path);
    }
    if (chosen.empty())
        return false;
    // -f: git refuses to add even a tracked file when its folder is ignored.
    emit("g add -f --" + join_quoted(chosen));
    for (const std::string& path : chosen) {
        model_.index.insert(path);
        model_.untracked.erase(path);
    }
    return true;
}

// Adding with -u touches only what the index already knows, so untracked files stay as they are.
// It works with nothing to do as well, which is why this change never returns false.
bool scenario::stage_tracked() {
    emit("g add -u");
    model_.stage_tracked();
    return true;
}

// Aims at the moment when the index entry and the file carry the same time stamp and size but
// different bytes. Half of the time new bytes are written before the add as well, so that the add
// has to store a new blob instead of meeting an unchanged one.
bool scenario::edit_right_after_add() {
    std::vector<std::string> candidates;
    for (const std::string& path : editable_files())
        if (model_.index.count(path) || model_.untracked.count(path))
            candidates.push_back(path);
    if (candidates.empty())
        return false;
    const std::string path = random_.pick(candidates);
    const std::string before = model_.content(root_, path);
    std::string staged = before;
    if (random_.chance(50))
        staged = same_size_edit(random_, before, false);
    const std::string after = same_size_edit(random_, staged, false);
    // One line, no pause: the edit lands in the same clock tick as the index write, with the
    // same size, so only the racy-timestamp rule can see it.
    std::string line;
    if (staged != before)
        line = printf_bytes(staged) + " > " + shell_quote(path) + "; ";
    line += "g add -f -- " + shell_quote(path) + "; " + printf_bytes(after) + " > " + shell_quote(path);
    emit(line);
    // The index holds `staged` while the file holds `after`; the model keeps only the file's
    // bytes, so a later edit in this step builds on what is really in the work tree.
    model_.written[path] = after;
    model_.index.insert(path);
    model_.untracked.erase(path);
    return true;
}

// Unchanged files (the work tree, the index and HEAD agree): moving one makes an exact rename,
// which every detector pairs, and it stays one when the moved file is staged again later.
std::vector<std::string> scenario::movable_files(bool links) const {
    std::vector<std::string> out;
    for (const std::string& path : links ? model_.tracked_paths() : model_.tracked_files())
        if (!is_protected(path) && !model_.renamed.count(path) && !model_.written.count(path) &&
            !model_.listed.count(path) && path.compare(0, 6, "legacy") != 0)
            out.push_back(path);
    return out;
}

// Shows as a rename in the index. The kind and the bytes are read before forget_file drops the old
// path, and the bytes are recorded under the new name because the file is not there on disk until
// the script runs.
bool scenario::rename_staged() {
    const std::vector<std::string> candidates = movable_files(true);
    if (candidates.empty())
        return false;
    const std::string from = random_.pick(candidates);
    // The same extension keeps the same attributes, so the moved stat data stays valid.
    std::string to = new_path({"", "src", "moved", "docs/moved"}, {"renamed", "moved"}, {extension_of(from)});
    if (to.empty())
        return false;
    emit_parent(to);
    emit("g mv -- " + shell_quote(from) + " " + shell_quote(to));
    const char kind = model_.files[from];
    const std::string content = kind == 'l' ? "" : model_.content(root_, from);
    model_.forget_file(from);
    model_.index.erase(from);
    model_.files[to] = kind;
    model_.index.insert(to);
    model_.renamed.insert(to);
    if (kind != 'l') {
        model_.written[to] = content;
        // A light edit keeps the pair similar enough to stay a rename for any detector.
        if (random_.chance(40) && count_lines(kind_of_path(to), content) >= 8)
            write(to, append_line(kind_of_path(to), content, "after the move " + std::to_string(++serial_)));
    }
    return true;
}

// Only the work tree moves: the index keeps the old path, which turns up as deleted, while the new
// one is untracked or ignored. That is why the model's index is not touched here.
bool scenario::rename_unstaged() {
    const auto files = movable_files(false);
    if (files.empty())
        return false;
    const std::string from = random_.pick(files);
    const std::string to = new_path({"", "src", "moved"}, {"renamed", "moved"}, {extension_of(from)});
    if (to.empty())
        return false;
    emit_parent(to);
    emit("mv -- " + shell_quote(from) + " " + shell_quote(to));
    const std::string content = model_.content(root_, from);
    model_.files[to] = model_.files[from];
    model_.forget_file(from);
    model_.written[to] = content;
    model_.renamed.insert(to);
    return true;
}

bool scenario::rename_by_add() {
    const std::vector<std::string> candidates = movable_files(false);
    if (candidates.empty())
        return false;
    const std::string from = random_.pick(candidates);
    const std::string to = new_path({"", "src", "moved"}, {"renamed", "moved"}, {extension_of(from)});
    if (to.empty())
        return false;
    emit_parent(to);
    emit("mv -- " + shell_quote(from) + " " + shell_quote(to));
    // -A records the old path's removal along with the new file, and -f gets past an ignore rule
    // that matches the new place. The index ends up as after git mv, but git had to read the file
    // anew instead of moving its entry.
    emit("g add -f -A -- " + shell_quote(from) + " " + shell_quote(to));
    const std::string content = model_.content(root_, from);
    model_.files[to] = model_.files[from];
    model_.forget_file(from);
    model_.index.erase(from);
    model_.index.insert(to);
    model_.written[to] = content;
    model_.renamed.insert(to);
    return true;
}

bool scenario::toggle_executable() {
    const auto files = editable_files();
    if (files.empty())
        return false;
    const std::string& path = random_.pick(files);
    // A reference into the model, so flipping it below records the change. The content and
    // model_.written stay as they are, since only the mode moves.
    char& kind = model_.files[path];
    emit(std::string("chmod ") + (kind == 'x' ? "a-x -- " : "u+x -- ") + shell_quote(path));
    kind = kind == 'x' ? 'f' : 'x';
    return true;
}

namespace {

// Half of the time, if there is one, a neighbour in the same folder, else a target that is
// missing, a folder or absolute. For "src/a.txt" the folder is "src/", so "src/b.txt" gives
// "b.txt", while "src/core/c.txt" is skipped for its second slash. At the root the prefix is empty
// and matches everything, and the slash test alone picks the neighbours.
std::string link_target(random_source& random, const std::string& path,
                        const std::map<std::string, char>& files) {
    const size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::vector<std::string> siblings;
    for (const auto& [other, kind] : files)
        if (other != path && other.compare(0, directory.size(), directory) == 0 &&
            other.find('/', directory.size()) == std::string::npos)
            siblings.push_back(other.substr(directory.size()));
    if (!siblings.empty() && random.chance(50))
        return random.pick(siblings);
    static const std::vector<std::string> others = {"nowhere", "../up/there", ".", "/tmp"};
    return random.pick(others);
}

} // namespace

// The index is left alone, so a tracked path shows as a change of type. The bytes this step may
// have written are dropped, since the path no longer holds them.
bool scenario::file_to_symlink() {
    const auto files = editable_files();
    if (files.empty())
        return false;
    const std::string path = random_.pick(files);
    emit("rm -f -- " + shell_quote(path));
    emit("ln -s -- " + shell_quote(link_target(random_, path, model_.files)) + " " + shell_quote(path));
    model_.written.erase(path);
    model_.files[path] = 'l';
    return true;
}

// Goes through write, which removes the link first and so leaves its target as it was. A link that
// was committed shows as a change of type from the other direction.
bool scenario::symlink_to_file() {
    std::vector<std::string> links;
    for (const auto& [path, kind] : model_.files)
        if (kind == 'l')
            links.push_back(path);
    if (links.empty())
        return false;
    const std::string path = random_.pick(links);
    write(path, new_text(path, 1 + static_cast<int>(random_.below(4))));
    return true;
}

bool scenario::create_symlink() {
    const std::string path = new_file_path();
    if (path.empty())
        return false;
    emit_parent(path);
    emit("ln -s -- " + shell_quote(link_target(random_, path, model_.files)) + " " + shell_quote(path));
    model_.files[path] = 'l';
    return true;
}

bool scenario::file_to_directory() {
    std::vector<std::string> candidates;
    for (const std::string& path : model_.tracked_paths())
        if (!is_protected(path))
            candidates.push_back(path);
    if (candidates.empty())
        return false;
    const std::string path = random_.pick(candidates);
    // Left empty: git would list files in it as untracked, the engine does not enter it.
    emit("rm -f -- " + shell_quote(path));
    emit("mkdir -- " + shell_quote(path));
    model_.forget_file(path);
    model_.directories.insert(path);
    return true;
}

// Covers tracked files that vanish below a path that is now a file. The new file has the folder's
// name, so the folder's extension, if any, decides its encoding.
bool scenario::directory_to_file() {
    std::vector<std::string> candidates;
    for (const std::string& directory : model_.directories) {
        // The slash keeps siblings apart: "src/" matches "src/core" but not "src2/x".
        const std::string prefix = directory + "/";
        // Set for more than repositories: a conflicted path, a submodule entry or a protected file
        // below the folder also rules it out, because removing those would break what the other
        // changes and the attributes depend on.
        bool holds_repository = false;
        for (const std::string& nested : model_.nested)
            holds_repository |= nested.compare(0, prefix.size(), prefix) == 0;
        for (const std::string& path : model_.conflicted)
            holds_repository |= path.compare(0, prefix.size(), prefix) == 0;
        for (const std::string& path : model_.gitlinks)
            holds_repository |= path.compare(0, prefix.size(), prefix) == 0;
        for (const auto& [path, kind] : model_.files)
            holds_repository |= path.compare(0, prefix.size(), prefix) == 0 && is_protected(path);
        if (!holds_repository)
            candidates.push_back(directory);
    }
    if (candidates.empty())
        return false;
    const std::string directory = random_.pick(candidates);
    emit("rm -rf -- " + shell_quote(directory));
    model_.remove_directory(directory);
    write(directory, new_text(directory, 2));
    return true;
}

// With nothing staged or with conflicts left git commit fails, which is an ordinary outcome here,
// hence "|| true". The -a form also stages the changes of tracked files, so the model's index has
// to follow.
bool scenario::commit() {
    const std::string message = "'step " + std::to_string(++serial_) + "'";
    if (random_.chance(40)) {
        emit("g commit -q -a -m " + message + " || true");
        model_.stage_tracked();
    } else
        emit("g commit -q -m " + message + " || true");
    return true;
}

// Brings the file back from the index, not from HEAD. A missing file is a candidate only if
// nothing has taken its place or stands above it. Its kind is noted as a plain file until the next
// refresh finds out whether it is executable or a link.
bool scenario::restore_file() {
    std::vector<std::string> candidates;
    for (const std::string& path : model_.index)
        if (!is_protected(path) && !model_.gitlinks.count(path) &&
            (model_.files.count(path) || model_.free_path(path)))
            candidates.push_back(path);
    if (candidates.empty())
        return false;
    const std::string path = random_.pick(candidates);
    emit("g checkout -q -- " + shell_quote(path));
    model_.written.erase(path);
    model_.files.emplace(path, 'f');
    return true;
}

bool scenario::unstage_path() {
    std::vector<std::string> candidates;
    for (const std::string& path : model_.index)
        if (!is_protected(path) && !model_.gitlinks.count(path))
            candidates.push_back(path);
    if (candidates.empty())
        return false;
    const std::string path = random_.pick(candidates);
    emit("g reset -q -- " + shell_quote(path));
    model_.index.erase(path); // gone from the index when HEAD does not have it
    return true;
}

// Git does not report empty folders, so this change should leave the status as it was.
bool scenario::make_empty_directory() {
    const std::string path = new_directory_path();
    if (path.empty())
        return false;
    emit("mkdir -p " + shell_quote(path));
    model_.directories.insert(path);
    return true;
}

// A repository the outer one does not know. Shape 0 is empty, 1 has an untracked file, 2 has a
// commit, and 3 has a commit and keeps its git directory beside the outer repository, so that its
// ".git" is a file rather than a folder. The shapes with a commit are remembered, because only
// those can be embedded later.
bool scenario::make_nested_repository() {
    const std::string path = new_directory_path();
    if (path.empty())
        return false;
    emit_parent(path);
    const uint32_t shape = random_.below(4);
    if (shape == 3)
        emit("g init -q --separate-git-dir " + relative_to_folder("sep" + std::to_string(++serial_)) + " " +
             shell_quote(path));
    else
        emit("g init -q " + shell_quote(path));
    if (shape >= 1) {
        const std::string file = path + "/inside.txt";
        emit(printf_bytes(make_text(random_, "n" + std::to_string(++serial_), 2)) + " > " +
             shell_quote(file));
    }
    if (shape == 2 || shape == 3) {
        emit("g -C " + shell_quote(path) + " add inside.txt && g -C " + shell_quote(path) +
             " commit -q -m inner");
        model_.nested_with_commit.insert(path);
    }
    model_.nested.insert(path);
    return true;
}

// Adding a nested repository's folder stores its HEAD commit as a submodule entry without any
// .gitmodules line. That needs a commit to exist, hence the candidates. The redirection only hides
// git's advice about embedded repositories; a failure still ends the script.
bool scenario::embed_nested_repository() {
    std::vector<std::string> candidates;
    for (const std::string& path : model_.nested_with_commit)
        if (!model_.gitlinks.count(path) && !model_.submodules.count(path))
            candidates.push_back(path);
    if (candidates.empty())
        return false;
    const std::string path = random_.pick(candidates);
    emit("g add -f -- " + shell_quote(path) + " 2>/dev/null");
    model_.gitlinks.insert(path);
    model_.index.insert(path);
    return true;
}

// ---- ignore rules ----

bool scenario::create_ignorable_file() {
    static const std::vector<std::string> directories = {"",     "build",    "tmp1", "tmp-keep", "src/build",
                                                         "logs", "docs/gen", "src",  "src/core", "out"};
    static const std::vector<std::string> names = {"keep", "important", "trace", "object", "x"};
    static const std::vector<std::string> extensions = {".log", ".o", ".tmp", ".gen", ".txt"};
    const std::string path = new_path(directories, names, extensions);
    if (path.empty())
        return false;
    write(path, new_text(path, 1 + static_cast<int>(random_.below(3))));
    return true;
}

bool scenario::edit_ignore_rules() {
    static const std::vector<std::string> rules = {
        "*.log",      "!keep.log",     "*.o",        "!important*.o", "build/", "/out/",       "tmp*/",
        "!tmp-keep/", "docs/**/*.gen", "!docs/gen/", "*.tmp",         "!*.txt", "src/*",       "!src/core/",
        "nested*/",   "\\#hash*",      "x*",         "!x1*",          "/*.gen", "logs",        "**/build",
        "*",          "!*/",           "deep/",      "!/src/build/",  "a b/",   "caf\xc3\xa9*"};
    std::vector<std::string> targets = {".gitignore", ".git/info/exclude"};
    for (const std::string& directory : model_.directories)
        targets.push_back(directory + "/.gitignore");
    const std::string target = random_.pick(targets);
    // A target that exists is edited and a free path gets a new file; anything else, such as a
    // path below a nested repository, is turned down. The exclude file lies in .git, outside the
    // model's files, so it is let through by name.
    if (target != ".git/info/exclude" && !model_.free_path(target) && !model_.files.count(target))
        return false;
    std::string content;
    if (model_.files.count(target) || target == ".git/info/exclude")
        content = model_.content(root_, target);
    // Mostly new rules; sometimes one line goes.
    if (random_.chance(25) && !content.empty()) {
        std::vector<std::string> lines;
        for (size_t start = 0; start < content.size();) {
            // A last line without a line feed counts too: "a\nb" splits into "a" and "b". The
            // content is not empty at this point, so there is at least one line to erase, and the
            // rebuilt text ends with a line feed.
            size_t end = content.find('\n', start);
            if (end == std::string::npos)
                end = content.size();
            lines.push_back(content.substr(start, end - start));
            start = end + 1;
        }
        lines.erase(lines.begin() + random_.below(static_cast<uint32_t>(lines.size())));
        content.clear();
        for (const std::string& line : lines)
            content += line + "\n";
    } else {
        // One or two rules go to the end, where they win over earlier ones in the same file. The
        // same rule may come twice.
        for (uint32_t n = 1 + random_.below(2); n > 0; --n)
            content += random_.pick(rules) + "\n";
    }
    if (target == ".git/info/exclude") {
        emit(printf_bytes(content) + " > .git/info/exclude");
        model_.written[target] = content;
    } else {
        write(target, content);
    }
    return true;
}

// Files written in this step are skipped: whether a path is ignored is only known from the last
// status, which has not seen them.
bool scenario::force_add_ignored() {
    std::vector<std::string> candidates;
    for (const std::string& path : model_.ignored_files())
        if (model_.written.find(path) == model_.written.end())
            candidates.push_back(path);
    if (candidates.empty())
        return false;
    const std::string path = random_.pick(candidates);
    emit("g add -f -- " + shell_quote(path));
    model_.index.insert(path);
    return true;
}

// ---- conflicts ----

bool scenario::resolve_by_add() {
    if (model_.conflicted.empty())
        return false;
    // A copy, not a reference: the path is erased from this very set further down and is still
    // needed after that.
    const std::string path = random_.pick(model_.conflicted);
    // A regular file gets new content before it is added, a link is staged as it is, and a path
    // without a file is resolved by removing its entries.
    if (model_.files.count(path) && model_.files[path] != 'l') {
        model_.conflicted.erase(path);
        write(path, new_text(path, 4));
        emit("g add -- " + shell_quote(path));
    } else if (model_.files.count(path)) {
        emit("g add -- " + shell_quote(path));
    } else {
        emit("g rm -q -- " + shell_quote(path));
    }
    model_.conflicted.erase(path);
    return true;
}

bool scenario::resolve_by_remove() {
    if (model_.conflicted.empty())
        return false;
    const std::string path = random_.pick(model_.conflicted);
    emit("g rm -q -f -- " + shell_quote(path));
    model_.conflicted.erase(path);
    model_.forget_file(path);
    return true;
}

// Puts one side's version into the work tree while the entry stays conflicted. Git fails when the
// chosen side has no version of the path, for instance after a deletion, so the failure is
// swallowed. Whichever way it goes, the bytes recorded for this step can no longer be relied on.
bool scenario::take_side() {
    if (model_.conflicted.empty())
        return false;
    const std::string path = random_.pick(model_.conflicted);
    if (!model_.free_path(path) && !model_.files.count(path))
        return false;
    emit(std::string("g checkout -q ") + (random_.chance(50) ? "--ours" : "--theirs") + " -- " +
         shell_quote(path) + " 2>/dev/null || true");
    model_.written.erase(path);
    return true;
}

bool scenario::edit_conflicted() {
    std::vector<std::string> candidates;
    for (const std::string& path : model_.conflicted)
        if (model_.files.count(path) && model_.files[path] != 'l')
            candidates.push_back(path);
    if (candidates.empty())
        return false;
    const std::string path = random_.pick(candidates);
    const std::string content = model_.content(root_, path);
    emit(printf_bytes(append_line(kind_of_path(path), content, "edited while conflicted")) + " > " +
         shell_quote(path));
    model_.written.erase(path);
    return true;
}

// Succeeds only once no conflict is left; until then git refuses, the script carries on, and the
// status has to stay the same.
bool scenario::conclude_merge() {
    if (!model_.merging)
        return false;
    emit("g commit -q --no-edit 2>/dev/null || true");
    return true;
}

bool scenario::abort_merge() {
    // Declines half of the time on top of its low weight, because an abort ends the conflicts that
    // the rest of the scenario is about.
    if (!model_.merging || random_.chance(50))
        return false;
    emit("g merge --abort 2>/dev/null || true");
    model_.conflicted.clear();
    // The abort may bring back or remove many files at once. Rather than guess them, the flag
    // makes make_change skip the rest of the step, and the refresh afterwards reads the result
    // from disk.
    stale_ = true;
    return true;
}

// ---- submodules ----

bool scenario::submodule_edit() {
    std::string submodule;
    if (!pick_submodule(submodule))
        return false;
    emit("printf 'more\\n' >> " + shell_quote(submodule + "/lib.txt"));
    return true;
}

bool scenario::submodule_untracked() {
    std::string submodule;
    if (!pick_submodule(submodule))
        return false;
    emit("printf 'new\\n' > " + shell_quote(submodule + "/new" + std::to_string(++serial_) + ".txt"));
    return true;
}

// The library's own .gitignore holds "*.log", so this file should not make the submodule look
// changed.
bool scenario::submodule_ignored() {
    std::string submodule;
    if (!pick_submodule(submodule))
        return false;
    emit("printf 'log\\n' > " + shell_quote(submodule + "/trace" + std::to_string(++serial_) + ".log"));
    return true;
}

// The tags come from set_up_submodules. Moving to one other than the recorded commit shows as new
// commits, and -f throws away edits of tracked files that would block the checkout.
bool scenario::submodule_checkout() {
    std::string submodule;
    if (!pick_submodule(submodule))
        return false;
    static const std::vector<std::string> versions = {"v1", "v2", "v3"};
    emit("g -C " + shell_quote(submodule) + " checkout -q -f " + random_.pick(versions));
    return true;
}

// Records the submodule's current commit in the outer index. Uncommitted edits inside are not
// covered by that and go on showing.
bool scenario::submodule_stage() {
    std::string submodule;
    if (!pick_submodule(submodule))
        return false;
    emit("g add -- " + shell_quote(submodule));
    return true;
}

// The serial makes the line new each time, so there is something to commit. The quoted path can be
// joined with "/lib.txt" outside the quotes, as sh takes both pieces as one word.
bool scenario::submodule_commit_inside() {
    std::string submodule;
    if (!pick_submodule(submodule))
        return false;
    const std::string path = shell_quote(submodule);
    emit("printf 'inner %d\\n' " + std::to_string(++serial_) + " >> " + path + "/lib.txt");
    emit("g -C " + path + " commit -q -a -m inner");
    return true;
}

bool scenario::submodule_stage_inside() {
    std::string submodule;
    if (!pick_submodule(submodule))
        return false;
    emit("g -C " + shell_quote(submodule) + " add -A");
    return true;
}

// Clears edits and untracked files but not the ignored ones, since clean runs without -x. The
// checked-out commit stays, so a submodule that was moved still shows new commits.
bool scenario::submodule_clean() {
    std::string submodule;
    if (!pick_submodule(submodule))
        return false;
    const std::string path = shell_quote(submodule);
    emit("g -C " + path + " reset -q --hard && g -C " + path + " clean -q -f -d");
    return true;
}

// Only the checkout goes. The submodule entry and the generator's own record stay, which is what
// submodule_restore looks for.
bool scenario::submodule_remove_directory() {
    std::string submodule;
    if (!pick_submodule(submodule))
        return false;
    const std::string path = submodule;
    emit("rm -rf -- " + shell_quote(path));
    model_.nested.erase(path);
    return true;
}

// Needs a submodule that is still in the index, has no checkout, and whose place was not taken by
// a file or folder in the meantime.
bool scenario::submodule_restore() {
    std::vector<std::string> missing;
    for (const std::string& path : model_.submodules)
        if (!model_.nested.count(path) && model_.gitlinks.count(path) && !model_.files.count(path) &&
            !model_.directories.count(path))
            missing.push_back(path);
    if (missing.empty())
        return false;
    const std::string path = random_.pick(missing);
    emit("g submodule update -q --init -- " + shell_quote(path));
    model_.nested.insert(path);
    return true;
}

bool scenario::submodule_add() {
    static const std::vector<std::string> parents = {"", "mods", "src"};
    const std::string path = new_path(parents, {"lib", "module"}, {""});
    if (path.empty())
        return false;
    // At a commit of its own: git would pair a removed submodule and an added one at the same
    // commit as a rename, which the engine never does.
    emit("g -C ../lib commit -q --allow-empty -m 'for " + std::to_string(++serial_) + "'");
    emit("g submodule add -q " + relative_to_folder("lib") + " " + shell_quote(path));
    model_.submodules.insert(path);
    model_.nested.insert(path);
    model_.gitlinks.insert(path);
    model_.index.insert(path);
    return true;
}

// The path leaves all four sets together, so no later change takes it for a submodule, not even
// submodule_restore.
bool scenario::submodule_remove() {
    std::vector<std::string> candidates;
    for (const std::string& path : model_.submodules)
        if (model_.gitlinks.count(path))
            candidates.push_back(path);
    if (candidates.empty())
        return false;
    const std::string path = random_.pick(candidates);
    emit("g rm -q -f -- " + shell_quote(path));
    model_.gitlinks.erase(path);
    model_.index.erase(path);
    model_.nested.erase(path);
    model_.submodules.erase(path);
    return true;
}

// ---- line ends, encodings, filters ----

bool scenario::toggle_line_ends() {
    std::vector<std::string> candidates;
    for (const std::string& path : editable_files()) {
        // Not the filtered kind: the engine never decides a filtered file by its size, git does.
        const content_kind kind = kind_of_path(path);
        if (kind != content_kind::binary && kind != content_kind::utf16_le &&
            kind != content_kind::utf16_be && kind != content_kind::upper)
            candidates.push_back(path);
    }
    if (candidates.empty())
        return false;
    const std::string path = random_.pick(candidates);
    const std::string before = model_.content(root_, path);
    std::string after;
    if (kind_of_path(path) == content_kind::utf16_bom) {
        // The explicit length keeps the NUL bytes in the string. The loop walks in steps of two so
        // that a CR or LF byte is tested only at the start of a unit, and an odd last byte is
        // carried over at the end.
        const bool crlf = before.find(std::string("\r\0\n\0", 4)) != std::string::npos;
        for (size_t i = 0; i + 1 < before.size(); i += 2) {
            const bool cr = before[i] == '\r' && before[i + 1] == '\0';
            const bool lf = before[i] == '\n' && before[i + 1] == '\0';
            if (crlf && cr)
                continue;
            if (!crlf && lf)
                after += std::string("\r\0", 2);
            after += before.substr(i, 2);
        }
        if (before.size() % 2)
            after += before.back();
    } else {
        const bool crlf = before.find("\r\n") != std::string::npos;
        for (size_t i = 0; i < before.size(); ++i) {
            if (crlf && before[i] == '\r' && i + 1 < before.size() && before[i + 1] == '\n')
                continue;
            if (!crlf && before[i] == '\n')
                after.push_back('\r');
            after.push_back(before[i]);
        }
    }
    write(path, after);
    return true;
}

// The filter turns lower case into upper case on the way into the index, so the file changes while
// its filtered content does not. A status that compared the raw bytes would report it.
bool scenario::flip_case() {
    std::vector<std::string> candidates;
    for (const std::string& path : editable_files())
        if (kind_of_path(path) == content_kind::upper)
            candidates.push_back(path);
    if (candidates.empty())
        return false;
    const std::string path = random_.pick(candidates);
    write(path, same_size_edit(random_, model_.content(root_, path), true));
    return true;
}

// Runs each tracked file through the filters again, which may stage changes across the tree. The
// model does not follow that and relies on the refresh after the step.
bool scenario::renormalize() {
    emit("g add --renormalize -- . 2>/dev/null || true");
    return true;
}

// ---- set-ups ----

void scenario::set_up() {
    emit("g init -q repo");
    emit("cd repo");
    switch (kind_) {
    case family::edits:
        set_up_edits();
        break;
    case family::ignores:
        set_up_ignores();
        break;
    case family::conflicts:
        set_up_conflicts();
        break;
    case family::submodules:
        set_up_submodules();
        break;
    case family::encodings:
        set_up_encodings();
        break;
    }
}

// Nothing is on disk yet, so edit_other_size gets its input from the bytes create_file recorded in
// the model. The executable bits are not noted there; the refresh after the set-up picks them up.
void scenario::set_up_edits() {
    for (uint32_t n = 6 + random_.below(10); n > 0; --n)
        create_file();
    if (random_.chance(50))
        create_symlink();
    for (const auto& [path, kind] : model_.files)
        if (kind != 'l' && random_.chance(15))
            emit("chmod u+x -- " + shell_quote(path));
    emit("g add -A");
    emit("g commit -q -m initial");
    if (random_.chance(50)) {
        for (uint32_t n = 1 + random_.below(3); n > 0; --n)
            edit_other_size();
        emit("g commit -q -a -m second");
    }
}

// The rules come before the files, so that "g add -A" leaves ignored files out of the first
// commit. The ignorable files at the end are made after that commit and start out untracked or
// ignored.
void scenario::set_up_ignores() {
    static const std::vector<std::string> root_rules = {"*.log",      "!keep*.log", "/build/",       "tmp*/",
                                                        "!tmp-keep/", "*.o",        "docs/**/*.gen", "out"};
    std::string rules;
    for (const std::string& rule : root_rules)
        if (random_.chance(70))
            rules += rule + "\n";
    write(".gitignore", rules);
    if (random_.chance(60))
        write("src/.gitignore", random_.chance(50) ? "!*.log\n*.tmp\n" : "build/\n!important*.o\n");
    if (random_.chance(40))
        emit("printf '*.gen\\n!keep*.gen\\n' > .git/info/exclude");
    for (uint32_t n = 5 + random_.below(6); n > 0; --n)
        create_file();
    emit("g add -A");
    // Tracked files inside ignored folders: git compares them like any other.
    for (const std::string& path : {std::string("build/tracked.txt"), std::string("tmp1/tracked.log")}) {
        // An earlier draw may have used the path or put a file where its folder should be. The -f
        // is needed since the folder may match an ignore rule, and write has already made the
        // folder and recorded the bytes.
        if (random_.chance(60) && model_.free_path(path)) {
            write(path, new_text(path, 3));
            emit("g add -f -- " + shell_quote(path));
        }
    }
    emit("g commit -q -m initial");
    for (uint32_t n = 2 + random_.below(4); n > 0; --n)
        create_ignorable_file();
}

void scenario::set_up_conflicts() {
    // Each kind of conflict on its own files: the base commit, their branch, our branch, then
    // the merge, which stops.
    std::vector<std::string> base, theirs, ours;
    auto text = [&](const std::string& path, int lines) { return new_text(path, lines); };
    // Collects commands instead of emitting them, because the three sides are decided together but
    // run on different branches. The model is not told about any of this; the refresh after the
    // merge fills it.
    auto put = [&](std::vector<std::string>& side, const std::string& path, const std::string& bytes) {
        side.push_back(printf_bytes(bytes) + " > " + shell_quote(path));
    };
    int conflicts = 0;
    // Each kind of conflict is in with 75 in 100, decided anew in each round; the tag keeps the
    // rounds' files apart.
    auto wanted = [&]() { return random_.chance(75); };
    const int rounds = 1 + static_cast<int>(random_.below(2));
    for (int n = 0; n < rounds; ++n) {
        const std::string tag = std::to_string(n);
        if (wanted()) { // both modified
            const std::string path = "both-modified" + tag + ".txt";
            const std::string content = text(path, 8);
            put(base, path, content);
            put(theirs, path, append_line(content_kind::plain, content, "theirs"));
            put(ours, path, append_line(content_kind::plain, content, "ours"));
            ++conflicts;
        }
        if (wanted()) { // both added
            const std::string path = "both-added" + tag + ".txt";
            put(theirs, path, text(path, 4));
            put(ours, path, text(path, 4));
            ++conflicts;
        }
        if (wanted()) { // deleted by us
            const std::string path = "deleted-by-us" + tag + ".txt";
            const std::string content = text(path, 6);
            put(base, path, content);
            put(theirs, path, append_line(content_kind::plain, content, "theirs"));
            ours.push_back("g rm -q -- " + shell_quote(path));
            ++conflicts;
        }
        if (wanted()) { // deleted by them
            const std::string path = "deleted-by-them" + tag + ".txt";
            const std::string content = text(path, 6);
            put(base, path, content);
            theirs.push_back("g rm -q -- " + shell_quote(path));
            put(ours, path, append_line(content_kind::plain, content, "ours"));
            ++conflicts;
        }
        // When both sides rename the same file to different names, the old name has only the base
        // version left, and each new name only the version of its own side.
        if (wanted()) { // renamed apart: both deleted, added by us, added by them
            const std::string path = "renamed" + tag + ".txt";
            put(base, path, text(path, 10));
            theirs.push_back("g mv " + shell_quote(path) + " renamed-theirs" + tag + ".txt");
            ours.push_back("g mv " + shell_quote(path) + " renamed-ours" + tag + ".txt");
            ++conflicts;
        }
        if (wanted()) { // renamed by us, deleted by them
            const std::string path = "moved-deleted" + tag + ".txt";
            put(base, path, text(path, 10));
            theirs.push_back("g rm -q -- " + shell_quote(path));
            ours.push_back("g mv " + shell_quote(path) + " moved-ours" + tag + ".txt");
            ++conflicts;
        }
        if (wanted()) { // a file on our side, a folder on theirs
            const std::string path = "file-or-folder" + tag;
            theirs.push_back("mkdir -p " + path + " && " + printf_bytes(text(path, 2)) + " > " + path + "/x");
            put(ours, path, text(path, 2));
            ++conflicts;
        }
        if (wanted()) { // a link on our side, an edit on theirs
            const std::string path = "link-or-file" + tag;
            const std::string content = text(path, 3);
            put(base, path, content);
            put(theirs, path, append_line(content_kind::plain, content, "theirs"));
            ours.push_back("rm " + path + " && ln -s somewhere " + path);
            ++conflicts;
        }
        if (wanted()) { // both modified, binary
            const std::string path = "both-modified" + tag + ".bin";
            // The lengths are given because the strings end in a NUL, which a plain literal would
            // lose. That NUL is what makes git treat the file as binary.
            put(base, path, std::string("base\0", 5) + tag);
            put(theirs, path, std::string("theirs\0", 7) + tag);
            put(ours, path, std::string("ours\0", 5) + tag);
            ++conflicts;
        }
    }
    // When chance left out every kind, one plain conflict is made anyway, so that the merge really
    // stops.
    if (conflicts == 0) {
        put(base, "both-modified.txt", "base\n");
        put(theirs, "both-modified.txt", "theirs\n");
        put(ours, "both-modified.txt", "ours\n");
    }
    // Changes that merge cleanly and stay staged.
    const std::string kept = text("kept.txt", 8), edited = text("edited.txt", 8), gone = text("gone.txt", 8);
    put(base, "kept.txt", kept);
    put(base, "edited.txt", edited);
    put(base, "gone.txt", gone);
    put(theirs, "edited.txt", append_line(content_kind::plain, edited, "theirs"));
    put(theirs, "added-by-them.txt", text("added-by-them.txt", 5));
    theirs.push_back("g rm -q gone.txt");
    theirs.push_back("g mv kept.txt kept-moved.txt");
    // A file of our own gives this branch a commit that theirs lacks, so the merge can never be a
    // fast-forward. It is in HEAD already and does not show in the status.
    put(ours, "ours-only.txt", text("ours-only.txt", 3));

    for (const std::string& line : base)
        emit(line);
    emit("g add -A && g commit -q -m base");
    emit("g checkout -q -b theirs");
    for (const std::string& line : theirs)
        emit(line);
    emit("g add -A && g commit -q -m theirs");
    emit("g checkout -q main");
    for (const std::string& line : ours)
        emit(line);
    emit("g add -A && g commit -q -m ours");
    // The merge is expected to fail with conflicts, so its exit code and output are dropped. The
    // repository is left in the middle of the merge, which is where the steps start.
    emit("g merge -q theirs >/dev/null 2>&1 || true");
}

// The library is built beside the repository with three tagged commits: v1 has lib.txt and the
// ignore file, v2 a second line, v3 another file. Then it is added at one to three paths. Each
// submodule starts at v3, the newest commit, unless it is moved to v2 and staged so.
void scenario::set_up_submodules() {
    emit("cd ..");
    emit("g init -q lib");
    emit("printf 'one\\n' > lib/lib.txt && printf '*.log\\n' > lib/.gitignore");
    emit("g -C lib add -A && g -C lib commit -q -m v1 && g -C lib tag v1");
    emit("printf 'two\\n' >> lib/lib.txt && g -C lib commit -q -a -m v2 && g -C lib tag v2");
    emit("printf 'three\\n' > lib/other.txt && g -C lib add other.txt && g -C lib commit -q -m v3 && g -C "
         "lib tag v3");
    emit("cd repo");
    for (uint32_t n = 3 + random_.below(5); n > 0; --n)
        create_file();
    emit("g add -A && g commit -q -m initial");
    static const std::vector<std::string> paths = {"lib1", "mods/lib2", "lib3"};
    const uint32_t count = 1 + random_.below(3);
    for (uint32_t n = 0; n < count; ++n) {
        const std::string& path = paths[n];
        // A name that differs from the path makes both the section in .gitmodules and the folder
        // below .git/modules differ from where the submodule is checked out.
        if (random_.chance(30))
            emit("g submodule add -q --name custom" + std::to_string(n) + " " + relative_to_folder("lib") +
                 " " + path);
        else
            emit("g submodule add -q " + relative_to_folder("lib") + " " + path);
        if (random_.chance(40))
            emit("g -C " + path + " checkout -q v2 && g add " + path);
        // Only the generator's own list has to be kept by hand. It tells these apart from embedded
        // repositories, which have a submodule entry too.
        model_.submodules.insert(path);
    }
    emit("g commit -q -m submodules");
}

void scenario::set_up_encodings() {
    emit("g config filter.upper.clean 'tr a-z A-Z'");
    // 20 in 100 scenarios convert in both directions, 15 only on the way in, and the other 65
    // leave the setting out.
    const uint32_t autocrlf = random_.below(100);
    if (autocrlf < 20)
        emit("g config core.autocrlf true");
    else if (autocrlf < 35)
        emit("g config core.autocrlf input");
    // Files committed with CR LF before text=auto applied to them: git leaves such files
    // alone when it reads them, since the index already holds their CRs.
    emit("printf '*.auto -text\\n' > .git/info/attributes");
    std::vector<std::string> legacy;
    for (uint32_t n = random_.below(3); n > 0; --n) {
        const std::string path = "legacy" + std::to_string(++serial_) + ".auto";
        std::string content = make_text(random_, "l" + std::to_string(serial_), 4);
        std::string crlf;
        for (char c : content) {
            if (c == '\n')
                crlf.push_back('\r');
            crlf.push_back(c);
        }
        write(path, crlf);
        legacy.push_back(path);
    }
    if (!legacy.empty())
        emit("g add --" + join_quoted(legacy) + " && g commit -q -m legacy");
    // Attributes in this file win over .gitattributes, so leaving it there would keep "text=auto"
    // from ever applying to the .auto files.
    emit("rm .git/info/attributes");
    // Written once the legacy files are committed and before create_file picks the extensions it
    // names. is_protected keeps later changes away from it.
    write(".gitattributes", "*.crlf text eol=crlf\n"
                            "*.auto text=auto\n"
                            "*.u16 text working-tree-encoding=UTF-16\n"
                            "*.u16le text working-tree-encoding=UTF-16LE\n"
                            "*.u16be working-tree-encoding=UTF-16BE\n"
                            "*.up filter=upper\n"
                            "*.raw -text\n"
                            "*.bin binary\n");
    for (uint32_t n = 6 + random_.below(8); n > 0; --n)
        create_file();
    emit("g add -A 2>/dev/null");
    emit("g commit -q -m initial");
}

// ---- running ----

void scenario::make_change() {
    if (stale_)
        return;
    const auto& table = change_table();
    const int column = static_cast<int>(kind_);
    int total = 0;
    for (const change_choice& choice : table)
        total += choice.weight[column];
    for (int attempt = 0; attempt < 12; ++attempt) {
        int roll = static_cast<int>(random_.below(static_cast<uint32_t>(total)));
        for (const change_choice& choice : table) {
            // Subtracts weights until the roll turns negative. In the edits column, rolls 0 to 7
            // fall to create_file, 8 to 15 to edit_same_size and 16 to 21 to edit_other_size: a 10
            // becomes 2, then -6. A weight of 0 cannot turn the roll negative, so such a row is
            // never chosen.
            roll -= choice.weight[column];
            if (roll < 0) {
                if ((this->*choice.make)())
                    return;
                break;
            }
        }
    }
}

// Prints the seed of this scenario as run_scenarios derived it, not the seed of the whole run. The
// replay text holds every step up to and including the failing one.
void scenario::fail(const std::string& step, const std::string& what, run_result& result) const {
    char seed[32];
    std::snprintf(seed, sizeof seed, "0x%016llx", static_cast<unsigned long long>(seed_));
    result.failures.push_back(label_ + " (scenario seed " + seed + "), " + step + ": " + what +
                              "\n--- replay with sh in an empty folder:\n" + script_prelude + history_);
}

bool scenario::execute(const std::string& step, run_result& result) {
    // Added before the script runs, so that a step that fails is part of its own replay. The
    // parentheses keep each step's cd from carrying over to the next.
    history_ += "# " + step + "\n(\n" + script_ + ")\n";
    const std::string script = std::string(script_prelude) + script_;
    // A fresh sh for each step, started in the temporary folder that holds the repository.
    const test_support::command_output output =
        test_support::run_command({"sh", "-c", script}, folder_.path(), "", test_support::git_environment());
    if (output.exit_code != 0) {
        fail(step, "the generated script failed (" + std::to_string(output.exit_code) + "):\n" + output.err,
             result);
        return false;
    }
    return true;
}

bool scenario::compare(const std::string& step, bool last, run_result& result) {
    // The probe first: git's status must not get a chance to refresh anything it reads. Leaks
    // are looked for once per scenario: the search costs more than the status itself.
    const test_support::command_output probe = test_support::repo_probe(
        {"status", root_}, {last ? "ASAN_OPTIONS=detect_leaks=1" : "ASAN_OPTIONS=detect_leaks=0"});
    // Without optional locks git does not write a refreshed index back, so looking at the status
    // leaves the repository as the script left it for the next step.
    const test_support::command_output git = test_support::git(
        root_, {"--no-optional-locks", "status", "--porcelain=v1", "--untracked-files=all"});
    ++result.comparisons;
    if (git.exit_code != 0) {
        fail(step, "git status failed:\n" + git.err, result);
        return false;
    }
    // The outputs have to match byte for byte, including order and quoting, and the probe has to
    // exit with 0.
    if (probe.exit_code != 0 || probe.out != git.out) {
        fail(step,
             "repo_probe status (exit " + std::to_string(probe.exit_code) + "):\n" + probe.out + probe.err +
                 "--- git status:\n" + git.out,
             result);
        return false;
    }
    // Done only when both sides agree; from here on the model again reflects what is on disk.
    model_.refresh(root_, git.out);
    return true;
}

void scenario::run(int steps, run_result& result) {
    ++result.scenarios;
    script_.clear();
    set_up();
    // A failure ends this scenario, since the following steps would build on a state the model
    // does not know. With no steps to follow, the set-up's comparison is the last one and does the
    // leak search.
    if (!execute("set-up", result) || !compare("set-up", steps == 0, result))
        return;
    for (int step = 1; step <= steps; ++step) {
        // Each step runs in a new process that begins outside the repository, so it has to enter
        // it again.
        script_ = "cd repo\n";
        stale_ = false;
        for (uint32_t n = 1 + random_.below(4); n > 0; --n)
            make_change();
        const std::string label = "step " + std::to_string(step);
        if (!execute(label, result) || !compare(label, step == steps, result))
            return;
    }
}

} // namespace

run_result run_scenarios(const run_request& request) {
    run_result result;
    // Every scenario has a seed of its own, derived from the run's and the family.
    random_source derive(request.seed ^ (0x9E3779B97F4A7C15ull * (static_cast<uint64_t>(request.kind) + 1)));
    for (int n = 0; n < request.scenarios; ++n) {
        const uint64_t seed = derive.next();
        scenario one(request.kind, seed,
                     std::string(family_name(request.kind)) + " scenario " + std::to_string(n + 1));
        // Failures are gathered in `result` and do not stop the loop, so one run can report
        // several scenarios.
        one.run(request.steps, result);
    }
    return result;
}

} // namespace status_scenarios
