import os
import subprocess
import sys

import pytest

import tq3620

EXAMPLES = os.environ.get("TQ3620_EXAMPLES", os.path.join(os.path.dirname(__file__), "..", "..", "examples"))


@pytest.mark.parametrize("script", ["noise_vs_gain.py", "touch_over_time.py"])
def test_an_example_runs_headless_and_writes_its_picture(script, tmp_path):
    picture = tmp_path / "picture.png"
    # The module under test, wherever the test is run from.
    package_parent = os.path.dirname(os.path.dirname(os.path.abspath(tq3620.__file__)))
    environment = dict(os.environ, MPLBACKEND="Agg", PYTHONPATH=package_parent)
    environment.pop("DISPLAY", None)
    done = subprocess.run([sys.executable, os.path.join(EXAMPLES, script), str(picture)], capture_output=True,
                          text=True, timeout=120, env=environment, cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    assert picture.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    if script == "touch_over_time.py":
        # The finger was down for 0.8 s of the 2: the touch was found, and only then.
        assert "no touch found" not in done.stdout
        assert " 0 lost" in done.stdout
