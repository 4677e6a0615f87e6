"""Script the TQ3620 evaluation kit: the Interface Board or the simulated one, measured through the
application's own engine.

    import tq3620
    with tq3620.open(simulated=True, seed=1) as board:
        board.configure(GCO=3)
        frames = board.frames(1000)          # every frame, with the settings it was measured with
        print(frames.raw.mean(axis=0))       # numpy: frames x rows x columns of the scan range
        table = board.sweep({"GCO": range(8)}, frames_per_step=32)   # a pandas DataFrame

Failures of the board raise subclasses of tq3620.Error: NoBoardError, BoardGoneError and
SilentBoardError. Ctrl-C ends any wait and leaves the board stopped.
"""

from . import _tables
from ._tq3620 import (
    Board,
    BoardGoneError,
    Error,
    Frame,
    Frames,
    NoBoardError,
    Settings,
    SilentBoardError,
    __version__,
    register_ranges,
)
from . import _tq3620

__all__ = [
    "Board",
    "BoardGoneError",
    "Error",
    "Frame",
    "Frames",
    "NoBoardError",
    "Settings",
    "SilentBoardError",
    "Stream",
    "__version__",
    "open",
    "read_capture",
    "register_ranges",
]


def open(simulated=False, *, paced=True, interference=False, seed=None, finger=None, replay=None):
    """Opens a board and connects to it; returns a Board (a context manager).

    - ``open()``: the Interface Board, through the system's HID interfaces (hidapi).
    - ``open(simulated=True)``: the simulated board, paced as the kit (``paced=False``: it sends each
      frame at once, as fast as the engine takes them). ``seed`` makes its noise repeatable;
      ``interference=True`` switches its interfering source on; ``finger`` is None (no finger),
      ``(row, col[, pressure])`` (a finger held on a cell, 0-based) or ``"script"`` (the fingers
      move by themselves, as in the demo).
    - ``open(replay="capture.csv")``: a capture played back as the board, at its recorded pace.

    Raises NoBoardError when there is no board to open (the message says what to do),
    FileNotFoundError or ValueError for a replay file that is missing or no capture.
    """
    if replay is not None:
        return _tq3620._open(False, True, False, None, None, str(replay))
    return _tq3620._open(bool(simulated), bool(paced), bool(interference), seed, finger, None)


def read_capture(path):
    """Reads a capture file (CSV or JSON Lines, as tq3620-capture and Frames.save write them) with the
    application's reader; returns Frames whose ``header`` holds the settings and ``end`` how the
    capture ended. A capture whose last line was cut short keeps its whole frames and warns.
    Raises FileNotFoundError, or ValueError naming the line where the file is no capture."""
    frames = _tq3620._read_capture(str(path))
    if frames.warning:
        import warnings

        warnings.warn(frames.warning)
    return frames


class Stream:
    """The board's frames one by one, from the moment the stream is opened until it is closed.

    Every frame is kept while the stream is open, however long the script takes between frames;
    ``missed_before`` of a frame counts the frames the board sent but the host lost before it.
    Iterating never ends by itself: break out of the loop, or use ``next(timeout=...)``.
    A context manager; closing it (or losing the last reference to it) stops the board.
    """

    def __init__(self, board):
        self._board = board
        board._open_stream()

    def __iter__(self):
        return self

    def __next__(self):
        if self._board is None or not self._board.streaming:
            raise StopIteration
        return self._board._next_stream_frame(None)

    def next(self, timeout=None):
        """The next frame, or None when none came within ``timeout`` seconds (None: wait for one)."""
        if self._board is None or not self._board.streaming:
            raise RuntimeError("the stream is closed")
        return self._board._next_stream_frame(timeout)

    def close(self):
        """Stops the board and ends the stream. Closing twice does nothing."""
        board, self._board = self._board, None
        if board is not None and not board.closed:
            board._close_stream()

    @property
    def closed(self):
        """Whether the stream was closed."""
        return self._board is None or not self._board.streaming

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()
        return False

    def __del__(self):
        try:
            self.close()
        except Exception:
            pass


