#include "presets/preset_file.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <wx/convauto.h>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/textbuf.h>

#include "core/control_ranges.h"
#include "core/decimal.h"
#include "core/value_matrix.h"

namespace {

// Every entry of a preset file, in the order Save writes them, with the range of its control
// (none for the processing parameters, which are text fields).
struct IntEntry {
    const char* key;
    int RegisterSet::*field;
    int defaultValue;
    bool scanRange;
    std::optional<ControlRange> range;
};

constexpr IntEntry kRegisterEntries[] = {
    {"Value_COLSTART", &RegisterSet::COLSTART, 1, true, kScanRangeChoice},
    {"Value_ROWSTART", &RegisterSet::ROWSTART, 1, true, kScanRangeChoice},
    {"Value_COLEND", &RegisterSet::COLEND, 10, true, kScanRangeChoice},
    {"Value_ROWEND", &RegisterSet::ROWEND, 10, true, kScanRangeChoice},
    {"Value_SINF", &RegisterSet::SINF, 7, false, kSinfSlider},
    {"Value_SINA", &RegisterSet::SINA, 63, false, kSinaSlider},
    {"Value_PCO", &RegisterSet::PCO, 151, false, kPcoSlider},
    {"Value_DACREF", &RegisterSet::DACREF, 2, false, kDacrefSlider},
    {"Value_GCO", &RegisterSet::GCO, 2, false, kGcoSlider},
    {"thresh", &RegisterSet::thresh, 0, false, std::nullopt},
    {"stretch", &RegisterSet::stretch, 1, false, std::nullopt},
    {"filt", &RegisterSet::filt, 1, false, std::nullopt},
};

// The optional entries, written after the others when set.
struct OptionalEntry {
    const char* key;
    std::optional<int> Preset::*field;
    ControlRange range;
};

constexpr ControlRange kWaitRange{0, 4095};  // 12 bits are sent

constexpr OptionalEntry kOptionalEntries[] = {
    {"WAITCOL", &Preset::waitCol, kWaitRange},
    {"WAITROW", &Preset::waitRow, kWaitRange},
    {"PWRI", &Preset::pwri, kPwriChoice},
    {"updateRate", &Preset::updateRate, kUpdateRateSlider},
};

constexpr const char* kPaddleKey = "paddle";
constexpr const char* kCalibrateKey = "calibrate";
constexpr const char* kOpenWindowKey = "OpenWindow";
constexpr const char* kAutoconnectKey = "Autoconnect";

bool IsBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\v' || ch == '\f'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The file as lines of UTF-8 text without their line ends; a missing file has none. The bytes
// may be in any encoding that carries a byte-order mark, in UTF-8, or else are read as Latin-1.
// Nothing when the file cannot be read or its bytes are not text in the encoding they announce;
// why, in reason when given.
std::optional<std::vector<std::string>> ReadLines(const wxString& path, std::string* reason = nullptr) {
    const auto fail = [reason](std::string why) {
        if (reason) *reason = std::move(why);
        return std::nullopt;
    };
    std::vector<std::string> lines;
    if (!wxFileName::FileExists(path)) return lines;
    std::ifstream in(path.fn_str(), std::ios::binary);
    if (!in) return fail(std::strerror(errno));
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return fail("it could not be read to its end");
    if (bytes.empty()) return lines;

    wxString decoded;
    if (wxConvAuto().ToWChar(nullptr, 0, bytes.data(), bytes.size()) != wxCONV_FAILED) {
        decoded = wxString(bytes.data(), wxConvAuto(), bytes.size());
    } else if (wxConvAuto::DetectBOM(bytes.data(), bytes.size()) == wxBOM_None) {
        // The automatic detection gives up on some inputs too short to tell; Latin-1 reads any.
        decoded = wxString(bytes.data(), wxConvISO8859_1, bytes.size());
    } else {
        return fail("it is not text in the encoding its byte-order mark announces");
    }
    // UTF-16 and UTF-32 input can carry code units that are no characters.
    for (const wxUniChar ch : decoded) {
        const wxUint32 code = ch.GetValue();
        if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return fail("it is not text in the encoding its byte-order mark announces");
    }
    const std::string text = decoded.utf8_string();

    // A line ends at a line feed, a carriage return, or both.
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\n' && text[at] != '\r') continue;
        lines.emplace_back(text, start, at - start);
        if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
        start = at + 1;
    }
    if (start < text.size()) lines.emplace_back(text, start);
    return lines;
}

// The entries live in the root group, the lines before the first group header. A line there
// that holds an equals sign with a key before it sets that key; comment lines start with ';'
// or '#'. Anything else is kept as it is and means nothing.
struct Entry {
    std::string_view key;
    std::string_view value;
};

bool IsGroupHeader(std::string_view line) {
    line = Trim(line);
    return !line.empty() && line.front() == '[';
}

std::optional<Entry> ParseEntry(std::string_view line) {
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#') return std::nullopt;
    const std::size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string_view key = Trim(trimmed.substr(0, equals));
    if (key.empty()) return std::nullopt;
    return Entry{key, Trim(trimmed.substr(equals + 1))};
}

