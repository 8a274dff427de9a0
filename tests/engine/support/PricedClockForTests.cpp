// Linked into every test program: their engines read the priced clock, so
// that what the tests check follows the prices, never the machine's speed.

#include "RenderClock.h"

namespace
{
CPricedClock pricedClock;

const bool installed = (SetDefaultRenderClock(&pricedClock), true);
} // namespace
