// The syntax definition reader: header, extends chain, variables, merged contexts, inline contexts
// and the prototype, then every context's rules.
#include "text/syntax/definition/syntax_reader.h"

#include "core/json/json_value.h"
#include "core/text/inline_buffer.h"
#include "text/syntax/definition/context_rules.h"
#include "text/syntax/definition/definition_source.h"
#include "text/syntax/errors/parse_exception.h"
#include "text/syntax/values/yaml_reader.h"
#include "ui/resources/errors/load_error.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>

namespace {

// Builds a ParsedSyntax from a definition's text and the definitions it extends.
// parse_syntax_definition drives the steps: header fields from the file alone, read_extends_chain
// to gather the bases, read_variables and merge_chain_contexts to fold them together, then
// name_anonymous_contexts and attach_prototype to rewrite the merged tree before
// read_context_rules turns it into records. The steps share the chain's documents and edit them in
// place, tagging rules with their source file. Inline contexts must be named before the prototype
// step, which follows targets by name.
const value* member(const value& object, const char* key) {
    return definition_member(object, key);
}

// The const_cast is sound because object itself came in as non-const.
value* member(value& object, const char* key) {
    return const_cast<value*>(member(static_cast<const value&>(object), key));
}

// A missing key or a value of another type leaves out as it was, so a required string has to be
// tested for emptiness afterwards, as is done for scope.
void read_string(const value& document, const char* key, LocatedString& out) {
    const value* v = member(document, key);
    if (v && v->is_string())
        out = {v->string_value(), v->position()};
}

// Stops at the first element that is not a string, which stays as an empty entry.
void read_string_list(const value& document, const char* key, std::vector<LocatedString>& out, bool single) {
    const value* v = member(document, key);
    if (!v)
        return;
    if (single && v->is_string()) {
        out.push_back({v->string_value(), v->position()});
        return;
    }
    if (!v->is_array())
        return;
    for (const value& element : v->elements()) {
        if (!element.is_string()) {
            out.push_back({});
            return;
        }
        out.push_back({element.string_value(), element.position()});
    }
}

std::vector<LocatedString> extends_of(const value& document) {
    std::vector<LocatedString> out;
    read_string_list(document, "extends", out, true);
    return out;
}

int version_of(const value& document) {
    const value* v = member(document, "version");
    if (!v || !(v->is_integer() || v->is_floating()))
        return 1;
    int64_t n = 0;
    v->get_int64(n);
    return static_cast<uint8_t>(n);
}

[[noreturn]] void fail(const std::string& message, int32_t position, substring file) {
    throw ParseException(message, position, file.to_string());
}

// Tells real rules from meta entries; only the former are tagged with a source path.
bool has_match_or_include(const value& rule) {
    return member(rule, "match") || member(rule, "include");
}

// Records where each rule was written before lists from different files are mixed; read_one_rule
// takes the tag back out. Elements that are not objects fail has_match_or_include, so members() is
// not called on them.
void tag_sources(value& list, const std::string& path) {
    if (!list.is_array())
        return;
    for (value& rule : list.elements()) {
        if (has_match_or_include(rule))
            rule.members().insert_or_assign("__source__", value(path));
    }
}

// "Packages/A/B.velvane-syntax" gives "Packages/A"; a path without a slash gives an empty string.
std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The two vectors run in parallel. Index 0 is the file being read, later entries are its bases
// level by level, and the last one is the farthest base.
struct chain {
    std::vector<value> documents;
    std::vector<std::string> paths;
};

// An unreadable file is reported through readable, so that the caller can blame the extends entry;
// text that reads but does not parse throws from here.
value read_document(definition_source& build, substring path, bool& readable) {
    inline_buffer bytes;
    readable = build.read_source(path, bytes);
    if (!readable)
        return value();
    return parse_syntax_document(bytes.str(), path);
}

// Reads one level of bases per round. For a file extending A and B, which both extend R, the first
// round adds A and B, finds that they agree on R, and the second adds R, whose empty extends ends
// the loop.
void read_extends_chain(definition_source& build, chain& c) {
    std::vector<LocatedString> pending = extends_of(c.documents.front());
    while (!pending.empty()) {
        const size_t declaring = c.documents.size() - 1;
        // Copied rather than referenced, because the push_back calls below can reallocate both
        // vectors.
        const std::string declaring_path = c.paths[declaring];
        const int32_t declaring_position = c.documents[declaring].position();
        std::vector<std::vector<LocatedString>> bases_extends;
        for (const LocatedString& entry : pending) {
            const std::string_view text = entry.text;
            if (!text.ends_with(".velvane-syntax"))
                fail("extends must be a path to a .velvane-syntax file", entry.position, declaring_path);
            std::string path;
            if (text.find('/') != std::string_view::npos) {
                if (!text.starts_with("Packages/"))
                    fail("extends must begin with \"Packages/\", or be a filename only", entry.position,
                         declaring_path);
                path = entry.text;
            } else {
                // A bare filename is looked up in the folder of the file that declares it.
                path = folder_of(declaring_path) + "/" + entry.text;
            }
            // A chain that comes back to one of its own files would otherwise be read forever.
            if (std::find(c.paths.begin(), c.paths.begin() + declaring + 1, path) !=
                c.paths.begin() + declaring + 1)
                fail("extends chain returns to \"" + path + "\"", entry.position, declaring_path);
            bool readable = false;
            value document = read_document(build, path, readable);
            if (!readable)
                fail("unable to read base syntax \"" + path + "\"", entry.position, declaring_path);
            // Taken before document is moved into the chain.
            bases_extends.push_back(extends_of(document));
            c.documents.push_back(std::move(document));
            c.paths.push_back(std::move(path));
        }
        // pending is not empty inside the loop, so there is at least one entry to compare against.
        const std::vector<LocatedString>& next = bases_extends.back();
        // Bases on one level must continue into the same next level, or the chain would fork. Only
        // the texts are compared, since the positions naturally differ between files.
        for (const auto& other : bases_extends) {
            const bool same =
                other.size() == next.size() &&
                std::equal(other.begin(), other.end(), next.begin(),
                           [](const LocatedString& a, const LocatedString& b) { return a.text == b.text; });
            if (!same)
                fail("all base syntaxes must have the same extends value", declaring_position,
                     declaring_path);
        }
        pending = next;
    }
}

void read_variables(const chain& c, ParsedSyntax& out) {
    // Runs from the farthest base to the file itself, so a nearer definition overwrites an
    // inherited one: if both the base and the file define ident, the file's text stays.
    for (size_t i = c.documents.size(); i-- > 0;) {
        const value* variables = member(c.documents[i], "variables");
        if (!variables)
            continue;
        if (!variables->is_object())
            fail("variables must be a map", variables->position(), c.paths[i]);
        for (const auto& [name, text] : variables->members()) {
            if (!text.is_string())
                fail("variable values must be strings", text.position(), c.paths[i]);
            out.variables[name] = {text.string_value(), text.position()};
        }
    }
}

// source_paths holds contexts that were first added by a file after the starting set was chosen; a
// context not listed there belongs to default_source.
struct merged_contexts {
    std::string default_source;
    std::map<std::string, std::string> source_paths;
};

// Folds a nearer file's list into the one inherited so far. Without a true meta_append or
// meta_prepend the new list replaces the old one; if both are set, the later entry decides.
void merge_context(value& merged_list, value& list, const std::string& path) {
    enum { replace, prepend, append } mode = replace;
    std::vector<value> new_rules;
    std::vector<value> new_meta;
    for (value& rule : list.elements()) {
        if (has_match_or_include(rule)) {
            // Tags the rule inside list itself, not just the copy in new_rules, because the
            // replace and append branches below take list whole.
            rule.members().insert_or_assign("__source__", value(path));
            new_rules.push_back(rule);
            continue;
        }
        if (const value* flag = member(rule, "meta_append"); flag && flag->is_boolean()) {
            if (flag->boolean_value())
                mode = append;
        } else if (const value* flag = member(rule, "meta_prepend"); flag && flag->is_boolean()) {
            if (flag->boolean_value())
                mode = prepend;
        } else {
            new_meta.push_back(rule);
        }
    }
    if (mode == replace) {
        merged_list = list;
        return;
    }
    // A base whose list is not a list cannot be extended; it would fail later in any case.
    if (!merged_list.is_array())
        fail("patterns must be a vector", merged_list.position(), "");
    value::array combined;
    // With inherited rules [a, b] and new rules [x, y], prepend gives [x, y, a, b] and append
    // gives [a, b, x, y]. New meta entries go ahead of the new rules when prepending.
    if (mode == prepend) {
        combined = std::move(new_meta);
        combined.insert(combined.end(), new_rules.begin(), new_rules.end());
        combined.insert(combined.end(), merged_list.elements().begin(), merged_list.elements().end());
    } else {
        combined = merged_list.elements();
        combined.insert(combined.end(), list.elements().begin(), list.elements().end());
    }
    // The rebuilt list is a new value, so the inherited position is carried over; it later becomes
    // the context's position.
    const int32_t position = merged_list.position();
    merged_list = value(std::move(combined));
    merged_list.set_position(position);
}

// Leaves the merged set of the chain in the file's own "contexts".
merged_contexts merge_chain_contexts(chain& c) {
    merged_contexts result;
    // The farthest base is the starting set, and nearer files are merged into it one after
    // another, ending with the file itself.
    value& root = c.documents.back();
    const bool several = c.documents.size() > 1;
    value* merged = document_contexts(root, c.paths.back());
    // A single file needs no tags, because its rules fall back to the file's own path when read.
    if (merged && several) {
        for (auto& [name, list] : merged->members())
            tag_sources(list, c.paths.back());
    }
    result.default_source = c.paths.back();
    for (size_t i = c.documents.size() - 1; i-- > 0;) {
        value* contexts = document_contexts(c.documents[i], c.paths[i]);
        if (!contexts)
            continue;
        // The farthest base may have no contexts. The first nearer file that has some then starts
        // the set, which is still stored in root, and becomes the default source.
        if (!merged) {
            root.members()["contexts"] = value::make_object();
            merged = &root.members()["contexts"];
            result.default_source = c.paths[i];
        }
        for (auto& [name, list] : contexts->members()) {
            if (!list.is_array())
                fail("patterns must be a vector", list.position(), "");
            auto existing = merged->members().find(name);
            if (existing == merged->members().end()) {
                tag_sources(list, c.paths[i]);
                merged->members().emplace(name, list);
                // Noted only when a name first appears, so a context that a nearer file later
                // extends or replaces keeps the path of the file that introduced it.
                result.source_paths[name] = c.paths[i];
                continue;
            }
            merge_context(existing->second, list, c.paths[i]);
        }
    }
    value& file = c.documents.front();
    if (!merged)
        fail("missing required key contexts", file.position(), c.paths.front());
    if (several) {
        const value* own = member(file, "contexts");
        // Copied because merged points into another document of the chain. The file's own position
        // is put back so that a missing main context is reported there, and own is used before the
        // assignment below overwrites it.
        value copy = *merged;
        if (own)
            copy.set_position(own->position());
        file.members()["contexts"] = std::move(copy);
    }
    return result;
}

// Moves inline contexts out of the rules into aside and leaves generated names in their place. The
// counter runs per context, so the first two in main become "#anon_main_0" and "#anon_main_1".
// document_contexts forbids "#" in written names, so these cannot clash with them.
struct anonymous_namer {
    const std::string& context_name;
    int counter = 0;
    std::map<std::string, value>& aside;

