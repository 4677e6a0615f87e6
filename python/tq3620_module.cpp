// The compiled part of the Python module tq3620: boards, frames, settings and capture files over
// the application's engine, sweep, readers and writers. The package's Python part adds the pandas
// tables.
#include <pybind11/functional.h>
#include <pybind11/numpy.h>
#include <pybind11/operators.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/cell_statistics.h"
#include "core/control_ranges.h"
#include "core/whole_file.h"
#include "presets/preset_file.h"
#include "python/board.h"
#include "python/frames.h"
#include "python/settings_fields.h"
#include "recording/capture_file.h"
#include "sweep/sweep_plan.h"
#include "tools/capture/noise_report.h"

namespace py = pybind11;

namespace {

// Gives the form used in the messages and docstrings, such as "0..7" for min 0 and max 7.
std::string RangeText(const ControlRange& range) { return std::to_string(range.min) + ".." + std::to_string(range.max); }

// The value given for a register, checked: a whole number (not a bool, not a float) within the
// register's range. The message names the register and its range.
int CheckedValue(const SettingField& field, const py::handle& value) {
    const std::string expected = std::string(field.name) + " takes a whole number in " + RangeText(field.range) +
                                 " (" + field.meaning + ")";
    // Python's bool is a kind of int and passes PyIndex_Check, so True has to be turned away by
    // name or it would be stored as 1. A float has no __index__, so even 40.0 is refused, while
    // numpy's integers pass.
    if (PyBool_Check(value.ptr()) || !PyIndex_Check(value.ptr())) {
        throw py::value_error(expected + ", not " + py::repr(value).cast<std::string>() + " of type " +
                              py::str(value.get_type().attr("__name__")).cast<std::string>());
    }
    // PyNumber_Index returns a new reference, which reinterpret_steal takes over without counting
    // it again. It is null when the object's own __index__ raised, and that Python error is then
    // passed on as it is.
    const py::object number = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
    if (!number) throw py::error_already_set();
    int overflow = 0;
    // A number too large for long long, such as 2**70, gives -1 and sets overflow without raising,
    // so overflow is tested before the value is compared. The range test runs on the wide value,
    // ahead of the cast to int, so nothing is cut off unnoticed.
    const long long wide = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
    if (overflow != 0 || wide < field.range.min || wide > field.range.max) {
        throw py::value_error(std::string(field.name) + "=" + py::str(number).cast<std::string>() +
                              " is outside its range " + RangeText(field.range) + " (" + field.meaning + ")");
    }
    return static_cast<int>(wide);
}

// The register set with the named values applied; nothing is applied unless all of them are right.
RegisterSet WithValues(RegisterSet registers, const py::kwargs& values) {
    // The set is a copy, so a throw halfway through the names leaves the caller's registers as
    // they were. Registers that are not named keep the values passed in.
    for (const auto& [key, value] : values) {
        const std::string name = py::str(key);
        const SettingField* field = FindSettingField(name);
        if (!field) {
            throw py::value_error("unknown register " + py::repr(key).cast<std::string>() + "; the registers are " +
                                  SettingNames());
        }
        registers.*(field->field) = CheckedValue(*field, value);
    }
    // This waits until every name is applied, because a pair may be valid only together. From
    // COLSTART=1, COLEND=5, the change to COLSTART=8, COLEND=12 passes here, though COLSTART=8
    // alone would lie after the old end.
    if (const std::optional<std::string> problem = ScanRangeProblem(registers)) throw py::value_error(*problem);
    return registers;
}

// The cells of a frame's scan range, 0-based.
struct ScanWindow {
    // rows and cols are counts, not last indexes. The defaulted comparison covers all four fields,
    // so windows of the same size at different places are unequal.
    int row0 = 0, rows = 0, col0 = 0, cols = 0;
    bool operator==(const ScanWindow&) const = default;
};

// Turns 1-based inclusive registers into a 0-based start and a count: ROWSTART=3, ROWEND=7 gives
// row0 = 2 and rows = 7 - 2 = 5, the indexes 2 to 6. Clamping keeps each index inside the matrix
// even for registers that never passed WithValues, such as a capture header's. An end before its
// start, such as ROWSTART=7, ROWEND=3, gives 3 - 6 = -3, which becomes 0 rows.
ScanWindow WindowOf(const RegisterSet& r) {
    ScanWindow window;
    window.row0 = std::clamp(r.ROWSTART, 1, kMatrixSize) - 1;
    window.col0 = std::clamp(r.COLSTART, 1, kMatrixSize) - 1;
    window.rows = std::max(0, std::clamp(r.ROWEND, 1, kMatrixSize) - window.row0);
    window.cols = std::max(0, std::clamp(r.COLEND, 1, kMatrixSize) - window.col0);
    return window;
}

// Copies the window into a new array that owns its memory, so it may outlive the frame. The access
// is unchecked, so the window has to come from WindowOf, which keeps it inside the matrix. Element
// (0, 0) is the first scanned cell, not the matrix's corner.
template <typename T>
py::array_t<T> MatrixArray(const ValueMatrix& values, const ScanWindow& window) {
    py::array_t<T> array({window.rows, window.cols});
    auto out = array.template mutable_unchecked<2>();
    for (int row = 0; row < window.rows; ++row) {
        for (int col = 0; col < window.cols; ++col) out(row, col) = static_cast<T>(values[window.row0 + row][window.col0 + col]);
    }
    return array;
}

// One array needs one shape, so every frame must have the first frame's window; other settings may
// differ between frames. An empty block takes its window from the header, which gives an array of
// 0 frames that still has the right rows and columns.
ScanWindow BlockWindow(const FrameBlock& block) {
    if (block.frames.empty()) return WindowOf(block.header.registers);
    const ScanWindow window = WindowOf(block.frames.front().registers);
    for (const MeasuredFrameRecord& frame : block.frames) {
        if (!(WindowOf(frame.registers) == window)) {
            throw py::value_error("the frames' scan ranges differ, so they make no one array: take them frame by frame");
        }
    }
    return window;
}

// get picks the matrix of a frame. The lambdas passed in spell out their return type as a
// reference, because a plain lambda would return by value and copy a whole matrix for each frame.
// The window is checked over the whole block before any memory is allocated.
template <typename T, typename Get>
py::array_t<T> BlockArray(const FrameBlock& block, Get get) {
    const ScanWindow window = BlockWindow(block);
    py::array_t<T> array({static_cast<py::ssize_t>(block.frames.size()), static_cast<py::ssize_t>(window.rows),
                          static_cast<py::ssize_t>(window.cols)});
    auto out = array.template mutable_unchecked<3>();
    for (py::ssize_t index = 0; index < static_cast<py::ssize_t>(block.frames.size()); ++index) {
        const ValueMatrix& values = get(block.frames[static_cast<std::size_t>(index)]);
        for (int row = 0; row < window.rows; ++row) {
            for (int col = 0; col < window.cols; ++col) {
                out(index, row, col) = static_cast<T>(values[window.row0 + row][window.col0 + col]);
            }
        }
    }
    return array;
}

// Python dicts keep their insertion order, so walking the table gives the registers in the table's
// order. The iteration and items() of Settings rest on this.
py::dict SettingsDict(const RegisterSet& registers) {
    py::dict dict;
    for (const SettingField& field : SettingFields()) dict[field.name] = registers.*(field.field);
    return dict;
}

// The losses are laid flat beside "frames" and "ended", one key for each name NamedLosses gives,
// so a new kind of loss shows up here without a change.
py::dict EndDict(const CaptureEnd& end) {
    py::dict dict;
    dict["frames"] = end.frames;
    for (const auto& [name, count] : NamedLosses(end.losses)) dict[name.c_str()] = count;
    dict["ended"] = end.ended;
    return dict;
}

py::list TouchList(const TouchResult& touches) {
    py::list list;
    // The count is held to the size of the points array, so a larger count cannot read past its
    // end. A count of 0 gives an empty list.
    for (int index = 0; index < std::min(touches.count, static_cast<int>(touches.points.size())); ++index) {
        list.append(py::make_tuple(touches.points[static_cast<std::size_t>(index)].x,
                                   touches.points[static_cast<std::size_t>(index)].y));
    }
    return list;
}

// A format given by the caller wins over the path. Without one the extension decides: "a.jsonl"
// and "a.json" give JSON Lines, while "a.csv", "a.txt" and a name with no extension give CSV. Only
// a format given by name can therefore be refused.
CaptureFormat FormatOf(const std::string& path, const std::optional<std::string>& format) {
    std::string name = format.value_or("");
    if (name.empty()) {
        const std::string extension = std::filesystem::path(path).extension().string();
        name = extension == ".jsonl" || extension == ".json" ? "jsonl" : "csv";
    }
    if (name == "csv") return CaptureFormat::Csv;
    if (name == "jsonl") return CaptureFormat::JsonLines;
    throw py::value_error("format is \"csv\" or \"jsonl\", not \"" + name + "\"");
}

FrameBlock ReadCaptureBlock(const std::string& path) {
    std::string message;
    std::optional<Recording> recording;
    {
        // Other Python threads run while the file is read, which touches no Python object. The
        // scope ends before any error is raised, because setting a Python exception needs the
        // interpreter lock back.
        py::gil_scoped_release release;
        recording = ReadCaptureFile(path, message);
    }
    if (!recording) {
        // The file's existence is looked at only after the read has failed, to choose the
        // exception: FileNotFoundError for a missing file, ValueError for one that is there but
        // could not be read as a capture.
        if (!std::filesystem::exists(path)) {
            PyErr_SetString(PyExc_FileNotFoundError, message.c_str());
            throw py::error_already_set();
        }
        throw py::value_error(message);
    }
    FrameBlock block = BlockOf(*recording);
    // The reader can leave a message even when it succeeds, as for a last line that was cut short;
    // it travels with the block instead of raising.
    block.warning = message;
    return block;
}

// The frames' raw values as the capture tool's noise report, over the frames of the first
// frame's settings.
std::string NoiseReport(const FrameBlock& block) {
    if (block.frames.empty()) throw py::value_error("no frames to measure the noise of");
    const MeasuredFrameRecord& first = block.frames.front();
    CellStatistics statistics(first.registers);
    // Mixing settings would count the change between them as noise. Both tests are needed: a
    // configure with unchanged values still starts a new generation, and frames read from a file
    // all have generation 0, so there only the registers can tell them apart.
    for (const MeasuredFrameRecord& frame : block.frames) {
        if (frame.generation == first.generation && frame.registers == first.registers) statistics.Add(frame.record.raw);
    }
    CaptureHeader header = block.header;
    // The header and the end are adjusted on copies to describe the frames counted. If 60 of 100
    // frames were measured before a configure, the report states the first frame's settings and 60
    // frames, and the block itself is unchanged.
    header.registers = first.registers;
    CaptureEnd end = block.end.value_or(CaptureEnd{});
    end.frames = statistics.Frames();
    if (end.ended.empty()) end.ended = "complete";
    std::ostringstream text;
    WriteNoiseReport(text, CaptureFormat::Csv, header, statistics, std::nullopt, end);
    return text.str();
}

SweepRange RangeOf(const std::string& name, const py::handle& values) {
    SweepRange range;
    bool known = false;
    for (SweepRegister reg : kSweepRegisters) {
        std::string upper = name;
        // The name is compared in upper case, so "gco" finds GCO. The parameter is an unsigned
        // char because std::toupper is undefined for negative values, which a plain char can hold
        // for non-ASCII text.
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
        if (upper == SweepRegisterName(reg)) {
            range.reg = reg;
            known = true;
        }
    }
    if (!known) {
        std::string names;
        for (SweepRegister reg : kSweepRegisters) names += std::string(names.empty() ? "" : ", ") + SweepRegisterName(reg);
        throw py::value_error("a sweep cannot vary " + name + "; it varies " + names);
    }
    const ControlRange limits = SweepRegisterLimits(range.reg);
    // A field made up on the spot lets CheckedValue test the values against the sweep's own
    // limits. Its member pointer is null, which is fine as long as CheckedValue reads only the
    // name, range and meaning.
    const SettingField field{SweepRegisterName(range.reg), nullptr, limits, "swept"};
    std::vector<int> list;
    // A single whole number counts as a list of one. Anything else is iterated, so a range, list
    // or numpy array works; a bool or float is not iterable and raises Python's TypeError.
    if (PyIndex_Check(values.ptr()) && !PyBool_Check(values.ptr())) {
        list.push_back(CheckedValue(field, values));
    } else {
        for (const py::handle value : values) list.push_back(CheckedValue(field, value));
    }
    if (list.empty()) throw py::value_error(name + " is given no values to sweep");
    // The sweep's ranges are evenly spaced, rising values.
    range.from = list.front();
    range.to = list.back();
    // range(0, 8, 2) gives the list 0, 2, 4, 6 and so from 0, to 6, step 2; the end is the last
    // value, not Python's excluded 8. A single value 3 becomes from 3, to 3, step 1, which keeps
    // the step above 0.
    range.step = list.size() > 1 ? list[1] - list[0] : 1;
    bool even = range.step > 0;
    // Each gap is compared with the first one: 1, 2, 4 has step 1 and fails at 4 - 2 = 2. Falling
    // or repeated values have already failed, since their first step is not above 0.
    for (std::size_t index = 1; even && index < list.size(); ++index) even = list[index] - list[index - 1] == range.step;
    if (!even) throw py::value_error(name + ": give rising, evenly spaced values, such as range(0, 8, 2)");
    return range;
}

// Writes name=from:to:step, joined by commas in the order given, such as "GCO=0:6:2" for range(0,
// 8, 2).
std::string RangesText(const std::vector<SweepRange>& ranges) {
    std::string text;
    for (const SweepRange& range : ranges) {
        if (!text.empty()) text += ",";
        text += std::string(SweepRegisterName(range.reg)) + "=" + std::to_string(range.from) + ":" +
                std::to_string(range.to) + ":" + std::to_string(range.step);
    }
    return text;
}

// Puts the registers a sweep can vary and the step's results side by side in one flat dict. It
// creates Python objects, so the caller must hold the interpreter lock; the progress callback
// takes it first.
py::dict StepDict(const SweepStep& step) {
    py::dict dict;
    for (SweepRegister reg : kSweepRegisters) dict[SweepRegisterName(reg)] = SweepField(step.registers, reg);
    dict["signal"] = step.signal;
    dict["snr_worst"] = step.worstSnr;
    dict["snr_median"] = step.medianSnr;
    dict["board_rate"] = step.boardRate;
    dict["saturated_cells"] = step.saturatedCells;
    dict["meets_rate"] = step.meetsRate;
    return dict;
}

}  // namespace

