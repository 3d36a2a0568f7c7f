/*
 * Makes geo::side an alias template, where low/shapes.h has an enum class.
 */
#pragma once

namespace geo {
template <class T>
using side = T;
}
