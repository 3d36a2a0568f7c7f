// Fuzz target: any bytes as a compiled lexer's cache, read whole into an empty lexer and joined
// under a prefix to a lexer holding another syntax. A read either fails and leaves the lexer as
// it was, or gives a lexer whose every id and reference is in range.
#include "text/syntax/lexer/compiled_lexer.h"
#include "text/syntax/lexer/lexer_encoding.h"
#include "text/syntax/support/lexer_check.h"

#include <cstdlib>
#include <vector>

namespace {

void compile_host(CompiledLexer& lexer) {
    std::vector<LexerContextSpec> specs(2);
    specs[0].name = "main";
    specs[0].scope = "source.host";
    LexerPatternSpec push;
    push.action = rule_push;
    push.pattern = "\\(";
    push.targets = {&specs[1]};
    specs[0].patterns.push_back(push);
    specs[1].name = "inner";
    LexerPatternSpec pop;
    pop.action = rule_pop;
    pop.pattern = "\\)";
    pop.pop_count = 1;
    specs[1].patterns.push_back(pop);
    compile_syntax(lexer, specs);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const substring bytes(reinterpret_cast<const char*>(data), size);
    CompiledLexer fresh;
    if (read_lexer({bytes, ""}, fresh).ok()) {
        if (!syntax_test::lexer_problem(fresh).empty())
            std::abort();
    } else if (!fresh.contexts.empty() || fresh.root != nullptr) {
        std::abort();
    }
    CompiledLexer host;
    compile_host(host);
    const size_t before = host.contexts.size();
    if (read_lexer({bytes, "P#"}, host).ok()) {
        if (!syntax_test::lexer_problem(host).empty())
            std::abort();
    } else if (host.contexts.size() != before) {
        std::abort();
    }
    return 0;
}
