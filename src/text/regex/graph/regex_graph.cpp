// Releasing a graph's edge lists.
#include "text/regex/graph/regex_graph.h"

void regex_graph::release_edges() {
    for (regex_state* state : states) {
        std::vector<regex_edge>().swap(state->edges);
    }
}
