// Reading git config files: the parser, includes and conditional includes, and the key table.
#include "ostrel/config/config.h"

#include "core/fs/path.h"
#include "core/memory/hash.h"
#include "core/text/inline_buffer.h"
#include "ostrel/io/file_system.h"
#include "ostrel/patterns/path_pattern.h"

#include <cstring>
#include <optional>

namespace ostrel {

namespace {

// Reads git config files into one table, where a later value for a key replaces an earlier one.
// config::parse loads a file and runs a config_parser over it, which moves once through the text,
// keeps track of the current section and inserts each key as its line ends. An include calls
// config::parse again for the same table, one level deeper, before the parser goes on. The parser
// lower-cases section and key names but not quoted subsections, and the getters normalise their
// keys the same way, so both sides have to change together.
constexpr int max_include_depth = 10;

bool is_alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool equals_nocase(substring a, const char* b) {
    return a.equals_nocase(substring(b));
}

// Lines count from 1; a failure at a line's end belongs to that line.
uint32_t line_number(const char* text, const char* at) {
    uint32_t line = 1;
    for (const char* p = text; p < at; ++p)
        line += *p == '\n';
    return line;
}

error failure_in_file(substring file, std::string what) {
    return error(error_kind::malformed,
                 "The git configuration file " + file.to_string() + " could not be read: " + std::move(what));
}

} // namespace

// One file's parse: the text, the section we are in, and where includes resolve.
class config_parser {
public:
    // The path, directory and git_dir are kept as views, so the caller's strings must outlive the
    // parse.
    config_parser(config& table, file_system& fs, substring git_dir, substring path, substring directory,
                  int32_t level, int depth)
        : table_(table), fs_(fs), git_dir_(git_dir), path_(path), directory_(directory), level_(level),
          depth_(depth) {}

    // The error names this file and the line the parse stopped on, or is an include's own.
    result<void> run(const char* p, const char* end) {
        start_ = p;
        if (parse_text(p, end))
            return {};
        // An include's error already names its own file and line, so it is passed up unchanged
        // through every including file.
        if (include_failure_)
            return std::move(*include_failure_);
        const char* at = failed_line_ ? failed_line_ : p_;
        return failure_in_file(path_, "line " + std::to_string(line_number(start_, at)) + " is malformed");
    }

private:
    // On failure p_ is left where parsing stopped, and run derives the line number from it. A key
    // may follow a header on the same line, as in [core] bare = true, because a header ends at its
    // bracket and not at the line's end.
    bool parse_text(const char* p, const char* end) {
        p_ = p;
        end_ = end;
        while (p_ < end_) {
            const char c = *p_;
            if (c == '\t' || c == '\n' || c == '\r' || c == ' ') {
                ++p_;
            } else if (c == '#' || c == ';') {
                skip_line();
            } else if (c == '[') {
                if (!section_header())
                    return false;
            } else if (is_alpha(c)) {
                if (!key_line())
                    return false;
            } else {
                return false;
            }
        }
        return true;
    }

    // A carriage return ends a line only together with a line feed; alone it is ordinary text, or
    // a space where spaces are skipped. The end of the text is tested first, as there is no
    // character to read there.
    bool at_line_end() const {
        return p_ == end_ || *p_ == '\n' || (*p_ == '\r' && p_ + 1 < end_ && p_[1] == '\n');
    }

    // Moves past the line feed too, so p_ is then at the start of the next line, or at the end of
    // the text.
    void skip_line() {
        while (p_ < end_ && *p_ != '\n')
            ++p_;
        if (p_ < end_)
            ++p_;
    }

    // Accepts [name] and [name "subsection"]. Dots are allowed in the plain form, so [branch.Main]
    // becomes the section branch.main without a subsection, all in lower case. section_ and
    // subsection_ are set only once the header is complete.
    bool section_header() {
        ++p_; // '['
        std::string name;
        while (p_ < end_ && (is_alpha(*p_) || is_digit(*p_) || *p_ == '-' || *p_ == '.'))
            name.push_back(ascii_lower(*p_++));
        if (p_ == end_)
            return false;
        if (*p_ == ']') {
            if (name.empty())
                return false;
            ++p_;
            section_ = std::move(name);
            // Without this, the keys of a plain section would still carry the subsection of the
            // header before it.
            subsection_.reset();
            return true;
        }
        // A lone carriage return may separate the name from the subsection; one that belongs to a
        // line end means that the header was cut short.
        const bool lone_cr = *p_ == '\r' && !(p_ + 1 < end_ && p_[1] == '\n');
        if (*p_ != ' ' && *p_ != '\t' && !lone_cr)
            return false;
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\r'))
            ++p_;
        if (p_ == end_ || *p_ != '"')
            return false;
        ++p_;
        std::string subsection;
        for (;;) {
            if (at_line_end())
                return false;
            const char c = *p_;
            if (c == '"')
                break;
            // A backslash takes the next character as it is: \" gives a quote and \t the letter t,
            // unlike in values.
            if (c == '\\') {
                ++p_;
                if (at_line_end())
                    return false;
            }
            subsection.push_back(*p_++);
        }
        ++p_; // closing quote
        // The bracket has to follow the closing quote directly, without a space.
        if (p_ == end_ || *p_ != ']')
            return false;
        ++p_;
        section_ = std::move(name);
        subsection_ = std::move(subsection);
        return true;
    }

