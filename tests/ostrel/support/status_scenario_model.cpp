// The status scenarios' random source, shell text, file contents and work-tree model.
#include "ostrel/support/status_scenario_model.h"

#include "ostrel/index/index.h"
#include "ostrel/io/posix_file_system.h"
#include "support/temp_dir.h"

#include <cstdio>
#include <filesystem>
#include <iterator>

namespace status_scenarios {

// Produces repeatable random edits for status tests and keeps a model of the work tree they act
// on. The random source picks words, encodings and letters to change, and the text helpers turn
// paths and bytes into shell commands or read git's quoted paths back. tree_model::refresh
// rebuilds the model from the disk, the index and the text of a status run; the queries then
// combine those sets, and the small mutators adjust them between refreshes. The model does not
// follow the disk by itself, so its answers are as current as the last refresh or mutator call.
uint64_t random_source::next() {
    // The state moves by addition alone, and the mixing below works on a copy. The same starting
    // state therefore gives the same sequence, which is what makes a scenario repeatable.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Gives 0 to bound - 1. A bound of 0 gives 0 without drawing a number, so the sequence does not
// advance.
uint32_t random_source::below(uint32_t bound) {
    return bound ? static_cast<uint32_t>(next() % bound) : 0;
}

// Nothing can be escaped inside single quotes, so a quote in the text closes the string, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'. Empty text becomes '', which the shell
// still passes as an argument.
std::string shell_quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted.push_back(c);
    }
    return quoted + "'";
}

std::string printf_bytes(const std::string& bytes) {
    std::string command = "printf '";
    // Unsigned, so that a byte such as 0xE9 is written as \351 instead of being widened as a
    // negative number.
    for (unsigned char c : bytes) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
            c == '.' || c == ',') {
            command.push_back(static_cast<char>(c));
        } else {
            char octal[8];
            // Three digits at all times, so a digit that follows is not taken into the escape: a
            // line feed and "1" become \0121. Percent signs, quotes and backslashes come through
            // here too, which keeps them from acting as printf directives or ending the quoted
            // string.
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            command += octal;
        }
    }
    return command + "'";
}

// Returns a prefix to put before another command: "a/b/c.txt" gives "mkdir -p 'a/b' && ". A path
// without a slash needs no folder and gives an empty prefix.
std::string make_parent(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return "";
    return "mkdir -p " + shell_quote(path.substr(0, slash)) + " && ";
}

content_kind kind_of_path(const std::string& path) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a folder name, so "v1.raw/readme" is plain rather
    // than raw.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return content_kind::plain;
    const std::string extension = path.substr(dot + 1);
    static const std::map<std::string, content_kind> kinds = {
        {"crlf", content_kind::crlf},      {"auto", content_kind::auto_text},
        {"u16", content_kind::utf16_bom},  {"u16le", content_kind::utf16_le},
        {"u16be", content_kind::utf16_be}, {"up", content_kind::upper},
        {"raw", content_kind::raw},        {"bin", content_kind::binary},
    };
    auto found = kinds.find(extension);
    return found == kinds.end() ? content_kind::plain : found->second;
}

namespace {

const char* const words[] = {"alpha", "bravo",   "cedar", "delta",  "ember", "fjord", "gamma",  "harbor",
                             "iris",  "juniper", "kite",  "lumen",  "maple", "nova",  "orchid", "pebble",
                             "quill", "river",   "sable", "tundra", "umber", "vivid", "willow", "yarrow"};

// Puts a CR before every LF, including one that already has it, so the input should have bare LF
// line ends.
std::string with_crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

// Text of ASCII and two-byte UTF-8 sequences as UTF-16 code units.
std::string utf16(const std::string& text, bool little_endian) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned unit = static_cast<unsigned char>(text[i]);
        // A lead byte of the form 110xxxxx takes the next byte with it: C3 A9 becomes (3 << 6) |
        // 0x29 = 0xE9, stored as E9 00 in little-endian order. Other bytes become one unit each.
        if ((unit & 0xE0) == 0xC0 && i + 1 < text.size())
            unit = ((unit & 0x1F) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F);
        const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
        out.push_back(little_endian ? low : high);
        out.push_back(little_endian ? high : low);
    }
    return out;
}

