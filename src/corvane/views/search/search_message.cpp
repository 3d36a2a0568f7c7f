// The search banner: query errors as text and the query-syntax help as themed HTML.
#include "corvane/views/search/search_message.h"

#include "corvane/operations/query/commit_query.h"
#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/containers/scroll_area_builder.h"
#include "ui/builders/controls/label_builders.h"
#include "ui/builders/controls/themed_html_control.h"
#include "ui/controls/containers/linear_container_control.h"

namespace {

// Chooses and builds what is shown for a search query: an error, nothing, or the syntax help. The
// query is parsed only to collect an error message; a non-empty message wins, and otherwise the
// emptiness of the query decides between the blank column and the help. The help is one HTML
// string put together from literals on first use and then shared. Text passed to the item helpers
// goes into the markup unescaped, so it must already be valid HTML, while error text goes to a
// label instead.
std::string operator_item(const char* name, const char* argument, const char* description) {
    return std::string("<li><tt>") + name + "<i>" + argument + "</i></tt><br>" + description + "</li>";
}

// The same kind of list entry without an argument part. Quotes in the query can stand as they are,
// because they land in element content and not in an attribute.
std::string example_item(const char* query, const char* explanation) {
    return std::string("<li><tt>") + query + "</tt><br>" + explanation + "</li>";
}

std::string make_help() {
    // Neighbouring literals join with no separator, so a fragment that ends inside a sentence must
    // carry its own trailing space. The two escaped bytes are the UTF-8 form of the plus-minus
    // sign; the second escape ends there because the h after it is not a hex digit.
    std::string html =
        "<style>"
        "html { margin: 0; background-color: var(--bg) } "
        "body { line-height: 1.3; font-family: \"system\"; color: var(--fg) } "
        "h2 { color: var(--hl); line-height: 1; margin: 0 } "
        "p { margin: 0.5em 0 } "
        "ul { margin: 0.5em 0; padding-left: 1.4em } "
        "li { margin: 0.4em 0 0 } "
        "tt { font-family: \"monospace\"; background-color: color(var(--bg) blend(var(--fg) 90%)); "
        "border-radius: 2px; padding: 1px 5px }"
        "</style>"
        "<h2>Query Syntax</h2>"
        "<p>Words in the search query will be matched against the commit message. Each word is matched "
        "independently, and all words must be contained in the commit message for a commit to be included in "
        "the results. Use quotes to search for phrases."
        "<p>Specifying <tt>path:</tt>, <tt>file:</tt> or <tt>contents:</tt> will ignore merge commits by "
        "default. Add <tt>min-parents:0</tt>  to include them."
        "<p>Use wildcard patterns like <tt>path:dir/**</tt> to recursively include all the files in a "
        "directory."
        "<p>Times are specified in the format <tt>YYYY-MM-ddThh:mm:ss</tt>, followed optionally by a "
        "timezone "
        "specifier <tt>Z</tt> for UTC or <tt>\xC2\xB1hh:mm</tt> for specific offsets. Local time is assumed "
        "if a "
        "timezone is not specified. Any part of the date from the right may be left off, for example: "
        "<tt>2018-7</tt> or <tt>2018-7-20T14</tt>."
        "<p>Operators:<ul>";
    // These entries fill the list that the literal above leaves open; the next closing tag for it
    // comes after the last operator.
    html += operator_item("author:", "string", "Search for the given author or committer.");
    html += operator_item("branch:", "string", "Include commits reachable from the given branch.");
    html += operator_item("path:", "pattern",
                          "Include any commits that modify a file matching the given wildcard pattern.");
    html += operator_item("file:", "path",
                          "Include commits reachable from current HEAD that modify the given file. Follows "
                          "renames.");
    // Written out by hand because it pairs two operators with two arguments, while operator_item
    // formats just one of each.
    html +=
        "<li><tt>file:<i>path</i> line:<i>from-to</i></tt><br>Include commits reachable from current HEAD "
        "that modify the given lines on the given file.</li>";
    html += operator_item("contents:", "string", "Include commits  that insert or delete the given text.");
    html +=
        operator_item("max-parents:", "integer", "Include commits with at most the given number of parents.");
    html += operator_item("min-parents:", "integer",
                          "Include commits with at least the given number of parents.");
    html += operator_item("commit:", "hash", "Include commits matching the given commit hash.");
    html += operator_item("tree:", "hash", "Include commits matching the given tree hash.");
    html += operator_item("before:", "time", "Include commits made before a point in time.");
    html += operator_item("after:", "time", "Include commits made after a point in time.");
    // Closes the operator list and opens the one for the examples, which is closed after the last
    // example.
    html +=
        "</ul><p>Additionally, <tt>and</tt>, <tt>or</tt>, <tt>not</tt> and <tt>()</tt> brackets may be used "
        "to precisely define queries."
        "<p>For example:<ul>";
    html += example_item("bug fix", "Search for commit messages containing \"bug\" and \"fix\"");
    html += example_item("\"bug fix\"", "Search for commit messages containing \"bug fix\"");
    html +=
        example_item("author:\"mvoss\" (path:docs/ or path:README)",
                     " Find all commits made by mvoss that change a file in the docs directory or the file "
                     "README.");
    html += "</ul>";
    return html;
}

} // namespace

const std::string& search_help_html() {
    // Built on the first call and reused afterwards. Initialisation of a local static is
    // thread-safe, and the returned reference stays valid until static destruction at exit.
    static const std::string help = make_help();
    return help;
}

std::string search_error_text(const std::string& query) {
    std::string message;
    uint64_t position = 0;
    // The parser's return value is dropped; success is judged by the message staying empty.
    parse_commit_query(substring(query), &message, &position);
    if (message.empty())
        return {};
    std::string text = "Error: " + message + " at position " + std::to_string(position);
    // The hint depends on the parser's wording. A message "Unexpected x" at position 4 would give
    // "Error: Unexpected x at position 4. Perhaps you need some quotes?", so rewording the
    // parser's messages can silently lose the hint.
    if (message.starts_with("Unexpected"))
        text += ". Perhaps you need some quotes?";
    return text;
}

std::unique_ptr<control_builder> render_search_message(const std::string& query) {
    // The error test comes before the test for an empty query, so the help is reached only because
    // an empty query yields no error text.
    const std::string error = search_error_text(query);
    if (!error.empty()) {
        auto column = std::make_unique<linear_container_builder>(linear_container_control::column);
        column->theme_class = "search_message";
        column->add_expanding_centred(std::make_unique<label_builder>(error));
        return column;
    }
    // The test is for zero length. A query of spaces alone, if it parses, gets the blank column
    // and not the help.
    if (!query.empty())
        return std::make_unique<linear_container_builder>(linear_container_control::column);
    auto help = std::make_unique<themed_html_builder>(search_help_html());
    help->theme_class = "search_help";
    return std::make_unique<scroll_area_builder>(std::move(help));
}
