// repo_probe config DIR KEY...: "KEY=" and the value for every key that is set, as
// `git config --get KEY` prints the value.
#include "probe_command.h"
#include "probe_repository.h"

#include <cstdio>
#include <string>

REPO_PROBE_COMMAND("config", config) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: repo_probe config DIR KEY...\n");
        return 1;
    }
    repo_probe::opened_repository repository;
    if (!repo_probe::open_repository(argv[1], repository))
        return 2;
    const SP<ostrel::config> settings = repo_probe::load_configuration(repository);
    if (!settings) {
        std::fprintf(stderr, "a config file is malformed\n");
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        std::string value;
        if (settings->get_string_copy(argv[i], &value))
            std::printf("%s=%s\n", argv[i], value.c_str());
    }
    return 0;
}
