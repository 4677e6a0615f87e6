/*
 * Turns touch frames into capture text and back, as CSV or as JSON Lines. A writer takes the
 * header first, because its scan settings decide which cells of the later frames stay empty or
 * null, then the frames, then the end record. Reading goes from ReadCaptureFile, which checks the
 * path, to ReadCapture, which picks the format by the first character and hands the lines to one
 * of two reading loops. Both loops draw lines from one LineReader, which also keeps the first
 * failure and its line number. The key tables at the top serve writing and reading alike, so the
 * names in the text agree in both directions.
 */
#include "recording/capture_file.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <limits>
#include <ostream>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/cell_range.h"
#include "core/settings_keys.h"

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// The settings as capture files name them: the preset keys first, then those a preset lacks.
struct SettingKey {
    const char* name;
    // A pointer to member, so that one loop over the table can read or set the field in whichever
    // RegisterSet is at hand.
    int RegisterSet::*field;
};

// The order here is the order in which settings are written. Reading looks keys up by name, so
// there the order does not matter. Renaming a key makes existing captures lose that setting
// silently, as unknown or absent keys are no failure.
constexpr SettingKey kSettingKeys[] = {
    {settings_key::kColStart, &RegisterSet::COLSTART}, {settings_key::kRowStart, &RegisterSet::ROWSTART},
    {settings_key::kColEnd, &RegisterSet::COLEND},     {settings_key::kRowEnd, &RegisterSet::ROWEND},
    {settings_key::kSinf, &RegisterSet::SINF},         {settings_key::kSina, &RegisterSet::SINA},
    {settings_key::kPco, &RegisterSet::PCO},           {settings_key::kDacref, &RegisterSet::DACREF},
    {settings_key::kGco, &RegisterSet::GCO},           {settings_key::kThreshold, &RegisterSet::thresh},
    {settings_key::kStretch, &RegisterSet::stretch},   {settings_key::kFilter, &RegisterSet::filt},
    {settings_key::kPwri, &RegisterSet::PWRI},         {settings_key::kWaitRow, &RegisterSet::WAITROW},
    {settings_key::kWaitCol, &RegisterSet::WAITCOL},   {settings_key::kUpdateRate, &RegisterSet::updateRate},
};

struct LossKey {
    const char* name;
    std::uint64_t FrameLosses::*field;
};

// The counters that are stored. The total frames_lost is not among them: NamedLosses puts it in
// front when writing, and both readers pass over it, since it follows from the other counts.
constexpr LossKey kLossKeys[] = {
    {"stale_reports", &FrameLosses::staleReports},       {"partial_frames", &FrameLosses::partialFrames},
    {"queue_overflows", &FrameLosses::queueOverflows},   {"superseded_frames", &FrameLosses::supersededFrames},
    {"untaken_frames", &FrameLosses::untakenFrames},     {"cycles_without_frame", &FrameLosses::cyclesWithoutFrame},
};

// Checked when a capture is read. The writers put out raw values as they get them.
constexpr int kMaxRawValue = 1023;
constexpr int kIntMin = std::numeric_limits<int>::min();
constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kMaxTouches = 2;
// The failure messages further down spell out 100 values and 10 rows of 10, so they must change
// along with the matrix size.
constexpr size_t kCells = static_cast<size_t>(kMatrixSize) * kMatrixSize;
// frame, time_us, missed_before, the raw and display values, the touch count and two positions.
constexpr size_t kLeadingColumns = 3;
// For a 10 by 10 matrix this is 3 + 2 * 100 + 1 + 2 * 2 = 208. It must equal the number of names
// CaptureCsvColumns returns, because the reader indexes the names with field positions it has
// checked against this count.
constexpr size_t kCsvColumnCount = kLeadingColumns + 2 * kCells + 1 + 2 * kMaxTouches;
// A capture's longest line is a JSON frame record of about 2,500 characters.
constexpr size_t kMaxLineLength = 1 << 16;

// The space belongs to the mark: a line that starts with "#" and something else is taken for the
// column names and refused.
constexpr std::string_view kCommentStart = "# ";
// It begins with the general comment mark too, so the reader looks for it after the column names,
// where no settings are expected any more.
constexpr std::string_view kEndComment = "# end:";
// A noise report of tq3620-capture looks like a capture at first sight: settings, then rows.
constexpr std::string_view kNoiseReportMark = " noise report: ";
constexpr const char* kNoiseReportMessage =
    "a noise report of tq3620-capture, not a capture: it holds statistics per cell, no frames to play";

// The longest value, -9223372036854775808, takes 20 characters, so the buffer always suffices and
// the error code of to_chars needs no check.
void AppendNumber(std::string& text, long long value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, result.ptr);
}

// With two overloads a plain int argument would be ambiguous, which is why callers cast int values
// to long long. This one is for the unsigned counters, whose upper half does not fit a long long.
void AppendNumber(std::string& text, std::uint64_t value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, result.ptr);
}

constexpr CellRange kWholeMatrix{0, kMatrixSize, 0, kMatrixSize};

// The ends are exclusive: a range of rows 0 to 4 holds rows 0, 1, 2 and 3. The casts to int avoid
// comparing signed with unsigned values.
bool Inside(const CellRange& range, size_t row, size_t column) {
    const int r = static_cast<int>(row), c = static_cast<int>(column);
    return r >= range.firstRow && r < range.endRow && c >= range.firstCol && c < range.endCol;
}

