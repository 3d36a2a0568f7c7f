// Two token storages lexing on two threads, sharing one syntax (its lock serialises the lexer)
// and again with a syntax each (their lexers share only the process-wide pattern programs and
// search generation); run under the thread sanitizer. Each storage must end as a fresh lex.
#include "text/storage/model/token_storage.h"
#include "text/storage/support/chunk_walk.h"
#include "text/syntax/lexer/compiled_lexer.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

LexerPatternSpec rule(uint8_t action, const char* pattern, const char* scope,
                      std::vector<LexerContextSpec*> targets = {}, int32_t pop = 0) {
    LexerPatternSpec spec;
    spec.action = action;
    spec.pattern = pattern;
    spec.scope = scope;
    spec.targets = std::move(targets);
    spec.pop_count = pop;
    return spec;
}

// Block comments, strings with escapes, words, and here-documents closed by their own word (a
// context compiled per closing word while lexing).
std::unique_ptr<CompiledLexer> make_lexer() {
    std::vector<LexerContextSpec> specs(4);
    LexerContextSpec& main = specs[0];
    LexerContextSpec& comment = specs[1];
    LexerContextSpec& string = specs[2];
    LexerContextSpec& heredoc = specs[3];
    main.name = "main";
    main.scope = "source.t";
    comment.name = "comment";
    comment.meta_scope = "comment.block";
    string.name = "string";
    string.meta_scope = "string.quoted";
    heredoc.name = "heredoc";
    heredoc.meta_content_scope = "string.unquoted";
    main.patterns.push_back(rule(rule_push, "/\\*", "punctuation.comment", {&comment}));
    main.patterns.push_back(rule(rule_push, "\"", "punctuation.string", {&string}));
    main.patterns.push_back(rule(rule_push, "<<(\\w+)", "keyword.heredoc", {&heredoc}));
    main.patterns.push_back(rule(rule_match, "\\b\\d+\\b", "constant.numeric"));
    main.patterns.push_back(rule(rule_match, "\\w+", "word"));
    comment.patterns.push_back(rule(rule_pop, "\\*/", "punctuation.comment", {}, 1));
    string.patterns.push_back(rule(rule_match, "\\\\.", "constant.escape"));
    string.patterns.push_back(rule(rule_pop, "\"", "punctuation.string", {}, 1));
    heredoc.patterns.push_back(rule(rule_pop, "^\\1$", "keyword.heredoc", {}, 1));
    auto lexer = std::make_unique<CompiledLexer>();
    compile_syntax(*lexer, specs);
    return lexer;
}

class hand_made_loader final : public SyntaxLoader {
public:
    void realiseSyntax(const SP<Syntax>& syntax) override { syntax->set_lexer(make_lexer()); }
};

const std::u32string fragments[] = {U"/*",  U"*/",      U"\"",      U"\\",      U"\n",    U"\n",  U"int ",
                                    U"42 ", U"<<EOF\n", U"\nEOF\n", U"<<END\n", U"END\n", U"x y "};

std::u32string random_text(std::mt19937& random, int pieces) {
    std::u32string text;
    for (int i = 0; i < pieces; ++i)
        text += fragments[random() % std::size(fragments)];
    return text;
}

// Random edits on a storage of its own; true when it ends as a fresh lex of its text.
bool edit_and_compare(const SP<Syntax>& syntax, uint32_t seed) {
    std::mt19937 random(seed);
    lexer_scratch scratch;
    TokenStorage storage(syntax);
    std::u32string text = random_text(random, 60);
    storage.insert(0, u32_range(text), scratch);
    for (int step = 0; step < 120; ++step) {
        const int64_t a = int64_t(random() % (text.size() + 1));
        const int64_t b = std::min<int64_t>(int64_t(text.size()), a + int64_t(random() % 6));
        const std::u32string piece = random_text(random, 1 + int(random() % 2));
        storage.replace({a, b}, u32_range(piece), scratch);
        text.replace(size_t(a), size_t(b - a), piece);
        storage.tokenise_to(int64_t(random() % (text.size() + 1)));
    }
    storage.tokenise_to(storage.size());
    TokenStorage fresh(syntax);
    fresh.insert(0, u32_range(text), scratch);
    fresh.tokenise_to(fresh.size());
    return storage.text(0, storage.size()) == text && runs_of(storage) == runs_of(fresh);
}

void run_two_threads(const SP<Syntax>& first, const SP<Syntax>& second) {
    bool first_ok = false;
    bool second_ok = false;
    std::thread a([&] { first_ok = edit_and_compare(first, 11); });
    std::thread b([&] { second_ok = edit_and_compare(second, 12); });
    a.join();
    b.join();
    EXPECT_TRUE(first_ok);
    EXPECT_TRUE(second_ok);
}

TEST(line_lexer_concurrency, two_storages_share_one_syntax) {
    hand_made_loader loader;
    const SP<Syntax> syntax = make_sp<Syntax>(&loader);
    run_two_threads(syntax, syntax);
}

TEST(line_lexer_concurrency, two_storages_with_a_syntax_each) {
    hand_made_loader loader;
    run_two_threads(make_sp<Syntax>(&loader), make_sp<Syntax>(&loader));
}

} // namespace
