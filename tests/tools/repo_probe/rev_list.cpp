// repo_probe rev-list DIR REV...: what `git rev-list --parents REV...` prints, lines sorted.
// A REV starting with '^' excludes the commits it reaches.
#include "probe_command.h"
#include "probe_object_store.h"

#include "ostrel/objects/commit_parser.h"
#include "ostrel/objects/object_cache.h"
#include "ostrel/objects/object_id_set.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Lists the commits reachable from the included revisions but not from the '^' ones, each with its
// parents. The command resolves its arguments into two lists of starting ids, then runs two walks
// over one seen set: the excluded starts with a visitor that does nothing, then the included ones
// with a visitor that builds lines. That order is required, since the second walk skips what the
// first one marked. A read or parse failure sets failed, which ends the walk, keeps a later one
// from starting and gives exit status 1 with no commits printed.
struct commit_walk {
    explicit commit_walk(repo_probe::probe_objects& o) : objects(o) {}

    repo_probe::probe_objects& objects;
    ostrel::object_cache cache;
    bool failed = false;

    // Visits every commit reachable from the starts that `seen` does not hold yet.
    template <class Visit>
    void walk(std::vector<ostrel::object_id> pending, ostrel::object_id_set& seen, Visit visit) {
        while (!pending.empty() && !failed) {
            const ostrel::object_id id = pending.back();
            pending.pop_back();
            // A commit can be pending several times: when B and C share the parent A, A is pushed
            // by both, and the second copy is dropped here.
            if (seen.contains(id))
                continue;
            seen.insert(id);
            auto found = ostrel::read_object_of_type(*objects.store, id, ostrel::object_type::commit, &cache,
                                                     ostrel::size_limit::object);
            if (!found.ok()) {
                std::fprintf(stderr, "cannot read commit %s\n", ostrel::to_hex(id).c_str());
                failed = true;
                return;
            }
            const ostrel::commit parsed =
                ostrel::parse_stored_commit(*objects.store, id, found.value().content->bytes());
            if (!parsed.valid) {
                std::fprintf(stderr, "damaged commit %s\n", ostrel::to_hex(id).c_str());
                failed = true;
                return;
            }
            visit(id, parsed);
            for (uint64_t i = 0; i < parsed.parent_count(); ++i)
                pending.push_back(parsed.parent(i));
        }
    }
};

} // namespace

REPO_PROBE_COMMAND("rev-list", rev_list) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: repo_probe rev-list DIR REV...\n");
        return 1;
    }
    repo_probe::probe_objects objects;
    if (!repo_probe::open_probe_objects(argv[1], objects))
        return 2;
    std::vector<ostrel::object_id> included, excluded;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool exclude = !argument.empty() && argument[0] == '^';
        ostrel::object_id id;
        // For "^main" the name resolved is "main". Peeling is on, so an annotated tag yields the
        // object it points to, as the walk reads only commits.
        if (!repo_probe::resolve_revision(objects, exclude ? argument.substr(1) : argument, true, id)) {
            std::fprintf(stderr, "bad revision '%s'\n", argument.c_str());
            return 1;
        }
        (exclude ? excluded : included).push_back(id);
    }
    commit_walk walk(objects);
    ostrel::object_id_set seen;
    walk.walk(excluded, seen, [](const ostrel::object_id&, const ostrel::commit&) {});
    std::vector<std::string> lines;
    walk.walk(included, seen, [&](const ostrel::object_id& id, const ostrel::commit& parsed) {
        std::string line = ostrel::to_hex(id);
        // Parents are written even when they are excluded: with A excluded, its child B still
        // prints as "B A".
        for (uint64_t i = 0; i < parsed.parent_count(); ++i)
            line += " " + ostrel::to_hex(parsed.parent(i));
        lines.push_back(std::move(line));
    });
    if (walk.failed)
        return 1;
    // The walk takes the last pushed parent first, so its own order means nothing to the output.
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines)
        std::printf("%s\n", line.c_str());
    return 0;
}
