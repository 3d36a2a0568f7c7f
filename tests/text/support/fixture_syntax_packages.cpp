// Mounting the fixture syntaxes and compiling their lexers.
#include "text/support/fixture_syntax_packages.h"

#include "platform/px_platform.h"
#include "support/loop_pump.h"
#include "text/syntax/build/syntax_build_context.h"
#include "text/syntax/errors/parse_exception.h"
#include "ui/resources/app_loader/package_order.h"
#include "ui/resources/support/resource_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace test_support {

namespace {

const std::string fixture_folder = std::string(CORVANE_SOURCE_DIR) + "/tests/text/support/syntaxes";

} // namespace

std::string read_all(const std::string& path) {
    // Binary mode keeps the line ends as they are on disk. A file that cannot be opened gives no
    // characters, so the stream's string stays empty and nothing is thrown.
    std::ifstream in(path, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

// Only a line that starts with "scope: " in its first column counts, so indented scope lines
// inside the contexts are passed over. The first match wins: "scope: source.cfam" loses seven
// characters and gives "source.cfam".
std::string scope_line(const std::string& text) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("scope: ", 0) == 0)
            return line.substr(7);
    return std::string();
}

std::map<std::string, std::string> write_fixture_syntaxes(const std::string& packages_folder) {
    std::map<std::string, std::string> scopes;
    for (const auto& file : std::filesystem::directory_iterator(fixture_folder)) {
        const std::string name = file.path().filename().string();
        const std::string text = read_all(file.path().string());
        write_file(packages_folder + "/Fixtures/" + name, text);
        // The scope is the key, so each fixture needs one of its own: two files with the same
        // scope would leave just one entry, and directory order is unspecified.
        scopes[scope_line(text)] = "Packages/Fixtures/" + name;
    }
    return scopes;
}

std::unique_ptr<CompiledLexer> load_fixture_lexer(resource_loader& loader,
                                                  const std::map<std::string, std::string>& scopes,
                                                  const std::string& file) {
    syntax_build_context build(loader, false);
    build.set_scope_map(&scopes);
    std::unique_ptr<CompiledLexer> lexer = build.load_lexer("Packages/Fixtures/" + file);
    // The lambda runs after this function has returned and holds both arguments by reference. Each
    // call makes a build context of its own, because build is gone by then.
    lexer->realise = [&loader, &scopes](CompiledLexer& target, CompiledLexerContext::MatchData& entry) {
        syntax_build_context embed(loader, false);
        embed.set_scope_map(&scopes);
        // A failed merge is swallowed so that lexing can go on. For a scope without a syntax, the
        // merge has already linked the rule to a placeholder context before it throws.
        try {
            embed.merge_external_syntax(target, entry);
        } catch (const ParseException&) {
        }
    };
    return lexer;
}

// The order of the members matters: dir_ comes first because the others use it, and setting
// scopes_ writes the files, so they are on disk before the body mounts the folder.
fixture_syntax_packages::fixture_syntax_packages()
    : files_(px_main_queue, 1), loader_(files_, package_order, ".velvane-package"),
      scopes_(write_fixture_syntaxes(dir_ / "packages")) {
    bool done = false;
    loader_.setup_volumes({{"Packages/", dir_ / "packages", {}}},
                          std::make_unique<resources_test::scanned_flag>(&done));
    // The constructor returns only once the scan has set done, so load_lexer cannot run against a
    // half-mounted package. The flag holds the address of the local done.
    if (!pump_until([&] { return done; }))
        throw std::runtime_error("the fixture syntaxes were not mounted in time");
}

} // namespace test_support
