// A statistic that may be missing. Crosses the library and bridge boundaries
// as a plain record: int then double, natural alignment (16 bytes).
#pragma once
#include <cstddef>

struct DefinedDouble {
    int defined;   // 1 when the statistic exists, 0 when it does not
    double value;  // the statistic; 0.0 when defined is 0
};

static_assert(sizeof(DefinedDouble) == 16 && offsetof(DefinedDouble, value) == 8,
              "DefinedDouble is {int; pad; double}");
