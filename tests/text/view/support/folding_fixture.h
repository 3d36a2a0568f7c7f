// A text control over the C-like fixture syntax with folding and indentation rules read from a
// preferences file: braces and block comments fold by scope, everything folds by indentation.
#pragma once

#include "text/buffer/folding/fold_manager.h"
#include "text/support/fixture_syntax_packages.h"
#include "text/syntax/discovery/meta_info_manager.h"
#include "text/view/support/editing_script.h"
#include "ui/resources/support/package_fixture.h"

#include <memory>
#include <string>

namespace test_support {

inline std::string fold_scope_rule(const std::string& begin, const std::string& end, const char* exclude) {
    std::string out =
        "<dict><key>begin</key><string>" + begin + "</string><key>end</key><string>" + end + "</string>";
    if (exclude)
        out += std::string("<key>excludeTrailingNewlines</key><") + exclude + "/>";
    return out + "</dict>";
}

// The folding rules of the fixture syntax; exclude is "true", "false" or null (absent).
inline std::string cfam_folding_preferences(const char* exclude = nullptr, bool scope_folding = true) {
    std::string settings =
        "<key>foldScopes</key><array><string>not a rule</string>" +
        fold_scope_rule("punctuation.section.block.begin", "punctuation.section.block.end", exclude) +
        fold_scope_rule("punctuation.definition.comment.begin", "punctuation.definition.comment.end",
                        exclude) +
        "</array>";
    if (!scope_folding)
        settings += "<key>scopeFoldingEnabled</key><false/>";
    return resources_test::preferences_plist("source.cfam", settings);
}

class folding_fixture : public resources_test::package_fixture {
public:
    void SetUp() override {
        write("Rules/folding.tmPreferences", cfam_folding_preferences());
        scopes = write_fixture_syntaxes(dir / "packages");
        mount_packages();
        meta = std::make_unique<MetaInfoManager>(loader);
        syntax = make_sp<Syntax>(nullptr);
        syntax->set_lexer(load_fixture_lexer(loader, scopes, "c_family.velvane-syntax"));
        f = std::make_unique<editing_fixture>(meta.get());
        f->buffer->set_syntax(syntax);
        f->buffer->settings.auto_indent = false;
    }
    void TearDown() override {
        f.reset();
        syntax = nullptr;
        meta.reset();
    }

    // Rewrites the rules and reloads the meta info.
    void change_rules(const std::string& preferences) {
        write("Rules/folding.tmPreferences", preferences);
        rescan_all();
        meta->reload();
    }

    std::map<std::string, std::string> scopes;
    std::unique_ptr<MetaInfoManager> meta;
    SP<Syntax> syntax;
    std::unique_ptr<editing_fixture> f;
};

// The text of a region with its line feeds written "\n"; "..." for an end still open.
inline std::string region_text_escaped(TextBuffer& buffer, const text_region& r) {
    if (r.b == -1)
        return region_text_escaped(buffer, {r.a, buffer.size(), -1.0}) + "...";
    std::string out;
    for (char c : buffer.region_text(r)) {
        if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

} // namespace test_support