    bool key_line() {
        // Kept because reading the value moves p_ past the line, while errors about an include
        // must name the line where its key stands.
        key_start_ = p_;
        std::string name;
        while (p_ < end_ && (is_alpha(*p_) || is_digit(*p_) || *p_ == '-'))
            name.push_back(ascii_lower(*p_++));
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t'))
            ++p_;
        // A key alone on its line counts as true, which add_entry is told by a null value.
        // Anything but an equals sign after the spaces is an error, a comment sign too.
        if (at_line_end()) {
            skip_line();
            return add_entry(name, nullptr);
        }
        if (*p_ != '=')
            return false;
        ++p_;
        // This may skip the carriage return of a line end, but the line feed after it still ends
        // the value, which is then empty.
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\r'))
            ++p_;
        if (!value())
            return false;
        const std::string text = value_.str();
        return add_entry(name, &text);
    }

    // Reads a value up to the end of its line into value_.
    bool value() {
        value_.resize(0);
        bool quoted = false;
        // Unquoted spaces are held back until another character follows, so spaces inside a value
        // are kept and trailing ones dropped. For a, space, tab, space, b, two spaces and a
        // comment, the value is a, three spaces and b: a tab counts as one space.
        size_t pending_spaces = 0;
        auto put = [&](char c) {
            for (; pending_spaces; --pending_spaces)
                value_.push_back(' ');
            value_.push_back(c);
        };
        for (;;) {
            // The last line needs no line feed, but a quote may not be left open.
            if (p_ == end_)
                return !quoted;
            if (at_line_end()) {
                if (quoted)
                    return false;
                skip_line();
                return true;
            }
            const char c = *p_;
            if (!quoted && (c == ' ' || c == '\t' || c == '\r')) {
                // With nothing in the value yet, a space is a leading one and is dropped.
                if (value_.size())
                    ++pending_spaces;
                ++p_;
                continue;
            }
            // Inside quotes these two characters are part of the value.
            if (!quoted && (c == '#' || c == ';')) {
                skip_line();
                return true;
            }
            // Quotes may open and close anywhere in a value and are not stored: a"b c"d reads as
            // ab cd.
            if (c == '"') {
                quoted = !quoted;
                ++p_;
                continue;
            }
            if (c != '\\') {
                put(c);
                ++p_;
                continue;
            }
            ++p_;
            if (p_ == end_)
                return !quoted; // a backslash at the very end of the text ends the value
            const char escaped = *p_;
            // A backslash before a line end joins the next line to the value. Nothing is added for
            // the break, and an open quote stays open across it.
            if (escaped == '\n') {
                ++p_;
            } else if (escaped == '\r' && p_ + 1 < end_ && p_[1] == '\n') {
                p_ += 2;
            } else if (escaped == '\\' || escaped == '"') {
                put(escaped);
                ++p_;
            } else if (escaped == 'n') {
                put('\n');
                ++p_;
            } else if (escaped == 't') {
                put('\t');
                ++p_;
            } else if (escaped == 'b') {
                put('\b');
                ++p_;
            } else {
                return false;
            }
        }
    }

    // Builds the full key: section remote, subsection origin and name url give remote.origin.url.
    // Before the first header the key is the name alone.
    bool add_entry(const std::string& name, const std::string* value) {
        std::string key;
        if (section_.empty() && !subsection_) {
            key = name;
        } else {
            key = section_;
            key.push_back('.');
            if (subsection_) {
                key += *subsection_;
                key.push_back('.');
            }
            key += name;
        }
        // Returns before the include checks, so a path key without a value includes nothing.
        if (!value) {
            table_.insert(std::move(key), "true", level_);
            return true;
        }
        // The include is read here, in the middle of this file: its values replace those set above
        // it and are replaced by those set below. The path key itself is stored too, even when its
        // condition does not hold.
        if (name == "path") {
            if (section_ == "include" && !subsection_) {
                if (!include(*value))
                    return false;
            } else if (section_ == "includeif" && subsection_ && condition_holds(*subsection_)) {
                if (!include(*value))
                    return false;
            }
        }
        table_.insert(std::move(key), *value, level_);
        return true;
    }