bool is_utf16(content_kind kind) {
    return kind == content_kind::utf16_bom || kind == content_kind::utf16_le ||
           kind == content_kind::utf16_be;
}

} // namespace

std::string make_text(random_source& random, const std::string& tag, int lines) {
    std::string text;
    for (int line = 0; line < lines; ++line) {
        text += tag;
        // Two to six words follow the tag. The accented word brings in a two-byte UTF-8 sequence,
        // so the encodings are tried on more than ASCII.
        for (uint32_t n = 2 + random.below(5); n > 0; --n) {
            text.push_back(' ');
            text += random.chance(3) ? "caf\xc3\xa9" : words[random.below(std::size(words))];
        }
        text.push_back('\n');
    }
    return text;
}

// Turns LF text into the bytes of a file of the given kind, at times with line ends that do not
// fit the kind. The draws depend on the kind, so changing a branch shifts all later random choices
// of a scenario.
std::string encode_content(random_source& random, content_kind kind, const std::string& text) {
    switch (kind) {
    case content_kind::plain:
        return random.chance(10) ? with_crlf(text) : text;
    case content_kind::crlf: {
        // Of 100 values, 0 to 14 keep LF, 15 to 89 give CRLF, and 90 to 99 give CRLF with an extra
        // CR in the middle.
        const uint32_t choice = random.below(100);
        if (choice < 15)
            return text;
        std::string out = with_crlf(text);
        if (choice >= 90 && out.size() > 4)
            out.insert(out.size() / 2, "\r");
        return out;
    }
    case content_kind::auto_text: {
        // Values 0 to 39 keep LF and 40 to 79 give CRLF. From 80 on a byte is inserted in the
        // middle of CRLF text: a CR up to 89, a NUL from 90.
        const uint32_t choice = random.below(100);
        if (choice < 40)
            return text;
        if (choice < 80)
            return with_crlf(text);
        std::string out = with_crlf(text);
        // The NUL is built by count because a string made from the literal "\0" would be empty.
        out.insert(out.size() / 2, choice < 90 ? "\r" : std::string(1, '\0'));
        return out;
    }
    case content_kind::utf16_bom:
        return "\xff\xfe" + utf16(random.chance(20) ? with_crlf(text) : text, true);
    case content_kind::utf16_le:
        return utf16(text, true);
    case content_kind::utf16_be:
        return utf16(text, false);
    case content_kind::upper:
        return text;
    case content_kind::raw:
        return with_crlf(text);
    case content_kind::binary: {
        // Half of the text, then 8 to 31 random bytes. The closing NUL guarantees at least one NUL
        // whatever the random bytes were.
        std::string out = text.substr(0, text.size() / 2);
        for (uint32_t n = 8 + random.below(24); n > 0; --n)
            out.push_back(static_cast<char>(random.below(256)));
        out.push_back('\0');
        return out;
    }
    }
    return text;
}

// Replaces one lowercase ASCII letter and keeps the length, so the size alone cannot reveal the
// edit. Bytes without such a letter come back unchanged, and callers must allow for that.
std::string same_size_edit(random_source& random, const std::string& bytes, bool case_only) {
    std::vector<size_t> letters;
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] >= 'a' && bytes[i] <= 'z')
            letters.push_back(i);
    if (letters.empty())
        return bytes;
    std::string out = bytes;
    const size_t at = random.pick(letters);
    if (case_only)
        out[at] = static_cast<char>(out[at] - 'a' + 'A');
    else
        out[at] = static_cast<char>('a' + (out[at] - 'a' + 1 + random.below(25)) % 26);
    return out;
}

