// The temporary patch file of the hunk and line operations.
#include "corvane/operations/patches/temporary_patch.h"

#include "core/memory/hash.h"
#include "corvane/operations/patches/work_tree_files.h"

#include <cstdlib>
#include <unistd.h>

std::string patch_hash_text(const std::string& patch) {
    return std::to_string(mx3_hash(patch.data(), patch.size(), 7));
}

temporary_patch::~temporary_patch() {
    remove();
}

bool temporary_patch::write(const std::string& git_dir, const std::string& patch) {
    remove();
    const std::string suffix = ".patch";
    std::string name = git_dir + "/.corvane_" + patch_hash_text(patch) + "-XXXXXX" + suffix;
    // mkstemps opens with O_CREAT | O_EXCL and mode 0600 under a name no one could guess, so a
    // file or link another user placed in the git directory is never followed or replaced.
    const int fd = mkstemps(name.data(), int(suffix.size()));
    if (fd < 0)
        return false;
    path_ = std::move(name);
    bool written = write_to_descriptor(fd, patch.data(), patch.size());
    if (::close(fd) != 0)
        written = false;
    if (!written)
        remove();
    return written;
}

void temporary_patch::remove() {
    if (path_.empty())
        return;
    // unlink never follows a link: only the name made by write goes.
    (void)::unlink(path_.c_str());
    path_.clear();
}
