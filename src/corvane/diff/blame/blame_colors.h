// How the blame gutter tells commits apart: the default palette, the colour each block of lines
// gets so that neighbouring blocks differ, the age of every line's commit, and an author's initials.
#pragma once

#include "core/base/color.h"
#include "corvane/diff/blame/blame_line.h"
#include "ostrel/objects/packed_time.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t blame_color_count = 20;
using blame_palette = std::array<rgba8, blame_color_count>;

// The themeable colours "color0" to "color19" before a theme sets them.
const blame_palette& default_blame_colors();

// The palette index of every entry: a commit keeps its colour through the file, colours are handed
// out in turn, and a commit whose colour would repeat the block above takes the next colour from
// then on. num_colors of 0 counts as 1.
void assign_blame_palette(std::vector<blame_line>& entries, uint32_t num_colors);

// The commit time of a node in microseconds; 0 while the node is not loaded.
int64_t blame_commit_time(const blame_line& entry);

// Ages from 0 (the oldest commit) to 1 (the newest). Nodes not loaded yet have no time: they are
// left out of the range and get age 0; when every timed commit has the same time they get 1.
void compute_blame_ages(std::vector<blame_line>& entries, ostrel::packed_time now);

// The first character of the name and the first after its first run of blanks (else its second
// character), ASCII letters upper-cased; blanks stand in for missing characters.
std::u32string author_initials(const std::string& name);