std::size_t RootGroupEnd(const std::vector<std::string>& lines) {
    return static_cast<std::size_t>(std::find_if(lines.begin(), lines.end(), IsGroupHeader) - lines.begin());
}

// The value of each key of the root group; a key given twice has its last value.
std::map<std::string, std::string, std::less<>> RootEntries(const std::vector<std::string>& lines) {
    std::map<std::string, std::string, std::less<>> entries;
    const std::size_t end = RootGroupEnd(lines);
    for (std::size_t index = 0; index < end; ++index) {
        if (const std::optional<Entry> entry = ParseEntry(lines[index]))
            entries[std::string(entry->key)] = std::string(entry->value);
    }
    return entries;
}

bool IsPresetKey(std::string_view key) {
    for (const IntEntry& entry : kRegisterEntries) {
        if (key == entry.key) return true;
    }
    for (const OptionalEntry& entry : kOptionalEntries) {
        if (key == entry.key) return true;
    }
    for (const char* other : {kPaddleKey, kCalibrateKey, kOpenWindowKey, kAutoconnectKey}) {
        if (key == other) return true;
    }
    return false;
}

bool IsCommentOrBlank(std::string_view line) {
    line = Trim(line);
    return line.empty() || line.front() == ';' || line.front() == '#';
}

// The lines that set nothing, and whether any line sets a preset key.
bool FindUnusedLines(const std::vector<std::string>& lines, std::vector<std::string>& unused) {
    bool anyPresetKey = false;
    const std::size_t end = RootGroupEnd(lines);
    const auto note = [&unused](std::size_t index, std::string_view text, const char* why) {
        unused.push_back("line " + std::to_string(index + 1) + ": " + std::string(Trim(text)) + " (" + why + ")");
    };
    for (std::size_t index = 0; index < end; ++index) {
        const std::string& line = lines[index];
        if (IsCommentOrBlank(line)) continue;
        const std::optional<Entry> entry = ParseEntry(line);
        int value = 0;
        if (!entry) {
            note(index, line, "not a key=value entry");
        } else if (!IsPresetKey(entry->key)) {
            note(index, line, "unknown key");
        } else if (!ParseWholeDecimalInt(entry->value, value)) {
            anyPresetKey = true;
            note(index, line, "not a whole number; the default is used");
        } else {
            anyPresetKey = true;
        }
    }
    if (end < lines.size()) note(end, lines[end], "a group; this line and the ones after it are not read");
    return anyPresetKey;
}

int ReadInt(const std::map<std::string, std::string, std::less<>>& entries, const char* key, int defaultValue) {
    const auto found = entries.find(std::string_view(key));
    int value = defaultValue;
    if (found != entries.end() && ParseWholeDecimalInt(found->second, value)) return value;
    return defaultValue;
}

// Sets key to value: on the line that gives the key its value now, or on a new line after the
// root group's last entry (at the end of the root group when it has none).
void SetEntry(std::vector<std::string>& lines, const std::string& key, long value) {
    const std::string line = key + "=" + std::to_string(value);
    const std::size_t end = RootGroupEnd(lines);
    std::optional<std::size_t> lastEntry;
    for (std::size_t index = end; index-- > 0;) {
        const std::optional<Entry> entry = ParseEntry(lines[index]);
        if (!entry) continue;
        if (entry->key == key) {
            lines[index] = line;
            return;
        }
        if (!lastEntry) lastEntry = index;
    }
    const std::size_t at = lastEntry ? *lastEntry + 1 : end;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), line);
}

}  // namespace

bool WritePresetFile(const wxString& path, const Preset& preset) {
    wxFileName file(path);
    file.MakeAbsolute();
    const wxString fullPath = file.GetFullPath();
    // A file the user may not write stays as it is: replacing it through the folder would overrule
    // its permissions.
    if (wxFileName::FileExists(fullPath) && !wxFile::Access(fullPath, wxFile::write)) return false;
    // Lines that could not be read could not be kept.
    std::optional<std::vector<std::string>> lines = ReadLines(fullPath);
    if (!lines) return false;
    for (const IntEntry& entry : kRegisterEntries) SetEntry(*lines, entry.key, preset.registers.*entry.field);
    SetEntry(*lines, kPaddleKey, preset.paddle ? 1 : 0);
    for (const OptionalEntry& entry : kOptionalEntries) {
        if (const std::optional<int>& value = preset.*entry.field) SetEntry(*lines, entry.key, *value);
    }

    std::string text;
    const std::string lineEnd = wxString(wxTextBuffer::GetEOL()).utf8_string();
    for (const std::string& line : *lines) text += line + lineEnd;

    // The new contents go into a temporary file beside the preset, which replaces it only once it
    // is complete. Failures are reported by the caller, not logged.
    wxLogNull quiet;
    wxTempFile temporary;
    if (!temporary.Open(fullPath) || !temporary.Write(text.data(), text.size())) return false;
    return temporary.Commit();
}

