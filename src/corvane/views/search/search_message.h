// The body of the repository window in search mode while no history row is selected: the query's
// error, or the query-syntax help while the query is empty.
#pragma once

#include <memory>
#include <string>

class control_builder;

// "Error: <message> at position <n>" (with a hint about quotes for unexpected tokens) for a query
// that does not parse; an empty container for one that does; the help for an empty query.
std::unique_ptr<control_builder> render_search_message(const std::string& query);

// The text render_search_message shows for a query, or empty when the query parses or is empty.
std::string search_error_text(const std::string& query);

// The query-syntax help: one HTML text styled by the themed HTML control's colour variables.
const std::string& search_help_html();