    void convert(value& v) {
        if (!v.is_array() || v.elements().empty())
            return;
        // The first element decides the shape: an object means the array is itself one inline
        // context, an array means a list of targets to convert one by one, and a string means
        // names that stay as they are.
        const value& first = v.elements().front();
        if (first.is_object()) {
            const std::string name = "#anon_" + context_name + "_" + std::to_string(counter++);
            const int32_t position = v.position();
            // References into a std::map survive later insertions, so stored stays valid while
            // walk adds contexts nested inside it.
            value& stored = aside[name] = std::move(v);
            v = value(name);
            // The name takes over the list's position, so errors about the target still point to
            // where the inline context was written.
            v.set_position(position);
            walk(stored);
            return;
        }
        if (first.is_array()) {
            for (value& element : v.elements())
                convert(element);
        }
    }

    void walk(value& list) {
        if (!list.is_array())
            return;
        for (value& rule : list.elements()) {
            if (!rule.is_object())
                continue;
            for (const char* key : {"push", "set", "branch"}) {
                if (value* target = member(rule, key))
                    convert(*target);
            }
            // A with_prototype list stays in place as plain rules; only the inline targets inside
            // it are moved out.
            if (value* with_prototype = member(rule, "with_prototype"))
                walk(*with_prototype);
        }
    }
};

void name_anonymous_contexts(value& contexts) {
    // New contexts are collected apart and added after the loop, so the member map is not changed
    // while it is being iterated.
    std::map<std::string, value> aside;
    for (auto& [name, list] : contexts.members()) {
        if (!list.is_array())
            fail("patterns must be a vector", list.position(), "");
        anonymous_namer namer{name, 0, aside};
        namer.walk(list);
    }
    for (auto& [name, list] : aside)
        contexts.members().insert_or_assign(name, std::move(list));
}

void add_names(const value& names, const value& contexts, std::set<std::string>& reached,
               std::vector<std::string>& queue) {
    // Names that are not contexts of this definition are ignored. insert reports whether a name is
    // new, so each context is queued once and contexts that refer to each other do not loop
    // forever.
    const auto add = [&](const value& name) {
        if (name.is_string() && contexts.members().count(name.string_value()) &&
            reached.insert(name.string_value()).second)
            queue.push_back(name.string_value());
    };
    if (names.is_string()) {
        add(names);
        return;
    }
    if (names.is_array()) {
        for (const value& name : names.elements())
            add(name);
    }
}

void attach_prototype(value& contexts) {
    if (!contexts.members().count("prototype"))
        return;
    // Finds the contexts reachable from the prototype through includes and targets. They must not
    // receive the prototype, or it would end up applied within itself.
    std::set<std::string> reached{"prototype"};
    std::vector<std::string> queue{"prototype"};
    while (!queue.empty()) {
        const value& list = contexts.members().at(queue.back());
        queue.pop_back();
        if (!list.is_array())
            continue;
        for (const value& rule : list.elements()) {
            if (!rule.is_object())
                continue;
            if (member(rule, "match")) {
                for (const char* key : {"push", "set", "branch"}) {
                    if (const value* names = member(rule, key)) {
                        add_names(*names, contexts, reached, queue);
                        // Just the first of these keys that is present is followed.
                        break;
                    }
                }
            } else if (const value* include = member(rule, "include"); include && include->is_string()) {
                add_names(*include, contexts, reached, queue);
            }
        }
    }
    for (auto& [name, list] : contexts.members()) {
        if (reached.count(name) || !list.is_array())
            continue;
        bool include_prototype = true;
        bool has_prototype = false;
        for (const value& rule : list.elements()) {
            if (const value* flag = member(rule, "meta_include_prototype"); flag && flag->is_boolean())
                include_prototype = flag->boolean_value();
            else if (const value* named = member(rule, "meta_prototype"); named && named->is_string())
                has_prototype = true;
        }
        // A context opts out with meta_include_prototype: false, or by naming its own
        // meta_prototype. The entry is inserted after the scan because it would invalidate the
        // iteration above; read_meta_rule later turns it into context.meta_prototype.
        if (include_prototype && !has_prototype) {
            value::object rule;
            rule.emplace("meta_prototype", value("prototype"));
            auto& elements = list.elements();
            elements.insert(elements.begin(), value(std::move(rule)));
        }
    }
}

} // namespace

