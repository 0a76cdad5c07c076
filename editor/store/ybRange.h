// The scanner state at a line boundary, as the line store keeps it for every line. Only the highlighter
// interprets it; everyone else stores it, compares it for equality and hands it back.
#pragma once

#include <cstdint>

using TybRange = std::int32_t;