// Adds the line in the byte order and line end of the kind. Nothing goes in front of it, so if the
// bytes lack a final line end, the new text continues their last line.
std::string append_line(content_kind kind, const std::string& bytes, const std::string& line) {
    switch (kind) {
    case content_kind::utf16_bom:
    case content_kind::utf16_le:
        return bytes + utf16(line + "\n", true);
    case content_kind::utf16_be:
        return bytes + utf16(line + "\n", false);
    case content_kind::crlf:
    case content_kind::raw:
        return bytes + line + "\r\n";
    case content_kind::auto_text:
        // Follows the file: one CRLF anywhere selects CRLF, while empty or LF-only content gets
        // LF.
        return bytes + line + (bytes.find("\r\n") != std::string::npos ? "\r\n" : "\n");
    default:
        return bytes + line + "\n";
    }
}

int count_lines(content_kind kind, const std::string& bytes) {
    int lines = 0;
    if (is_utf16(kind)) {
        // Skips the two bytes of the byte order mark, then finds the low byte of each unit: a line
        // feed is 0A 00 in little-endian and 00 0A in big-endian order.
        const size_t start = kind == content_kind::utf16_bom ? 2 : 0;
        const size_t low = kind == content_kind::utf16_be ? 1 : 0;
        for (size_t i = start; i + 1 < bytes.size(); i += 2)
            if (bytes[i + low] == '\n' && bytes[i + 1 - low] == '\0')
                ++lines;
        return lines;
    }
    // Counts line feeds, so a lone CR adds nothing and neither does a last line without a line
    // end.
    for (char c : bytes)
        lines += c == '\n';
    return lines;
}

// Undoes the C-style quoting git applies to unusual paths. Text that does not start with a quote
// is returned as it is, and reading stops at the closing quote.
std::string unquote_git_path(const std::string& text) {
    if (text.empty() || text.front() != '"')
        return text;
    std::string out;
    for (size_t i = 1; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] != '\\') {
            out.push_back(text[i]);
            continue;
        }
        const char c = text[++i];
        switch (c) {
        case 'a':
            out.push_back('\a');
            break;
        case 'b':
            out.push_back('\b');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case 'v':
            out.push_back('\v');
            break;
        case 'f':
            out.push_back('\f');
            break;
        case 'r':
            out.push_back('\r');
            break;
        default:
            // Git writes such bytes as three octal digits: \303 is 3 * 64 + 0 * 8 + 3 = 195, the
            // byte C3. The index moves on by two here and the loop steps past the last digit.
            if (c >= '0' && c <= '7') {
                out.push_back(
                    static_cast<char>((c - '0') * 64 + (text[i + 1] - '0') * 8 + (text[i + 2] - '0')));
                i += 2;
            } else {
                // Covers an escaped quote or backslash, which stands for itself.
                out.push_back(c);
            }
        }
    }
    return out;
}

namespace {

// The path of one porcelain line ("XY path" or "XY from -> path").
std::string status_line_path(const std::string& line) {
    // Drops the two status letters and the space, so the line must have at least three characters.
    // refresh skips shorter ones.
    std::string rest = line.substr(3);
    if (!rest.empty() && rest.front() == '"') {
        size_t end = 1;
        // Steps over an escaped character as a pair, so a \" inside the path is not taken for its
        // end.
        while (end < rest.size() && rest[end] != '"')
            end += rest[end] == '\\' ? 2 : 1;
        // For "a b" -> c, end is at the closing quote, the arrow takes the next four characters,
        // and the new path starts at end + 5.
        if (end + 1 < rest.size() && rest.compare(end + 1, 4, " -> ") == 0)
            rest = rest.substr(end + 5);
    } else if (line[0] == 'R') {
        // The arrow is looked for on rename lines alone, as a plain file name may contain the same
        // characters. The new path may itself be quoted, which the final unquoting handles.
        const size_t arrow = rest.find(" -> ");
        if (arrow != std::string::npos)
            rest = rest.substr(arrow + 4);
    }
    return unquote_git_path(rest);
}

} // namespace

