#pragma once
#include <cstdint>

// The display list of a unit-radius 24-gon (a triangle fan), compiled on first use with the
// GL context current and shared by every circle for the life of the process.
std::uint32_t unit_circle_list();
