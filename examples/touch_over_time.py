"""Record 2 s, find the touched frames and plot one cell over time.

The simulated board's finger comes down on cell 4,4 from 0.6 s to 1.4 s; at a real board
(tq3620.open()) a person touches instead.

    python3 examples/touch_over_time.py [touch_over_time.png]
"""

import sys

import matplotlib

matplotlib.use("Agg")  # a file, no window
import matplotlib.pyplot as plt
import numpy

import tq3620

output = sys.argv[1] if len(sys.argv) > 1 else "touch_over_time.png"
row, col = 4, 4
with tq3620.open(simulated=True, seed=1) as board:
    board.calibrate()  # untouched: the baseline the display values are measured against
    recorded = []
    with board.stream() as stream:
        for frame in stream:
            seconds = frame.time_us / 1e6
            if seconds >= 2.0:
                break
            if 0.6 <= seconds < 1.4:
                board.simulated_touch(row, col)
            else:
                board.simulated_touch()
            recorded.append(frame)

times = numpy.array([f.time_us for f in recorded]) / 1e6
cell = numpy.array([f.display[row, col] for f in recorded])  # the whole matrix is scanned
touched = numpy.array([len(f.touches) > 0 for f in recorded])
lost = sum(f.missed_before for f in recorded)
print(f"{len(recorded)} frames in 2 s, {lost} lost, {touched.sum()} touched "
      f"(from {times[touched].min():.2f} s to {times[touched].max():.2f} s)" if touched.any() else "no touch found")

figure, axes = plt.subplots(figsize=(7, 3.5))
axes.plot(times, cell, label=f"cell {row},{col} display")
axes.fill_between(times, cell.min(), cell.max(), where=touched, alpha=0.2, label="touched frames")
axes.set_xlabel("time (s)")
axes.set_ylabel("display value (counts)")
axes.legend()
figure.tight_layout()
figure.savefig(output, dpi=100)
print("wrote", output)
