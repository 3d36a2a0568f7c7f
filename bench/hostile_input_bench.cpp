// Inputs a package, a repository or a local process can hand the program, sized to find cost that
// grows faster than the input: a key map of 100,000 bindings, 100,000 custom properties on one
// element, a 100,000-deep chain of var() references, 10,000 rules on a 500-deep tree, 3 MB of
// selectors and a 10,000-long theme variable chain used 10,000 times. Each should take a fraction
// of a second.
#include "core/json/json_reader.h"
#include "platform/window/key_binding_table.h"
#include "ui/html/css/css_selector.h"
#include "ui/html/dom/document.h"
#include "ui/html/style/cascade.h"
#include "ui/html/style/style_state.h"
#include "ui/resources/theme/compile/theme_variables.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

struct bench_face : zarirevu::font_face {
    double ascent() override { return 12; }
    double descent() override { return 4; }
    double width(substring text) override { return double(text.size()) * 8; }
};

struct bench_fonts : zarirevu::font_factory {
    bool font_exists(substring) override { return true; }
    zarirevu::font_face_ptr create_face(substring, float, std::int32_t) override {
        return own(new bench_face);
    }
    void destroy_face(zarirevu::font_face* face) override { delete face; }
};

value parsed(const std::string& text) {
    return parse_json(substring(text)).document;
}

void bm_key_map_of_100k_bindings(benchmark::State& state) {
    std::string text = "[";
    for (int i = 0; i < 100'000; ++i) {
        text += std::string(i ? "," : "") + R"({"keys": ["ctrl+k", "f)" + std::to_string(1 + i % 12) +
                R"("], "command": "c", "context": [{"key": "k)" + std::to_string(i) + R"("}]})";
    }
    text += "]";
    const value bindings = parsed(text);
    for (auto _ : state) {
        key_binding_table table;
        parse_key_bindings(table, bindings);
        benchmark::DoNotOptimize(table.bindings.size());
    }
}

// One key under one context key whose operands all differ: no binding replaces another.
void bm_key_map_of_100k_operands(benchmark::State& state) {
    std::string text = "[";
    for (int i = 0; i < 100'000; ++i) {
        text += std::string(i ? "," : "") +
                R"({"keys": ["ctrl+k"], "command": "c", "context": [{"key": "k", "operand": "v)" +
                std::to_string(i) + R"("}]})";
    }
    text += "]";
    const value bindings = parsed(text);
    for (auto _ : state) {
        key_binding_table table;
        parse_key_bindings(table, bindings);
        benchmark::DoNotOptimize(table.bindings.size());
    }
}

void styled(const std::string& html, const std::string& sheet) {
    bench_fonts fonts;
    zarirevu::document doc(&fonts, nullptr);
    doc.load_html(substring(html));
    doc.apply_styles(substring(zarirevu::builtin_style_sheet), substring(sheet), zarirevu::style_state{});
}

