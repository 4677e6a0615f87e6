"""The Python module's speed against the board and against tq3620-capture.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_bench.py build/tools/capture/tq3620-capture

1. A Python loop over board.stream() on the simulated board paced as the kit, at a 1 ms update
   rate: the frames it keeps against those the board sent, and the frames lost.
2. board.frames(10000) on the unpaced board against tq3620-capture --simulate-fast --frames 10000
   on the same machine, at the same update rate: frames per second of each, in one run.
3. The binding's cost per frame: taking a frame from a stream whose frames are waiting, and
   reading its values as numpy arrays; and a block's arrays per frame.
4. Ctrl-C during a long wait (a frame takes about 4 s): the time from the signal to the
   KeyboardInterrupt, the board stopped.
"""

import signal
import subprocess
import threading
import sys
import tempfile
import time

import tq3620

STREAM_SECONDS = 5.0
BLOCK_FRAMES = 10000


def paced_stream():
    with tq3620.open(simulated=True, seed=1) as board:
        board.configure(updateRate=1, WAITCOL=0, WAITROW=0)
        kept = lost = 0
        with board.stream() as stream:
            first = next(stream)
            for frame in stream:
                kept += 1
                lost += frame.missed_before
                frame.raw  # a script looks at the values
                if frame.time_us - first.time_us >= STREAM_SECONDS * 1e6:
                    break
        seconds = (frame.time_us - first.time_us) / 1e6
    print(f"paced board, 1 ms update rate, stream loop: {kept} frames in {seconds:.2f} s "
          f"({kept / seconds:.1f} frames/s), {lost} lost, {100.0 * kept / (kept + lost):.1f} % kept")


def unpaced_block(capture):
    with tq3620.open(simulated=True, paced=False, seed=1) as board:
        board.configure(updateRate=1)
        start = time.perf_counter()
        frames = board.frames(BLOCK_FRAMES)
        python_seconds = time.perf_counter() - start
        python_lost = int(frames.missed_before.sum())
    with tempfile.NamedTemporaryFile(suffix=".csv") as output:
        start = time.perf_counter()
        subprocess.run([capture, "--simulate-fast", "--seed", "1", "--rate", "1", "--frames", str(BLOCK_FRAMES),
                        "-o", output.name], check=True, capture_output=True)
        capture_seconds = time.perf_counter() - start
    python_rate = BLOCK_FRAMES / python_seconds
    capture_rate = BLOCK_FRAMES / capture_seconds
    print(f"unpaced board, 1 ms update rate, {BLOCK_FRAMES} frames: board.frames {python_rate:.1f} frames/s "
          f"({python_lost} lost), tq3620-capture {capture_rate:.1f} frames/s (process start included): "
          f"{100.0 * python_rate / capture_rate:.1f} %")
    return frames


def binding_cost(frames):
    with tq3620.open(simulated=True, paced=False, seed=1) as board:
        board.configure(updateRate=1)
        with board.stream() as stream:
            time.sleep(3.0)  # frames wait in the stream
            waiting = []
            start = time.perf_counter()
            for _ in range(2000):
                frame = stream.next(timeout=0)
                if frame is None:
                    break
                waiting.append(frame)
            take = (time.perf_counter() - start) / max(1, len(waiting))
    start = time.perf_counter()
    for frame in waiting:
        frame.raw, frame.display
    arrays = (time.perf_counter() - start) / max(1, len(waiting))
    start = time.perf_counter()
    frames.raw, frames.display, frames.baseline, frames.time_us
    block = (time.perf_counter() - start) / len(frames)
    start = time.perf_counter()
    frames.to_pandas()
    table = (time.perf_counter() - start) / len(frames)
    print(f"binding cost per frame: take from a stream {take * 1e6:.1f} us, raw+display arrays {arrays * 1e6:.1f} us; "
          f"a block's four arrays {block * 1e6:.2f} us, to_pandas {table * 1e6:.1f} us "
          f"(over {len(waiting)} and {len(frames)} frames)")


def interrupt_latency(repeats=10):
    latencies = []
    signal.signal(signal.SIGINT, signal.default_int_handler)
    with tq3620.open(simulated=True, seed=1) as board:
        board.configure(WAITCOL=4095)
        for _ in range(repeats):
            sent = []

            def interrupt():
                sent.append(time.perf_counter())
                signal.pthread_kill(threading.main_thread().ident, signal.SIGINT)

            threading.Timer(0.2, interrupt).start()
            try:
                board.frames(100)
            except KeyboardInterrupt:
                latencies.append(time.perf_counter() - sent[0])
            assert not board._board_run_bit()
    print(f"Ctrl-C during board.frames: KeyboardInterrupt after {1e3 * sum(latencies) / len(latencies):.1f} ms "
          f"on average, {1e3 * max(latencies):.1f} ms at most ({len(latencies)} times), the board stopped")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    paced_stream()
    binding_cost(unpaced_block(sys.argv[1]))
    interrupt_latency()
