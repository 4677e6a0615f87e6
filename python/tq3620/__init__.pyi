from os import PathLike
from typing import Any, Callable, Iterator, Mapping, Optional, Sequence, Tuple, Union

import numpy
import numpy.typing
import pandas

__version__: str

class Error(Exception): ...
class NoBoardError(Error): ...
class BoardGoneError(Error):
    result: pandas.DataFrame  # of a sweep ended by it
    frames: Frames  # of a block ended by it
class SilentBoardError(Error):
    result: pandas.DataFrame
    frames: Frames

class Settings:
    COLSTART: int
    ROWSTART: int
    COLEND: int
    ROWEND: int
    WAITCOL: int
    WAITROW: int
    PWRI: int
    SINF: int
    SINA: int
    PCO: int
    DACREF: int
    GCO: int
    updateRate: int
    thresh: int
    stretch: int
    filt: int
    def __init__(self, **values: int) -> None: ...
    def keys(self) -> list[str]: ...
    def items(self) -> Any: ...
    def replace(self, **values: int) -> Settings: ...
    def __getitem__(self, name: str) -> int: ...
    def __iter__(self) -> Iterator[str]: ...
    def __len__(self) -> int: ...
    def __eq__(self, other: object) -> bool: ...

def register_ranges() -> dict[str, Tuple[int, int]]: ...

class Frame:
    index: int
    time_us: int
    missed_before: int
    raw: numpy.typing.NDArray[numpy.int16]
    display: numpy.typing.NDArray[numpy.int32]
    baseline: numpy.typing.NDArray[numpy.int16]
    settings: Settings
    generation: int
    calibrated: bool
    touches: list[Tuple[int, int]]

class Frames:
    raw: numpy.typing.NDArray[numpy.int16]
    display: numpy.typing.NDArray[numpy.int32]
    baseline: numpy.typing.NDArray[numpy.int16]
    time_us: numpy.typing.NDArray[numpy.int64]
    missed_before: numpy.typing.NDArray[numpy.uint64]
    generation: numpy.typing.NDArray[numpy.uint64]
    settings: list[Settings]
    header: dict[str, Any]
    end: Optional[dict[str, Any]]
    warning: str
    def __len__(self) -> int: ...
    def __getitem__(self, index: int) -> Frame: ...
    def __iter__(self) -> Iterator[Frame]: ...
    def save(self, path: Union[str, PathLike[str]], format: Optional[str] = ...) -> None: ...
    def to_pandas(self) -> pandas.DataFrame: ...

class Stream:
    closed: bool
    def __iter__(self) -> Stream: ...
    def __next__(self) -> Frame: ...
    def next(self, timeout: Optional[float] = ...) -> Optional[Frame]: ...
    def close(self) -> None: ...
    def __enter__(self) -> Stream: ...
    def __exit__(self, *exception: object) -> bool: ...

TouchFunction = Callable[[bool], bool]
Progress = Callable[[int, int, dict[str, Any]], None]

class Board:
    closed: bool
    description: str
    settings: Settings
    calibrated: bool
    streaming: bool
    def close(self) -> None: ...
    def __enter__(self) -> Board: ...
    def __exit__(self, *exception: object) -> bool: ...
    def configure(self, **values: int) -> None: ...
    def load_preset(self, path: Union[str, PathLike[str]]) -> None: ...
    def save_preset(self, path: Union[str, PathLike[str]]) -> None: ...
    def single(self) -> Frame: ...
    def frames(self, n: Optional[int] = ..., seconds: Optional[float] = ...) -> Frames: ...
    def stream(self) -> Stream: ...
    def calibrate(self) -> None: ...
    def simulated_touch(self, row: Optional[float] = ..., col: Optional[float] = ..., pressure: float = ...) -> None: ...
    def clear_calibration(self) -> None: ...
    def noise(self, frames: int = ...) -> pandas.DataFrame: ...
    def sweep(
        self,
        ranges: Mapping[str, Union[int, Sequence[int], range]],
        frames_per_step: int = ...,
        settle_frames: int = ...,
        min_rate: float = ...,
        touch: Union[None, Tuple[float, float], Tuple[float, float, float], TouchFunction] = ...,
        signal_delta: Optional[float] = ...,
        progress: Optional[Progress] = ...,
    ) -> pandas.DataFrame: ...
    def auto_tune(
        self,
        frames_per_step: int = ...,
        settle_frames: int = ...,
        min_rate: float = ...,
        touch: Union[None, Tuple[float, float], Tuple[float, float, float], TouchFunction] = ...,
        signal_delta: Optional[float] = ...,
        progress: Optional[Progress] = ...,
    ) -> pandas.DataFrame: ...

def open(
    simulated: bool = ...,
    *,
    paced: bool = ...,
    interference: bool = ...,
    seed: Optional[int] = ...,
    finger: Union[None, str, Tuple[float, float], Tuple[float, float, float]] = ...,
    replay: Union[None, str, PathLike[str]] = ...,
) -> Board: ...
def read_capture(path: Union[str, PathLike[str]]) -> Frames: ...