// ScanCells is given the ends before the starts and columns before rows. All four are plain int
// fields, so a mixed-up order would still compile and would blank the wrong cells.
CellRange ScanRangeOf(const RegisterSet& registers) {
    return ScanCells(registers.COLEND, registers.ROWEND, registers.COLSTART, registers.ROWSTART);
}

// Cells outside the range were not measured: they are left empty rather than written as 0.
void AppendMatrix(std::string& text, const ValueMatrix& values, const CellRange& range = kWholeMatrix) {
    for (size_t cell = 0; cell < kCells; ++cell) {
        // The comma is added for unmeasured cells as well, so the number of fields stays the same
        // and later columns do not shift.
        if (cell > 0) text += ',';
        // Cells run row by row: in a 10 by 10 matrix cell 37 is row 3, column 7. CaptureCsvColumns
        // and ParseMatrixFields count in the same way.
        const size_t row = cell / kMatrixSize, column = cell % kMatrixSize;
        if (Inside(range, row, column)) AppendNumber(text, static_cast<long long>(values[row][column]));
    }
}

// Cells outside the range are null.
OrderedJson MatrixJson(const ValueMatrix& values, const CellRange& range = kWholeMatrix) {
    // Two nested arrays of full size in all cases. An unmeasured cell keeps its place as null, so
    // a value's position alone tells its row and column.
    OrderedJson rows = OrderedJson::array();
    for (size_t row = 0; row < static_cast<size_t>(kMatrixSize); ++row) {
        OrderedJson cells = OrderedJson::array();
        for (size_t column = 0; column < static_cast<size_t>(kMatrixSize); ++column) {
            if (Inside(range, row, column)) {
                cells.push_back(values[row][column]);
            } else {
                cells.push_back(nullptr);
            }
        }
        rows.push_back(std::move(cells));
    }
    return rows;
}

// Writes the commented settings, the column names, the frame lines and a commented end line. It
// keeps a reference to the stream, which must outlive it, and does not look at the stream's state;
// checking for failed writes is up to the owner of the stream.
class CsvCaptureWriter : public CaptureWriter {
public:
    explicit CsvCaptureWriter(std::ostream& out) : m_out(out) {}

    void WriteHeader(const CaptureHeader& header) override {
        // WriteFrame depends on this. Before the header is written the range is the whole matrix,
        // and unmeasured cells would appear as numbers.
        m_range = ScanRangeOf(header.registers);
        // The program name sits in a free comment, not in a key=value line, so reading a CSV
        // capture does not bring it back; the JSON settings record does.
        std::string text = "# " + header.program + ": the settings, then one line per frame\n";
        text += "# board=" + header.board + "\n";
        for (const auto& [name, value] : NamedSettings(header.registers)) {
            text += "# " + name + "=";
            AppendNumber(text, static_cast<long long>(value));
            text += '\n';
        }
        text += header.calibrated ? "# calibrated=1\n" : "# calibrated=0\n";
        text += "# baseline=";
        // No range is passed: the baseline is written in full, and the reader refuses one with an
        // empty value.
        AppendMatrix(text, header.baseline);
        text += '\n';
        // ReadCsv compares this line as a whole with the same list, so a changed name or order
        // makes existing CSV captures unreadable.
        const std::vector<std::string> columns = CaptureCsvColumns();
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i > 0) text += ',';
            text += columns[i];
        }
        text += '\n';
        m_out << text;
    }

    void WriteFrame(const CaptureFrame& frame) override {
        // The line buffer is a member so that its memory is used again from frame to frame. The
        // finished line goes out in a single write.
        std::string& text = m_line;
        text.clear();
        AppendNumber(text, frame.frame);
        text += ',';
        AppendNumber(text, static_cast<long long>(frame.timeMicros));
        text += ',';
        AppendNumber(text, frame.missedBefore);
        text += ',';
        AppendMatrix(text, frame.raw, m_range);
        text += ',';
        AppendMatrix(text, frame.display, m_range);
        text += ',';
        AppendNumber(text, static_cast<long long>(frame.touches.count));
        // Both positions get their columns even when there is no touch. One touch at 120, 45 ends
        // the line with "1,120,45,,", and no touch with "0,,,,".
        for (int touch = 0; touch < kMaxTouches; ++touch) {
            text += ',';
            if (touch < frame.touches.count) AppendNumber(text, static_cast<long long>(frame.touches.points[touch].x));
            text += ',';
            if (touch < frame.touches.count) AppendNumber(text, static_cast<long long>(frame.touches.points[touch].y));
        }
        text += '\n';
        m_out << text;
    }

    void WriteEnd(const CaptureEnd& end) override {
        // This line takes the place of a frame line and is told apart by its mark alone.
        // ParseCsvEnd splits it at spaces, so the items are joined by single spaces.
        std::string text(kEndComment);
        text += " frames=";
        AppendNumber(text, end.frames);
        for (const auto& [name, count] : NamedLosses(end.losses)) {
            text += " " + name + "=";
            AppendNumber(text, count);
        }
        text += " ended=" + end.ended + "\n";
        m_out << text;
    }

private:
    std::ostream& m_out;
    std::string m_line;
    CellRange m_range = kWholeMatrix;  // of the header's settings
};

// Writes one JSON object per line: the settings, the frames and the end, told apart by their type
// field. As with the CSV writer, the stream is borrowed and the header must come before the
// frames.
class JsonLinesCaptureWriter : public CaptureWriter {
public:
    explicit JsonLinesCaptureWriter(std::ostream& out) : m_out(out) {}

