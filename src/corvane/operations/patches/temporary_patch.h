// The patch file git's apply command reads: made new in the git directory, readable only by its
// owner, and removed once git has read it.
#pragma once

#include <string>

class temporary_patch {
public:
    temporary_patch() = default;
    temporary_patch(const temporary_patch&) = delete;
    temporary_patch& operator=(const temporary_patch&) = delete;
    // Removes the file when one was made.
    ~temporary_patch();

    // Makes ".corvane_<hash of the patch>-<random>.patch" in git_dir with O_EXCL and mode 0600 and
    // writes the patch into it. Whatever already sits in the folder, a planted link included, is
    // never opened, written or removed. False when the file cannot be made or written; a partly
    // written file is removed at once.
    bool write(const std::string& git_dir, const std::string& patch);

    const std::string& path() const { return path_; }

    // Removes the file made by write (a failed removal is ignored); later calls do nothing.
    void remove();

private:
    std::string path_;
};

// The decimal mx3 hash (seed 7) of the patch that leads the file name.
std::string patch_hash_text(const std::string& patch);
