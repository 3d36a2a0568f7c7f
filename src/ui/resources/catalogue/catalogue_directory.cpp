/*
 * Builds and frees one node of the mirror; its path and file entries are placed in the node's own
 * arena and so share its lifetime.
 */
#include "ui/resources/catalogue/catalogue_directory.h"

#include <new>

catalogue_directory::catalogue_directory(substring path) {
    set_path(path);
}

catalogue_directory::~catalogue_directory() {
    for (std::unique_ptr<catalogue_directory>& child : subdirectories)
        child.reset();
    subdirectories.clear();
    files.clear();
}

substring catalogue_directory::name() const {
    const char* slash = path.rfind('/');
    return slash ? substring(slash + 1, path.end) : path;
}

void catalogue_directory::set_path(substring new_path) {
    path = arena.copy(new_path);
}

// The entry is not put into files; the caller must insert it at its place in the name order.
catalogue_file* catalogue_directory::make_file(substring name) {
    void* memory = arena.allocate_aligned(alignof(catalogue_file), sizeof(catalogue_file));
    auto* file = new (memory) catalogue_file();
    file->name = arena.copy(name);
    file->directory = this;
    return file;
}
