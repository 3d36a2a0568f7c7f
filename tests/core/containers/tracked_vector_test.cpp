// Walks over a tracked_vector continue correctly while their bodies erase or append elements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/containers/tracked_vector.h"

namespace {

struct walk_case {
    const char* name;
    int erase_when_visiting;  // erase an element when this one is visited (-1: never)
    int erase_value;          // the element erased
    int append_when_visiting; // append an element when this one is visited (-1: never)
    std::vector<int> visited; // what the walk visits
    std::vector<int> left;    // what the vector holds afterwards
};

TEST(tracked_vector, walks_survive_erasing_and_appending) {
    const walk_case cases[] = {
        {"erase the current element", 2, 2, -1, {1, 2, 3, 4}, {1, 3, 4}},
        {"erase an element behind", 3, 1, -1, {1, 2, 3, 4}, {2, 3, 4}},
        {"erase an element ahead", 2, 4, -1, {1, 2, 3}, {1, 2, 3}},
        {"erase the first while on it", 1, 1, -1, {1, 2, 3, 4}, {2, 3, 4}},
        {"erase the last while on it", 4, 4, -1, {1, 2, 3, 4}, {1, 2, 3}},
        {"append during the walk", -1, 0, 2, {1, 2, 3, 4}, {1, 2, 3, 4, 99}},
        {"append then erase the current", 3, 3, 3, {1, 2, 3, 4}, {1, 2, 4, 99}},
    };
    for (const walk_case& c : cases) {
        tracked_vector<int> v;
        for (int i = 1; i <= 4; ++i)
            v.push_back(i);
        std::vector<int> visited;
        auto end = v.end();
        for (auto it = v.begin(); !(it == end); ++it) {
            const int value = *it;
            visited.push_back(value);
            if (value == c.append_when_visiting)
                v.push_back(99);
            if (value == c.erase_when_visiting)
                v.erase_value(c.erase_value);
        }
        std::vector<int> left;
        for (size_t i = 0; i < v.size(); ++i)
            left.push_back(v[i]);
        EXPECT_EQ(visited, c.visited) << c.name;
        EXPECT_EQ(left, c.left) << c.name;
    }
}

TEST(tracked_vector, a_nested_walk_erasing_elements_keeps_the_outer_walk_right) {
    tracked_vector<int> v;
    for (int i = 1; i <= 5; ++i)
        v.push_back(i);
    std::vector<int> outer;
    auto end = v.end();
    for (auto it = v.begin(); !(it == end); ++it) {
        outer.push_back(*it);
        if (*it != 2)
            continue;
        // An inner walk removes every even element, the outer walk's current one included.
        auto inner_end = v.end();
        for (auto inner = v.begin(); !(inner == inner_end); ++inner) {
            if (*inner % 2 == 0)
                v.erase(inner);
        }
    }
    EXPECT_EQ(outer, (std::vector<int>{1, 2, 3, 5}));
    EXPECT_EQ(v.size(), 3u);
}

} // namespace
