// A commit as the history loader and its readers take it: straight from the pack into a reused
// buffer, as the graph keeps only a few fields of each.
#pragma once

#include "ostrel/objects/commit_parser.h"
#include "ostrel/objects/object_id.h"
#include "ostrel/objects/object_store.h"
#include "ostrel/objects/signature.h"

#include <cstdint>
#include <vector>

struct graph_commit {
    // Invalid when the object is missing, is not a commit or does not parse.
    ostrel::commit parsed;
    ostrel::signature author;
    // The author's when the commit names no committer.
    ostrel::signature committer;
};

// A commit already parsed, with its signatures parsed (nothing when it is invalid).
graph_commit graph_commit_of(ostrel::commit parsed);

// The parts point into scratch until its next use. `cache` belongs to the calling thread (may be
// null).
graph_commit read_graph_commit(ostrel::object_store& store, const ostrel::object_id& id,
                               ostrel::object_cache* cache, std::vector<uint8_t>& scratch);
