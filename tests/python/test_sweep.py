import csv
import subprocess

import pytest

import tq3620

RANGES = {"SINF": range(6, 8), "GCO": range(2, 5)}
FRAMES_PER_STEP = 16
SEED = 11


def test_a_sweep_has_the_capture_programs_columns_and_best(capture_program, tmp_path):
    path = tmp_path / "sweep.csv"
    subprocess.run([capture_program, "--simulate-fast", "--seed", str(SEED), "--sweep", "SINF=6:7,GCO=2:4",
                    "--frames-per-step", str(FRAMES_PER_STEP), "-o", str(path)],
                   check=True, timeout=300, capture_output=True)
    with open(path, newline="") as file:
        rows = list(csv.DictReader(line for line in file if not line.startswith("#")))
    program_best = next(row for row in rows if row["rank"] == "1")

    progress = []
    with tq3620.open(simulated=True, paced=False, seed=SEED) as board:
        before = board.settings
        table = board.sweep(RANGES, frames_per_step=FRAMES_PER_STEP,
                            progress=lambda done, total, last: progress.append((done, total, last["GCO"])))
        assert board.settings == before

    assert list(table.columns) == list(rows[0].keys())
    assert len(table) == 6 and table.attrs["end"]["ended"] == "complete"
    assert [p[:2] for p in progress] == [(n, 6) for n in range(1, 7)]
    # The first register varies slowest, as the program sweeps.
    assert table["SINF"].tolist() == [6, 6, 6, 7, 7, 7] and table["GCO"].tolist() == [2, 3, 4, 2, 3, 4]
    assert "SNR" in table.attrs["definitions"]["rank"] or "SNR" in table.attrs["definitions"]["snr_worst"]
    assert "frame rate" in table.attrs["definitions"]["rank"]
    best = table.loc[table.attrs["best"]]
    assert best["rank"] == 1
    # The same seed and the same sweep give the same best setting.
    for name in ("SINF", "SINA", "PCO", "DACREF", "GCO", "PWRI", "WAITROW", "WAITCOL"):
        assert best[name] == int(program_best[name]), name
    # Which frames the settling drops depends on when the engine's cycles fall, so a cell's
    # peak-to-peak noise may differ by a count between the two runs: the SNR by a few per cent.
    assert best["snr_worst"] == pytest.approx(float(program_best["snr_worst"]), rel=0.05)


def test_a_sweep_refuses_what_it_cannot_sweep(fast_board):
    with pytest.raises(ValueError, match="thresh"):
        fast_board.sweep({"thresh": range(3)})
    with pytest.raises(ValueError, match="GCO.*0..7"):
        fast_board.sweep({"GCO": range(0, 9)})
    with pytest.raises(ValueError, match="evenly spaced"):
        fast_board.sweep({"GCO": [1, 2, 5]})


def test_a_touch_that_does_not_come_ends_the_sweep_early(fast_board):
    asked = []

    def touch(down):
        asked.append(down)
        return False

    table = fast_board.sweep({"GCO": range(2, 4)}, frames_per_step=8, touch=touch)
    assert asked == [True]
    assert table.attrs["end"]["ended"] == "cancelled" and len(table) == 0
