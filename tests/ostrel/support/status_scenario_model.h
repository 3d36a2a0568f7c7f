// The status scenarios' building blocks: a seeded random source, shell text, file contents in
// the encodings the attributes ask for, and what the generator knows of the work tree.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace status_scenarios {

// splitmix64: the same numbers on every platform and standard library.
class random_source {
public:
    explicit random_source(uint64_t seed) : state_(seed) {}
    uint64_t next();
    uint32_t below(uint32_t bound); // 0 when bound is 0
    bool chance(uint32_t percent) { return below(100) < percent; }

    template <class Container>
    const typename Container::value_type& pick(const Container& items) {
        auto it = items.begin();
        for (uint32_t n = below(static_cast<uint32_t>(items.size())); n > 0; --n)
            ++it;
        return *it;
    }

private:
    uint64_t state_;
};

// A word in single quotes for sh.
std::string shell_quote(const std::string& text);
// A printf command that writes exactly these bytes (NUL included).
std::string printf_bytes(const std::string& bytes);
// "mkdir -p DIR && " for a path with a directory part, else "".
std::string make_parent(const std::string& path);

// How a path's bytes are laid out, chosen by its extension (the encodings family's
// .gitattributes names the same extensions).
enum class content_kind { plain, crlf, auto_text, utf16_bom, utf16_le, utf16_be, upper, raw, binary };

content_kind kind_of_path(const std::string& path);

// A few lines of words that start with `tag`, so that no two files are alike.
std::string make_text(random_source& random, const std::string& tag, int lines);
// The text as the kind lays it out in the work tree (line ends and encoding chosen at random
// where the kind allows more than one).
std::string encode_content(random_source& random, content_kind kind, const std::string& text);
// The same number of bytes with one lower-case letter replaced by another one (or, with
// `case_only`, by its upper-case form); unchanged when there is no such letter.
std::string same_size_edit(random_source& random, const std::string& bytes, bool case_only);
// One line added at the end in the file's own encoding and line end.
std::string append_line(content_kind kind, const std::string& bytes, const std::string& line);
// The number of line feeds, counted in the file's units.
int count_lines(content_kind kind, const std::string& bytes);

// The work tree as the last step left it, and what the generator changed since.
struct tree_model {
    std::map<std::string, char> files; // 'f' file, 'x' executable, 'l' symbolic link
    std::set<std::string> directories; // below the root, outside nested repositories
    std::set<std::string> nested;      // directories holding a ".git" (repositories, submodules)
    std::set<std::string> index;       // stage-0 paths of the index
    std::set<std::string> conflicted;  // paths with stages 1 to 3
    std::set<std::string> gitlinks;    // stage-0 submodule entries
    std::set<std::string> untracked;   // files git lists as untracked
    std::set<std::string> staged;      // paths whose index side differs from HEAD
    std::set<std::string> listed;      // every path git's status mentions
    // Where files were moved to while the move may still show as a rename: their content stays
    // as it was, so that any rename detector pairs them.
    std::set<std::string> renamed;
    std::set<std::string> submodules; // paths the generator added as submodules
    std::set<std::string> nested_with_commit;
    std::map<std::string, std::string> written; // contents written by the step being made
    bool merging = false;

    // Reads the work tree below `root`, its index and git's porcelain status.
    void refresh(const std::string& root, const std::string& status);

    // The file's bytes: as this step wrote them, else as they are on disk.
    std::string content(const std::string& root, const std::string& path) const;

    std::vector<std::string> tracked_files() const;   // files (not links) in the index
    std::vector<std::string> tracked_paths() const;   // files and links in the index
    std::vector<std::string> untracked_files() const; // files and links git lists as untracked
    std::vector<std::string> ignored_files() const;   // on disk, neither tracked nor listed
    // Whether a new file could be made at `path`: nothing there (not even a submodule entry),
    // no file, nested repository or submodule entry above it.
    bool free_path(const std::string& path) const;
    // What `git add -u` does to the index: paths gone from the work tree leave it, conflicts
    // are resolved.
    void stage_tracked();
    void forget_file(const std::string& path);
    void remove_directory(const std::string& path);
};

// A path unquoted from git's porcelain output.
std::string unquote_git_path(const std::string& text);

} // namespace status_scenarios
