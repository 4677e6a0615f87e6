import os

import pytest

import tq3620


@pytest.fixture
def fast_board():
    """The unpaced simulated board: a frame whenever the engine asks, the same frames for the same seed."""
    with tq3620.open(simulated=True, paced=False, seed=7) as board:
        yield board


@pytest.fixture
def capture_program():
    path = os.environ.get("TQ3620_CAPTURE")
    if not path or not os.path.exists(path):
        pytest.fail("TQ3620_CAPTURE names no tq3620-capture program (the test runs from ctest)")
    return path
