// Plain text made safe to place into HTML.
#pragma once

#include "core/text/substring.h"

#include <string>

// "<", ">" and "&" become "&lt;", "&gt;" and "&amp;"; quotes are left alone.
std::string html_escape(substring text);
