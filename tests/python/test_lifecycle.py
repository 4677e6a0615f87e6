import os
import signal
import subprocess
import sys
import textwrap
import threading
import time

import pytest

import tq3620


def measuring_board():
    board = tq3620.open(simulated=True, seed=2)
    stream = board.stream()
    next(stream)
    assert board._board_run_bit(), "the board should measure while the stream is open"
    return board, stream


def test_leaving_a_with_block_stops_the_board():
    with tq3620.open(simulated=True, seed=2) as board:
        stream = board.stream()
        next(stream)
        assert board._board_run_bit()
    assert board.closed
    assert not board._board_run_bit()


def test_an_exception_inside_a_with_block_stops_the_board():
    with pytest.raises(ZeroDivisionError):
        with tq3620.open(simulated=True, seed=2) as board:
            stream = board.stream()
            next(stream)
            assert board._board_run_bit()
            1 / 0
    assert not board._board_run_bit()


def test_closing_a_stream_stops_the_board_and_keeps_it_open():
    board, stream = measuring_board()
    stream.close()
    assert not board._board_run_bit() and not board.closed
    assert board.single().raw.shape == (10, 10)
    board.close()


def test_interpreter_exit_stops_the_board():
    # atexit runs the handlers last registered first: this one, registered before the module is
    # imported, looks at the board after the module closed what was left open.
    script = textwrap.dedent("""
        import atexit
        seen = {}
        atexit.register(lambda: print("run bit at exit:", int(seen["board"]._board_run_bit())))
        import tq3620
        board = tq3620.open(simulated=True, seed=2)
        seen["board"] = board
        stream = board.stream()
        next(stream)
        print("run bit while measuring:", int(board._board_run_bit()))
    """)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    assert "run bit while measuring: 1" in done.stdout
    assert "run bit at exit: 0" in done.stdout


def test_the_three_failures_are_errors_of_their_own_that_say_what_to_do():
    kinds = {tq3620.NoBoardError, tq3620.BoardGoneError, tq3620.SilentBoardError}
    assert len(kinds) == 3 and all(issubclass(kind, tq3620.Error) for kind in kinds)
    assert not issubclass(tq3620.Error, (ValueError, RuntimeError))

    # No board of the kit on this machine's HID interfaces (the tests need none).
    with pytest.raises(tq3620.NoBoardError) as no_board:
        tq3620.open()
    assert "TQ3620 Interface Board" in str(no_board.value)
    assert "plug it in" in str(no_board.value) or "udev rule" in str(no_board.value)

    with tq3620.open(simulated=True, seed=2) as board:
        stream = board.stream()
        next(stream)
        board._simulate_unplug()
        with pytest.raises(tq3620.BoardGoneError, match="unplugged.*plug it in again"):
            for _ in range(1000):
                next(stream)
        with pytest.raises(tq3620.BoardGoneError):
            board.single()

    with tq3620.open(simulated=True, seed=2) as board:
        board._simulate_silence()
        with pytest.raises(tq3620.SilentBoardError, match="no frame came from the board within .* ms") as silent:
            board.frames(10)
        assert "replug" in str(silent.value)
        assert not board._board_run_bit()

    # A block the board ends early keeps the frames measured before.
    with tq3620.open(simulated=True, seed=2) as board:
        board.single()
        board._simulate_unplug()
        with pytest.raises(tq3620.BoardGoneError) as gone:
            board.frames(1000)
        assert gone.value.frames.end["ended"] == "board-gone"
        assert len(gone.value.frames) < 1000


def slow_board():
    """A board whose frame takes about 4 s: a wait for frames is long."""
    board = tq3620.open(simulated=True, seed=2)
    board.configure(WAITCOL=4095)
    return board


WAITS = {
    "frames": lambda board: board.frames(100),
    "single": lambda board: board.single(),
    "stream": lambda board: next(board.stream()),
    "calibrate": lambda board: board.calibrate(),
    "sweep": lambda board: board.sweep({"WAITCOL": [4095]}, frames_per_step=10),
}


@pytest.mark.parametrize("wait", sorted(WAITS))
def test_ctrl_c_ends_a_long_wait_and_leaves_the_board_stopped(wait):
    board = slow_board()
    sent = []

    def interrupt():
        sent.append(time.monotonic())
        signal.pthread_kill(threading.main_thread().ident, signal.SIGINT)

    previous = signal.signal(signal.SIGINT, signal.default_int_handler)
    timer = threading.Timer(0.3, interrupt)
    try:
        timer.start()
        with pytest.raises(KeyboardInterrupt):
            WAITS[wait](board)
        ended = time.monotonic()
    finally:
        timer.cancel()
        signal.signal(signal.SIGINT, previous)
    assert sent, "the wait ended before Ctrl-C came"
    # The waits look for Ctrl-C every 20 ms; a loaded test machine gets a generous bound.
    assert ended - sent[0] < 1.0
    assert not board._board_run_bit()
    board.close()


def test_importing_the_module_loads_no_gui_toolkit():
    script = "import tq3620\nprint(open('/proc/self/maps').read())"
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    assert "_tq3620" in done.stdout
    assert "libwx" not in done.stdout and "libgtk" not in done.stdout


def test_other_threads_run_while_the_board_is_waited_on():
    counted = []
    stop = threading.Event()

    def count():
        while not stop.is_set():
            counted.append(1)
            time.sleep(0.001)

    worker = threading.Thread(target=count)
    with tq3620.open(simulated=True, seed=2) as board:
        worker.start()
        try:
            board.frames(seconds=0.5)
        finally:
            stop.set()
            worker.join()
    # A thread that got the interpreter only between frames would count a handful of times; one
    # that runs beside the wait counts hundreds (less on a loaded machine, but far more than 20).
    assert len(counted) > 20
