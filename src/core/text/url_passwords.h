// Passwords written into URLs ("scheme://user:secret@host") kept out of what is saved or shown.
#pragma once

#include <string>

// "scheme://user:secret@host/..." becomes "scheme://user@host/..." for every URL in the text.
std::string strip_url_passwords(std::string text);
