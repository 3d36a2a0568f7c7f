// Stands in for the crash reporter in tests: writes its argument count and arguments, each ended
// by a zero byte, to the file CORVANE_TEST_REPORTER_RECORD names (whole, by a rename).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    const char* record = std::getenv("CORVANE_TEST_REPORTER_RECORD");
    if (!record)
        return 2;
    std::string text = std::to_string(argc);
    text.push_back('\0');
    for (int i = 0; i < argc; ++i)
        text.append(argv[i], std::strlen(argv[i]) + 1);
    const std::string partial = std::string(record) + ".partial";
    FILE* file = std::fopen(partial.c_str(), "wb");
    if (!file)
        return 3;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !written)
        return 3;
    return std::rename(partial.c_str(), record) == 0 ? 0 : 3;
}