void ApplyPresetTiming(const Preset& preset, RegisterSet& registers) {
    if (preset.waitCol) registers.WAITCOL = *preset.waitCol;
    if (preset.waitRow) registers.WAITROW = *preset.waitRow;
    if (preset.pwri) registers.PWRI = *preset.pwri;
    if (preset.updateRate) registers.updateRate = *preset.updateRate;
}

namespace {

std::string Range(ControlRange range) { return std::to_string(range.min) + ".." + std::to_string(range.max); }

// What is wrong with a line of the root group, if anything; the reader's own handling of the line
// stays as it is.
std::optional<std::string> LineProblem(std::string_view line) {
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#') return std::nullopt;
    const std::optional<Entry> entry = ParseEntry(line);
    if (!entry) return "'" + std::string(trimmed) + "' is not a key=value entry; it is ignored";
    const std::string shown = std::string(entry->key) + "=" + std::string(entry->value);
    int value = 0;
    const bool whole = ParseWholeDecimalInt(entry->value, value);
    for (const IntEntry& known : kRegisterEntries) {
        if (entry->key != known.key) continue;
        if (!whole) return shown + " is not a whole number; the default " + std::to_string(known.defaultValue) + " is used";
        if (known.range && (value < known.range->min || value > known.range->max)) {
            return shown + " is outside " + Range(*known.range) + "; " +
                   std::to_string(std::clamp(value, known.range->min, known.range->max)) + " is used";
        }
        return std::nullopt;
    }
    for (const OptionalEntry& known : kOptionalEntries) {
        if (entry->key != known.key) continue;
        if (!whole) return shown + " is not a whole number; the setting is left as it is";
        if (value < known.range.min || value > known.range.max) {
            return shown + " is outside " + Range(known.range) + "; " +
                   std::to_string(std::clamp(value, known.range.min, known.range.max)) + " is used";
        }
        return std::nullopt;
    }
    for (const char* flag : {kPaddleKey, kCalibrateKey, kOpenWindowKey, kAutoconnectKey}) {
        if (entry->key == flag && !whole) return shown + " is not a whole number; the default 0 is used";
    }
    return std::nullopt;
}

}  // namespace

PresetReading ReadPreset(const wxString& path) {
    PresetReading reading;
    wxFileName file(path);
    file.MakeAbsolute();
    const wxString fullPath = file.GetFullPath();
    if (wxFileName::DirExists(fullPath)) {
        reading.reason = "it is a folder";
        return reading;
    }
    if (!wxFileName::FileExists(fullPath)) {
        reading.reason = "there is no such file";
        return reading;
    }
    const std::optional<std::vector<std::string>> lines = ReadLines(fullPath, &reading.reason);
    if (!lines) return reading;
    if (!FindUnusedLines(*lines, reading.unused)) {
        reading.outcome = PresetReading::Outcome::NoPresetKey;
        return reading;
    }
    reading.outcome = PresetReading::Outcome::Loaded;

    const auto entries = RootEntries(*lines);
    Preset& preset = reading.preset;
    for (const IntEntry& entry : kRegisterEntries) {
        int value = ReadInt(entries, entry.key, entry.defaultValue);
        // Every scan-range choice must keep a selection.
        if (entry.scanRange) value = std::clamp(value, 1, kMatrixSize);
        preset.registers.*entry.field = value;
    }
    preset.paddle = ReadInt(entries, kPaddleKey, 0) != 0;
    preset.calibrate = ReadInt(entries, kCalibrateKey, 0) != 0;
    preset.openWindow = ReadInt(entries, kOpenWindowKey, 0);
    preset.autoconnect = ReadInt(entries, kAutoconnectKey, 0) != 0;
    for (const OptionalEntry& entry : kOptionalEntries) {
        const auto found = entries.find(std::string_view(entry.key));
        int value = 0;
        if (found != entries.end() && ParseWholeDecimalInt(found->second, value)) {
            preset.*entry.field = std::clamp(value, entry.range.min, entry.range.max);
        }
    }
    return reading;
}

Preset ReadPresetFile(const wxString& path, std::vector<PresetWarning>* warnings) {
    if (warnings != nullptr) {
        warnings->clear();
        wxFileName file(path);
        file.MakeAbsolute();
        const std::optional<std::vector<std::string>> lines = ReadLines(file.GetFullPath());
        if (!lines) {
            warnings->push_back({0, "the file cannot be read as text; every setting takes its default"});
        } else {
            const std::size_t end = RootGroupEnd(*lines);
            for (std::size_t index = 0; index < end; ++index) {
                if (std::optional<std::string> problem = LineProblem((*lines)[index])) {
                    const bool outOfRange = problem->find(" is outside ") != std::string::npos;
                    warnings->push_back({index + 1, std::move(*problem), outOfRange});
                }
            }
        }
    }
    return ReadPreset(path).preset;
}

std::string UnusedLinesText(const std::vector<std::string>& unused) {
    constexpr std::size_t kListed = 10;
    std::string text;
    for (std::size_t index = 0; index < unused.size() && index < kListed; ++index) {
        if (!text.empty()) text += '\n';
        text += unused[index];
    }
    if (unused.size() > kListed) text += "\nand " + std::to_string(unused.size() - kListed) + " more";
    return text;
}
