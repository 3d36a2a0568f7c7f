// The folder name a clone creates when the user names none: the last part of the source address.
#pragma once

#include <string>

// The text after the last '/' or ':' of the source (as a path in the internal form, with blanks at
// both ends removed and a final ".git" dropped). A source ending in '/' gives an empty name.
std::string repository_name_from_url(const std::string& url);
