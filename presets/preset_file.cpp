#include "presets/preset_file.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "core/control_ranges.h"
#include "core/decimal.h"
#include "core/settings_keys.h"
#include "core/whole_file.h"

namespace {

// Every entry of a preset file, in the order Save writes them, with the range of its control
// (none for the processing parameters, which are text fields). A missing entry takes the
// register set's default, which is the controls' initial state.
struct IntEntry {
    const char* key;
    int RegisterSet::*field;
    bool scanRange;
    std::optional<ControlRange> range;
};

constexpr RegisterSet kDefaults{};

constexpr IntEntry kRegisterEntries[] = {
    {settings_key::kColStart, &RegisterSet::COLSTART, true, kScanRangeChoice},
    {settings_key::kRowStart, &RegisterSet::ROWSTART, true, kScanRangeChoice},
    {settings_key::kColEnd, &RegisterSet::COLEND, true, kScanRangeChoice},
    {settings_key::kRowEnd, &RegisterSet::ROWEND, true, kScanRangeChoice},
    {settings_key::kSinf, &RegisterSet::SINF, false, kSinfSlider},
    {settings_key::kSina, &RegisterSet::SINA, false, kSinaSlider},
    {settings_key::kPco, &RegisterSet::PCO, false, kPcoSlider},
    {settings_key::kDacref, &RegisterSet::DACREF, false, kDacrefSlider},
    {settings_key::kGco, &RegisterSet::GCO, false, kGcoSlider},
    {settings_key::kThreshold, &RegisterSet::thresh, false, std::nullopt},
    {settings_key::kStretch, &RegisterSet::stretch, false, std::nullopt},
    {settings_key::kFilter, &RegisterSet::filt, false, std::nullopt},
};

// The optional entries, written after the others when set.
struct OptionalEntry {
    const char* key;
    std::optional<int> Preset::*field;
    ControlRange range;
};

constexpr OptionalEntry kOptionalEntries[] = {
    {settings_key::kWaitCol, &Preset::waitCol, kWaitTimeField},
    {settings_key::kWaitRow, &Preset::waitRow, kWaitTimeField},
    {settings_key::kPwri, &Preset::pwri, kPwriChoice},
    {settings_key::kUpdateRate, &Preset::updateRate, kUpdateRateSlider},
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

// A line's text as a message can show it whole: a control character (a NUL among them) would end
// the message or move its text, so each is written as an escape such as \x00.
std::string Shown(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(text.size());
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x20 || byte == 0x7F) {
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 0x0F];
        } else {
            shown += ch;
        }
    }
    return shown;
}

namespace fs = std::filesystem;

constexpr const char* kNotTextInItsEncoding = "it is not text in the encoding its byte-order mark announces";

void AppendUtf8(std::string& text, char32_t code) {
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (code >> 18));
        text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool IsSurrogate(char32_t code) { return code >= 0xD800 && code <= 0xDFFF; }

// Whether bytes are well-formed UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool IsUtf8(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        int continuation = 0;
        char32_t code = 0;
        char32_t least = 0;
        if (lead < 0x80) {
            ++at;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            continuation = 1, code = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            continuation = 2, code = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            continuation = 3, code = lead & 0x07, least = 0x10000;
        } else {
            return false;
        }
        if (bytes.size() - at <= static_cast<std::size_t>(continuation)) return false;
        for (int index = 1; index <= continuation; ++index) {
            const auto next = static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(index)]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        if (code < least || code > 0x10FFFF || IsSurrogate(code)) return false;
        at += static_cast<std::size_t>(continuation) + 1;
    }
    return true;
}

// UTF-16 or UTF-32 code units of unitBytes bytes each, in the given byte order, as UTF-8. Nothing
// when the bytes do not divide into units or the units are no characters (an unpaired surrogate,
// a value beyond U+10FFFF).
std::optional<std::string> FromWideUnits(std::string_view bytes, std::size_t unitBytes, bool bigEndian) {
    if (bytes.size() % unitBytes != 0) return std::nullopt;
    const auto unitAt = [&](std::size_t index) {
        std::uint32_t unit = 0;
        for (std::size_t byte = 0; byte < unitBytes; ++byte) {
            const auto value = static_cast<unsigned char>(bytes[index * unitBytes + byte]);
            const std::size_t shift = 8 * (bigEndian ? unitBytes - 1 - byte : byte);
            unit |= static_cast<std::uint32_t>(value) << shift;
        }
        return unit;
    };
    const std::size_t units = bytes.size() / unitBytes;
    std::string text;
    text.reserve(units);
    for (std::size_t index = 0; index < units; ++index) {
        char32_t code = unitAt(index);
        if (unitBytes == 2 && code >= 0xD800 && code <= 0xDBFF && index + 1 < units) {
            const char32_t low = unitAt(index + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                ++index;
            }
        }
        if (IsSurrogate(code) || code > 0x10FFFF) return std::nullopt;
        AppendUtf8(text, code);
    }
    return text;
}

