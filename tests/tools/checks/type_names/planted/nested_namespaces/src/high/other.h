/*
 * Makes outer::inner::widget an enum, where low/shapes.h has a class.
 */
#pragma once

namespace outer::inner {
enum widget { one, two };
}