    bool include(const std::string& value) {
        std::string path;
        if (!value.empty() && value[0] == '~') {
            // Only the current user's home is supported: ~/x is resolved, while ~name/x or a lone
            // ~ fails.
            if (value.size() < 2 || value[1] != '/') {
                failed_line_ = key_start_; // the value was read past its line's end
                return false;
            }
            path = path_join(home_directory(), substring(value.data() + 2, value.data() + value.size()));
        } else {
            // Relative to the folder of the file that holds the include, not to the git directory
            // or the working directory.
            path = path_join(directory_, value);
        }
        // Lets the included parse name this file and line if the nesting is too deep. It views
        // this parser's text, which outlives the call.
        const config::include_site site{path_, start_, key_start_};
        // The included values get the level of the including file.
        auto included = table_.parse(fs_, git_dir_, path, level_, depth_ + 1, &site);
        if (included.ok())
            return true;
        include_failure_ = included.take_error();
        return false;
    }

    // "gitdir:" and "gitdir/i:" conditions; every other kind includes nothing.
    bool condition_holds(const std::string& condition) const {
        bool ignore_case = false;
        substring pattern_text;
        const substring text(condition);
        if (text.starts_with("gitdir:")) {
            pattern_text = substring(text.begin + 7, text.end);
        } else if (text.starts_with("gitdir/i:")) {
            pattern_text = substring(text.begin + 9, text.end);
            ignore_case = true;
        } else {
            return false;
        }
        std::string pattern;
        if (pattern_text.starts_with("~/")) {
            pattern = home_directory();
            pattern.append(pattern_text.begin + 1, pattern_text.end);
        } else if (pattern_text.starts_with("./")) {
            pattern = directory_.to_string();
            if (pattern.empty() || pattern.back() != '/')
                pattern.push_back('/');
            // Drops both the dot and its slash, as the directory was just given a slash at its
            // end.
            pattern.append(pattern_text.begin + 2, pattern_text.end);
        } else if (!pattern_text.starts_with("/")) {
            pattern = "**/";
            pattern.append(pattern_text.begin, pattern_text.end);
        } else {
            pattern = pattern_text.to_string();
        }
        if (!pattern.empty() && pattern.back() == '/')
            pattern += "**";
        const auto compiled = path_pattern::parse(pattern, substring(), ignore_case, false);
        if (!compiled)
            return false;

        std::string git_dir = git_dir_.to_string();
        // The git directory is matched as a path below the root, so its leading slash is removed.
        if (!git_dir.empty() && git_dir[0] == '/')
            git_dir.erase(0, 1);
        // The flag given to path_pattern::parse covers the pattern; the path has to be folded
        // here.
        if (ignore_case)
            ascii_lower_in_place(git_dir);
        pattern_match state = pattern_match::none;
        compiled->matches(split_file_name(git_dir), true, state);
        return state == pattern_match::matched;
    }

