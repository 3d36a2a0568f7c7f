// A stand-in program for the process tests: writes its arguments, argv[0] included, one a line, to
// the file CORVANE_ARGV_RECORD names (whole or not at all), and exits 0.
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const char* record = std::getenv("CORVANE_ARGV_RECORD");
    if (record == nullptr)
        return 2;
    const std::string partial = std::string(record) + ".partial";
    std::FILE* file = std::fopen(partial.c_str(), "w");
    if (file == nullptr)
        return 2;
    for (int i = 0; i < argc; ++i)
        std::fprintf(file, "%s\n", argv[i]);
    if (std::fclose(file) != 0)
        return 2;
    return std::rename(partial.c_str(), record) == 0 ? 0 : 2;
}
