// Mounting the shipped packages and compiling their syntaxes and schemes.
#include "text/support/shipped_packages.h"

#include "platform/px_platform.h"
#include "support/loop_pump.h"
#include "text/support/fixture_syntax_packages.h"
#include "text/syntax/build/syntax_build_context.h"
#include "text/syntax/errors/parse_exception.h"
#include "ui/resources/app_loader/package_order.h"
#include "ui/resources/support/resource_fixture.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace test_support {

// The body uses root_ to walk the disk directly, so the scope map is filled before anything is
// mounted.
shipped_packages::shipped_packages()
    : root_(std::string(CORVANE_SOURCE_DIR) + "/res"), files_(px_main_queue, 1),
      loader_(files_, package_order, ".velvane-package") {
    // Dropping "Packages" turns "Packages/A/a.velvane-syntax" into "/A/a.velvane-syntax", which is
    // appended to root_ to get the file on disk. The paths come sorted, so if two syntaxes share a
    // scope the last path wins on every run.
    for (const std::string& path : paths_with_extension(".velvane-syntax"))
        scopes_[scope_line(read_all(root_ + path.substr(std::string("Packages").size())))] = path;
    bool done = false;
    loader_.setup_volumes({{"Packages/", root_, {}}}, std::make_unique<resources_test::scanned_flag>(&done));
    if (!pump_until([&] { return done; }))
        throw std::runtime_error("the shipped packages were not mounted in time");
}

std::vector<std::string> shipped_packages::paths_with_extension(const std::string& extension) const {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
        const std::string file = entry.path().string();
        // The part after root_ keeps its leading slash, so joining it to "Packages" gives a path
        // with exactly one separator.
        if (entry.is_regular_file() && file.ends_with(extension))
            out.push_back("Packages" + file.substr(root_.size()));
    }
    // Directory iteration has no fixed order; sorting gives the callers the same list each time.
    std::sort(out.begin(), out.end());
    return out;
}

std::unique_ptr<CompiledLexer> shipped_packages::load_lexer(const std::string& path) {
    syntax_build_context build(loader_, false);
    build.set_scope_map(&scopes_);
    std::unique_ptr<CompiledLexer> lexer = build.load_lexer(path);
    // The lambda keeps this, so the object must outlive every lexer it hands out. Copying is
    // deleted, so the address cannot change underneath them.
    lexer->realise = [this](CompiledLexer& target, CompiledLexerContext::MatchData& entry) {
        syntax_build_context embed(loader_, false);
        embed.set_scope_map(&scopes_);
        // An embed that cannot be merged must not stop the lexing that asked for it, so the
        // exception ends here.
        try {
            embed.merge_external_syntax(target, entry);
        } catch (const ParseException&) {
        }
    };
    return lexer;
}

SP<SelectorStyler> shipped_packages::load_scheme(const std::string& path) {
    SP<SelectorStyler> scheme = make_sp<SelectorStyler>();
    scheme->load(loader_, path);
    return scheme;
}

} // namespace test_support
