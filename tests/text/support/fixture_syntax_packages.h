// The fixture syntaxes of tests/text/support/syntaxes as the package "Fixtures": written into a
// packages folder, mounted, and compiled into lexers whose embeds resolve among them.
#pragma once

#include "core/fs/default_file_system.h"
#include "support/temp_dir.h"
#include "text/syntax/lexer/compiled_lexer.h"
#include "ui/resources/loader/resource_loader.h"

#include <map>
#include <memory>
#include <string>

namespace test_support {

// The whole file, or empty when it cannot be read.
std::string read_all(const std::string& path);
// The value of a syntax text's top-level "scope:" line.
std::string scope_line(const std::string& text);

// Copies every fixture syntax to packages_folder + "/Fixtures/" and returns the scope map of the
// copies: "source.cfam" -> "Packages/Fixtures/c_family.velvane-syntax".
std::map<std::string, std::string> write_fixture_syntaxes(const std::string& packages_folder);

// The compiled lexer of "Packages/Fixtures/<file>", built from source; embeds of other fixture
// syntaxes are realised later through the same loader and scope map, which must outlive it.
std::unique_ptr<CompiledLexer> load_fixture_lexer(resource_loader& loader,
                                                  const std::map<std::string, std::string>& scopes,
                                                  const std::string& file);

// The fixture package on a loader of its own, for code that has no resource fixture: needs the
// platform's main queue (after px_init), which it pumps until the package is mounted; throws
// std::runtime_error when that does not happen in time.
class fixture_syntax_packages {
public:
    fixture_syntax_packages();
    fixture_syntax_packages(const fixture_syntax_packages&) = delete;
    fixture_syntax_packages& operator=(const fixture_syntax_packages&) = delete;

    std::unique_ptr<CompiledLexer> load_lexer(const std::string& file) {
        return load_fixture_lexer(loader_, scopes_, file);
    }

private:
    temp_dir dir_;
    default_file_system files_;
    resource_loader loader_;
    std::map<std::string, std::string> scopes_;
};

} // namespace test_support
