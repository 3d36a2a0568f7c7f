// The roles one executable plays, chosen by the name it was started under.
#pragma once

enum class program_role {
    client,
    // "git-credential-velvane" exactly: git's credential helper.
    credential_helper,
    // Any "ssh-askpass-velvane" with or without an extension: the SSH passphrase prompt.
    passphrase_prompt,
};

// From argv[0]'s part after the last '/'; the client when argc is 0.
program_role role_of(int argc, char** argv);

// The credential helper (standard input holds git's request) and the passphrase prompt.
int credential_main(int argc, char** argv);
int askpass_main(int argc, char** argv);
