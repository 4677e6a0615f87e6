"""Noise against gain on the simulated board: each cell's noise at every GCO, plotted to a PNG.

    python3 examples/noise_vs_gain.py [noise_vs_gain.png]
"""

import sys

import matplotlib

matplotlib.use("Agg")  # a file, no window
import matplotlib.pyplot as plt

import tq3620

output = sys.argv[1] if len(sys.argv) > 1 else "noise_vs_gain.png"
gains = range(8)
rows = []
with tq3620.open(simulated=True, seed=1) as board:
    for gain in gains:
        board.configure(GCO=gain)
        noise = board.noise(frames=64)  # row, col, mean, std, p2p per cell
        # A cell at the converter's end (1023) shows no noise: it has no reading left.
        saturated = int((noise["mean"] >= 1023).sum())
        if saturated:
            rows.append((noise["mean"].median(), float("nan"), float("nan")))
            print(f"GCO {gain}: {saturated} of {len(noise)} cells saturated")
        else:
            rows.append((noise["mean"].median(), noise["std"].median(), noise["p2p"].max()))
            print(f"GCO {gain}: level {rows[-1][0]:.0f}, median std {rows[-1][1]:.2f}, worst p2p {rows[-1][2]}")

figure, (level, spread) = plt.subplots(2, 1, sharex=True, figsize=(6, 6))
level.plot(gains, [r[0] for r in rows], marker="o")
level.set_ylabel("median level (counts)")
spread.plot(gains, [r[1] for r in rows], marker="o", label="median std")
spread.plot(gains, [r[2] for r in rows], marker="s", label="worst peak-to-peak")
spread.set_xlabel("GCO (gain); no noise point where the values saturate")
spread.set_ylabel("noise (counts)")
spread.legend()
figure.suptitle("Noise against gain, simulated board")
figure.savefig(output, dpi=100)
print("wrote", output)
