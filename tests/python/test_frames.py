import numpy
import pytest

import tq3620

# The reference DAC takes 60 counts off the untouched level a step; the cells' own factors spread
# it by about +-50 counts and the noise by a few, so DACREF 0 reads well above this (about 830)
# and DACREF 6 well below (about 470).
DACREF_HIGH_LEVEL, DACREF_LOW_LEVEL, LEVEL_BETWEEN = 0, 6, 650


def test_frames_carry_their_settings_across_a_configure_while_streaming():
    with tq3620.open(simulated=True, seed=3) as board:
        board.configure(DACREF=DACREF_LOW_LEVEL)
        with board.stream() as stream:
            first = [next(stream) for _ in range(15)]
            board.configure(DACREF=DACREF_HIGH_LEVEL)
            later = [next(stream) for _ in range(40)]
    frames = first + later
    assert [f.index for f in frames] == list(range(len(frames)))
    generations = [f.generation for f in frames]
    assert generations == sorted(generations), "a frame of older settings came after a newer one"
    assert {f.settings.DACREF for f in later[-10:]} == {DACREF_HIGH_LEVEL}, "the new settings never reached the board"
    for frame in frames:
        mean = float(frame.raw.mean())
        if frame.settings.DACREF == DACREF_LOW_LEVEL:
            assert mean < LEVEL_BETWEEN, f"frame {frame.index} labelled DACREF {DACREF_LOW_LEVEL} reads {mean}"
        else:
            assert frame.settings.DACREF == DACREF_HIGH_LEVEL
            assert mean > LEVEL_BETWEEN, f"frame {frame.index} labelled DACREF {DACREF_HIGH_LEVEL} reads {mean}"


def test_a_block_holds_numpy_arrays_of_the_scan_range_and_counts_nothing_lost(fast_board):
    fast_board.configure(COLSTART=2, COLEND=4, ROWSTART=5, ROWEND=10)
    frames = fast_board.frames(200)
    assert len(frames) == 200
    assert frames.raw.shape == (200, 6, 3) and frames.display.shape == (200, 6, 3)
    assert frames.baseline.shape == (200, 6, 3)
    assert frames.raw.dtype == numpy.int16 and frames.display.dtype == numpy.int32
    assert ((frames.raw >= 0) & (frames.raw <= 1023)).all()
    assert (numpy.diff(frames.time_us) >= 0).all() and frames.time_us[0] == 0
    assert frames.missed_before.sum() == 0 and frames.end["frames_lost"] == 0
    assert frames.end["frames"] == 200 and frames.end["ended"] == "complete"
    assert set(frames.generation) == {frames[0].generation}
    assert all(s.COLEND == 4 for s in frames.settings)
    # A frame is the block's frame.
    assert (frames[5].raw == frames.raw[5]).all() and frames[-1].index == 199


def test_a_block_by_time_ends_at_its_time():
    with tq3620.open(simulated=True, seed=4) as board:
        board.configure(WAITCOL=0)  # about 3 ms a frame
        frames = board.frames(seconds=0.3)
    # Every frame lies within the time asked for; the board's pace gives it about a hundred.
    assert frames.time_us[-1] < 300_000
    assert len(frames) > 20


def test_the_frames_of_the_paced_board_at_1_ms_are_all_kept():
    with tq3620.open(simulated=True, seed=5) as board:
        board.configure(updateRate=1, WAITCOL=0, WAITROW=0)
        frames = board.frames(300)
    assert frames.missed_before.sum() == 0
    assert frames.end["frames_lost"] == 0


def test_calibration_moves_the_display_to_the_baseline(fast_board):
    assert not fast_board.calibrated
    fast_board.calibrate()
    assert fast_board.calibrated
    frame = fast_board.single()
    assert frame.calibrated and frame.baseline.min() > 0
    # Untouched and calibrated, the display values lie at the untouched level, 500, within the noise.
    assert abs(float(frame.display.mean()) - 500) < 20
    fast_board.clear_calibration()
    assert not fast_board.single().calibrated


def test_noise_states_the_definitions_and_measures_each_cell(fast_board):
    fast_board.configure(COLEND=5, ROWEND=2)
    table = fast_board.noise(frames=64)
    assert list(table.columns) == ["row", "col", "mean", "std", "p2p"]
    assert len(table) == 10
    assert "divided by the number of frames" in table.attrs["definitions"]["std"]
    assert "largest raw value minus the smallest" in table.attrs["definitions"]["p2p"]
    assert table.attrs["settings"]["COLEND"] == 5
    # The simulated board's default noise is a few counts: some, but not much.
    assert (table["p2p"] > 0).all() and (table["p2p"] < 40).all()
    assert (table["std"] <= table["p2p"]).all()
