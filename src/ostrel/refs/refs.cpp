// Ref names, natural ref ordering, and the packed-refs and reflog readers.
#include "ostrel/refs/refs.h"

#include "core/base/log.h"
#include "core/codec/hex_digit.h"
#include "core/memory/atom_table.h"
#include "core/memory/hash.h"
#include "ostrel/objects/natural_compare.h"
#include "ostrel/objects/signature.h"

#include <cstring>

namespace ostrel {

namespace {

// Splits full ref names into a kind and a short name, and reads packed-refs and reflog text into
// records. The packed-refs reader sends each candidate line through the id check, the name rules
// and the kind split in that order, and drops a line at the first one it fails. The reflog reader
// instead gives up the whole list on a bad line. Both intern names in the caller's atom table, so
// the records do not depend on the text that was read.
const char* const kind_prefixes[] = {"refs/heads/", "refs/remotes/", "refs/tags/", "refs/stash/"};

// Both public hashes go through here, which keeps a view and its owning copy equal. The kind is
// mixed in so that a branch and a tag of the same name differ: a local branch (k = 0) gives h +
// 0x9e3779b9, a tag (k = 2) gives 2 ^ (h + 0x9e3779b9 + 128).
uint64_t hash_kind_and_name(ref_kind kind, substring name) {
    const uint64_t h = substring_hash(name);
    const uint64_t k = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(kind)));
    return k ^ (h + 0x9e3779b9u + (k << 6) + (k >> 2));
}

std::string full_name_of(ref_kind kind, substring name) {
    if (kind == ref_kind::other)
        return std::string();
    // The kind's value is the index, so the table must keep the order of ref_kind; "other" (4)
    // lies past its end and has returned above. A stash gives "refs/stash/", which parse_ref
    // accepts as well.
    std::string full = kind_prefixes[static_cast<int>(kind)];
    full.append(name.begin, name.length());
    return full;
}

const char* find_byte(const char* begin, const char* end, char c) {
    return static_cast<const char*>(std::memchr(begin, c, static_cast<size_t>(end - begin)));
}

// Reads up to 40 bytes without a length check, so the caller must have made sure they exist.
bool is_hex_id(const char* digits) {
    for (size_t i = 0; i < 40; ++i)
        if (hex_digit_value(static_cast<unsigned char>(digits[i])) < 0)
            return false;
    return true;
}

// Bytes git refuses anywhere in a ref name.
bool refused_byte(unsigned char c) {
    return c <= 0x20 || c == 0x7f || c == '~' || c == '^' || c == ':' || c == '?' || c == '*' || c == '[' ||
           c == '\\';
}

} // namespace

bool is_valid_ref_name(substring name) {
    // The empty test must stay first, since the others read the first and last byte.
    if (name.empty() || name == substring("@") || name.begin[0] == '/' || name.end[-1] == '/' ||
        name.end[-1] == '.')
        return false;
    const char* component = name.begin;
    // The loop includes name.end so that the last component is checked like one closed by a '/':
    // "refs/heads/a.lock" is refused in that final step.
    for (const char* p = name.begin; p <= name.end; ++p) {
        if (p == name.end || *p == '/') {
            const substring part(component, p);
            if (part.empty() || part.begin[0] == '.' || part.ends_with(".lock"))
                return false;
            component = p + 1;
            continue;
        }
        // The cast matters where char is signed: bytes from 0x80 up would be negative, pass as
        // control bytes and refuse UTF-8 names.
        if (refused_byte(static_cast<unsigned char>(*p)))
            return false;
        if (p + 1 < name.end && ((p[0] == '.' && p[1] == '.') || (p[0] == '@' && p[1] == '{')))
            return false;
    }
    return true;
}

object_id parse_hex_id(const char* digits) {
    object_id id;
    for (size_t i = 0; i < 40; ++i) {
        const int32_t value = hex_digit_value(static_cast<unsigned char>(digits[i]));
        if (value < 0)
            return object_id{};
        // An even digit fills the high half and the next one the low half: "a3" gives 0xa0, then
        // 0xa3. The OR relies on bytes that start at zero.
        id.bytes[i / 2] |= static_cast<uint8_t>(i % 2 == 0 ? value << 4 : value);
    }
    return id;
}

