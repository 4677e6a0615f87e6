"""The demo program as a process: SIGTERM, SIGINT and SIGHUP end it as closing its main window
does, with 128 + the signal's number as its exit status, not killed by the signal. A signal that
was ignored when it started (nohup) stays ignored. Needs a display (the test command's Xvfb).

Usage: signals_test.py PATH-TO-tq3620-eval-demo
"""
import signal
import subprocess
import sys
import tempfile
import time


def wait_for_window(process):
    """Whether the process showed its main window within 30 s."""
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline and process.poll() is None:
        found = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(process.pid),
                                "--name", "^TQ3620 Evaluation GUI"], capture_output=True)
        if found.returncode == 0:
            return True
        time.sleep(0.1)
    return False


def run(demo, number, ignored=False, wait=10):
    """Starts the demo, signals it once its window shows; the exit status, None when it still runs
    wait seconds later, or an error text."""
    with tempfile.TemporaryFile() as log:
        preexec = (lambda: signal.signal(number, signal.SIG_IGN)) if ignored else None
        process = subprocess.Popen([demo], stdout=log, stderr=log, preexec_fn=preexec)
        try:
            if not wait_for_window(process):
                log.seek(0)
                return "the main window did not show: " + log.read().decode(errors="replace")[-400:]
            process.send_signal(number)
            try:
                return process.wait(timeout=wait)
            except subprocess.TimeoutExpired:
                return None
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()


def main():
    demo = sys.argv[1]
    failures = []
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        status = run(demo, number)
        if status != 128 + number:
            what = "killed by it" if isinstance(status, int) and status < 0 else f"status {status}"
            failures.append(f"{number.name}: {what}, not exit status {128 + number}")
    # As under nohup: the ignored SIGHUP leaves the program running.
    if run(demo, signal.SIGHUP, ignored=True, wait=3) is not None:
        failures.append("SIGHUP ignored at start: the program ended all the same")
    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print("the demo ended as asked by SIGTERM, SIGINT and SIGHUP, and kept an ignored SIGHUP ignored")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
