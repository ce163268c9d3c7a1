#include "calibration/CTrelException.h"

// The key function: the class's table of virtual operations lives here.
CTrelException::~CTrelException() = default;