    config& table_;
    file_system& fs_;
    substring git_dir_;
    substring path_;
    substring directory_;
    int32_t level_;
    int depth_;
    const char* start_ = nullptr;
    const char* p_ = nullptr;
    const char* key_start_ = nullptr;
    const char* failed_line_ = nullptr; // where the failure is when p_ has moved past its line
    const char* end_ = nullptr;
    std::string section_;
    // No value means a header without a subsection; an empty string is a subsection of its own and
    // still adds a dot to the key.
    std::optional<std::string> subsection_;
    inline_buffer value_;
    std::optional<error> include_failure_;
};

config::~config() = default;

result<void> config::parse(file_system& fs, substring git_dir, substring path, int32_t level, int depth,
                           const include_site* included_from) {
    auto read = fs.read_file(path, true, read_mode::sequential, size_limit::none);
    if (!read.ok() || !read.value())
        return {}; // a missing or unreadable file adds nothing
    // Files that load reads have depth 0, and an include at depth 10 is still parsed; one at depth
    // 11 fails, which also stops a file that includes itself. included_from is not null here,
    // because every include passes its site. The read comes first, so a missing file at that depth
    // is ignored rather than reported.
    if (depth > max_include_depth)
        return failure_in_file(included_from->file,
                               "the include on line " +
                                   std::to_string(line_number(included_from->text, included_from->at)) +
                                   " nests more than " + std::to_string(max_include_depth) + " files deep");
    substring text = read.value()->bytes();
    // Skips a UTF-8 byte order mark, which the parser would take for a malformed first line.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.begin += 3;
    // The parser keeps views of this copy, and directory points into it, so it has to live until
    // run returns.
    const std::string path_copy = path.to_string();
    const substring directory = path_directory(path_copy);
    config_parser parser(*this, fs, git_dir, path_copy, directory, level, depth);
    return parser.run(text.begin, text.end);
}

// The repository's own file is read last, so its values win over those of the given files. It is
// this order that decides, as insert does not compare levels. Missing files are skipped, but a
// malformed one fails the whole load.
result<SP<config>> config::load(file_system& fs, const std::vector<config_file>& files, substring git_dir) {
    SP<config> table(new config());
    for (const config_file& file : files)
        TRY(table->parse(fs, git_dir, file.path, static_cast<int32_t>(file.level), 0, nullptr));
    std::string own = git_dir.to_string() + "/config";
    TRY(table->parse(fs, git_dir, own, static_cast<int32_t>(config_level::repository), 0, nullptr));
    return table;
}

// Includes are followed here as well, and git_dir serves their conditions. The values are marked
// as repository level wherever the file lies.
result<SP<config>> config::load_single_file(file_system& fs, substring git_dir, substring path) {
    SP<config> table(new config());
    TRY(table->parse(fs, git_dir, path, static_cast<int32_t>(config_level::repository), 0, nullptr));
    return table;
}

// Expects a key that is already normalised. One value is kept per key, so for a key given several
// times the last one remains, along with its level. Changing these fields in place leaves the
// entry where its key put it.
void config::insert(std::string key, std::string value, int32_t level) {
    config_entry& entry = entries_.find_or_insert(std::move(key)).first->key;
    entry.value = std::move(value);
    entry.level = level;
}

// The pointer leads into the table, so it is good only until the table is changed.
const config_entry* config::lookup(substring key) const {
    if (entries_.size() == 0)
        return nullptr;
    const std::string normalised = normalise_key(key);
    const auto* entry = entries_.find(substring(normalised));
    return entry ? &entry->key : nullptr;
}

// The value is a view into the table, so the config must outlive it; get_string_copy is for
// callers that keep the text. Either output may be null, and a missing key leaves both untouched.
bool config::get_string(substring key, substring* value, int32_t* level) const {
    const config_entry* entry = lookup(key);
    if (!entry)
        return false;
    if (value)
        *value = substring(entry->value);
    if (level)
        *level = entry->level;
    return true;
}

bool config::get_string_copy(substring key, std::string* value, int32_t* level) const {
    substring view;
    if (!get_string(key, &view, level))
        return false;
    if (value)
        *value = view.to_string();
    return true;
}

bool config::get_value(substring key, config_value& out) const {
    return get_string_copy(key, &out.value, &out.level);
}

// False means that there is no answer, not that the setting is off: the key is missing or its
// value is none of these words. out is then unchanged, so a caller can put its default there
// first. A key written without a value was stored as true and reads as such.
bool config::get_bool(substring key, bool& out) const {
    const config_entry* entry = lookup(key);
    if (!entry)
        return false;
    const substring value(entry->value);
    if (equals_nocase(value, "true") || equals_nocase(value, "on") || equals_nocase(value, "yes")) {
        out = true;
        return true;
    }
    if (equals_nocase(value, "false") || equals_nocase(value, "off") || equals_nocase(value, "no")) {
        out = false;
        return true;
    }
    return false;
}

// Lower-cases what comes before the first dot and after the last, and keeps the subsection between
// them: Branch.Main.Remote becomes branch.Main.remote. A subsection may itself contain dots, which
// is why the outermost ones are used.
std::string config::normalise_key(substring key) {
    std::string text = key.to_string();
    const size_t first = text.find('.');
    const size_t last = text.rfind('.');
    // With one dot or none there is no subsection whose case matters.
    if (first == std::string::npos || first == last) {
        ascii_lower_in_place(text);
        return text;
    }
    for (size_t i = 0; i < first; ++i)
        text[i] = ascii_lower(text[i]);
    for (size_t i = last; i < text.size(); ++i)
        text[i] = ascii_lower(text[i]);
    return text;
}

} // namespace ostrel
