// Fuzz target: any bytes as a packed-refs file and as a reflog.
#include "core/memory/atom_table.h"
#include "ostrel/refs/refs.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const substring text(reinterpret_cast<const char*>(data), size);
    atom_table names;
    ostrel::packed_refs refs = ostrel::parse_packed_refs(text, names);
    std::sort(refs.local_branches.begin(), refs.local_branches.end(), ostrel::ref_less);
    const auto reflog = ostrel::parse_reflog(text, names);
    (void)reflog;
    return 0;
}
