// The lexing environment of the program: the text controls' syntax finder, syntax loader and
// meta info.
#pragma once

#include "corvane/lexed/environment/lexing_environment.h"

class MetaInfoManager;
class PackageSyntaxLoader;
class SyntaxFinder;

class package_lexing_environment final : public lexing_environment {
public:
    // All three outlive the environment.
    package_lexing_environment(SyntaxFinder& finder, PackageSyntaxLoader& loader, MetaInfoManager& meta_info)
        : finder_(finder), loader_(loader), meta_info_(meta_info) {}

    std::string syntax_for_file_name(substring path) const override;
    std::string syntax_for_first_line(const char32_t* begin, const char32_t* end) const override;
    SP<Syntax> get_syntax(substring path) override;
    // Reads the meta info's files: on the main thread.
    std::unique_ptr<symbol_index_settings> make_symbol_settings() const override;

private:
    SyntaxFinder& finder_;
    PackageSyntaxLoader& loader_;
    MetaInfoManager& meta_info_;
};
