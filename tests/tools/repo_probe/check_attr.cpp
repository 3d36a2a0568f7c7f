// repo_probe check-attr DIR ATTR... -- PATH...: the attributes the engine's attribute store gives
// each path, printed as `git check-attr` prints them. The store reads subdirectory rules the way
// the working-tree scan does: each directory on the path that holds a ".gitattributes".
#include "probe_command.h"
#include "probe_repository.h"

#include "ostrel/attributes/attribute_store.h"
#include "ostrel/config/config_locations.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// The names attribute_value can answer. A name added here without a branch there would print the
// path's filter.
const char* const known_attributes[] = {"text", "eol", "encoding", "working-tree-encoding", "filter"};

// The engine keeps what a path ends up with, not the attribute text itself: a value equal to the
// repository's default reads as unspecified, and encodings print under their first alias.
std::string attribute_value(const std::string& name, const ostrel::path_attributes& a,
                            const ostrel::path_attributes& defaults) {
    using ostrel::newline_normalisation;
    if (name == "text") {
        switch (a.newline) {
        case newline_normalisation::text_unset:
            return "unset";
        case newline_normalisation::text_set:
            return "set";
        case newline_normalisation::text_auto:
            return "auto";
        default:
            return "unspecified";
        }
    }
    if (name == "eol") {
        // With a default of lf, a path whose rule says eol=lf therefore prints "unspecified", not
        // "lf".
        if (a.eol == defaults.eol)
            return "unspecified";
        return a.eol == ostrel::eol_style::lf ? "lf" : a.eol == ostrel::eol_style::crlf ? "crlf" : "native";
    }
    if (name == "encoding")
        return a.encoding == defaults.encoding ? "unspecified"
                                               : ostrel::encoding_alias_name(a.encoding).to_string();
    // Unlike the encoding above, this is tested for being set at all and not against the defaults.
    if (name == "working-tree-encoding")
        return a.working_tree_encoding ? ostrel::encoding_alias_name(a.working_tree_encoding).to_string()
                                       : "unspecified";
    // Only "filter" gets this far, since the command refuses unknown names before it asks for
    // values.
    return a.filter.empty() ? "unspecified" : a.filter.to_string();
}

// True for a regular file or a link to one; a directory or a failed stat gives false.
bool exists(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace

// Loads the repository-wide rules once, then for each path adds the rules of its directories and
// asks for the result.
REPO_PROBE_COMMAND("check-attr", check_attr) {
    std::vector<std::string> attributes, paths;
    bool after_separator = false;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        // Only the first "--" separates; a later one is taken as a path.
        if (!after_separator && argument == "--") {
            after_separator = true;
            continue;
        }
        (after_separator ? paths : attributes).push_back(argument);
    }
    // An empty path list is accepted and prints nothing.
    if (argc < 2 || !after_separator || attributes.empty()) {
        std::fprintf(stderr, "usage: repo_probe check-attr DIR ATTR... -- PATH...\n");
        return 1;
    }
    // Names are checked before the repository is opened, so a bad one fails without any output on
    // standard output.
    for (const std::string& name : attributes) {
        bool known = false;
        for (const char* k : known_attributes)
            known = known || name == k;
        if (!known) {
            std::fprintf(stderr, "the engine does not read the attribute '%s'\n", name.c_str());
            return 1;
        }
    }
    repo_probe::opened_repository repository;
    SP<ostrel::config> settings;
    bool ignore_case = false;
    // A nonzero status is passed on as the exit code; on success the call has filled the
    // repository, the settings and ignore_case.
    if (int status = repo_probe::open_work_tree_with_config(argv[1], repository, settings, ignore_case))
        return status;
    SP<ostrel::attribute_store> store =
        make_sp<ostrel::attribute_store>(&repository.fs, repository.work_tree);
    store->load(repository.git_dir, *settings, ignore_case, ostrel::system_config_paths("git"));

    for (const std::string& given : paths) {
        // Paths are given relative to DIR, while the store wants them from the top of the work
        // tree: with the prefix "src", "a.c" becomes "src/a.c".
        std::string path = repository.prefix.empty() ? given : repository.prefix + "/" + given;
        // Visits the directories from the outermost in: "src/lib/a.c" gives "src", then "src/lib".
        // The top directory has no slash before it and is not visited here.
        for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
            const std::string directory = path.substr(0, slash);
            const std::string file = repository.work_tree + "/" + directory + "/.gitattributes";
            if (exists(file))
                store->load_directory(file, directory);
        }
        // Lowered only after the loop, because the files above must be looked up under their real
        // spelling. The output still shows the path as given.
        if (ignore_case)
            ascii_lower_in_place(path);
        const ostrel::path_attributes found = store->get_attributes(ostrel::split_file_name(path));
        for (const std::string& name : attributes)
            std::printf("%s: %s: %s\n", repo_probe::quote_path(given).c_str(), name.c_str(),
                        attribute_value(name, found, store->defaults()).c_str());
    }
    return 0;
}
