// Writing parsed rules field by field in their stored order.
#include "text/syntax/cache/parsed_rule_encoding.h"

#include "core/codec/byte_stream.h"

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
