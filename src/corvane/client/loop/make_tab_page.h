// The page a tab shows for its page selector.
#pragma once

#include "corvane/client/messages/repo_client_arguments.h"
#include "corvane/client/pages/tab_page.h"

#include <memory>

struct repo_client_context;

// Welcome: a clone form starting from the last clone folder. Browse: the repository holding the
// path, with a copy of the application's used commit messages (or the context's own maker).
// Merge: the four files. Preferences: with the text environment.
std::unique_ptr<tab_page> make_tab_page(const repo_client_context& context,
                                        const repo_client_arguments& arguments);
