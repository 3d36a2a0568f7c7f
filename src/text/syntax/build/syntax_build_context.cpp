// Reading definition files for a build and recording what the build depends on.
#include "text/syntax/build/syntax_build_context.h"

#include "ui/resources/loader/resource_loader.h"

bool syntax_build_context::read_source(substring path, inline_buffer& out) {
    add_dependency(path);
    return loader_.read_file(path, out, syntax_source_read_limit);
}

void syntax_build_context::add_dependency(substring path) {
    for (const std::string& known : dependency_files_) {
        if (substring(known) == path)
            return;
    }
    dependency_files_.push_back(path.to_string());
}

void syntax_build_context::add_scope_lookup(substring scope, substring path) {
    for (const auto& known : scope_lookups_) {
        if (substring(known.first) == scope)
            return;
    }
    scope_lookups_.emplace_back(scope.to_string(), path.to_string());
}

std::string syntax_build_context::first_dependency() const {
    return dependency_files_.empty() ? std::string() : dependency_files_.front();
}
