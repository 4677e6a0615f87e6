// The preset reader on any file contents, in any encoding, and Save into such a file.
// Input: the bytes of the preset file.
// Checks: reading keeps the scan range in 1..10 and the optional keys in their ranges, and its
// warnings name lines of the file; saving into the file either leaves it byte for byte
// as it was (a file that is not text) or, read again, gives back exactly what was saved, with the
// entries that Save does not write reading as they did before.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "presets/preset_file.h"
#include "fuzz_input.h"

namespace {

std::string g_directory;
std::string g_path;

void RemoveScratchFiles() {
    std::remove(g_path.c_str());
    rmdir(g_directory.c_str());
}

bool SameScanRange(const RegisterSet& a, const RegisterSet& b) {
    return a.COLSTART == b.COLSTART && a.ROWSTART == b.ROWSTART && a.COLEND == b.COLEND && a.ROWEND == b.ROWEND;
}

// The entries Save writes, with values unlike the defaults and at the ends of the int range.
Preset SavedPreset(bool paddle) {
    Preset preset;
    RegisterSet& r = preset.registers;
    r.COLSTART = 2;
    r.ROWSTART = 3;
    r.COLEND = 9;
    r.ROWEND = 8;
    r.SINF = 5;
    r.SINA = -40;
    r.PCO = 100000;
    r.DACREF = 2147483647;
    r.GCO = -2147483647 - 1;
    r.thresh = 17;
    r.stretch = -3;
    r.filt = 0;
    preset.paddle = paddle;
    // Half the saves write the optional keys too, at the ends of their ranges.
    if (paddle) {
        preset.waitCol = 4095;
        preset.waitRow = 0;
        preset.pwri = 0;
        preset.updateRate = 5000;
    }
    return preset;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/preset-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return 1;
    g_directory = pattern;
    g_path = g_directory + "/preset.txt";
    std::atexit(RemoveScratchFiles);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::FILE* file = std::fopen(g_path.c_str(), "wb");
        FUZZ_CHECK(file != nullptr);
        FUZZ_CHECK(std::fwrite(data, 1, size, file) == size);
        FUZZ_CHECK(std::fclose(file) == 0);
    }
    const std::string& path = g_path;
    std::vector<PresetWarning> warnings;
    const Preset before = ReadPresetFile(path, &warnings);
    for (int field : {before.registers.COLSTART, before.registers.ROWSTART, before.registers.COLEND,
                      before.registers.ROWEND})
        FUZZ_CHECK(field >= 1 && field <= 10);
    // A warning names a line of the file, or the file as a whole, alone.
    for (const PresetWarning& warning : warnings) {
        FUZZ_CHECK(warning.line <= size && !warning.text.empty());
        FUZZ_CHECK(warning.line > 0 || warnings.size() == 1);
    }
    FUZZ_CHECK(!before.waitCol || (*before.waitCol >= 0 && *before.waitCol <= 4095));
    FUZZ_CHECK(!before.waitRow || (*before.waitRow >= 0 && *before.waitRow <= 4095));
    FUZZ_CHECK(!before.pwri || (*before.pwri >= 0 && *before.pwri <= 1));
    FUZZ_CHECK(!before.updateRate || (*before.updateRate >= 1 && *before.updateRate <= 5000));

    const Preset saved = SavedPreset(!before.paddle);
    if (!WritePresetFile(path, saved)) {
        std::FILE* file = std::fopen(g_path.c_str(), "rb");
        FUZZ_CHECK(file != nullptr);
        std::string kept(size + 1, '\0');
        const std::size_t read = std::fread(kept.data(), 1, kept.size(), file);
        std::fclose(file);
        FUZZ_CHECK(read == size && (size == 0 || std::memcmp(kept.data(), data, size) == 0));
        return 0;
    }
    const Preset after = ReadPresetFile(path);
    FUZZ_CHECK(SameScanRange(after.registers, saved.registers));
    FUZZ_CHECK(after.registers.SINF == saved.registers.SINF && after.registers.SINA == saved.registers.SINA &&
               after.registers.PCO == saved.registers.PCO && after.registers.DACREF == saved.registers.DACREF &&
               after.registers.GCO == saved.registers.GCO);
    FUZZ_CHECK(after.registers.thresh == saved.registers.thresh &&
               after.registers.stretch == saved.registers.stretch && after.registers.filt == saved.registers.filt);
    FUZZ_CHECK(after.paddle == saved.paddle);
    FUZZ_CHECK(after.calibrate == before.calibrate);
    FUZZ_CHECK(after.openWindow == before.openWindow);
    FUZZ_CHECK(after.autoconnect == before.autoconnect);
    FUZZ_CHECK(after.waitCol == (saved.waitCol ? saved.waitCol : before.waitCol));
    FUZZ_CHECK(after.waitRow == (saved.waitRow ? saved.waitRow : before.waitRow));
    FUZZ_CHECK(after.pwri == (saved.pwri ? saved.pwri : before.pwri));
    FUZZ_CHECK(after.updateRate == (saved.updateRate ? saved.updateRate : before.updateRate));
    return 0;
}
