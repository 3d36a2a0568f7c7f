/*
 * Picks one of three roles from the file name in argv[0] and passes the helper roles on to their
 * own functions.
 */
#include "corvane/app/entry/roles.h"

#include "core/fs/path.h"
#include "corvane/app/roles/askpass_role.h"
#include "corvane/app/roles/credential_role.h"

#include <iostream>

program_role role_of(int argc, char** argv) {
    // The name is read only when argv[0] exists; without one the process is the client.
    if (argc < 1 || argv == nullptr || argv[0] == nullptr)
        return program_role::client;
    const substring name(argv[0]);
    if (path_file_name(name) == substring("git-credential-velvane"))
        return program_role::credential_helper;
    if (path_stem(name) == substring("ssh-askpass-velvane"))
        return program_role::passphrase_prompt;
    return program_role::client;
}

int credential_main(int argc, char** argv) {
    return run_credential_helper(argc, argv, std::cin);
}

int askpass_main(int argc, char** argv) {
    return run_askpass(argc, argv);
}
