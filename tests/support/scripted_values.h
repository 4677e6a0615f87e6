#pragma once

#include <deque>

#include "core/value_matrix.h"
#include "sim/interface_board.h"

// Frames for the simulated board: scripted ones first, then the last one again.
class ScriptedValues : public ValueSource {
public:
    void Measure(const BoardSettings&, double, ValueMatrix& cells) override {
        if (!frames.empty()) {
            last = frames.front();
            frames.pop_front();
        }
        cells = last;
    }
    static ValueMatrix Filled(int value) {
        ValueMatrix m;
        for (auto& row : m) row.fill(value);
        return m;
    }
    std::deque<ValueMatrix> frames;
    ValueMatrix last{};
};