// The bytes of a file as UTF-8 text: in the encoding its byte-order mark announces, else in
// UTF-8, else in Latin-1 (which reads any bytes). Nothing when the bytes are not text in the
// encoding announced.
std::optional<std::string> DecodeText(std::string_view bytes) {
    struct Mark {
        std::string_view bytes;
        std::size_t unitBytes;  // 1: UTF-8
        bool bigEndian;
    };
    // UTF-32LE's mark begins as UTF-16LE's does: the longer one is looked for first.
    static constexpr Mark kMarks[] = {
        {std::string_view("\x00\x00\xFE\xFF", 4), 4, true},
        {std::string_view("\xFF\xFE\x00\x00", 4), 4, false},
        {"\xEF\xBB\xBF", 1, false},
        {"\xFE\xFF", 2, true},
        {"\xFF\xFE", 2, false},
    };
    for (const Mark& mark : kMarks) {
        if (!bytes.starts_with(mark.bytes)) continue;
        const std::string_view rest = bytes.substr(mark.bytes.size());
        if (mark.unitBytes > 1) return FromWideUnits(rest, mark.unitBytes, mark.bigEndian);
        if (!IsUtf8(rest)) return std::nullopt;
        return std::string(rest);
    }
    if (IsUtf8(bytes)) return std::string(bytes);
    std::string text;
    text.reserve(bytes.size());
    for (const char byte : bytes) AppendUtf8(text, static_cast<unsigned char>(byte));
    return text;
}

// The file as lines of UTF-8 text without their line ends; a missing file has none. Nothing when
// the file cannot be read or its bytes are not text in the encoding they announce; why, in reason
// when given.
std::optional<std::vector<std::string>> ReadLines(const fs::path& path, std::string* reason = nullptr) {
    const auto fail = [reason](std::string why) {
        if (reason) *reason = std::move(why);
        return std::nullopt;
    };
    std::vector<std::string> lines;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found) return lines;
    if (error) return fail(error.message());
    // Reading anything else could wait for ever (a pipe) or mean nothing (a folder).
    if (status.type() != fs::file_type::regular) return fail("it is not a regular file");
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(std::strerror(errno));
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return fail("it could not be read to its end");

    const std::optional<std::string> text = DecodeText(bytes);
    if (!text) return fail(kNotTextInItsEncoding);

    // A line ends at a line feed, a carriage return, or both.
    std::size_t start = 0;
    for (std::size_t at = 0; at < text->size(); ++at) {
        if ((*text)[at] != '\n' && (*text)[at] != '\r') continue;
        lines.emplace_back(*text, start, at - start);
        if ((*text)[at] == '\r' && at + 1 < text->size() && (*text)[at + 1] == '\n') ++at;
        start = at + 1;
    }
    if (start < text->size()) lines.emplace_back(*text, start);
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
        unused.push_back("line " + std::to_string(index + 1) + ": " + Shown(Trim(text)) + " (" + why + ")");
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

bool WritePresetFile(const std::string& path, const Preset& preset) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (status.type() != fs::file_type::not_found) {
        if (error || status.type() != fs::file_type::regular) return false;
        // A file the user may not write stays as it is: replacing it through the folder would
        // overrule its permissions.
        if (access(path.c_str(), W_OK) != 0) return false;
    }
    // Lines that could not be read could not be kept.
    std::optional<std::vector<std::string>> lines = ReadLines(path);
    if (!lines) return false;
    for (const IntEntry& entry : kRegisterEntries) SetEntry(*lines, entry.key, preset.registers.*entry.field);
    SetEntry(*lines, kPaddleKey, preset.paddle ? 1 : 0);
    for (const OptionalEntry& entry : kOptionalEntries) {
        if (const std::optional<int>& value = preset.*entry.field) SetEntry(*lines, entry.key, *value);
    }

    std::string text;
    for (const std::string& line : *lines) text += line + "\n";
    return ReplaceFileContents(path, text);
}