void bm_custom_properties_100k_on_one_element(benchmark::State& state) {
    std::string style;
    for (int i = 0; i < 100'000; ++i)
        style += "--p" + std::to_string(i) + ": red;";
    const std::string html = "<div style='" + style + "'>x</div>";
    for (auto _ : state)
        styled(html, "");
}

void bm_custom_properties_100k_on_every_element(benchmark::State& state) {
    std::string sheet = "* {";
    for (int i = 0; i < 100'000; ++i)
        sheet += "--p" + std::to_string(i) + ": red;";
    sheet += "}";
    for (auto _ : state)
        styled("<div><p>x</p></div>", sheet);
}

void bm_var_chain_100k(benchmark::State& state) {
    std::string style = "--v0: red;";
    for (int i = 1; i < 100'000; ++i)
        style += "--v" + std::to_string(i) + ": var(--v" + std::to_string(i - 1) + ");";
    style += "color: var(--v99999)";
    const std::string html = "<div style='" + style + "'>x</div>";
    for (auto _ : state)
        styled(html, "");
}

// 10,000 rules against a 500-deep tree: keyed on classes or ids no element has, on a tag no element
// has, or on the tag of every element under an ancestor class no element has (which walks every
// ancestor unless ruled out up front).
void bm_rules_10k_on_500_deep_tree(benchmark::State& state) {
    std::string sheet;
    for (int i = 0; i < 10'000; ++i) {
        if (i % 4 == 0)
            sheet += ".c" + std::to_string(i) + " div { color: red }";
        else if (i % 4 == 1)
            sheet += "#n" + std::to_string(i) + " { color: blue }";
        else if (i % 4 == 2)
            sheet += "p.k" + std::to_string(i) + " { margin: 1px }";
        else
            sheet += "body .deep em { color: green }";
    }
    std::string html = "<body>";
    for (int i = 0; i < 500; ++i)
        html += "<div class='deep k" + std::to_string(i * 4 + 2) + "'>";
    html += "x";
    for (int i = 0; i < 500; ++i)
        html += "</div>";
    html += "</body>";
    for (auto _ : state)
        styled(html, sheet);
}

// 3 MB of selectors: one list of short compounds with classes, and one descendant chain.
void bm_selectors_3mb(benchmark::State& state, const char* unit, const char* joiner) {
    std::string sheet;
    while (sheet.size() < 3'000'000)
        sheet += std::string(sheet.empty() ? "" : joiner) + unit;
    sheet += " { color: red; margin: 1px }";
    for (auto _ : state) {
        css_rule_list rules;
        parse_css_stylesheet(substring(sheet), rules);
        benchmark::DoNotOptimize(rules.size());
    }
}

void bm_theme_variable_chain_10k_used_10k_times(benchmark::State& state) {
    std::string text = R"({"v0": "end")";
    for (int i = 1; i < 10'000; ++i)
        text += ", \"v" + std::to_string(i) + "\": \"var(v" + std::to_string(i - 1) + ")\"";
    text += "}";
    const value definitions = parsed(text);
    const value use = parsed("\"var(v9999)\"");
    const std::string path = "A.theme";
    for (auto _ : state) {
        theme_variable_map variables;
        for (const auto& [name, definition] : definitions.members())
            variables[name] = {&definition, &path};
        std::vector<load_error> errors;
        for (int i = 0; i < 10'000; ++i)
            benchmark::DoNotOptimize(resolve_theme_variable(variables, use, path, errors).resolved);
    }
}

// A cycle of 10,000 variables entered from 10,000 others, each at a member of its own.
void bm_theme_variable_cycle_10k_entered_10k_times(benchmark::State& state) {
    std::string text = R"~({"v0": "var(v9999)")~";
    for (int i = 1; i < 10'000; ++i)
        text += ", \"v" + std::to_string(i) + "\": \"var(v" + std::to_string(i - 1) + ")\"";
    for (int i = 0; i < 10'000; ++i)
        text += ", \"in" + std::to_string(i) + "\": \"var(v" + std::to_string(i) + ")\"";
    text += "}";
    const value definitions = parsed(text);
    const std::string path = "A.theme";
    std::vector<value> uses;
    for (int i = 0; i < 10'000; ++i)
        uses.push_back(parsed("\"var(in" + std::to_string(i) + ")\""));
    for (auto _ : state) {
        theme_variable_map variables;
        for (const auto& [name, definition] : definitions.members())
            variables[name] = {&definition, &path};
        std::vector<load_error> errors;
        for (const value& use : uses)
            benchmark::DoNotOptimize(resolve_theme_variable(variables, use, path, errors).resolved);
    }
}

} // namespace

BENCHMARK(bm_key_map_of_100k_bindings)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(bm_key_map_of_100k_operands)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(bm_custom_properties_100k_on_one_element)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(bm_custom_properties_100k_on_every_element)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(bm_var_chain_100k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(bm_rules_10k_on_500_deep_tree)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(bm_selectors_3mb, list, "p.a.b", ",")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(bm_selectors_3mb, chain, "div.a", " ")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(bm_theme_variable_chain_10k_used_10k_times)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(bm_theme_variable_cycle_10k_entered_10k_times)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
