// The program's lexing environment over its syntax finder, syntax loader and meta info.
#include "corvane/lexed/environment/package_lexing_environment.h"

#include "text/syntax/discovery/meta_info_manager.h"
#include "text/syntax/discovery/syntax_finder.h"
#include "text/syntax/loading/syntax_loader.h"
#include "text/syntax/symbols/symbol_index.h"

// Answers each lexing question by passing it to one of the three objects it was built over: the
// finder picks a syntax path, the loader turns a path into a syntax, and the meta info's files
// feed the symbol settings.
std::string package_lexing_environment::syntax_for_file_name(substring path) const {
    return finder_.syntax_for_file_name(path);
}

std::string package_lexing_environment::syntax_for_first_line(const char32_t* begin,
                                                              const char32_t* end) const {
    return finder_.find_by_first_line(begin, end);
}

SP<Syntax> package_lexing_environment::get_syntax(substring path) {
    return loader_.get_syntax(path);
}

std::unique_ptr<symbol_index_settings> package_lexing_environment::make_symbol_settings() const {
    // A new object on each call, so a caller can keep it for one thread.
    return std::make_unique<symbol_index_settings>(meta_info_.files(), finder_);
}
