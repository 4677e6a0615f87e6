import csv
import subprocess

import pytest

import tq3620

# Settings whose best stands well clear of the rest (short waits leave the front end unsettled,
# the power-saving mode doubles its noise): which frames the settling drops depends on when the
# engine's cycles fall, so a cell's peak-to-peak noise may differ by a count from run to run, and
# close settings could swap places.
RANGES = {"WAITCOL": [0, 6], "PWRI": range(2)}
FRAMES_PER_STEP = 32
SEED = 11


def test_a_sweep_has_the_capture_programs_columns_and_best(capture_program, tmp_path):
    path = tmp_path / "sweep.csv"
    subprocess.run([capture_program, "--simulate-fast", "--seed", str(SEED), "--sweep", "WAITCOL=0:6:6,PWRI=0:1",
                    "--frames-per-step", str(FRAMES_PER_STEP), "-o", str(path)],
                   check=True, timeout=300, capture_output=True)
    with open(path, newline="") as file:
        rows = list(csv.DictReader(line for line in file if not line.startswith("#")))
    program_best = next(row for row in rows if row["rank"] == "1")

    progress = []
    with tq3620.open(simulated=True, paced=False, seed=SEED) as board:
        before = board.settings
        table = board.sweep(RANGES, frames_per_step=FRAMES_PER_STEP,
                            progress=lambda done, total, last: progress.append((done, total, last["PWRI"])))
        assert board.settings == before

    assert list(table.columns) == list(rows[0].keys())
    assert len(table) == 4 and table.attrs["end"]["ended"] == "complete"
    assert [p[:2] for p in progress] == [(n, 4) for n in range(1, 5)]
    # The first register varies slowest, as the program sweeps.
    assert table["WAITCOL"].tolist() == [0, 0, 6, 6] and table["PWRI"].tolist() == [0, 1, 0, 1]
    assert "SNR" in table.attrs["definitions"]["rank"] or "SNR" in table.attrs["definitions"]["snr_worst"]
    assert "frame rate" in table.attrs["definitions"]["rank"]
    best = table.loc[table.attrs["best"]]
    assert best["rank"] == 1
    # The same sweep gives the same best setting.
    for name in ("SINF", "SINA", "PCO", "DACREF", "GCO", "PWRI", "WAITROW", "WAITCOL"):
        assert best[name] == int(program_best[name]), name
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
    assert table.attrs["end"]["ended"] == "no-touch" and len(table) == 0