    void WriteHeader(const CaptureHeader& header) override {
        m_range = ScanRangeOf(header.registers);
        // The ordered kind of object keeps keys as they were inserted, so the settings appear in
        // the order of the table instead of by alphabet.
        OrderedJson registers = OrderedJson::object();
        for (const auto& [name, value] : NamedSettings(header.registers)) registers[name] = value;
        OrderedJson record = {{"type", "settings"},        {"program", header.program},
                              {"board", header.board},      {"registers", registers},
                              {"calibrated", header.calibrated}, {"baseline", MatrixJson(header.baseline)}};
        Write(record);
    }

    void WriteFrame(const CaptureFrame& frame) override {
        OrderedJson touches = OrderedJson::array();
        // The list holds just the touches present and its length serves as the count, unlike the
        // CSV line with its count column. The second condition keeps the index inside the two
        // positions a capture can hold.
        for (int touch = 0; touch < frame.touches.count && touch < kMaxTouches; ++touch) {
            touches.push_back({{"x", frame.touches.points[touch].x}, {"y", frame.touches.points[touch].y}});
        }
        OrderedJson record = {{"type", "frame"},
                              {"frame", frame.frame},
                              {"time_us", frame.timeMicros},
                              {"missed_before", frame.missedBefore},
                              {"raw", MatrixJson(frame.raw, m_range)},
                              {"display", MatrixJson(frame.display, m_range)},
                              {"touches", touches}};
        Write(record);
    }

    void WriteEnd(const CaptureEnd& end) override {
        OrderedJson record = {{"type", "end"}, {"frames", end.frames}};
        // The counters lie directly in the end record, beside frames and ended, not in an object
        // of their own. ReadJsonEnd looks for them there.
        for (const auto& [name, count] : NamedLosses(end.losses)) record[name] = count;
        record["ended"] = end.ended;
        Write(record);
    }

private:
    // Without an indent argument dump() puts everything on one line and escapes line breaks inside
    // texts, so a record never spans two lines and the reader can take the input line by line.
    void Write(const OrderedJson& record) { m_out << record.dump() + "\n"; }

    std::ostream& m_out;
    CellRange m_range = kWholeMatrix;  // of the header's settings
};

// ---- Reading ----

enum class LineStatus { Line, End, TooLong, Unterminated };

// The next line without its line end (a carriage return before it is dropped too).
LineStatus NextLine(std::streambuf& buffer, std::string& line) {
    line.clear();
    for (;;) {
        // Reads from the buffer directly and not through the stream. An exception thrown while
        // reading therefore reaches the caller, where the stream's own functions would catch it
        // and set a state flag.
        const int ch = buffer.sbumpc();
        // Text without a line end counts as cut off, even if it looks complete: a last number of
        // 12 may have been 123. The writers end each line with a line break, so a whole capture
        // does not end this way.
        if (ch == std::char_traits<char>::eof()) return line.empty() ? LineStatus::End : LineStatus::Unterminated;
        if (ch == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return LineStatus::Line;
        }
        // Stops before the line grows without bound, as it might with a large binary file. The
        // line end is tested first, so a line of exactly 65536 characters still passes and one
        // more character is too many.
        if (line.size() >= kMaxLineLength) return LineStatus::TooLong;
        line.push_back(static_cast<char>(ch));
    }
}

// A whole number, also as a table program writes one back: "9.0", "-9.00".
template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
    // from_chars ignores the locale and takes no leading blank or plus sign. Empty text, a value
    // too large for the type and a minus sign for an unsigned type all fail here.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc()) return false;
    if (result.ptr == text.data() + text.size()) return true;
    const std::string_view rest(result.ptr, static_cast<size_t>(text.data() + text.size() - result.ptr));
    // Accepts a point followed by zeros alone: "9.0" leaves ".0" and passes, "9." is too short,
    // and "9.5" and "9e3" are refused. By then value is already set, so callers may use it only
    // after a true result.
    return rest.size() >= 2 && rest[0] == '.' && rest.find_first_not_of('0', 1) == std::string_view::npos;
}

// Keeps empty fields: "1,,3" gives three fields and an empty text gives one empty field. The parts
// are views into the text, which must stay alive and unchanged as long as they are used.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        fields.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return fields;
        start = end + 1;
    }
}

// Prepares text from the input for an error message: at most 40 bytes, with control characters and
// bytes outside ASCII shown as question marks. A character of several bytes thus becomes several
// question marks.
std::string Quoted(std::string_view text) {
    constexpr size_t kShown = 40;
    std::string shown(text.substr(0, kShown));
    for (char& ch : shown) {
        if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) >= 0x7F) ch = '?';
    }
    return "'" + shown + (text.size() > kShown ? "...'" : "'");
}

// Reads the lines of a capture one by one, keeping the line number and the first failure.
class LineReader {
public:
    // Takes the stream's buffer, which may be null; Next then behaves as at the end of the input.
    // The error belongs to the caller and is filled in at the first failure.
    LineReader(std::istream& in, CaptureReadError& error) : m_buffer(in.rdbuf()), m_error(error) {}

