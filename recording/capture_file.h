#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/frame_losses.h"
#include "core/processing.h"
#include "core/register_set.h"
#include "core/touch.h"
#include "core/value_matrix.h"

// A capture file holds the settings a capture was measured with, then one record per frame, then
// how the capture ended. Two formats hold the same content:
// - CSV: the settings in leading "# key=value" comment lines, a line of column names, one line per
//   frame, and a last "# end: ..." comment line;
// - JSON Lines: a "settings" record, one "frame" record per frame and an "end" record.
enum class CaptureFormat { Csv, JsonLines };

struct CaptureHeader {
    std::string program;  // the program and version that wrote the file
    std::string board;    // where the frames came from
    RegisterSet registers;
    bool calibrated = false;
    ValueMatrix baseline{};  // the baseline in force during the capture
};

struct CaptureFrame {
    std::uint64_t frame = 0;         // numbered from 0 in the order measured
    std::int64_t timeMicros = 0;     // since the capture's first frame, on a monotonic clock
    std::uint64_t missedBefore = 0;  // frames known lost between the previous frame and this one
    ValueMatrix raw{};
    ValueMatrix display{};
    TouchResult touches;
};

struct CaptureEnd {
    std::uint64_t frames = 0;
    FrameLosses losses;
    std::string ended;  // one word: "complete", "interrupted", "board-gone" or "no-frames"
};

// Writes whole lines only, so that a file ends after a whole record whenever the writer stops.
class CaptureWriter {
public:
    virtual ~CaptureWriter() = default;
    virtual void WriteHeader(const CaptureHeader& header) = 0;
    virtual void WriteFrame(const CaptureFrame& frame) = 0;
    virtual void WriteEnd(const CaptureEnd& end) = 0;
};

std::unique_ptr<CaptureWriter> MakeCaptureWriter(CaptureFormat format, std::ostream& out);

struct CaptureReadError {
    int line = 0;  // 1-based
    std::string message;
};

// A capture file read back whole.
struct Recording {
    CaptureFormat format = CaptureFormat::Csv;
    CaptureHeader header;
    std::vector<CaptureFrame> frames;  // at least one
    std::optional<CaptureEnd> end;     // absent when the capture was ended without one
    // The last line, when the file ends inside it (a capture cut off while written): it is left
    // out and the whole frames before it are kept.
    std::optional<CaptureReadError> cutShort;
};

// Reads a capture in either format (told apart by its first line). Anything that is not a
// capture of whole frames is refused with the line where it goes wrong: another kind of file (a
// noise report is named as such), a damaged record, a value out of its range, frames out of order,
// no whole frame. A last line cut short is left out (Recording::cutShort).
std::optional<Recording> ReadCapture(std::istream& in, CaptureReadError& error);

// The baseline and display filter state with which frame (limited to the recording) and the
// frames after it are processed as they were when measured (see FilterStateBefore).
ProcessingState ProcessingBeforeFrame(const Recording& recording, std::size_t frame);

// Reads the file at path. A failure message names the file and the line ("FILE:LINE: why"), or the
// file and why it cannot be read (missing, a folder, not a regular file). A recording whose last
// line was cut short comes with a warning in message, in the same form; otherwise message is
// empty.
std::optional<Recording> ReadCaptureFile(const std::string& path, std::string& message);

// The names of the CSV columns, in order.
std::vector<std::string> CaptureCsvColumns();

// The settings by the names capture files give them, in file order: the preset keys, then PWRI,
// WAITROW, WAITCOL and updateRate.
std::vector<std::pair<std::string, int>> NamedSettings(const RegisterSet& registers);

// The loss counts by the names capture files give them, "frames_lost" (their sum) first.
std::vector<std::pair<std::string, std::uint64_t>> NamedLosses(const FrameLosses& losses);
