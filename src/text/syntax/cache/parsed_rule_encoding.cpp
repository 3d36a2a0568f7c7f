// Writing and reading parsed syntaxes field by field in their stored order.
#include "text/syntax/cache/parsed_rule_encoding.h"

#include "core/codec/byte_stream.h"

#include <algorithm>

namespace {

// The smallest encodings of a located string, a rule (kind and source length), a context (name
// length and source) and a variable (name length and value).
constexpr size_t min_located_size = 8;
// A minimum must not exceed the true smallest encoding, or bounded_count would cut valid lists
// near the end of the data. It may be lower: the shortest include rule takes 4 + 4 + 8 + 1 = 17
// bytes.
constexpr size_t min_rule_size = 8;
constexpr size_t min_context_size = 12;
constexpr size_t min_variable_size = 12;

// Caps a stored count by how many elements the remaining bytes could hold, so a damaged count
// cannot drive a huge resize: with 100 bytes left and rules of at least 8, a count of 5000000
// becomes 12.
uint32_t bounded_count(binary_input_stream& in, size_t min_size) {
    uint32_t count = 0;
    in.read_u32(count);
    return static_cast<uint32_t>(std::min<size_t>(count, in.remaining() / min_size));
}

// A length and that many bytes; a length past the end keeps the bytes that remain.
void read_text(binary_input_stream& in, std::string& out) {
    uint32_t length = 0;
    in.read_u32(length);
    const size_t size = std::min<size_t>(length, in.remaining());
    out.assign(in.cursor, size);
    in.cursor += size;
}

void read_located_list(binary_input_stream& in, std::vector<LocatedString>& out) {
    out.resize(bounded_count(in, min_located_size));
    for (LocatedString& text : out)
        read_located_string(in, text);
}

uint8_t read_byte(binary_input_stream& in) {
    uint8_t value = 0;
    in.read_u8(value);
    return value;
}

uint32_t read_word(binary_input_stream& in) {
    uint32_t value = 0;
    in.read_u32(value);
    return value;
}

// Mirrors the loop body of write_parsed_rules field by field. The stream carries no field names,
// so a field added or moved on one side alone shifts everything read after it.
void read_parsed_rule(binary_input_stream& in, ParsedRule& rule, int depth) {
    rule.kind = read_word(in) != 0 ? ParsedRule::include_rule : ParsedRule::match_rule;
    read_text(in, rule.source);
    // An include rule stores only two further fields; reading on would consume the bytes of the
    // next rule.
    if (rule.kind == ParsedRule::include_rule) {
        read_located_string(in, rule.include);
        rule.apply_prototype = read_byte(in) != 0;
        return;
    }
    read_located_string(in, rule.pattern);
    read_located_string(in, rule.scope);
    read_located_list(in, rule.captures);
    rule.action = static_cast<RuleAction>(read_byte(in));
    read_located_list(in, rule.targets);
    // The one place where depth grows: read_parsed_rules and this method call each other once for
    // each with_prototype level, and the limit there ends the recursion.
    read_parsed_rules(in, rule.with_prototype, depth + 1);
    read_located_string(in, rule.embed_scope);
    read_located_string(in, rule.escape);
    read_located_list(in, rule.escape_captures);
    read_located_string(in, rule.branch_point);
    rule.pop_count = read_word(in);
}

void read_parsed_context(binary_input_stream& in, ParsedContext& context) {
    LocatedString source;
    read_located_string(in, source);
    context.source = std::move(source.text);
    context.position = source.position;
    read_located_string(in, context.meta_scope);
    read_located_string(in, context.meta_content_scope);
    read_parsed_rules(in, context.injected_rules);
    read_text(in, context.meta_prototype);
    read_parsed_rules(in, context.rules);
    // Stored as an unsigned bit pattern, so negative values survive: -1 is written as 0xFFFFFFFF
    // and comes back as -1.
    context.clear_scopes = static_cast<int32_t>(read_word(in));
    context.version = read_byte(in);
    context.include_prototype = read_byte(in);
    context.merge_mode = read_byte(in);
    context.imported_main = read_byte(in);
}

} // namespace

void write_located_string(binary_output_stream& out, const LocatedString& text) {
    out.write_string(text.text);
    const uint32_t position = static_cast<uint32_t>(text.position);
    out.write_u16(static_cast<uint16_t>(position & 0xFFFF));
    out.write_u16(static_cast<uint16_t>(position >> 16));
}

void write_located_list(binary_output_stream& out, const std::vector<LocatedString>& list) {
    out.write_u32(static_cast<uint32_t>(list.size()));
    for (const LocatedString& text : list)
        write_located_string(out, text);
}

