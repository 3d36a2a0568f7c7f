// Ear clipping of a polygon ring into triangles with 16-bit indices, for polygon fills.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/geometry.h"

// The largest ring whose vertices 16-bit indices can all reach.
constexpr size_t gl_max_indexed_vertices = 65535;

// Triangles (three indices each) covering the ring, each turning counter-clockwise with y up whatever
// the ring's own winding, so that face culling keeps them. Repeated points and points on a straight
// edge add no triangles of their own. Empty for fewer than three distinct corners or a ring longer
// than 16-bit indices reach.
std::vector<uint16_t> triangulate_ring(const std::vector<vec2>& ring);
