// The installer hand-off on Linux: a private copy made with O_EXCL and O_NOFOLLOW, started with argv.
#include "corvane/app/self_update/installer_handoff.h"

#include "core/fs/file.h"
#include "core/fs/path.h"
#include "core/system/process.h"
#include "corvane/folders/data_folders.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The folder exists as a real directory of ours, open to nobody else.
bool private_folder(const std::string& folder) {
    // Creates only the parents, so that the last folder is made by mkdir below with mode 0700 from
    // the start.
    create_directories(std::string(path_directory(folder).view()));
    // A folder left by an earlier update is fine at this point; the checks below decide whether it
    // can be used.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info;
    // lstat looks at the name itself, so a symbolic link to a directory fails the S_ISDIR test
    // instead of being followed.
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid())
        return false;
    // Only the permission bits count: 0700 passes at once, while 0755 is narrowed by chmod, and a
    // failing chmod rejects the folder.
    return (info.st_mode & 0777) == 0700 || chmod(folder.c_str(), 0700) == 0;
}

} // namespace

std::string installer_copy_folder() {
    return data_directories().local_data_directory + "/Update Installer";
}

std::string installer_copy_path(const char* product_name) {
    return installer_copy_folder() + "/" + product_name + " Update Installer";
}

bool copy_installer(const std::string& installer, const std::string& copy) {
    // Opened before anything is touched, so a missing installer leaves an older copy in place.
    const int source = open(installer.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return false;
    const std::string folder(path_directory(copy).view());
    bool ok = private_folder(folder);
    // unlink removes a planted link itself, never what it points to.
    if (ok && unlink(copy.c_str()) != 0 && errno != ENOENT)
        ok = false;
    // O_EXCL needs the name to be free, which is why the old copy is unlinked first; a name that
    // reappears in between makes the open fail. The mode lets the owner run the copy.
    const int target =
        ok ? open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700) : -1;
    ok = target >= 0;
    char buffer[65536];
    while (ok) {
        const ssize_t got = read(source, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            // An interrupted read keeps ok true and is tried again; another error ends the loop
            // and leads to the clean-up below.
            ok = errno == EINTR;
            continue;
        }
        // write may take less than it was given: of 65536 bytes it may accept 40000, and the next
        // round sends the other 25536 from offset 40000.
        for (ssize_t done = 0; ok && done < got;) {
            const ssize_t wrote = write(target, buffer + done, static_cast<size_t>(got - done));
            if (wrote < 0)
                ok = errno == EINTR;
            else
                done += wrote;
        }
    }
    close(source);
    // A delayed write error can first show up in close, so its result counts towards success.
    if (target >= 0 && close(target) != 0)
        ok = false;
    // Removes the file only if this call created it; with target at -1 there is nothing of ours to
    // delete.
    if (!ok && target >= 0)
        unlink(copy.c_str());
    return ok;
}

void launch_installer(const char* product_name, const std::string& install_folder,
                      const std::string& executable_file_name, const std::string& update_folder,
                      const char* build_text, const std::string& copy,
                      const std::function<void(const std::string&)>& show_error,
                      const std::function<void()>& exit_now) {
    const std::string installer = install_folder + "/patchrun";
    const std::string pid = std::to_string(static_cast<unsigned>(getpid()));
    // argv, not a command line: nothing needs quoting, and argv[0] names the installer beside the
    // program while the program started is the copy.
    const std::vector<std::string> arguments = {
        installer, pid, build_text, product_name, install_folder, executable_file_name, update_folder};
    pid_t started = 0;
    if (copy_installer(installer, copy)) {
        std::vector<const char*> argv;
        for (const std::string& a : arguments)
            argv.push_back(a.c_str());
        // The array ends with a null pointer that the count of seven leaves out. The pointers
        // borrow from arguments, which outlives the call.
        argv.push_back(nullptr);
        started = start_process(copy, static_cast<int32_t>(arguments.size()), argv.data(), "");
    }
    // A failed copy leaves started at 0 and so shares the error path with a failed start. The
    // return matters when exit_now comes back.
    if (started > 0) {
        exit_now();
        return;
    }
    show_error("Unable to launch update installer");
}

void remove_installer_copy(const char* product_name) {
    unlink(installer_copy_path(product_name).c_str());
}
