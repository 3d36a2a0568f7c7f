// Fuzz target: any bytes as a loose object file, and as commit, tag and tree content. Nothing may
// crash; whatever parses must stay inside the input.
#include "ostrel/objects/commit_parser.h"
#include "ostrel/objects/loose_object.h"
#include "ostrel/objects/signature.h"
#include "ostrel/objects/tag_parser.h"
#include "ostrel/objects/tree_parser.h"

#include <cstdlib>
#include <vector>

namespace {

// A view with a null begin counts as an absent field and passes. Otherwise it must lie within the
// input, where an empty view sitting exactly at end is still allowed.
void check_inside(substring view, const char* begin, const char* end) {
    if (view.begin && (view.begin < begin || view.end > end || view.begin > view.end))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* begin = reinterpret_cast<const char*>(data);
    const char* end = begin + size;
    const substring input(begin, end);

    // Inflated content lives outside the input, so the bounds check does not apply; success only
    // has to come with content.
    auto object = ostrel::inflate_loose_object(input, ostrel::size_limit::automatic_diff);
    if (object.ok() && !object.value().content)
        std::abort();

    // Parsing a commit reports no failure, so the fields are checked for every input, however
    // malformed.
    const ostrel::commit commit = ostrel::parse_commit(input);
    for (substring field : {commit.author, commit.committer, commit.signature, commit.message})
        check_inside(field, begin, end);
    // Parses a view that already points into the input, so name and email are held to the same
    // bounds.
    const ostrel::signature author = ostrel::parse_signature(commit.author);
    check_inside(author.name, begin, end);
    check_inside(author.email, begin, end);

    const ostrel::annotated_tag tag = ostrel::parse_tag(input);
    for (substring field : {tag.name, tag.tagger, tag.message})
        check_inside(field, begin, end);

    std::vector<ostrel::tree_entry> entries;
    // Entries are examined only when the whole tree parsed.
    if (ostrel::parse_tree(input, entries)) {
        for (const ostrel::tree_entry& entry : entries) {
            check_inside(entry.name_view(), begin, end);
            const char* id = reinterpret_cast<const char*>(entry.id);
            // The id is a pointer to 20 raw bytes in the input: one starting at end - 20 just
            // fits, one at end - 19 aborts.
            if (id < begin || id + 20 > end)
                std::abort();
        }
    }
    return 0;
}