value parse_syntax_document(const std::string& text, substring path) {
    value document;
    int line = 0;
    int column = 0;
    std::string message;
    // Line and column go into the formatted message through load_error rather than into the
    // exception's position.
    if (!parse_yaml(text, document, &line, &column, &message)) {
        load_error error;
        error.action = "parse velvane-syntax";
        error.message = message;
        error.add_location(path.to_string(), line, column);
        throw ParseException(format_load_error(error));
    }
    if (!document.is_object())
        fail("top level value must be a map", document.position(), path);
    return document;
}

// Null means the key is absent, which is allowed for a single file of a chain; a value of the
// wrong type or a reserved character in a name throws.
value* document_contexts(value& document, substring path) {
    value* contexts = member(document, "contexts");
    if (!contexts)
        return nullptr;
    if (!contexts->is_object())
        fail("contexts must be a map", contexts->position(), path);
    for (const auto& [name, list] : contexts->members()) {
        for (const char* bad : {":", "#", "$"}) {
            if (name.find(bad) != std::string::npos)
                fail(std::string("context names may not include \"") + bad + "\"", list.position(), path);
        }
    }
    return contexts;
}

void read_syntax_file(definition_source& build, substring path, ParsedSyntax& out) {
    inline_buffer bytes;
    if (!build.read_source(path, bytes))
        throw ParseException("Unable to read " + path.to_string());
    parse_syntax_definition(build, bytes.str(), path, out);
}

