import csv
import subprocess

import numpy
import pytest

import tq3620


def csv_rows(path):
    """The frame lines of a capture CSV, read with nothing of the module."""
    with open(path, newline="") as file:
        lines = [line for line in file if not line.startswith("#")]
    return list(csv.DictReader(lines))


def test_a_capture_of_the_capture_program_reads_back_equal(capture_program, tmp_path):
    path = tmp_path / "capture.csv"
    subprocess.run([capture_program, "--simulate-fast", "--seed", "5", "--frames", "40", "--wait-col", "7",
                    "--calibrate", "-o", str(path)], check=True, timeout=120, capture_output=True)
    frames = tq3620.read_capture(str(path))
    rows = csv_rows(path)
    assert len(frames) == len(rows) == 40
    for index in (0, 17, 39):
        row = rows[index]
        assert frames.time_us[index] == int(row["time_us"])
        assert frames.missed_before[index] == int(row["missed_before"])
        for r, c in ((0, 0), (4, 7), (9, 9)):
            assert frames.raw[index, r, c] == int(row[f"raw_r{r}c{c}"])
            assert frames.display[index, r, c] == int(row[f"display_r{r}c{c}"])
    assert frames.header["settings"].WAITCOL == 7 and frames[3].settings.WAITCOL == 7
    assert frames.header["calibrated"]
    assert frames.end["frames"] == 40 and frames.end["ended"] == "complete"
    table = frames.to_pandas()
    with open(path, newline="") as file:
        columns = next(csv.reader(line for line in file if not line.startswith("#")))
    assert list(table.columns) == columns
    assert table["raw_r4c7"].tolist() == [int(row["raw_r4c7"]) for row in rows]
    assert table.attrs["settings"]["WAITCOL"] == 7


@pytest.mark.parametrize("name", ["again.csv", "again.jsonl"])
def test_frames_saved_read_back_equal(fast_board, tmp_path, name):
    fast_board.configure(ROWSTART=2, ROWEND=9, thresh=3)
    fast_board.calibrate()
    measured = fast_board.frames(60)
    path = tmp_path / name
    measured.save(str(path))
    if name.endswith(".jsonl"):
        assert path.read_text().startswith('{"type":"settings"')
    read = tq3620.read_capture(str(path))
    assert len(read) == len(measured)
    for field in ("raw", "display", "time_us", "missed_before"):
        assert numpy.array_equal(getattr(read, field), getattr(measured, field)), field
    assert read.header["settings"] == measured[0].settings
    assert numpy.array_equal(read.header["baseline"], measured[0].baseline)
    assert read.end == measured.end
    assert [f.touches for f in read] == [f.touches for f in measured]


def test_a_file_that_is_no_capture_is_refused_with_its_line(tmp_path):
    path = tmp_path / "other.csv"
    path.write_text("a,b,c\n1,2,3\n")
    with pytest.raises(ValueError, match="other.csv:"):
        tq3620.read_capture(str(path))
    with pytest.raises(FileNotFoundError):
        tq3620.read_capture(str(tmp_path / "missing.csv"))


def test_a_replay_plays_the_capture_back(capture_program, tmp_path):
    path = tmp_path / "capture.csv"
    subprocess.run([capture_program, "--simulate-fast", "--seed", "6", "--frames", "20", "-o", str(path)],
                   check=True, timeout=120, capture_output=True)
    recorded = tq3620.read_capture(str(path))
    with tq3620.open(replay=str(path)) as board:
        frame = board.single()
    # A replayed frame is one of the recorded frames.
    assert any(numpy.array_equal(frame.raw, recorded.raw[index]) for index in range(len(recorded)))


def test_a_calibrated_capture_replays_with_its_baseline_and_display_values(capture_program, tmp_path):
    path = tmp_path / "calibrated.csv"
    subprocess.run([capture_program, "--simulate-fast", "--seed", "3", "--calibrate", "--frames", "30", "-o", str(path)],
                   check=True, timeout=120, capture_output=True)
    recorded = tq3620.read_capture(str(path))
    with tq3620.open(replay=str(path)) as board:
        played = board.frames(30)
    assert numpy.array_equal(played.raw, recorded.raw)
    assert numpy.array_equal(played.baseline, recorded.baseline)
    # Processed with the recorded baseline, from the filter state before the first frame.
    assert numpy.array_equal(played.display, recorded.display)
