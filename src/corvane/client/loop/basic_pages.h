// The preferences and merge pages, and the welcome page beside them.
#pragma once

#include "corvane/browse/model/browse_page.h"
#include "corvane/client/pages/clone_page.h"
#include "corvane/client/pages/merge_page.h"
#include "corvane/client/pages/preferences/preferences_page.h"
#include "corvane/client/pages/tab_page.h"
#include "corvane/client/pages/welcome/welcome_page.h"

#include <array>
#include <functional>
#include <string>
#include <vector>
