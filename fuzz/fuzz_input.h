#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/register_set.h"
#include "core/value_matrix.h"

// A fuzzer's input read as a sequence of fields from the front: 32-bit little-endian ints and
// single bytes. Fields past the end of the input read as zero, so every input is usable and a
// seed file is simply its fields written one after the other.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    unsigned char Byte() {
        if (m_pos >= m_size) return 0;
        return m_data[m_pos++];
    }

    int Int() {
        std::uint32_t bits = 0;
        for (int shift = 0; shift < 32; shift += 8) bits |= std::uint32_t{Byte()} << shift;
        int value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    ValueMatrix Matrix() {
        ValueMatrix matrix;
        for (auto& row : matrix)
            for (int& cell : row) cell = Int();
        return matrix;
    }

    // All sixteen fields, in the order the struct declares them.
    RegisterSet Registers() {
        RegisterSet r;
        for (int* field : {&r.COLSTART, &r.ROWSTART, &r.COLEND, &r.ROWEND, &r.WAITCOL, &r.WAITROW, &r.PWRI,
                           &r.SINF, &r.SINA, &r.PCO, &r.DACREF, &r.GCO, &r.updateRate, &r.thresh, &r.stretch,
                           &r.filt})
            *field = Int();
        return r;
    }

    bool AtEnd() const { return m_pos >= m_size; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// The rectangle of cells that a 1-based inclusive range covers inside the matrix, worked out
// here independently of the core so that the fuzzers check the core's own limiting.
struct Bounds {
    int firstRow, endRow, firstCol, endCol;

    static Bounds Of(long long firstRow, long long lastRow, long long firstCol, long long lastCol) {
        const auto limit = [](long long index) {
            return static_cast<int>(index < 0 ? 0 : index > kMatrixSize ? kMatrixSize : index);
        };
        return {limit(firstRow - 1), limit(lastRow), limit(firstCol - 1), limit(lastCol)};
    }
    bool Contains(int row, int col) const { return row >= firstRow && row < endRow && col >= firstCol && col < endCol; }
};

// A failed check ends the fuzzer with a report that names it.
#define FUZZ_CHECK(condition)                                                                              \
    do {                                                                                                   \
        if (!(condition)) {                                                                                \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);            \
            std::abort();                                                                                  \
        }                                                                                                  \
    } while (false)