    // False at the end of the input or on a line that is no line (then Failed()).
    bool Next(std::string& line) {
        if (m_buffer == nullptr) return false;
        const LineStatus status = NextLine(*m_buffer, line);
        if (status == LineStatus::End) return false;
        // Counted before the line is judged, so that a failure names the offending line. The first
        // line is number 1.
        ++m_number;
        if (status == LineStatus::TooLong) {
            return Fail("longer than " + std::to_string(kMaxLineLength) + " characters: not a capture");
        }
        if (status == LineStatus::Unterminated) {
            // Must come before Fail, which sets m_failed. A missing line end counts as the cause
            // only if nothing else failed earlier.
            m_cutShort = !m_failed;
            return Fail("cut short: the file ends inside this line");
        }
        return true;
    }
    // The first failure was a last line without its line end.
    bool CutShort() const { return m_cutShort; }
    // Returns false so that a parser can report and give up in one return statement. Later calls
    // change neither the message nor the line, which leaves the original cause in place.
    bool Fail(const std::string& message) {
        if (!m_failed) {
            m_failed = true;
            m_error.line = m_number;
            m_error.message = message;
        }
        return false;
    }
    // A failure at the line after the last one: something the file lacks.
    bool FailAtEnd(const std::string& message) {
        if (!m_failed) ++m_number;
        return Fail(message);
    }
    bool Failed() const { return m_failed; }

private:
    std::streambuf* m_buffer;
    CaptureReadError& m_error;
    int m_number = 0;
    bool m_failed = false;
    bool m_cutShort = false;
};

// Checks that frames come in order: numbers rising, times never going back.
bool CheckOrder(const std::vector<CaptureFrame>& frames, const CaptureFrame& frame, LineReader& reader) {
    if (frames.empty()) return true;
    // Gaps between numbers are allowed, as frames can be missed, but a repeated number is not. Two
    // frames may share the same time.
    if (frame.frame <= frames.back().frame) {
        return reader.Fail("frame " + std::to_string(frame.frame) + " does not follow frame " +
                           std::to_string(frames.back().frame));
    }
    if (frame.timeMicros < frames.back().timeMicros) return reader.Fail("time_us goes back");
    return true;
}

// --- CSV ---

// Cells outside the scan range may be empty (then 0): they were not measured.
bool ParseMatrixFields(const std::vector<std::string_view>& fields, size_t first, int min, int max,
                       const CellRange& range, const std::vector<std::string>& names, ValueMatrix& values,
                       LineReader& reader) {
    // The caller must have checked the number of fields, since the fields and names are indexed
    // here without a check. first is the position of the value for row 0, column 0.
    for (size_t cell = 0; cell < kCells; ++cell) {
        const size_t column = first + cell;
        int value = 0;
        // An empty field inside the scan range goes on to ParseNumber and fails there. A number
        // outside the range is not refused; it is checked and stored like the others.
        if (fields[column].empty() && !Inside(range, cell / kMatrixSize, cell % kMatrixSize)) {
            values[cell / kMatrixSize][cell % kMatrixSize] = 0;
            continue;
        }
        if (!ParseNumber(fields[column], value)) {
            return reader.Fail(names[column] + " is " + Quoted(fields[column]) + ", not a whole number");
        }
        if (value < min || value > max) {
            return reader.Fail(names[column] + " is " + std::to_string(value) + ", outside " + std::to_string(min) +
                               ".." + std::to_string(max));
        }
        values[cell / kMatrixSize][cell % kMatrixSize] = value;
    }
    return true;
}

bool ParseCsvFrame(std::string_view line, const std::vector<std::string>& names, const CellRange& range,
                   CaptureFrame& frame, LineReader& reader) {
    const std::vector<std::string_view> fields = Split(line, ',');
    // All field positions used below are fixed, so this check is what keeps them inside the list.
    if (fields.size() != kCsvColumnCount) {
        return reader.Fail(std::to_string(fields.size()) + " fields where a frame has " +
                           std::to_string(kCsvColumnCount));
    }
    if (!ParseNumber(fields[0], frame.frame)) {
        return reader.Fail("frame is " + Quoted(fields[0]) + ", not a frame number");
    }
    if (!ParseNumber(fields[1], frame.timeMicros)) {
        return reader.Fail("time_us is " + Quoted(fields[1]) + ", not a whole number");
    }
    if (!ParseNumber(fields[2], frame.missedBefore)) {
        return reader.Fail("missed_before is " + Quoted(fields[2]) + ", not a count");
    }
    // The raw block starts at field 3 and the display block at field 103 for a 10 by 10 matrix.
    // Display values may be negative and have no limit but that of int.
    if (!ParseMatrixFields(fields, kLeadingColumns, 0, kMaxRawValue, range, names, frame.raw, reader) ||
        !ParseMatrixFields(fields, kLeadingColumns + kCells, kIntMin, kIntMax, range, names, frame.display, reader)) {
        return false;
    }
    const size_t touchColumn = kLeadingColumns + 2 * kCells;
    int count = 0;
    // The upper limit also protects the array of positions, which is indexed below with numbers
    // smaller than this count.
    if (!ParseNumber(fields[touchColumn], count) || count < 0 || count > kMaxTouches) {
        return reader.Fail("touches is " + Quoted(fields[touchColumn]) + ", not 0, 1 or 2");
    }
    frame.touches = TouchResult{};
    frame.touches.count = count;
    for (int touch = 0; touch < kMaxTouches; ++touch) {
        for (int axis = 0; axis < 2; ++axis) {
            // With the count in column 203, the second touch's y is 203 + 1 + 2 * 1 + 1 = 207, the
            // last of the 208 columns.
            const size_t column = touchColumn + 1 + 2 * static_cast<size_t>(touch) + static_cast<size_t>(axis);
            const std::string_view field = fields[column];
            if (touch >= count) {
                // Refused rather than ignored, because the count and the positions contradict each
                // other and nothing tells which of them is right.
                if (!field.empty()) {
                    return reader.Fail(names[column] + " holds a position the touch count does not have");
                }
                continue;
            }
            int value = 0;
            if (!ParseNumber(field, value)) {
                return reader.Fail(names[column] + " is " + Quoted(field) + ", not a position");
            }
            (axis == 0 ? frame.touches.points[touch].x : frame.touches.points[touch].y) = value;
        }
    }
    return true;
}

