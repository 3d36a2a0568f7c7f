// repo_probe blame DIR PATH: for each line of PATH at HEAD, the commit that introduced it, the
// file's path in that commit and the line's number there (1-based), as git blame --porcelain
// reports them.
#include "ostrel/blame/blame_object_store.h"
#include "ostrel/objects/object_cache.h"
#include "probe_command.h"
#include "probe_object_store.h"

#include <cstdio>

REPO_PROBE_COMMAND("blame", blame_file) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: repo_probe blame DIR PATH\n");
        return 1;
    }
    repo_probe::probe_objects objects;
    if (!repo_probe::open_probe_objects(argv[1], objects))
        return 2;
    ostrel::object_id head;
    if (!repo_probe::resolve_revision(objects, "HEAD", true, head)) {
        std::fprintf(stderr, "cannot resolve HEAD in %s\n", argv[1]);
        return 2;
    }
    ostrel::object_cache cache;
    ostrel::object_store_history history(*objects.store, &cache, nullptr, nullptr);
    std::vector<uint64_t> line_numbers;
    std::vector<std::string> paths;
    ostrel::object_data blob;
    auto blamed = ostrel::blame_lines(history, head, head, argv[2], &blob, nullptr, line_numbers, &paths);
    if (!blamed.ok()) {
        std::fprintf(stderr, "%s\n", blamed.error().message.c_str());
        return 2;
    }
    const std::vector<ostrel::object_id>& commits = blamed.value();
    if (commits.empty()) {
        std::fprintf(stderr, "no such path %s in HEAD\n", argv[2]);
        return 1;
    }
    // The engine also gives the empty line after a final line feed; git counts no such line.
    size_t count = commits.size();
    const substring text = blob.content ? blob.content->bytes() : substring();
    if (count > 0 && (text.empty() || text.end[-1] == '\n'))
        --count;
    for (size_t i = 0; i < count; ++i)
        std::printf("%s %s %llu\n", ostrel::to_hex(commits[i]).c_str(), paths[i].c_str(),
                    static_cast<unsigned long long>(line_numbers[i] + 1));
    return std::fflush(stdout) == 0 ? 0 : 1;
}