void ApplyPresetTiming(const Preset& preset, RegisterSet& registers) {
    if (preset.waitCol) registers.WAITCOL = *preset.waitCol;
    if (preset.waitRow) registers.WAITROW = *preset.waitRow;
    if (preset.pwri) registers.PWRI = *preset.pwri;
    if (preset.updateRate) registers.updateRate = *preset.updateRate;
}

Preset WholePreset(const RegisterSet& registers) {
    Preset preset;
    preset.registers = registers;
    preset.waitCol = registers.WAITCOL;
    preset.waitRow = registers.WAITROW;
    preset.pwri = registers.PWRI;
    preset.updateRate = registers.updateRate;
    return preset;
}

namespace {

std::string Range(ControlRange range) { return std::to_string(range.min) + ".." + std::to_string(range.max); }

// What is wrong with a line of the root group, if anything; the reader's own handling of the line
// stays as it is.
std::optional<std::string> LineProblem(std::string_view line) {
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#') return std::nullopt;
    const std::optional<Entry> entry = ParseEntry(line);
    if (!entry) return "'" + Shown(trimmed) + "' is not a key=value entry; it is ignored";
    const std::string shown = Shown(entry->key) + "=" + Shown(entry->value);
    int value = 0;
    const bool whole = ParseWholeDecimalInt(entry->value, value);
    for (const IntEntry& known : kRegisterEntries) {
        if (entry->key != known.key) continue;
        if (!whole) return shown + " is not a whole number; the default " + std::to_string(kDefaults.*known.field) + " is used";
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

PresetReading ReadPreset(const std::string& path) {
    PresetReading reading;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (status.type() == fs::file_type::directory) {
        reading.reason = "it is a folder";
        return reading;
    }
    if (status.type() == fs::file_type::not_found) {
        reading.reason = "there is no such file";
        return reading;
    }
    const std::optional<std::vector<std::string>> lines = ReadLines(path, &reading.reason);
    if (!lines) return reading;
    if (!FindUnusedLines(*lines, reading.unused)) {
        reading.outcome = PresetReading::Outcome::NoPresetKey;
        return reading;
    }
    reading.outcome = PresetReading::Outcome::Loaded;

    const auto entries = RootEntries(*lines);
    Preset& preset = reading.preset;
    for (const IntEntry& entry : kRegisterEntries) {
        if (entries.find(std::string_view(entry.key)) == entries.end())
            reading.reset.push_back(std::string(entry.key) + "=" + std::to_string(kDefaults.*entry.field));
        int value = ReadInt(entries, entry.key, kDefaults.*entry.field);
        // Every scan-range choice must keep a selection.
        if (entry.scanRange) value = LimitTo(kScanRangeChoice, value);
        preset.registers.*entry.field = value;
    }
    if (entries.find(std::string_view(kPaddleKey)) == entries.end()) reading.reset.push_back(std::string(kPaddleKey) + "=0");
    preset.paddle = ReadInt(entries, kPaddleKey, 0) != 0;
    preset.calibrate = ReadInt(entries, kCalibrateKey, 0) != 0;
    preset.openWindow = ReadInt(entries, kOpenWindowKey, 0);
    preset.autoconnect = ReadInt(entries, kAutoconnectKey, 0) != 0;
    for (const OptionalEntry& entry : kOptionalEntries) {
        const auto found = entries.find(std::string_view(entry.key));
        int value = 0;
        if (found != entries.end() && ParseWholeDecimalInt(found->second, value)) {
            (preset.*entry.field).emplace(LimitTo(entry.range, value));
        }
    }
    return reading;
}

Preset ReadPresetFile(const std::string& path, std::vector<PresetWarning>* warnings) {
    if (warnings != nullptr) {
        warnings->clear();
        const std::optional<std::vector<std::string>> lines = ReadLines(path);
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

std::string ResetEntriesText(const std::vector<std::string>& reset) {
    // Four a line keep the message narrow; thirteen entries at most make four lines.
    constexpr std::size_t kPerLine = 4;
    std::string text;
    for (std::size_t index = 0; index < reset.size(); ++index) {
        if (index > 0) text += index % kPerLine == 0 ? ",\n" : ", ";
        text += reset[index];
    }
    return text;
}