// out should be a fresh object, since lists and rules are appended to it. It is filled step by
// step, so after an exception it holds only part of the result.
void parse_syntax_definition(definition_source& build, const std::string& text, substring path,
                             ParsedSyntax& out) {
    chain c;
    c.documents.push_back(parse_syntax_document(text, path));
    c.paths.push_back(path.to_string());
    // Valid only until read_extends_chain, whose push_back calls can move the documents. The
    // header and version are therefore read before it, and the contexts are fetched from front()
    // again afterwards.
    const value& file = c.documents.front();

    read_string(file, "name", out.name);
    read_string(file, "symbol_name", out.symbol_name);
    // Without a symbol_name of its own, the syntax uses its name, position included.
    if (out.symbol_name.text.empty())
        out.symbol_name = out.name;
    read_string(file, "first_line_match", out.first_line_match);
    read_string(file, "scope", out.scope);
    read_string_list(file, "file_extensions", out.file_extensions, false);
    read_string_list(file, "hidden_file_extensions", out.hidden_file_extensions, false);
    out.extends = extends_of(file);
    if (const value* hidden = member(file, "hidden"); hidden && hidden->is_boolean())
        out.hidden = hidden->boolean_value();
    const int version = version_of(file);
    if (version != 1 && version != 2)
        fail("version must be 1 or 2", file.position(), path);

    read_extends_chain(build, c);
    // Index 0 is the file itself, so the comparison starts with the first base.
    for (size_t i = 1; i < c.documents.size(); ++i) {
        if (version_of(c.documents[i]) != version)
            fail("syntax inheritance does not allow for mixed versions", c.documents[i].position(),
                 c.paths[i]);
    }
    read_variables(c, out);
    if (out.scope.text.empty())
        fail("missing required key scope", -1, path);

    const merged_contexts merged = merge_chain_contexts(c);
    // The lookup cannot give null here: merge_chain_contexts throws when no file of the chain has
    // contexts, and otherwise leaves the merged set in the first document. main may thus come from
    // a base.
    value& contexts = *member(c.documents.front(), "contexts");
    if (!contexts.members().count("main"))
        fail("missing main context", contexts.position(), path);
    name_anonymous_contexts(contexts);
    attach_prototype(contexts);

    const std::string file_path = path.to_string();
    for (const auto& [name, list] : contexts.members()) {
        if (!list.is_array())
            fail("patterns must be a vector", list.position(), "");
        ParsedContext& context = out.contexts[name];
        context.version = static_cast<uint8_t>(version);
        context.position = list.position();
        const auto source = merged.source_paths.find(name);
        context.source = source != merged.source_paths.end() ? source->second : merged.default_source;
        // file_path serves rules without a tag. Passing the same branch_point_names for every
        // context is what makes the duplicate test cover the whole syntax.
        read_context_rules(file_path, list, &context, context.rules, out.branch_point_names);
    }
}
