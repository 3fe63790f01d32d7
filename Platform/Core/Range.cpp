/*
 * Checks Range's arithmetic at compile time, for both overlapping and separate ranges.
 */
#include "Platform/Core/Range.h"

static_assert(platform::Range(2, 3).end() == 5);
static_assert(platform::Range(0, 5).intersection(platform::Range(3, 5)) == platform::Range(3, 2));
static_assert(platform::Range(0, 2).intersection(platform::Range(5, 1)).isNotFound());