// A "# key=value" line before the column names; other comments are left alone.
bool ParseCsvSetting(std::string_view line, CaptureHeader& header, LineReader& reader) {
    // The caller has already found the mark at the start; removing it from a shorter text would be
    // undefined.
    line.remove_prefix(kCommentStart.size());
    // The first equals sign divides the line, so a value such as a board name may hold further
    // ones.
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) return true;
    const std::string_view key = line.substr(0, equals);
    const std::string_view value = line.substr(equals + 1);
    if (key == "board") {
        header.board = value;
        return true;
    }
    if (key == "calibrated") {
        if (value != "0" && value != "1") return reader.Fail("calibrated is " + Quoted(value) + ", not 0 or 1");
        header.calibrated = value == "1";
        return true;
    }
    if (key == "baseline") {
        const std::vector<std::string_view> fields = Split(value, ',');
        // The baseline has to be complete, without regard to the scan range. An empty value also
        // fails, in ParseNumber below.
        if (fields.size() != kCells) {
            return reader.Fail("the baseline has " + std::to_string(fields.size()) + " values, not 100");
        }
        for (size_t cell = 0; cell < kCells; ++cell) {
            int number = 0;
            if (!ParseNumber(fields[cell], number)) {
                return reader.Fail("baseline value " + Quoted(fields[cell]) + " is not a whole number");
            }
            header.baseline[cell / kMatrixSize][cell % kMatrixSize] = number;
        }
        return true;
    }
    for (const SettingKey& setting : kSettingKeys) {
        if (key != setting.name) continue;
        // A key given twice takes the later value, and a setting that never appears keeps the
        // value the header started with.
        if (!ParseNumber(value, header.registers.*setting.field)) {
            return reader.Fail(std::string(setting.name) + " is " + Quoted(value) + ", not a whole number");
        }
        return true;
    }
    return true;
}

bool ParseCsvEnd(std::string_view line, CaptureEnd& end, LineReader& reader) {
    line.remove_prefix(kEndComment.size());
    // Since items end at a space, no value can contain one. Empty items, such as the one after the
    // mark, are skipped.
    for (std::string_view item : Split(line, ' ')) {
        if (item.empty()) continue;
        const size_t equals = item.find('=');
        if (equals == std::string_view::npos) {
            return reader.Fail("the end line holds " + Quoted(item) + ", not key=value");
        }
        const std::string_view key = item.substr(0, equals);
        const std::string_view value = item.substr(equals + 1);
        bool ok = true;
        if (key == "frames") {
            ok = ParseNumber(value, end.frames);
        } else if (key == "ended") {
            end.ended = value;
        } else {
            // A key that is in no table leaves ok true and is passed over. This happens with
            // frames_lost, which the writer adds as a total of its own.
            for (const LossKey& loss : kLossKeys) {
                if (key == loss.name) ok = ParseNumber(value, end.losses.*loss.field);
            }
        }
        if (!ok) return reader.Fail(std::string(key) + " is " + Quoted(value) + ", not a count");
    }
    return true;
}

// The first line comes as an argument because ReadCapture had to read it to tell the format. The
// loop therefore handles a line first and asks for the next one afterwards.
bool ReadCsv(LineReader& reader, std::string line, Recording& recording) {
    const std::vector<std::string> names = CaptureCsvColumns();
    std::string header;
    for (size_t i = 0; i < names.size(); ++i) header += (i > 0 ? "," : "") + names[i];
    bool sawColumns = false;
    do {
        if (!sawColumns) {
            // Settings are accepted up to the column names. After those, the end line is the one
            // comment allowed; another would be parsed as a frame and fail.
            if (line.starts_with(kCommentStart)) {
                if (line.find(kNoiseReportMark) != std::string::npos) return reader.Fail(kNoiseReportMessage);
                if (!ParseCsvSetting(line, recording.header, reader)) return false;
                // In a do-while loop, continue goes on to the condition, which reads the next
                // line. The other continue statements in the two reading loops rely on this as
                // well.
                continue;
            }
            if (line != header) {
                return reader.Fail(
                    "not a capture: the column names frame,time_us,missed_before,raw_r0c0,... are missing");
            }
            sawColumns = true;
            continue;
        }
        // Even a blank line after the end line is refused.
        if (recording.end) return reader.Fail("a line after the end line");
        if (line.starts_with(kEndComment)) {
            CaptureEnd end;
            if (!ParseCsvEnd(line, end, reader)) return false;
            recording.end = end;
            continue;
        }
        CaptureFrame frame;
        // The column names have closed the settings by now, so the scan range is final when the
        // first frame is parsed. The frame is stored after both checks, and so the list holds
        // whole frames in order.
        if (!ParseCsvFrame(line, names, ScanRangeOf(recording.header.registers), frame, reader) ||
            !CheckOrder(recording.frames, frame, reader)) {
            return false;
        }
        recording.frames.push_back(frame);
    } while (reader.Next(line));
    // Next returns false both at the end of the input and on a bad line, and this tells the two
    // apart.
    if (reader.Failed()) return false;
    if (!sawColumns) return reader.FailAtEnd("not a capture: the column names never come");
    return true;
}