parsed_ref parse_ref(substring full) {
    const size_t length = full.length();
    // Only the prefix is cut, so "refs/heads/feature/x" keeps the short name "feature/x".
    if (length >= 11 && full.starts_with("refs/heads/"))
        return {ref_kind::local_branch, substring(full.begin + 11, full.end)};
    if (length >= 13 && full.starts_with("refs/remotes/"))
        return {ref_kind::remote_branch, substring(full.begin + 13, full.end)};
    if (length >= 10 && full.starts_with("refs/tags/"))
        return {ref_kind::tag, substring(full.begin + 10, full.end)};
    // Compared as a whole: "refs/stash/x" is of kind other.
    if (full == substring("refs/stash") || full == substring("refs/stash/"))
        return {ref_kind::stash, substring(full.end, full.end)};
    return {ref_kind::other, full};
}

std::string parsed_ref::full_name() const {
    return full_name_of(kind, name);
}

owning_parsed_ref parsed_ref::to_owning() const {
    return {kind, name.to_string()};
}

std::string owning_parsed_ref::full_name() const {
    return full_name_of(kind, name);
}

uint64_t hash_parsed_ref(const parsed_ref& ref) {
    return hash_kind_and_name(ref.kind, ref.name);
}

uint64_t hash_owning_parsed_ref(const owning_parsed_ref& ref) {
    return hash_kind_and_name(ref.kind, ref.name);
}

bool ref_less(const ref_entry& a, const ref_entry& b) {
    const int order = natural_compare(a.name, b.name);
    if (order != 0)
        return order < 0;
    return a.id.bytes < b.id.bytes;
}

bool ref_entry_equal(const ref_entry& a, const ref_entry& b) {
    return a.name == b.name && a.id == b.id;
}

packed_refs parse_packed_refs(substring text, atom_table& names) {
    packed_refs result;
    const char* p = text.begin;
    const char* end = text.end;
    if (!p || !find_byte(p, end, '\n'))
        return result; // without any line end nothing is read
    while (p < end) {
        const char* line_end = find_byte(p, end, '\n');
        if (!line_end)
            line_end = end;
        const char* line = p;
        // Advanced before any check, so that each continue below moves on to the next line.
        p = line_end < end ? line_end + 1 : end;
        if (line == line_end)
            break; // an empty line ends the reading
        // In git's format a '^' line holds the object the annotated tag above it points to; the
        // tag's entry keeps the id of its own line.
        if (*line == '#' || *line == '^')
            continue;
        // Lines git would not take as a ref are skipped, never kept with a made-up zero id.
        const char* blank = find_byte(line, line_end, ' ');
        // The distance test goes first: it guarantees the 40 bytes that is_hex_id reads.
        if (!blank || blank - line != 40 || !is_hex_id(line))
            continue;
        const object_id id = parse_hex_id(line);
        const substring full(blank + 1, line_end);
        if (!is_valid_ref_name(full))
            continue;
        const parsed_ref ref = parse_ref(full);
        switch (ref.kind) {
        case ref_kind::local_branch:
        case ref_kind::remote_branch:
        case ref_kind::tag: {
            // ref.name views the input text, so the entry takes the atom's bytes instead.
            const ref_entry entry{names.intern(ref.name)->text(), id};
            if (ref.kind == ref_kind::local_branch)
                result.local_branches.push_back(entry);
            else if (ref.kind == ref_kind::remote_branch)
                result.remote_branches.push_back(entry);
            else
                result.tags.push_back(entry);
            break;
        }
        case ref_kind::stash:
            break;
        case ref_kind::other:
            log_stream("", "", 0) << "Unknown refs form in packed-refs: " << full;
            break;
        }
    }
    return result;
}

std::vector<reflog_entry> parse_reflog(substring text, atom_table& names) {
    std::vector<reflog_entry> entries;
    const char* p = text.begin;
    const char* end = text.end;
    while (p && p < end) {
        const char* line_end = find_byte(p, end, '\n');
        if (!line_end)
            line_end = end;
        const char* line = p;
        p = line_end < end ? line_end + 1 : end;
        if (line == line_end)
            continue;
        // Two 40-digit ids, each followed by a space, fill bytes 0 to 81, so the signature starts
        // at 82. The length test guards the two byte reads, and returning here also discards the
        // entries gathered so far.
        if (line_end - line < 82 || line[40] != ' ' || line[81] != ' ')
            return {};
        // The message follows the first tab after the ids; without a tab the rest of the line is
        // all signature and the message stays empty.
        const char* tab = find_byte(line + 82, line_end, '\t');
        const signature person = parse_signature(substring(line + 82, tab ? tab : line_end));
        reflog_entry entry;
        entry.old_id = parse_hex_id(line);
        entry.new_id = parse_hex_id(line + 41);
        entry.name = names.intern(person.name);
        entry.email = names.intern(person.email);
        entry.time = person.seconds;
        entry.tz_offset = person.offset_minutes;
        if (tab)
            entry.message.assign(tab + 1, line_end);
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace ostrel
