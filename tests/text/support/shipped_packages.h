// The program's own packages under res/ mounted read-only as "Packages/", for the tests that check
// the shipped syntax definitions and colour schemes.
#pragma once

#include "core/fs/default_file_system.h"
#include "text/syntax/lexer/compiled_lexer.h"
#include "text/syntax/schemes/selector_styler.h"
#include "ui/resources/loader/resource_loader.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace test_support {

// Needs the platform's main queue (after px_init), which it pumps until the packages are mounted;
// throws std::runtime_error when that does not happen in time.
class shipped_packages {
public:
    shipped_packages();
    shipped_packages(const shipped_packages&) = delete;
    shipped_packages& operator=(const shipped_packages&) = delete;

    // Resource paths of every shipped file with the extension, sorted.
    std::vector<std::string> paths_with_extension(const std::string& extension) const;

    // The compiled lexer of a shipped syntax, built from source with no cache; embeds of other
    // shipped syntaxes are realised later through the same loader. Throws ParseException.
    std::unique_ptr<CompiledLexer> load_lexer(const std::string& path);

    // A freshly loaded scheme. Throws ParseException.
    SP<SelectorStyler> load_scheme(const std::string& path);

    resource_loader& loader() { return loader_; }
    // Base scope -> resource path of every shipped syntax.
    const std::map<std::string, std::string>& scopes() const { return scopes_; }

private:
    std::string root_;
    default_file_system files_;
    resource_loader loader_;
    std::map<std::string, std::string> scopes_;
};

} // namespace test_support