void write_parsed_rules(binary_output_stream& out, const std::vector<ParsedRule>& rules) {
    out.write_u32(static_cast<uint32_t>(rules.size()));
    for (const ParsedRule& rule : rules) {
        const bool include = rule.kind != ParsedRule::match_rule;
        out.write_u32(include ? 1 : 0);
        out.write_string(rule.source);
        if (include) {
            write_located_string(out, rule.include);
            out.write_u8(rule.apply_prototype ? 1 : 0);
            continue;
        }
        write_located_string(out, rule.pattern);
        write_located_string(out, rule.scope);
        write_located_list(out, rule.captures);
        out.write_u8(static_cast<uint8_t>(rule.action));
        write_located_list(out, rule.targets);
        write_parsed_rules(out, rule.with_prototype);
        write_located_string(out, rule.embed_scope);
        write_located_string(out, rule.escape);
        write_located_list(out, rule.escape_captures);
        write_located_string(out, rule.branch_point);
        out.write_u32(rule.pop_count);
    }
}

void write_parsed_context(binary_output_stream& out, const ParsedContext& context) {
    write_located_string(out, LocatedString{context.source, context.position});
    write_located_string(out, context.meta_scope);
    write_located_string(out, context.meta_content_scope);
    write_parsed_rules(out, context.injected_rules);
    out.write_string(context.meta_prototype);
    write_parsed_rules(out, context.rules);
    out.write_u32(static_cast<uint32_t>(context.clear_scopes));
    out.write_u8(context.version);
    out.write_u8(context.include_prototype);
    out.write_u8(context.merge_mode);
    out.write_u8(context.imported_main);
}

void write_syntax_variables(binary_output_stream& out,
                            const std::map<std::string, LocatedString>& variables) {
    out.write_u32(static_cast<uint32_t>(variables.size()));
    // The map iterates in name order, so equal variables give equal bytes whatever order they were
    // added in.
    for (const auto& [name, text] : variables) {
        out.write_string(name);
        write_located_string(out, text);
    }
}

void write_parsed_syntax(binary_output_stream& out, const ParsedSyntax& syntax) {
    write_located_string(out, syntax.name);
    write_located_string(out, syntax.symbol_name);
    write_located_string(out, syntax.first_line_match);
    write_located_string(out, syntax.scope);
    write_located_list(out, syntax.file_extensions);
    write_located_list(out, syntax.hidden_file_extensions);
    write_located_list(out, syntax.extends);
    out.write_u8(syntax.hidden ? 1 : 0);
    // From this count on the reader is read_parsed_contexts. The variables follow the last context
    // directly, with no offset to find them by, so each context must be read in full.
    out.write_u32(static_cast<uint32_t>(syntax.contexts.size()));
    for (const auto& [name, context] : syntax.contexts) {
        out.write_string(name);
        write_parsed_context(out, context);
    }
    write_syntax_variables(out, syntax.variables);
}

void read_located_string(binary_input_stream& in, LocatedString& out) {
    read_text(in, out.text);
    uint16_t line = 0;
    uint16_t column = 0;
    in.read_u16(line);
    in.read_u16(column);
    // Widening to uint32_t before the shift matters, since a column of 0x8000 or more would
    // otherwise be shifted into the sign bit of an int.
    out.position = static_cast<int32_t>(static_cast<uint32_t>(line) | static_cast<uint32_t>(column) << 16);
}

void read_parsed_rules(binary_input_stream& in, std::vector<ParsedRule>& out, int depth) {
    // The outermost list has depth 0, so lists at depths 0 to 255 are read and one at 256 is
    // dropped. The cursor has to go to the end because the length of the dropped list is unknown:
    // the enclosing rules would otherwise read its bytes as their own remaining fields.
    if (depth >= parsed_rules_max_depth) {
        in.cursor = in.end;
        out.clear();
        return;
    }
    // Sized once up front, so the references held during the nested reads stay valid; those reads
    // resize only lists inside the rule.
    out.resize(bounded_count(in, min_rule_size));
    for (ParsedRule& rule : out)
        read_parsed_rule(in, rule, depth);
}

void read_parsed_contexts(binary_input_stream& in, std::map<std::string, ParsedContext>& out) {
    const uint32_t count = bounded_count(in, min_context_size);
    for (uint32_t i = 0; i < count; ++i) {
        std::string name;
        read_text(in, name);
        ParsedContext context;
        read_parsed_context(in, context);
        // A repeated name replaces the earlier context. Entries already in out stay unless a
        // stored name matches, so a caller wanting only the stored contexts passes an empty map.
        out[name] = std::move(context);
    }
}

void read_parsed_syntax(binary_input_stream& in, ParsedSyntax& out) {
    read_located_string(in, out.name);
    read_located_string(in, out.symbol_name);
    read_located_string(in, out.first_line_match);
    read_located_string(in, out.scope);
    read_located_list(in, out.file_extensions);
    read_located_list(in, out.hidden_file_extensions);
    read_located_list(in, out.extends);
    out.hidden = read_byte(in) != 0;
    read_parsed_contexts(in, out.contexts);
    // Bounded by what is left after the contexts, so data that ended inside them gives no
    // variables.
    const uint32_t count = bounded_count(in, min_variable_size);
    for (uint32_t i = 0; i < count; ++i) {
        std::string name;
        read_text(in, name);
        LocatedString value;
        read_located_string(in, value);
        out.variables[name] = std::move(value);
    }
}