void tree_model::refresh(const std::string& root, const std::string& status) {
    namespace fs = std::filesystem;
    // The sets renamed, nested_with_commit and submodules are not cleared: they carry over from
    // earlier steps and are pruned at the end against the fresh data.
    files.clear();
    directories.clear();
    nested.clear();
    index.clear();
    conflicted.clear();
    gitlinks.clear();
    untracked.clear();
    staged.clear();
    listed.clear();
    written.clear();

    std::vector<std::string> pending = {""};
    while (!pending.empty()) {
        const std::string directory = pending.back();
        pending.pop_back();
        std::error_code error;
        for (const fs::directory_entry& entry :
             fs::directory_iterator(directory.empty() ? root : root + "/" + directory, error)) {
            const std::string name = entry.path().filename().string();
            if (name == ".git")
                continue;
            const std::string path = directory.empty() ? name : directory + "/" + name;
            // Does not follow links, so a link to a folder is recorded as a link and the walk
            // cannot leave the tree or loop through it.
            const fs::file_status status_of_entry = entry.symlink_status();
            if (fs::is_symlink(status_of_entry)) {
                files[path] = 'l';
            } else if (fs::is_directory(status_of_entry)) {
                // A .git entry of any type, file or folder, marks a nested repository. It is not
                // queued, so nothing inside it enters files or directories.
                if (fs::exists(fs::symlink_status(entry.path() / ".git"))) {
                    nested.insert(path);
                } else {
                    directories.insert(path);
                    pending.push_back(path);
                }
            } else if (fs::is_regular_file(status_of_entry)) {
                const bool executable =
                    (status_of_entry.permissions() & fs::perms::owner_exec) != fs::perms::none;
                files[path] = executable ? 'x' : 'f';
            }
        }
    }

    // The index through the engine's reader, which its own tests hold to `git ls-files`; a
    // git process per step would cost more than the rest of the bookkeeping.
    ostrel::posix_file_system engine_fs;
    auto file = ostrel::open_index(engine_fs, root + "/.git");
    ostrel::index_table table;
    // If the index cannot be opened or loaded, index, conflicted and gitlinks stay empty.
    if (file.ok() && ostrel::load_index_entries(file.value(), nullptr, table).ok()) {
        for (const ostrel::index_entry* entry : table.by_name.slots) {
            if (!entry)
                continue;
            const std::string path = entry->name_view().to_string();
            // A stage other than zero is an unmerged entry. Its path goes to conflicted and not to
            // index, and its several stages collapse into one set element.
            if (entry->stage() != 0) {
                conflicted.insert(path);
                continue;
            }
            index.insert(path);
            // The mask keeps the file type bits, and 0160000 is git's type for a gitlink. Such a
            // path is in both index and gitlinks.
            if ((entry->mode & 0170000) == 0160000)
                gitlinks.insert(path);
        }
    }

    for (size_t start = 0; start < status.size();) {
        size_t end = status.find('\n', start);
        if (end == std::string::npos)
            end = status.size();
        const std::string line = status.substr(start, end - start);
        start = end + 1;
        if (line.size() <= 3)
            continue;
        const std::string path = status_line_path(line);
        listed.insert(path);
        if (line.compare(0, 3, "?? ") == 0) {
            // A trailing slash means git listed a whole folder. It stays in listed but is not an
            // untracked file.
            if (!path.empty() && path.back() != '/')
                untracked.insert(path);
        } else if (line[0] != ' ') {
            staged.insert(path);
            if (line[0] == 'R')
                renamed.insert(path);
        }
    }
    // A rename is remembered for as long as status still lists its new path, even if the line no
    // longer starts with R.
    for (auto it = renamed.begin(); it != renamed.end();)
        it = listed.count(*it) ? std::next(it) : renamed.erase(it);

    std::error_code error;
    merging = fs::exists(root + "/.git/MERGE_HEAD", error);
    for (auto it = nested_with_commit.begin(); it != nested_with_commit.end();)
        it = nested.count(*it) ? std::next(it) : nested_with_commit.erase(it);
    // A submodule is kept while either trace of it remains: the gitlink in the index or the nested
    // repository on disk.
    for (auto it = submodules.begin(); it != submodules.end();)
        it = gitlinks.count(*it) || nested.count(*it) ? std::next(it) : submodules.erase(it);
}