// --- JSON Lines ---

// A whole number written as a float ("9.0"), as a table program writes one back.
bool WholeFloat(const Json& value, double least, double most, double& number) {
    // Integers give false here and are left to the callers. number may be changed even when the
    // result is false.
    if (!value.is_number_float()) return false;
    number = value.get<double>();
    return std::isfinite(number) && std::trunc(number) == number && number >= least && number <= most;
}

bool JsonInt(const Json& value, long long min, long long max, long long& number) {
    // Doubles within +-9e18 convert to long long exactly enough and without overflow.
    if (double whole = 0; WholeFloat(value, -9e18, 9e18, whole)) {
        number = static_cast<long long>(whole);
        return number >= min && number <= max;
    }
    if (!value.is_number_integer()) return false;
    if (value.is_number_unsigned()) {
        const auto unsigned_value = value.get<std::uint64_t>();
        // Compared before converting: 18446744073709551615 would turn into -1 as a long long and
        // could pass a range that allows negative numbers. The cast of max needs max not to be
        // negative, which holds for the limits passed in this code.
        if (unsigned_value > static_cast<std::uint64_t>(max)) return false;
        number = static_cast<long long>(unsigned_value);
    } else {
        number = value.get<long long>();
    }
    return number >= min && number <= max;
}

bool JsonCount(const Json& value, std::uint64_t& count) {
    // 1.8e19 lies below the largest 64-bit count, about 1.845e19, so the conversion cannot
    // overflow.
    if (double whole = 0; WholeFloat(value, 0.0, 1.8e19, whole)) {
        count = static_cast<std::uint64_t>(whole);
        return true;
    }
    // The parser stores whole numbers from zero up as unsigned and negative ones as signed, so
    // this refuses negative counts.
    if (!value.is_number_unsigned()) return false;
    count = value.get<std::uint64_t>();
    return true;
}

// Cells outside the range may be null (then 0): they were not measured.
bool JsonMatrix(const Json& value, int min, int max, ValueMatrix& values, const CellRange& range = kWholeMatrix) {
    // The sizes are checked before any indexing, here for the rows and below for each row's cells.
    // On a failure values may be partly filled, so the caller must drop it.
    if (!value.is_array() || value.size() != static_cast<size_t>(kMatrixSize)) return false;
    for (size_t row = 0; row < static_cast<size_t>(kMatrixSize); ++row) {
        const Json& cells = value[row];
        if (!cells.is_array() || cells.size() != static_cast<size_t>(kMatrixSize)) return false;
        for (size_t column = 0; column < static_cast<size_t>(kMatrixSize); ++column) {
            long long number = 0;
            if (cells[column].is_null() && !Inside(range, row, column)) {
                values[row][column] = 0;
                continue;
            }
            if (!JsonInt(cells[column], min, max, number)) return false;
            // The cast loses nothing, because the callers pass limits that fit an int.
            values[row][column] = static_cast<int>(number);
        }
    }
    return true;
}

const Json* Field(const Json& record, const char* name) {
    const auto found = record.find(name);
    // A null pointer means the field is absent; a field that holds null gives a valid pointer to a
    // null value. The pointer refers into the record and is good only while the record lives.
    return found == record.end() ? nullptr : &*found;
}

bool ReadJsonSettings(const Json& record, CaptureHeader& header, LineReader& reader) {
    const Json* program = Field(record, "program");
    const Json* board = Field(record, "board");
    const Json* registers = Field(record, "registers");
    const Json* calibrated = Field(record, "calibrated");
    const Json* baseline = Field(record, "baseline");
    // The program name is optional and a wrong type is ignored, while the board, the registers,
    // the calibrated flag and the baseline are required.
    if (program && program->is_string()) header.program = program->get<std::string>();
    if (!board || !board->is_string()) return reader.Fail("the settings record has no board");
    header.board = board->get<std::string>();
    if (!registers || !registers->is_object()) return reader.Fail("the settings record has no registers");
    for (const SettingKey& key : kSettingKeys) {
        const Json* value = Field(*registers, key.name);
        long long number = 0;
        // An absent setting is no failure and keeps the header's starting value, just as in the
        // CSV reader.
        if (!value) continue;
        if (!JsonInt(*value, kIntMin, kIntMax, number)) {
            return reader.Fail(std::string(key.name) + " is not a whole number");
        }
        header.registers.*key.field = static_cast<int>(number);
    }
    if (!calibrated || !calibrated->is_boolean()) return reader.Fail("calibrated is not true or false");
    header.calibrated = calibrated->get<bool>();
    // Called without a range, so a null in the baseline is refused even for a cell that was not
    // scanned.
    if (!baseline || !JsonMatrix(*baseline, kIntMin, kIntMax, header.baseline)) {
        return reader.Fail("the baseline is not 10 rows of 10 whole numbers");
    }
    return true;
}

