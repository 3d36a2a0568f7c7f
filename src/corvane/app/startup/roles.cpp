/*
 * Decides from argv[0] alone: the helper is matched with its extension, the prompt without, and a
 * missing or other name is the client.
 */
#include "corvane/app/startup/roles.h"

#include "core/fs/path.h"

program_role role_of(int argc, char** argv) {
    if (argc < 1 || argv == nullptr || argv[0] == nullptr)
        return program_role::client;
    const substring name(argv[0]);
    if (path_file_name(name) == substring("git-credential-velvane"))
        return program_role::credential_helper;
    if (path_stem(name) == substring("ssh-askpass-velvane"))
        return program_role::passphrase_prompt;
    return program_role::client;
}

int credential_main(int, char**) {
    return 1;
}

int askpass_main(int, char**) {
    return 1;
}