def _frames(self, n=None, seconds=None):
    """Measures a block of frames: ``n`` frames, or for ``seconds``, whichever comes first (at least one
    of them given). Every frame is kept, and the losses are counted as tq3620-capture counts them.
    Returns Frames; the board is stopped afterwards.

    Raises BoardGoneError or SilentBoardError (three cycles in a row without a frame, each after the
    engine's read time limit); the frames measured before are in the error's ``frames``."""
    if n is None and seconds is None:
        raise ValueError("give n (frames) or seconds, or both")
    if n is not None and (isinstance(n, bool) or not isinstance(n, int) or n < 1):
        raise ValueError("n is a whole number of frames, at least 1, not %r" % (n,))
    if seconds is not None and not seconds > 0:
        raise ValueError("seconds is a time above 0, not %r" % (seconds,))
    block = self._frames(n, None if seconds is None else float(seconds))
    failure = {"board-gone": BoardGoneError, "no-frames": SilentBoardError}.get(block.end["ended"])
    if failure is not None:
        error = failure(block.warning + "; the frames measured before are in .frames")
        error.frames = block
        raise error
    return block


def _stream(self):
    """Starts measuring and returns a Stream of the frames, one by one (see Stream)."""
    return Stream(self)


def _noise(self, frames=100):
    """Measures ``frames`` frames and returns each cell's noise as a DataFrame with the columns of
    tq3620-capture --noise (row, col, mean, std, p2p), the definitions the application's cell
    statistics state in ``attrs["definitions"]`` and the settings in ``attrs["settings"]``."""
    block = _frames(self, frames)
    return _tables.table(block._noise_report())


def _sweep_table(report, ended):
    result = _tables.table(report)
    eligible = result[(result["meets_rate"] == 1) & (result["saturated_cells"] == 0)]
    best = eligible[eligible["rank"] == eligible["rank"].min()] if len(eligible) else eligible
    result.attrs["best"] = int(best.index[0]) if len(best) else None
    if ended == "board-gone":
        error = BoardGoneError("the board was unplugged during the sweep: open it again; the rows measured are in .result")
        error.result = result
        raise error
    if ended == "no-frames":
        error = SilentBoardError("no frame came from the board within the read time limit during the sweep; "
                                 "the rows measured are in .result")
        error.result = result
        raise error
    return result


def _sweep(self, ranges, frames_per_step=64, settle_frames=3, min_rate=0.0, touch=None, signal_delta=None,
           progress=None):
    """Measures every combination of the registers' values, the first register varying slowest,
    as tq3620-capture --sweep does, and returns a DataFrame with its columns: one row per setting,
    its ``rank`` (1 = best; settings that reach ``min_rate`` frames/s and do not saturate first),
    the definitions in ``attrs["definitions"]``, the best row's index in ``attrs["best"]`` (None
    when no setting qualifies) and how it ended in ``attrs["end"]``.

    ``ranges`` maps register names (SINF, SINA, PCO, DACREF, GCO, PWRI, WAITROW, WAITCOL) to rising,
    evenly spaced values, such as ``{"SINF": range(8), "GCO": range(8)}``. The touch for the signal:
    the simulated board holds a finger on 4,4 (``touch=(row, col[, pressure])`` elsewhere); a real
    board needs ``touch=function(down) -> bool`` that has a person touch (down=True) or lift the
    finger and returns False when the touch will not come, or ``signal_delta=counts``.
    ``progress(done, total, last)`` is called after each setting. Ctrl-C cancels (KeyboardInterrupt)
    and leaves the board stopped. The board's settings are as before afterwards."""
    report, ended = self._sweep(dict(ranges), frames_per_step, settle_frames, float(min_rate), signal_delta,
                                touch, progress)
    return _sweep_table(report, ended)


def _auto_tune(self, frames_per_step=64, settle_frames=3, min_rate=0.0, touch=None, signal_delta=None,
               progress=None):
    """Searches the settings in stages, each around the best so far, as tq3620-capture --auto-tune
    does (about 140 settings; ``attrs["search"]`` states the stages), and returns the same table as
    sweep() with a ``stage`` column. The arguments are those of sweep()."""
    report, ended = self._sweep(None, frames_per_step, settle_frames, float(min_rate), signal_delta, touch,
                                progress)
    return _sweep_table(report, ended)


def _to_pandas(self):
    """The frames as a DataFrame with the columns of a capture file (frame, time_us, missed_before,
    raw_rNcM..., display_rNcM..., the touches), the header's settings in ``attrs["settings"]``.
    Cells outside the scan range are empty (NaN)."""
    return _tables.table(self._capture_csv())


for _public in (Board, Frame, Frames, Settings, Error, NoBoardError, BoardGoneError, SilentBoardError):
    _public.__module__ = __name__
del _public

Board.frames = _frames
Board.stream = _stream
Board.noise = _noise
Board.sweep = _sweep
Board.auto_tune = _auto_tune
Frames.to_pandas = _to_pandas
