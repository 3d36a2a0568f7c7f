// repo_probe cat-file DIR: what `git cat-file --batch` prints for the ids read from standard
// input, every object read through the object store (loose or packed).
#include "probe_command.h"
#include "probe_object_store.h"

#include "ostrel/objects/object_cache.h"

#include <cstdio>
#include <iostream>
#include <string>

// Answers one id per input line, in input order, until standard input ends. An id that is missing
// or cannot be read does not stop the run or change the exit status.
REPO_PROBE_COMMAND("cat-file", cat_file) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: repo_probe cat-file DIR < ids\n");
        return 1;
    }
    repo_probe::probe_objects objects;
    if (!repo_probe::open_probe_objects(argv[1], objects))
        return 2;
    // Static because stdout goes on using the buffer after this function returns, up to the flush
    // at exit. It has to be set before anything is printed.
    static char output_buffer[1 << 16];
    std::setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer);
    ostrel::object_cache cache;
    std::string line;
    std::string out;
    while (std::getline(std::cin, line)) {
        ostrel::object_id id;
        if (!repo_probe::resolve_revision(objects, line, false, id)) {
            std::printf("%s missing\n", line.c_str());
            continue;
        }
        auto found = objects.store->find_object(id, &cache, ostrel::size_limit::large_object);
        // Only a missing object is reported on standard output; another failure goes to standard
        // error and leaves no record for that id.
        if (!found.ok()) {
            if (found.error().is(error_kind::not_found))
                std::printf("%s missing\n", line.c_str());
            else
                std::fprintf(stderr, "%s: %s\n", line.c_str(), found.error().message.c_str());
            continue;
        }
        const ostrel::object_data& object = found.value();
        const std::string hex = ostrel::to_hex(id);
        // The header gives the size in bytes, which is how a reader finds the end of the content:
        // the content may itself hold line feeds or zero bytes, hence fwrite below.
        std::printf("%s %s %llu\n", hex.c_str(), ostrel::object_type_name(object.type),
                    static_cast<unsigned long long>(object.content->size()));
        std::fwrite(object.content->data(), 1, static_cast<size_t>(object.content->size()), stdout);
        std::fputc('\n', stdout);
    }
    return 0;
}
