#pragma once

#include <array>

// The touch matrix has 10 rows and 10 columns.
inline constexpr int kMatrixSize = 10;

// Values of every cell, indexed [row][column], rows and columns 0..9.
using ValueMatrix = std::array<std::array<int, kMatrixSize>, kMatrixSize>;