bool ReadJsonFrame(const Json& record, const CellRange& range, CaptureFrame& frame, LineReader& reader) {
    const Json* number = Field(record, "frame");
    const Json* time = Field(record, "time_us");
    const Json* missed = Field(record, "missed_before");
    const Json* raw = Field(record, "raw");
    const Json* display = Field(record, "display");
    const Json* touches = Field(record, "touches");
    long long micros = 0;
    if (!number || !JsonCount(*number, frame.frame)) return reader.Fail("frame is not a frame number");
    constexpr long long kMicrosMin = std::numeric_limits<long long>::min();
    constexpr long long kMicrosMax = std::numeric_limits<long long>::max();
    if (!time || !JsonInt(*time, kMicrosMin, kMicrosMax, micros)) {
        return reader.Fail("time_us is not a whole number");
    }
    frame.timeMicros = micros;
    if (!missed || !JsonCount(*missed, frame.missedBefore)) return reader.Fail("missed_before is not a count");
    if (!raw || !JsonMatrix(*raw, 0, kMaxRawValue, frame.raw, range)) {
        return reader.Fail("raw is not 10 rows of 10 values 0..1023");
    }
    if (!display || !JsonMatrix(*display, kIntMin, kIntMax, frame.display, range)) {
        return reader.Fail("display is not 10 rows of 10 whole numbers");
    }
    // This limit keeps the index below inside the array of positions, as the loop adds one touch
    // per list entry.
    if (!touches || !touches->is_array() || touches->size() > static_cast<size_t>(kMaxTouches)) {
        return reader.Fail("touches is not a list of at most two positions");
    }
    frame.touches = TouchResult{};
    for (const Json& touch : *touches) {
        long long x = 0, y = 0;
        const Json* tx = touch.is_object() ? Field(touch, "x") : nullptr;
        const Json* ty = touch.is_object() ? Field(touch, "y") : nullptr;
        if (!tx || !ty || !JsonInt(*tx, kIntMin, kIntMax, x) || !JsonInt(*ty, kIntMin, kIntMax, y)) {
            return reader.Fail("a touch is not a position {\"x\": ..., \"y\": ...}");
        }
        // The old count is the index of the new touch and is raised in the same step, so count and
        // positions stay in line.
        const size_t index = static_cast<size_t>(frame.touches.count++);
        frame.touches.points[index] = TouchPoint{static_cast<int>(x), static_cast<int>(y)};
    }
    return true;
}

bool ReadJsonEnd(const Json& record, CaptureEnd& end, LineReader& reader) {
    const Json* frames = Field(record, "frames");
    const Json* ended = Field(record, "ended");
    if (!frames || !JsonCount(*frames, end.frames)) return reader.Fail("frames is not a count");
    for (const LossKey& key : kLossKeys) {
        const Json* value = Field(record, key.name);
        // Loss counters may be missing, but one that is present has to be a count. frames and
        // ended are required.
        if (value && !JsonCount(*value, end.losses.*key.field)) {
            return reader.Fail(std::string(key.name) + " is not a count");
        }
    }
    if (!ended || !ended->is_string()) return reader.Fail("ended is not a text");
    end.ended = ended->get<std::string>();
    return true;
}

bool ReadJsonLines(LineReader& reader, std::string line, Recording& recording) {
    bool sawSettings = false;
    do {
        // The last argument turns off exceptions: damaged text gives a discarded value, which the
        // next line checks, so the failure is reported with its line number.
        const Json record = Json::parse(line, nullptr, false);
        if (record.is_discarded() || !record.is_object()) {
            return reader.Fail(sawSettings ? "not a JSON object: the record is damaged"
                                           : "not a capture: the first line is no JSON object");
        }
        const Json* type = Field(record, "type");
        // A type that is missing or not a text becomes an empty kind, which matches none of the
        // known records and is refused below.
        const std::string kind = type && type->is_string() ? type->get<std::string>() : std::string();
        if (!sawSettings) {
            if (kind != "settings") return reader.Fail("not a capture: the first record is not the settings");
            // A noise report also opens with a settings record, so this field is what tells it
            // apart before its contents are read as a capture.
            if (Field(record, "noise_frames")) return reader.Fail(kNoiseReportMessage);
            if (!ReadJsonSettings(record, recording.header, reader)) return false;
            sawSettings = true;
            continue;
        }
        if (recording.end) return reader.Fail("a record after the end record");
        if (kind == "end") {
            CaptureEnd end;
            if (!ReadJsonEnd(record, end, reader)) return false;
            recording.end = end;
            continue;
        }
        if (kind != "frame") return reader.Fail("a record of type " + Quoted(kind) + " where a frame belongs");
        CaptureFrame frame;
        if (!ReadJsonFrame(record, ScanRangeOf(recording.header.registers), frame, reader) ||
            !CheckOrder(recording.frames, frame, reader)) {
            return false;
        }
        recording.frames.push_back(frame);
    } while (reader.Next(line));
    // The first pass either fails or sets sawSettings, so no check for missing settings is needed
    // here, unlike for the column names in ReadCsv.
    return !reader.Failed();
}

}  // namespace

std::unique_ptr<CaptureWriter> MakeCaptureWriter(CaptureFormat format, std::ostream& out) {
    // A format other than JsonLines gives the CSV writer. The writer refers to the stream without
    // owning it.
    if (format == CaptureFormat::JsonLines) return std::make_unique<JsonLinesCaptureWriter>(out);
    return std::make_unique<CsvCaptureWriter>(out);
}

// The order must match what WriteFrame writes and ParseCsvFrame expects. For a 10 by 10 matrix
// raw_r0c0 is at index 3, display_r0c0 at 103 and touches at 203.
std::vector<std::string> CaptureCsvColumns() {
    std::vector<std::string> names = {"frame", "time_us", "missed_before"};
    for (const char* kind : {"raw", "display"}) {
        for (int row = 0; row < kMatrixSize; ++row) {
            for (int column = 0; column < kMatrixSize; ++column) {
                names.push_back(std::string(kind) + "_r" + std::to_string(row) + "c" + std::to_string(column));
            }
        }
    }
    for (const char* name : {"touches", "touch1_x", "touch1_y", "touch2_x", "touch2_y"}) names.emplace_back(name);
    return names;
}

