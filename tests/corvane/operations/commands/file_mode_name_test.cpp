// The names of file mode kinds: the first set bit in the fixed order wins.
#include "corvane/operations/commands/file_mode_name.h"

#include <gtest/gtest.h>

TEST(file_mode_name, first_set_flag_in_order_names_the_mode) {
    const struct {
        uint32_t flags;
        const char* name;
    } cases[] = {
        {0, "Normal File"},         {1, "Directory"},       {1 | 4, "Directory"},        {2, "Symbolic Link"},
        {2 | 16, "Symbolic Link"},  {4, "Executable File"}, {4 | 32, "Executable File"}, {16, "Gitlink"},
        {32, "UNIX Domain Socket"}, {64, "Normal File"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(file_mode_name(c.flags), c.name) << c.flags;
}
