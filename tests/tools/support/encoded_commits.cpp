// Commits with messages in other encodings, written by git itself.
#include "support/encoded_commits.h"

#include "support/temp_dir.h"

namespace test_support {

const std::vector<encoded_message>& encoded_messages() {
    static const std::vector<encoded_message> messages = {
        {"ISO-8859-1", "Caf\xe9 na\xefve \xfc"
                       "ber d\xe9j\xe0 vu\n\nSo the cr\xe8me br\xfbl\xe9"
                       "e stays.\n"},
        {"ISO-8859-2", "P\xf8\xedli\xb9 \xbelu\xbbou\xe8k\xfd k\xf9\xf2\n\n\xa9\xe8"
                       "asn\xfd den\n"},
        {"Shift_JIS", "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x65\x83\x58\x83\x67\n\n\x96\x7b\x95\xb6\n"},
        {"windows-1252", "\x93quoted\x94 \x80 5\n\nCost \x80 10 \x96 paid\n"},
        {"", "bad \xff byte \xc3( end\n\nbody \xe9t\xe9\n"},
    };
    return messages;
}

std::string commit_encoded(const git_repository& repository, const encoded_message& message) {
    if (!*message.encoding) {
        // git commit would take the bytes for Latin-1 and store their UTF-8 form: the object is
        // written as it stands instead, as an older git or another tool may have written it.
        const std::string object = "tree " + repository.git({"rev-parse", "HEAD^{tree}"}).substr(0, 40) +
                                   "\nparent " + repository.git({"rev-parse", "HEAD"}).substr(0, 40) +
                                   "\nauthor A U Thor <author@example.com> 1700000000 +0000\n"
                                   "committer A U Thor <author@example.com> 1700000000 +0000\n\n" +
                                   message.bytes;
        const std::string id =
            repository.git({"hash-object", "-t", "commit", "-w", "--stdin"}, object).substr(0, 40);
        repository.git({"update-ref", "HEAD", id});
        return id;
    }
    const std::string file = repository.folder() / "encoded-message";
    write_file(file, message.bytes);
    std::vector<std::string> arguments;
    if (*message.encoding)
        arguments = {"-c", std::string("i18n.commitEncoding=") + message.encoding};
    for (const char* word : {"commit", "-q", "--allow-empty", "--cleanup=verbatim", "-F"})
        arguments.emplace_back(word);
    arguments.push_back(file);
    repository.git(arguments);
    return repository.git({"rev-parse", "HEAD"}).substr(0, 40);
}

} // namespace test_support
