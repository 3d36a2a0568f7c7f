// repo_probe: prints what the Git engine reads from a repository in the form git prints it.
#include "core/memory/heap_policy.h"
#include "probe_command.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace repo_probe {

static std::map<std::string, command_function>& commands() {
    static std::map<std::string, command_function> table;
    return table;
}

command_registrar::command_registrar(const char* name, command_function function) {
    commands()[name] = function;
}

} // namespace repo_probe

int main(int argc, char** argv) {
    // As the program runs: a one-shot process would otherwise pay a page fault for much of what
    // a blame allocates, freed and taken fresh again.
    keep_freed_heap_pages();
    auto& table = repo_probe::commands();
    if (argc < 2 || table.find(argv[1]) == table.end()) {
        std::fprintf(stderr, "usage: repo_probe <subcommand> ...\nsubcommands:");
        for (auto& [name, function] : table)
            std::fprintf(stderr, " %s", name.c_str());
        std::fprintf(stderr, "\n");
        return 1;
    }
    return table[argv[1]](argc - 1, argv + 1);
}
