#include "ui/resources/theme/load/base_theme.h"

substring base_theme_text() {
    return substring("[]");
}
