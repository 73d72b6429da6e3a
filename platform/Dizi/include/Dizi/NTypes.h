#pragma once
// Index type of the kit's containers and its largest value, which callers
// pass to mean "all".

#include <cstddef>
#include <limits>

using NIndex = std::size_t;
inline constexpr NIndex kNIndexMax = std::numeric_limits<NIndex>::max();
