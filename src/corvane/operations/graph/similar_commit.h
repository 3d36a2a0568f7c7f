// Finding the selected commit again after a command rewrote it: the commit of the new history
// order that most resembles the old selection (parents, subject, author) near its old row.
#pragma once

#include "core/text/substring.h"

#include <array>
#include <cstdint>
#include <vector>

struct commit_summary;

// 128 word buckets of a subject line; bucket b is bit b % 64 of word b / 64.
using subject_signature_bits = std::array<uint64_t, 2>;

// The buckets of the words (runs of bytes other than blank, tab, CR and LF); of more than 64 used
// buckets the 64 most frequent are kept, ties going to the higher bucket numbers.
subject_signature_bits subject_signature(substring text);

// 0 for the same node; +infinity for a stash against an ordinary commit or a node that is not
// loaded; else the row distance plus the parent, subject and author terms.
double commit_distance(const commit_summary* a, const commit_summary* b, uint64_t row_distance);

// The target itself when it is anywhere in the list; else the closest of the first 1000 entries
// (the first of equal distances) when its distance is at most 80; else null. expected_row is the
// old selection's row, -1 when there was none. Subjects are read: hold the graph's lock while
// another thread may be storing them.
const commit_summary* find_similar_commit(const commit_summary* target, int32_t expected_row,
                                          const std::vector<commit_summary*>& list);