// The name given here becomes part of the extension's init function, so it has to match the name
// the module is built and imported under. Settings and Frame are registered before the classes
// that return them, so that pybind11 can write their Python names into the docstrings' signatures.
PYBIND11_MODULE(_tq3620, m) {
    m.doc() = "The compiled part of tq3620; use the package tq3620.";
    m.attr("__version__") = TQ_VERSION;

    // The common base of the three board errors: a script can catch Error for any of them or one
    // kind alone. It derives from Python's Exception, not from RuntimeError.
    py::object error = py::exception<std::runtime_error>(m, "Error", PyExc_Exception);
    error.attr("__doc__") = "Every failure of the board: no board, a board that went away, a silent board.";
    error.attr("__module__") = "tq3620";
    // The exception objects are static because the translator below is a plain function pointer:
    // its lambda can capture nothing and reaches them only as statics.
    static py::exception<NoBoardError> noBoard(m, "NoBoardError", error.ptr());
    noBoard.attr("__doc__") = "No board could be opened: none is plugged in, this user may not open it, or the "
                              "connection went unanswered. The message says what to do.";
    static py::exception<BoardGoneError> boardGone(m, "BoardGoneError", error.ptr());
    boardGone.attr("__doc__") = "The board went away (unplugged) while it was used. Open it again with tq3620.open().";
    static py::exception<SilentBoardError> silent(m, "SilentBoardError", error.ptr());
    silent.attr("__doc__") = "The board sent no frame within the engine's read time limit, again and again, or "
                             "reading from it failed.";
    // Without this the classes would show up in tracebacks under the compiled module's name
    // instead of the package that scripts import.
    for (py::handle kind : {noBoard.ptr(), boardGone.ptr(), silent.ptr()}) kind.attr("__module__") = "tq3620";
    // pybind11 asks the translator registered last first, so these types are caught before its own
    // rule would turn a std::runtime_error into RuntimeError. Any other exception leaves the try
    // block and goes on to the next translator, which is why there must be no catch-all here.
    py::register_exception_translator([](std::exception_ptr thrown) {
        try {
            if (thrown) std::rethrow_exception(thrown);
        } catch (const NoBoardError& e) {
            noBoard(e.what());
        } catch (const BoardGoneError& e) {
            boardGone(e.what());
        } catch (const SilentBoardError& e) {
            silent(e.what());
        }
    });

    // Settings.
    py::class_<RegisterSet> settings(m, "Settings", R"(The register set: the scan range, the analogue settings, the
wait times, the update rate and the display processing, by the names the application uses.

Read-only; ``board.configure(...)`` changes a board's settings. ``dict(settings)`` gives every
register by name, ``Settings(SINA=40)`` the defaults with some values changed (checked as
``configure`` checks them).)");
    settings.def(py::init([](const py::kwargs& values) { return WithValues(RegisterSet{}, values); }),
                 "The defaults, with the registers named changed. Raises ValueError as Board.configure does.");
    // One property for each line of the register table, so a register added there appears on
    // Settings by itself. The member pointer is copied into the getter, and with no setter the
    // attribute cannot be assigned.
    for (const SettingField& field : SettingFields()) {
        const auto member = field.field;
        const std::string doc = std::string(field.meaning) + ", " + RangeText(field.range);
        settings.def_property_readonly(field.name, [member](const RegisterSet& r) { return r.*member; }, doc.c_str());
    }
    settings
        .def("keys", [](const RegisterSet&) {
            // dict(settings) works through keys() and __getitem__ together: Python calls keys()
            // and then looks up each name it returned.
            py::list names;
            for (const SettingField& field : SettingFields()) names.append(field.name);
            return names;
        }, "The register names, in the register set's order.")
        .def("__getitem__", [](const RegisterSet& r, const std::string& name) {
            const SettingField* field = FindSettingField(name);
            // A missing name raises KeyError, as Python expects of a mapping, whereas WithValues
            // raises ValueError for one.
            if (!field) throw py::key_error(name);
            return r.*(field->field);
        })
        .def("__iter__", [](const RegisterSet& r) { return py::iter(SettingsDict(r)); })
        .def("__len__", [](const RegisterSet&) { return SettingFields().size(); })
        .def("items", [](const RegisterSet& r) { return SettingsDict(r).attr("items")(); }, "(name, value) pairs.")
        .def("replace", [](const RegisterSet& r, const py::kwargs& values) { return WithValues(r, values); },
             "A copy with the registers named changed, checked as Board.configure checks them.")
        .def(py::self == py::self)
        .def("__repr__", [](const RegisterSet& r) {
            std::string text = "Settings(";
            for (const SettingField& field : SettingFields()) {
                // "Settings(" is 9 characters long, so the comma is left out only before the first
                // register. A change to that opening text needs a change to the 9.
                if (text.size() > 9) text += ", ";
                text += std::string(field.name) + "=" + std::to_string(r.*(field.field));
            }
            return text + ")";
        });
    m.def("register_ranges", [] {
        py::dict ranges;
        for (const SettingField& field : SettingFields()) ranges[field.name] = py::make_tuple(field.range.min, field.range.max);
        return ranges;
    }, "Each register's least and greatest value, as the application's controls hold them.");

    // Frames.
    py::class_<MeasuredFrameRecord>(m, "Frame", R"(One measured frame and the settings it was measured with.

``raw``, ``display`` and ``baseline`` are numpy arrays of the scan range (rows x columns); the
scan range is ``settings.ROWSTART..ROWEND`` by ``COLSTART..COLEND`` (1-based, inclusive).)")
        .def_property_readonly("index", [](const MeasuredFrameRecord& f) { return f.record.frame; },
                               "The frame's number within its block or stream, from 0.")
        .def_property_readonly("time_us", [](const MeasuredFrameRecord& f) { return f.record.timeMicros; },
                               "Microseconds since the first frame of its block or stream (when its last report was read).")
        .def_property_readonly("missed_before", [](const MeasuredFrameRecord& f) { return f.record.missedBefore; },
                               "Frames known lost between the frame before it and this one.")
        .def_property_readonly("raw", [](const MeasuredFrameRecord& f) { return MatrixArray<std::int16_t>(f.record.raw, WindowOf(f.registers)); },
                               "The board's values (0..1023), int16, rows x columns of the scan range.")
        .def_property_readonly("display", [](const MeasuredFrameRecord& f) { return MatrixArray<std::int32_t>(f.record.display, WindowOf(f.registers)); },
                               "The processed values the windows show, int32.")
        .def_property_readonly("baseline", [](const MeasuredFrameRecord& f) { return MatrixArray<std::int16_t>(f.baseline, WindowOf(f.registers)); },
                               "The baseline it was processed with (zeros before the first calibration), int16.")
        .def_readonly("settings", &MeasuredFrameRecord::registers, "The settings it was measured and processed with.")
        .def_readonly("generation", &MeasuredFrameRecord::generation,
                      "The generation of its settings: each configure makes a new one (0 for frames read from a file).")
        .def_readonly("calibrated", &MeasuredFrameRecord::calibrated, "Whether a baseline was in use.")
        .def_property_readonly("touches", [](const MeasuredFrameRecord& f) { return TouchList(f.record.touches); },
                               "The touches located in the display values, as the touch panel finds them: (x, y) pairs.")
        .def("__repr__", [](const MeasuredFrameRecord& f) {
            return "<tq3620.Frame " + std::to_string(f.record.frame) + " at " + std::to_string(f.record.timeMicros) +
                   " us, generation " + std::to_string(f.generation) + ">";
        });

    py::class_<FrameBlock>(m, "Frames", R"(Frames measured or read together.

``raw``, ``display`` and ``baseline`` are numpy arrays (frames x rows x columns of the scan range);
``time_us``, ``missed_before`` and ``generation`` one value per frame; ``settings`` the settings
of each frame. ``header`` and ``end`` are what a capture file states before and after its frames.
``to_pandas()`` gives a capture file's columns; ``save(path)`` writes a capture file.)")
        .def("__len__", [](const FrameBlock& b) { return b.frames.size(); })
        .def("__getitem__", [](const FrameBlock& b, py::ssize_t index) {
            const auto size = static_cast<py::ssize_t>(b.frames.size());
            // Negative indexes count from the end, as in a Python list: with 10 frames, -1 becomes
            // 9, while -11 becomes -1 and raises. The Frame handed back is a copy, so it may
            // outlive the block.
            if (index < 0) index += size;
            if (index < 0 || index >= size) throw py::index_error("frame index out of range");
            return b.frames[static_cast<std::size_t>(index)];
        })
        .def("__iter__", [](const FrameBlock& b) { return py::make_iterator(b.frames.begin(), b.frames.end()); },
             py::keep_alive<0, 1>())
        .def_property_readonly("raw", [](const FrameBlock& b) { return BlockArray<std::int16_t>(b, [](const MeasuredFrameRecord& f) -> const ValueMatrix& { return f.record.raw; }); },
                               "The board's values, int16, frames x rows x columns.")
        .def_property_readonly("display", [](const FrameBlock& b) { return BlockArray<std::int32_t>(b, [](const MeasuredFrameRecord& f) -> const ValueMatrix& { return f.record.display; }); },
                               "The processed values, int32, frames x rows x columns.")
        .def_property_readonly("baseline", [](const FrameBlock& b) { return BlockArray<std::int16_t>(b, [](const MeasuredFrameRecord& f) -> const ValueMatrix& { return f.baseline; }); },
                               "The baseline each frame was processed with, int16, frames x rows x columns.")
        .def_property_readonly("time_us", [](const FrameBlock& b) {
            py::array_t<std::int64_t> array(static_cast<py::ssize_t>(b.frames.size()));
            auto out = array.mutable_unchecked<1>();
            for (std::size_t i = 0; i < b.frames.size(); ++i) out(static_cast<py::ssize_t>(i)) = b.frames[i].record.timeMicros;
            return array;
        }, "Microseconds since the first frame, int64.")
        .def_property_readonly("missed_before", [](const FrameBlock& b) {
            py::array_t<std::uint64_t> array(static_cast<py::ssize_t>(b.frames.size()));
            auto out = array.mutable_unchecked<1>();
            for (std::size_t i = 0; i < b.frames.size(); ++i) out(static_cast<py::ssize_t>(i)) = b.frames[i].record.missedBefore;
            return array;
        }, "Frames known lost before each frame, uint64; their sum is what the block lost.")
        .def_property_readonly("generation", [](const FrameBlock& b) {
            py::array_t<std::uint64_t> array(static_cast<py::ssize_t>(b.frames.size()));
            auto out = array.mutable_unchecked<1>();
            for (std::size_t i = 0; i < b.frames.size(); ++i) out(static_cast<py::ssize_t>(i)) = b.frames[i].generation;
            return array;
        }, "The generation of each frame's settings, uint64.")
        .def_property_readonly("settings", [](const FrameBlock& b) {
            py::list list;
            // Each Settings in the list is a copy, which is how pybind11 passes on an lvalue here,
            // so the list does not depend on the block staying alive.
            for (const MeasuredFrameRecord& frame : b.frames) list.append(frame.registers);
            return list;
        }, "The settings of each frame.")
        .def_property_readonly("header", [](const FrameBlock& b) {
            py::dict header;
            header["program"] = b.header.program;
            header["board"] = b.header.board;
            header["settings"] = b.header.registers;
            header["calibrated"] = b.header.calibrated;
            // Cut to the header's own scan range, which can differ from that of frames measured
            // after a configure.
            header["baseline"] = MatrixArray<std::int16_t>(b.header.baseline, WindowOf(b.header.registers));
            return header;
        }, "What a capture file states before its frames: program, board, settings, calibrated, baseline.")
        .def_property_readonly("end", [](const FrameBlock& b) -> py::object {
            if (!b.end) return py::none();
            return EndDict(*b.end);
        }, "How the frames ended: frames, the losses by kind (frames_lost their sum) and ended; None for a capture cut off.")
        .def_readonly("warning", &FrameBlock::warning, "A capture read back whose last line was cut short says so here.")
        .def("save", [](const FrameBlock& b, const std::string& path, std::optional<std::string> format) {
            // The format is settled and the whole text built before the file is touched, so a
            // wrong format name leaves an existing file as it was.
            const std::string text = CaptureText(b, FormatOf(path, format));
            std::string reason;
            bool written = false;
            {
                py::gil_scoped_release release;
                // The write works on C++ strings alone, so it runs without the interpreter lock.
                // Its outcome is kept outside the scope, and the exception is raised once the lock
                // is held again.
                written = ReplaceFileContents(path, text, &reason);
            }
            if (!written) {
                PyErr_SetString(PyExc_OSError, ("cannot write " + path + ": " + reason).c_str());
                throw py::error_already_set();
            }
        }, py::arg("path"), py::arg("format") = py::none(),
           R"(Writes the frames as a capture file, whole or not at all: CSV, or JSON Lines for a path ending in
.jsonl (or format="jsonl"). Raises OSError when it cannot be written.)")
        .def("_capture_csv", [](const FrameBlock& b) { return CaptureText(b, CaptureFormat::Csv); })
        .def("_noise_report", &NoiseReport)
        .def("__repr__", [](const FrameBlock& b) { return "<tq3620.Frames of " + std::to_string(b.frames.size()) + " frames>"; });

    m.def("_read_capture", &ReadCaptureBlock, py::arg("path"));
    m.def("_capture_columns", &CaptureCsvColumns);
    m.def("_setting_file_names", [] {
        // A file's key ("Value_SINA", "WAITCOL") to the register's name ("SINA", "WAITCOL").
        py::dict names;
        // Only the keys matter here, so a default register set serves to list them.
        for (const auto& [key, value] : NamedSettings(RegisterSet{})) {
            for (const SettingField& field : SettingFields()) {
                // The name must be the whole key or follow an underscore: in "Value_SINA", 10
                // characters, the one before "SINA" is at 10 - 4 - 1 = 5, the underscore. The
                // equal-length test comes first because for "WAITCOL" that index would wrap below
                // zero.
                if (key.ends_with(field.name) && (key.size() == std::strlen(field.name) || key[key.size() - std::strlen(field.name) - 1] == '_')) {
                    names[key.c_str()] = field.name;
                }
            }
        }
        return names;
    });

    // Boards.
    py::class_<ScriptBoard>(m, "Board", R"(A TQ3620 Interface Board, or the simulated one, measuring through the
application's engine on a thread of its own. Made by tq3620.open().

A context manager: leaving the ``with`` block closes it. Closing, garbage collection and the
interpreter's exit all stop a measuring board (run = 0) first.)")
        .def("close", &ScriptBoard::Close, "Stops a measuring board and closes the link. Closing twice does nothing.")
        .def_property_readonly("closed", &ScriptBoard::Closed, "Whether the board was closed.")
        .def_property_readonly("description", &ScriptBoard::Description, "Which board this is.")
        .def("__enter__", [](py::object self) { return self; })
        .def("__exit__", [](ScriptBoard& board, py::args) {
            board.Close();
            // Returning false tells Python not to swallow an exception raised inside the with
            // block; the board is closed either way.
            return false;
        })
        .def_property_readonly("settings", &ScriptBoard::Settings, "The settings in force, as a Settings object.")
        .def("configure", [](ScriptBoard& board, const py::kwargs& values) {
            // The values are checked against the settings in force before Configure is called, so
            // a ValueError is raised without the board having been touched.
            board.Configure(WithValues(board.Settings(), values));
        }, R"(Applies the registers named, such as configure(SINA=40, GCO=3, WAITCOL=6), as one engine step: no
frame the board began before is used, and every frame carries the settings it was measured
with. A value outside its register's range, an unknown name or a value that is not a whole
number raises ValueError naming the register and its range, and changes nothing.)")
        .def("load_preset", [](ScriptBoard& board, const std::string& path) {
            PresetReading reading;
            std::vector<PresetWarning> warnings;
            Preset preset;
            {
                // ReadPreset first tells whether the file can be used, and only a Loaded file is
                // read for its values and warnings. The results are declared outside this scope
                // because they are used after the lock is taken back.
                py::gil_scoped_release release;
                reading = ReadPreset(path);
                if (reading.outcome == PresetReading::Outcome::Loaded) preset = ReadPresetFile(path, &warnings);
            }
            if (reading.outcome == PresetReading::Outcome::Unreadable) {
                PyErr_SetString(PyExc_OSError, ("cannot read the preset " + path + ": " + reading.reason).c_str());
                throw py::error_already_set();
            }
            if (reading.outcome == PresetReading::Outcome::NoPresetKey) {
                throw py::value_error("the file " + path + " holds no preset entry");
            }
            // The warnings are given before the board is configured. Where a script's filter turns
            // warnings into errors, the call throws here and the board keeps its settings.
            py::module_ warnings_module = py::module_::import("warnings");
            for (const std::string& unused : reading.unused) {
                warnings_module.attr("warn")("the preset " + path + " sets nothing on " + unused);
            }
            for (const PresetWarning& warning : warnings) {
                // Only values outside their range are told from this list; its other entries are
                // passed over.
                if (!warning.outOfRange) continue;
                warnings_module.attr("warn")("preset " + path + " line " + std::to_string(warning.line) + ": " + warning.text);
            }
            // As Load Preset: the keys a file lacks leave their settings as they are.
            const RegisterSet current = board.Settings();
            // The preset's registers are the base, but these four are put back to the board's
            // current values first. ApplyPresetTiming has to come after that, or the copies would
            // overwrite the timing the file does give.
            RegisterSet registers = preset.registers;
            registers.WAITCOL = current.WAITCOL;
            registers.WAITROW = current.WAITROW;
            registers.PWRI = current.PWRI;
            registers.updateRate = current.updateRate;
            ApplyPresetTiming(preset, registers);
            // Preset values do not go through CheckedValue, so one out of range raises no error
            // here. The limiting comes last so that it also covers the timing just applied.
            LimitToControls(registers);
            board.Configure(registers, MeasurementEngine::kDefaultSettleMs);
            // Calibration follows Configure because a baseline belongs to the settings it was
            // taken with; taken earlier, it would describe the old ones.
            if (preset.calibrate) board.Calibrate();
        }, py::arg("path"), R"(Applies a preset file as the application's Load Preset does (with its settling time, and a
calibration when the file asks for one). A file that cannot be read raises OSError, one without
a preset entry ValueError; lines that set nothing are told as warnings.)")
        .def("save_preset", [](ScriptBoard& board, const std::string& path) {
            const Preset preset = WholePreset(board.Settings());
            bool written = false;
            {
                py::gil_scoped_release release;
                written = WritePresetFile(path, preset);
            }
            if (!written) {
                PyErr_SetString(PyExc_OSError, ("cannot write the preset " + path).c_str());
                throw py::error_already_set();
            }
        }, py::arg("path"), "Writes every setting as a preset file the application loads back whole. Raises OSError on failure.")
        .def("single", &ScriptBoard::Single, "Measures one frame and returns it as a Frame.")
        .def("_frames", &ScriptBoard::Frames, py::arg("n"), py::arg("seconds"))
        .def("calibrate", &ScriptBoard::Calibrate, R"(Takes a new baseline from 20 frames, as the application's Calibration
does; keep the matrix untouched meanwhile. On failure the previous baseline is kept.)")
        .def("clear_calibration", &ScriptBoard::ClearCalibration, "Drops the baseline.")
        .def_property_readonly("calibrated", &ScriptBoard::Calibrated, "Whether a baseline is in use.")
        .def("_open_stream", &ScriptBoard::OpenStream)
        .def("_next_stream_frame", &ScriptBoard::NextStreamFrame, py::arg("timeout"))
        .def("_close_stream", &ScriptBoard::CloseStream)
        .def_property_readonly("streaming", &ScriptBoard::Streaming, "Whether a stream is open.")
        .def("_sweep", [](ScriptBoard& board, const py::object& ranges, std::uint64_t framesPerStep,
                          std::uint64_t settleFrames, double minRate, std::optional<double> signalDelta,
                          py::object touch, py::object progress) {
            SweepRequest request;
            // None leaves the ranges empty, which asks for the auto-tune. An empty dict would look
            // the same to the sweep, so it is refused below instead of starting an auto-tune
            // nobody asked for.
            if (!ranges.is_none()) {
                for (const auto& [name, values] : ranges.cast<py::dict>()) request.ranges.push_back(RangeOf(py::str(name), values));
                if (request.ranges.empty()) throw py::value_error("give the registers to sweep, such as {\"GCO\": range(8)}");
                std::size_t steps = 1;
                for (const SweepRange& range : request.ranges) {
                    // The number of settings is the product of the counts: three registers of 8
                    // values make 8, 64, then 512. Testing after every factor stops at the first
                    // product over the limit, before further factors can make it overflow.
                    steps *= range.Count();
                    if (steps > kMaxSweepSteps) throw py::value_error("more than " + std::to_string(kMaxSweepSteps) + " settings to sweep");
                }
                request.search = RangesText(request.ranges);
            }
            if (framesPerStep < 1 || framesPerStep > SweepConfig::kMaxFramesPerStep) {
                throw py::value_error("frames_per_step is 1.." + std::to_string(SweepConfig::kMaxFramesPerStep));
            }
            if (settleFrames > SweepConfig::kMaxSettleFrames) {
                throw py::value_error("settle_frames is 0.." + std::to_string(SweepConfig::kMaxSettleFrames));
            }
            // Written as a negated comparison so that NaN is refused as well: every comparison
            // with NaN is false, so minRate < 0.0 would let it through. The signal_delta test
            // below is built the same way.
            if (!(minRate >= 0.0)) throw py::value_error("min_rate is a frame rate of 0 or more");
            if (signalDelta && !(*signalDelta > 0.0)) throw py::value_error("signal_delta is a number of counts above 0");
            request.config.framesPerStep = framesPerStep;
            request.config.settleFrames = settleFrames;
            request.config.minRate = minRate;
            request.config.signalDelta = signalDelta;
            // A tuple means a finger held on the simulated matrix, and anything else but None is
            // taken as a function to call. Without a third number the pressure is 1.0, so (3, 5)
            // holds Finger{3, 5, 1.0}.
            if (py::isinstance<py::tuple>(touch)) {
                const auto held = touch.cast<std::vector<double>>();
                if (held.size() < 2 || held.size() > 3) throw py::value_error("touch=(row, col[, pressure]) holds the simulated finger");
                request.heldFinger = Finger{held[0], held[1], held.size() > 2 ? held[2] : 1.0};
                if (!board.HasTouchModel()) throw py::value_error("only the simulated board holds a finger; give touch=a function");
            } else if (!touch.is_none()) {
                // The lambda keeps its own reference to the function. It takes the interpreter
                // lock itself, since the sweep may call it while the lock is released; taking it
                // when already held does no harm. The result is read by Python's truth rules, so a
                // function that returns nothing counts as false.
                request.touch = [touch](bool down) {
                    py::gil_scoped_acquire acquire;
                    return py::bool_(touch(down)).cast<bool>();
                };
            }
            if (!progress.is_none()) {
                // As with touch, the lock is taken inside, here before StepDict builds its dict.
                // The script gets the steps done, the total and the last step's values.
                request.progress = [progress](std::size_t done, std::size_t total, const SweepStep& last) {
                    py::gil_scoped_acquire acquire;
                    progress(done, total, StepDict(last));
                };
            }
            const SweepRun run = board.Sweep(request);
            // The script gets a pair: the report as text and the name of how the sweep ended.
            return py::make_tuple(run.report, SweepEndName(run.end));
        })
        .def("simulated_touch", [](ScriptBoard& board, std::optional<double> row, std::optional<double> col, double pressure) {
            // This check is what makes reading *col below valid, since only row is tested there.
            if (row.has_value() != col.has_value()) throw py::value_error("give both row and col, or neither to lift the finger");
            // The negated form refuses NaN too. A pressure of 0 passes and still sets a finger,
            // with no contact; only leaving out row and col sends none.
            if (!(pressure >= 0.0 && pressure <= 1.0)) throw py::value_error("pressure is 0 (lifted) .. 1 (full contact)");
            board.SimulateTouch(row ? std::optional<Finger>(Finger{*row, *col, pressure}) : std::nullopt);
        }, py::arg("row") = py::none(), py::arg("col") = py::none(), py::arg("pressure") = 1.0,
           R"(The simulated board only: puts a finger down on the cell (row, col), 0-based (between cells is
allowed), or lifts it when called without them. Replaces the finger given to open().)")
        .def("_board_run_bit", &ScriptBoard::SimulatedRunBit, "The simulated board's run bit as its firmware decoded it (tests).")
        .def("_simulate_unplug", &ScriptBoard::SimulateUnplug, "Unplugs the simulated board at its next read (tests).")
        .def("_simulate_silence", &ScriptBoard::SimulateSilence, "The simulated board stops answering (tests).")
        .def("__repr__", [](const ScriptBoard& board) {
            return "<tq3620.Board " + board.Description() + (board.Closed() ? ", closed>" : ">");
        });

    m.def("_open", [](bool simulated, bool paced, bool interference, std::optional<std::uint64_t> seed, py::object finger,
                      std::optional<std::string> replay) {
        BoardOptions options;
        options.simulated = simulated;
        options.paced = paced;
        options.interference = interference;
        options.seed = seed.value_or(TouchMatrixModel::kDefaultSeed);
        options.replay = replay;
        // The text form is tested first, because a string would fail the cast to numbers with a
        // message that does not name the allowed forms. Any sequence of two or three numbers is
        // taken below, a list as well as a tuple.
        if (py::isinstance<py::str>(finger)) {
            if (finger.cast<std::string>() != "script") throw py::value_error("finger is None, \"script\" or (row, col[, pressure])");
            options.fingerScript = true;
        } else if (!finger.is_none()) {
            const auto held = finger.cast<std::vector<double>>();
            if (held.size() < 2 || held.size() > 3) throw py::value_error("finger=(row, col[, pressure]) holds a simulated finger");
            options.finger = Finger{held[0], held[1], held.size() > 2 ? held[2] : 1.0};
        }
        // Checked before a board is made, so that a wrong path raises Python's own
        // FileNotFoundError rather than one of the board errors.
        if (replay && !std::filesystem::exists(*replay)) {
            PyErr_SetString(PyExc_FileNotFoundError, ("no such file: " + *replay).c_str());
            throw py::error_already_set();
        }
        // A ScriptBoard cannot be copied, so it is handed over by unique_ptr. Python then owns it,
        // and its destructor runs when the last reference goes.
        return std::make_unique<ScriptBoard>(options);
    });

    // Python does not promise to destroy objects still alive at its exit, so the destructor alone
    // cannot be relied on to stop a board. An atexit function runs while the interpreter is still
    // whole, so boards can be closed in the normal way.
    py::module_::import("atexit").attr("register")(py::cpp_function([] { CloseEveryBoard(); }));
}