std::vector<std::pair<std::string, int>> NamedSettings(const RegisterSet& registers) {
    std::vector<std::pair<std::string, int>> settings;
    // The member key.field is taken first and then applied to registers, so no parentheses are
    // needed.
    for (const SettingKey& key : kSettingKeys) settings.emplace_back(key.name, registers.*key.field);
    return settings;
}

std::vector<std::pair<std::string, std::uint64_t>> NamedLosses(const FrameLosses& losses) {
    // The total comes first and is computed from the losses, while the table supplies the single
    // counters.
    std::vector<std::pair<std::string, std::uint64_t>> counts = {{"frames_lost", losses.FramesLost()}};
    for (const LossKey& key : kLossKeys) counts.emplace_back(key.name, losses.*key.field);
    return counts;
}

std::optional<Recording> ReadCapture(std::istream& in, CaptureReadError& error) {
    LineReader reader(in, error);
    std::string line;
    if (!reader.Next(line)) {
        // Next can also fail on the very first line, if that is too long or has no line end. That
        // message is kept, and only a truly empty input is called empty.
        if (!reader.Failed()) reader.FailAtEnd("the file is empty");
        return std::nullopt;
    }
    Recording recording;
    // The very first character decides. A blank before the brace makes the file CSV, where it then
    // fails for lack of the column names.
    recording.format = line.starts_with('{') ? CaptureFormat::JsonLines : CaptureFormat::Csv;
    const bool read = recording.format == CaptureFormat::JsonLines ? ReadJsonLines(reader, line, recording)
                                                                   : ReadCsv(reader, line, recording);
    // A capture cut off while written still holds its whole frames.
    if (!read && !(reader.CutShort() && !recording.frames.empty())) return std::nullopt;
    // Just one failure gets this far: a last line without its end, after at least one whole frame.
    // The capture is returned, and its cutShort holds the line and the message.
    if (!read) recording.cutShort = error;
    // Settings without frames can be read without failure, yet there is nothing to play, so this
    // counts as a failure at the line after the last.
    if (recording.frames.empty()) {
        reader.FailAtEnd("the capture holds no frames");
        return std::nullopt;
    }
    return recording;
}

// Gives the processing state from which the frame at this position can be computed again. frame is
// an index into the recorded list, not the frame number stored in the capture, which may have
// gaps.
ProcessingState ProcessingBeforeFrame(const Recording& recording, std::size_t frame) {
    const CaptureHeader& header = recording.header;
    ProcessingState processing;
    processing.baseline = header.baseline;
    processing.calibrated = header.calibrated;
    // Has to come before the index is limited: with no frames, size() - 1 would wrap round to a
    // huge number. The filter state then stays as it was created.
    if (recording.frames.empty()) return processing;
    // An index past the end means the last frame: with 50 frames, index 80 uses frame 49.
    const CaptureFrame& recorded = recording.frames[std::min(frame, recording.frames.size() - 1)];
    const RegisterSet& r = header.registers;
    // The filter state is worked out from what was recorded, the raw values on one side and the
    // display values on the other. Here ROWEND goes before COLEND, the reverse of the order in
    // ScanRangeOf.
    processing.filterState = FilterStateBefore(recorded.raw, header.baseline, header.calibrated, recorded.display,
                                               {r.thresh, r.stretch, r.filt}, r.ROWEND, r.COLEND);
    return processing;
}

std::optional<Recording> ReadCaptureFile(const std::string& path, std::string& message) {
    // There are three outcomes: a recording with an empty message, a recording with a message when
    // the file was cut short, and no recording with the reason. A message alone thus does not mean
    // failure.
    message.clear();
    // A folder fails only when read, with an exception; a pipe or a device could block forever.
    std::error_code code;
    // With the error code passed in, a failing status call does not throw. A path that does not
    // exist gets past both checks and is reported when opening fails, with the system's reason.
    const std::filesystem::file_status status = std::filesystem::status(path, code);
    if (std::filesystem::is_directory(status)) {
        message = path + ": cannot be read: it is a folder";
        return std::nullopt;
    }
    // The test for existence keeps a missing file from being reported as something other than a
    // regular file.
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        message = path + ": cannot be read: it is not a regular file";
        return std::nullopt;
    }
    // Binary mode leaves the bytes as they are; NextLine deals with carriage returns itself, so
    // files from either line end convention read the same.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        message = path + ": cannot be read: " + std::strerror(errno);
        return std::nullopt;
    }
    CaptureReadError error;
    std::optional<Recording> recording;
    try {
        // Exceptions thrown while reading or while growing the lists end up in the handler below,
        // and frames read up to then are dropped. Damaged contents do not take this path; they
        // come back through error.
        recording = ReadCapture(in, error);
    } catch (const std::exception& failure) {
        message = path + ": cannot be read: " + failure.what();
        return std::nullopt;
    }
    if (!recording) {
        // Path, line and reason are joined as in "capture.csv:19: the capture holds no frames".
        message = path + ":" + std::to_string(error.line) + ": " + error.message;
    } else if (recording->cutShort) {
        // The recording is returned all the same, and the message tells how many frames precede
        // the broken line.
        message = path + ":" + std::to_string(recording->cutShort->line) + ": " + recording->cutShort->message +
                  "; the " + std::to_string(recording->frames.size()) + " whole frames before it are kept";
    }
    return recording;
}