std::string tree_model::content(const std::string& root, const std::string& path) const {
    // Content recorded in written takes precedence over the disk. refresh empties that map, after
    // which the file itself is read again.
    auto found = written.find(path);
    if (found != written.end())
        return found->second;
    return test_support::read_file(root + "/" + path);
}

std::vector<std::string> tree_model::tracked_files() const {
    std::vector<std::string> out;
    // Leaves out links, tracked files missing from the disk, and conflicted paths, which are not
    // in index.
    for (const auto& [path, kind] : files)
        if (kind != 'l' && index.count(path))
            out.push_back(path);
    return out;
}

std::vector<std::string> tree_model::tracked_paths() const {
    std::vector<std::string> out;
    for (const auto& [path, kind] : files)
        if (index.count(path))
            out.push_back(path);
    return out;
}

std::vector<std::string> tree_model::untracked_files() const {
    std::vector<std::string> out;
    // Walks files rather than untracked, so a name whose file has since left the model is not
    // returned.
    for (const auto& [path, kind] : files)
        if (untracked.count(path))
            out.push_back(path);
    return out;
}

// Found by elimination: on disk, yet not tracked, untracked or conflicted. This relies on status
// listing untracked files one by one rather than as a folder.
std::vector<std::string> tree_model::ignored_files() const {
    std::vector<std::string> out;
    for (const auto& [path, kind] : files)
        if (!index.count(path) && !untracked.count(path) && !conflicted.count(path))
            out.push_back(path);
    return out;
}

bool tree_model::free_path(const std::string& path) const {
    // The index is not consulted for the path itself, so a tracked file that was deleted counts as
    // free and can be created again.
    if (files.count(path) || directories.count(path) || nested.count(path) || conflicted.count(path) ||
        gitlinks.count(path))
        return false;
    // Tests each folder above the path: for "a/b/c" first "a", then "a/b".
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string above = path.substr(0, slash);
        // A tracked path that became a folder: git lists what is in it, the engine does not.
        if (files.count(above) || nested.count(above) || conflicted.count(above) || index.count(above))
            return false;
    }
    return true;
}

void tree_model::stage_tracked() {
    for (auto it = index.begin(); it != index.end();) {
        const bool gone = !files.count(*it) && !nested.count(*it);
        // The gitlink is erased while the iterator is still valid, because erasing from index ends
        // the life of the string it refers to.
        if (gone)
            gitlinks.erase(*it);
        it = gone ? index.erase(it) : std::next(it);
    }
    conflicted.clear();
}

// The index is left alone, so a tracked file stays tracked and appears as deleted.
void tree_model::forget_file(const std::string& path) {
    renamed.erase(path);
    files.erase(path);
    written.erase(path);
    untracked.erase(path);
}

void tree_model::remove_directory(const std::string& path) {
    const std::string prefix = path + "/";
    // Matches the folder itself and what lies below it. The added slash keeps "a" from matching
    // "ab/x". The index keeps its entries, so tracked paths below the folder remain as deleted
    // files.
    auto below = [&](const std::string& p) { return p == path || p.compare(0, prefix.size(), prefix) == 0; };
    for (auto it = files.begin(); it != files.end();)
        it = below(it->first) ? files.erase(it) : std::next(it);
    for (auto it = directories.begin(); it != directories.end();)
        it = below(*it) ? directories.erase(it) : std::next(it);
    for (auto it = written.begin(); it != written.end();)
        it = below(it->first) ? written.erase(it) : std::next(it);
}

} // namespace status_scenarios
