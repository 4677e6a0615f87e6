#include "app/preset_file.h"

#include <algorithm>
#include <memory>

#include <wx/file.h>
#include <wx/filename.h>
#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/sstream.h>

#include "core/decimal.h"
#include "core/value_matrix.h"

namespace {

// Every entry of a preset file, in the order Save writes them.
struct IntEntry {
    const char* key;
    int RegisterSet::*field;
    int defaultValue;
    bool scanRange;
};

constexpr IntEntry kRegisterEntries[] = {
    {"Value_COLSTART", &RegisterSet::COLSTART, 1, true},
    {"Value_ROWSTART", &RegisterSet::ROWSTART, 1, true},
    {"Value_COLEND", &RegisterSet::COLEND, 10, true},
    {"Value_ROWEND", &RegisterSet::ROWEND, 10, true},
    {"Value_SINF", &RegisterSet::SINF, 7, false},
    {"Value_SINA", &RegisterSet::SINA, 63, false},
    {"Value_PCO", &RegisterSet::PCO, 151, false},
    {"Value_DACREF", &RegisterSet::DACREF, 2, false},
    {"Value_GCO", &RegisterSet::GCO, 2, false},
    {"thresh", &RegisterSet::thresh, 0, false},
    {"stretch", &RegisterSet::stretch, 1, false},
    {"filt", &RegisterSet::filt, 1, false},
};

constexpr const char* kPaddleKey = "paddle";
constexpr const char* kCalibrateKey = "calibrate";
constexpr const char* kOpenWindowKey = "OpenWindow";
constexpr const char* kAutoconnectKey = "Autoconnect";

// The configuration object for one preset file. The path is made absolute, since the
// configuration class would put a relative name into the home directory.
std::unique_ptr<wxFileConfig> OpenPreset(const wxString& path) {
    wxFileName file(path);
    file.MakeAbsolute();
    auto config = std::make_unique<wxFileConfig>("TQ3620", "VI RazI", file.GetFullPath(), wxEmptyString,
                                                 wxCONFIG_USE_LOCAL_FILE, wxConvAuto());
    config->SetExpandEnvVars(false);
    return config;
}

int ReadInt(const wxFileConfig& config, const char* key, int defaultValue) {
    wxString text;
    int value = defaultValue;
    if (config.Read(key, &text) && ParseWholeDecimalInt(text.utf8_string(), value)) return value;
    return defaultValue;
}

}  // namespace

bool WritePresetFile(const wxString& path, const Preset& preset) {
    wxFileName file(path);
    file.MakeAbsolute();
    const wxString fullPath = file.GetFullPath();
    // The toolkit's own messages are held back: the caller reports the failure.
    wxLogNull quiet;

    // An existing file keeps its other lines, so it must be read whole first. One that cannot be
    // read, or that the user may not write, is left as it is.
    wxString existing;
    if (file.FileExists()) {
        if (!wxFile::Access(fullPath, wxFile::read) || !wxFile::Access(fullPath, wxFile::write)) return false;
        wxFile in(fullPath);
        if (!in.IsOpened() || !in.ReadAll(&existing, wxConvAuto())) return false;
    }

    wxStringInputStream input(existing);
    wxFileConfig config(input, wxConvUTF8);
    config.SetExpandEnvVars(false);
    for (const IntEntry& entry : kRegisterEntries) {
        config.Write(entry.key, static_cast<long>(preset.registers.*entry.field));
    }
    config.Write(kPaddleKey, preset.paddle);

    // UTF-8 without a byte order mark, whatever the file was written in before.
    wxMemoryOutputStream contents;
    if (!config.Save(contents, wxConvUTF8)) return false;
    const wxStreamBuffer& buffer = *contents.GetOutputStreamBuffer();

    // The new contents go into a temporary file beside the preset, which replaces the old one
    // only once it is complete.
    wxTempFile out(fullPath);
    if (!out.IsOpened() || !out.Write(buffer.GetBufferStart(), buffer.GetIntPosition())) return false;
    return out.Commit();
}

Preset ReadPresetFile(const wxString& path) {
    std::unique_ptr<wxFileConfig> config = OpenPreset(path);
    Preset preset;
    for (const IntEntry& entry : kRegisterEntries) {
        int value = ReadInt(*config, entry.key, entry.defaultValue);
        // Every scan-range choice must keep a selection.
        if (entry.scanRange) value = std::clamp(value, 1, kMatrixSize);
        preset.registers.*entry.field = value;
    }
    preset.paddle = ReadInt(*config, kPaddleKey, 0) != 0;
    preset.calibrate = ReadInt(*config, kCalibrateKey, 0) != 0;
    preset.openWindow = ReadInt(*config, kOpenWindowKey, 0);
    preset.autoconnect = ReadInt(*config, kAutoconnectKey, 0) != 0;
    return preset;
}
