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

// The credential helper and the passphrase prompt: until their dialogs exist they answer nothing
// and exit 1, so that git falls back to its own prompt.
int credential_main(int argc, char** argv);
int askpass_main(int argc, char** argv);
