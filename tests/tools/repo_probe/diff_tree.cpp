// repo_probe diff-tree [-M] DIR A B: the changed files between two trees (or commits' trees) as
// `git diff-tree -r --no-renames A B` prints them, or with -M after rename detection as
// `git diff-tree -r -M A B` does, the similarity being the engine's own.
#include "probe_command.h"
#include "probe_object_store.h"

#include "ostrel/diff/renames.h"
#include "ostrel/diff/tree_diff.h"
#include "ostrel/objects/commit_parser.h"
#include "ostrel/objects/object_cache.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The tree of a commit, or the tree itself.
bool tree_of(repo_probe::probe_objects& objects, ostrel::object_id& id) {
    auto found = objects.store->find_object(id, nullptr, ostrel::size_limit::object);
    if (!found.ok())
        return false;
    // A tree id is already what the diff needs, so id stays as the caller passed it; only the
    // commit path below rewrites it.
    if (found.value().type == ostrel::object_type::tree)
        return true;
    if (found.value().type != ostrel::object_type::commit)
        return false;
    // The commit's tree id replaces the commit's own id in the caller's variable, so after success
    // the caller holds a tree id either way. A commit that does not parse, or that yields a zero
    // tree id, is refused before id is touched.
    const ostrel::commit parsed = ostrel::parse_commit(found.value().content->bytes());
    if (!parsed.valid || ostrel::object_id_is_zero(parsed.tree))
        return false;
    id = parsed.tree;
    return true;
}

// The engine's similarity of two blobs in percent, from their line fingerprints.
int similarity(repo_probe::probe_objects& objects, ostrel::object_cache& cache, const ostrel::object_id& a,
               const ostrel::object_id& b) {
    auto first = objects.store->find_object(a, &cache, ostrel::size_limit::object);
    auto second = objects.store->find_object(b, &cache, ostrel::size_limit::object);
    // A blob that cannot be read scores 0 instead of stopping the listing, so its rename still
    // gets a line, marked R000.
    if (!first.ok() || !second.ok())
        return 0;
    const auto& x = first.value().content;
    const auto& y = second.value().content;
    const float distance = ostrel::fingerprint_distance(ostrel::line_fingerprint(x->data(), x->size()),
                                                        ostrel::line_fingerprint(y->data(), y->size()));
    // The distance is turned round and rounded to the nearest percent: 0.25 gives 0.75 * 100 = 75,
    // and identical fingerprints at distance 0 give 100.
    return static_cast<int>(std::lround((1.0f - distance) * 100.0f));
}

} // namespace

REPO_PROBE_COMMAND("diff-tree", diff_tree) {
    bool renames = false;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "-M") == 0) {
        renames = true;
        first = 2;
    }
    // Exactly DIR, A and B must remain: argc is 4 with first at 1, or 5 with first at 2 when -M is
    // given, since argv[0] is the subcommand's name.
    if (argc - first != 3) {
        std::fprintf(stderr, "usage: repo_probe diff-tree [-M] DIR A B\n");
        return 1;
    }
    repo_probe::probe_objects objects;
    if (!repo_probe::open_probe_objects(argv[first], objects))
        return 2;
    ostrel::object_id sides[2];
    for (int i = 0; i < 2; ++i) {
        const char* name = argv[first + 1 + i];
        // Annotated tags are peeled here because tree_of accepts only trees and commits; a tag
        // left unpeeled would be reported as not a tree.
        if (!repo_probe::resolve_revision(objects, name, true, sides[i]) || !tree_of(objects, sides[i])) {
            std::fprintf(stderr, "not a tree: %s\n", name);
            return 1;
        }
    }
    ostrel::object_cache cache;
    inline_buffer path;
    std::vector<ostrel::diff_summary_entry> entries;
    const uint8_t never = 0;
    auto compared = ostrel::diff_trees(*objects.store, &cache, nullptr, path, sides[0], sides[1],
                                       ostrel::diff_entry_predicate(), &never, entries);
    if (!compared.ok()) {
        std::fprintf(stderr, "%s\n", compared.error().message.c_str());
        return 2;
    }
    if (renames) {
        // Detection edits the entries in place, so it has to finish before the loop below prints
        // them. They are reordered only when it returns true.
        auto renamed = ostrel::detect_renames(*objects.store, &cache, entries, &never, false);
        if (!renamed.ok()) {
            std::fprintf(stderr, "%s\n", renamed.error().message.c_str());
            return 2;
        }
        if (renamed.value())
            ostrel::move_renames_last(entries);
    }
    for (const ostrel::diff_summary_entry& entry : entries) {
        // Differing paths are what marks a rename here; its status letter then gives way to R and
        // a three-digit score, such as R075.
        const bool renamed = entry.old_path != entry.new_path;
        std::string status(1, entry.status_letter());
        if (renamed) {
            char score[8];
            std::snprintf(score, sizeof score, "R%03d",
                          similarity(objects, cache, entry.old_id, entry.new_id));
            status = score;
        }
        std::printf(":%06o %06o %s %s %s\t%s", entry.old_mode, entry.new_mode,
                    ostrel::to_hex(entry.old_id).c_str(), ostrel::to_hex(entry.new_id).c_str(),
                    status.c_str(), repo_probe::quote_path(entry.old_path).c_str());
        // The second path is written only for a rename, so other lines end after one path.
        if (renamed)
            std::printf("\t%s", repo_probe::quote_path(entry.new_path).c_str());
        std::printf("\n");
    }
    return 0;
}
