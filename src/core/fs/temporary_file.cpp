// Exclusive creation of temporary files beside their targets.
#include "core/fs/temporary_file.h"

#include "core/fs/path.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

// Creates a new file in the target's folder by trying one candidate name after another. O_EXCL
// makes the existence check and the creation a single step, so two processes cannot both get the
// same name. Only a taken name leads to another attempt; any other error ends the loop at once.
int create_temporary_beside(substring target, int attempts, uint32_t mode, const temporary_name_fn& name,
                            std::string& temporary, int& error) {
    const substring directory = path_directory(target);
    error = EEXIST;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const std::string bare = name(attempt);
        // The directory is empty for "x" and for "/x"; the leading slash tells them apart, giving
        // a bare name or "/" + bare.
        temporary = directory.empty() && (target.empty() || target[0] != '/')
                        ? bare
                        : directory.to_string() + "/" + bare;
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            static_cast<mode_t>(mode));
        if (fd >= 0) {
            return fd;
        }
        error = errno;
        if (error != EEXIST) {
            break;
        }
    }
    temporary.clear();
    return -1;
}

std::string random_temporary_name(int attempt) {
    uint32_t value = 0;
    if (getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
        // Without the kernel's source the clock still varies between attempts.
        value = static_cast<uint32_t>(clock()) ^ static_cast<uint32_t>(getpid()) << 12 ^
                static_cast<uint32_t>(attempt);
    }
    // The longest name is 5 + 8 + 4 characters and the final null, 18 bytes in all.
    char text[24];
    snprintf(text, sizeof text, ".velv%x.tmp", value);
    return text;
}
