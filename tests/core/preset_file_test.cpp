// Reading and writing preset files of any contents and encoding.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "presets/preset_file.h"

namespace {

namespace fs = std::filesystem;

// Writes the mark FF FE and then the low byte of each unit first: 'V' (0x56) becomes 56 00.
std::string Utf16Le(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// Big-endian code units after the byte-order mark of their width.
std::string BigEndian(const std::u32string& units, int width) {
    // The UTF-32 mark begins with zero bytes, so its length is given; a plain C string would end
    // before the first one. Width 2 keeps the low 16 bits of a unit, so it suits characters up to
    // 0xFFFF. For U+00E9 the shifts 8 and 0 give 00 E9.
    std::string bytes = width == 2 ? std::string("\xFE\xFF") : std::string("\0\0\xFE\xFF", 4);
    for (char32_t unit : units) {
        for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) bytes += static_cast<char>((unit >> shift) & 0xFF);
    }
    return bytes;
}

std::string Utf32Le(const std::u32string& text) {
    // The length keeps the two zero bytes at the end of the mark. Its first two bytes equal the
    // UTF-16 little-endian mark, so a decoder has to look at the next two as well. Units are not
    // checked, which lets a test put 0xD800 into a file.
    std::string bytes("\xFF\xFE\0\0", 4);
    for (char32_t unit : text) {
        for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((unit >> shift) & 0xFF);
    }
    return bytes;
}

class PresetFileTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's folder.
        // Tests of one process reuse the name, which works because TearDown removes the folder
        // after each of them.
        directory = fs::temp_directory_path() / ("tq3620-preset-file-" + std::to_string(getpid()));
        fs::create_directories(directory);
        file = directory / "preset.txt";
    }
    void TearDown() override { fs::remove_all(directory); }

    // Binary mode keeps line ends and zero bytes as given. The stream is a temporary that closes
    // at the end of the statement, so the file is complete before the next call reads it.
    void WriteBytes(const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }
    std::string ReadBytes() const {
        std::ifstream in(file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    std::string Path() const { return file.string(); }

    // Differs from the defaults in COLSTART, SINA, filt and paddle, so a file that read back as
    // defaults would be noticed. calibrate and openWindow are not set here: where a test finds
    // them after a save, they come from lines of the old file.
    static Preset Saved() {
        Preset preset;
        preset.registers.COLSTART = 3;
        preset.registers.SINA = 20;
        preset.registers.filt = 8;
        preset.paddle = true;
        return preset;
    }

    fs::path directory;
    fs::path file;
};

// Files that once made the configuration class assert, or that it could not decode.
TEST_F(PresetFileTest, OddFilesReadWithoutAssertingAndKeepTheEntriesTheyHave) {
    struct Case {
        const char* name;
        std::string bytes;
        int sina;
        bool calibrate;
    };
    // 63 is the default of SINA. In the UTF-32 case the unit 0xD800 makes the whole text
    // unreadable, so the result is 63 and not 1. In the last case E9 before a line end is not
    // valid UTF-8, so the bytes are read as Latin-1 and the entries after the comment still count.
    const Case cases[] = {
        {"a line with an empty key", "=5\n = 6\nValue_SINA=17\ncalibrate=1\n", 17, true},
        {"UTF-16 with a byte-order mark", Utf16Le(u"Value_SINA=17\r\ncalibrate=1\r\n"), 17, true},
        {"UTF-32 holding a code unit that is no character", Utf32Le(U"Value_SINA=1\x0000D800\n"), 63, false},
        {"a single byte that is not UTF-8", "\xCD", 63, false},
        {"Latin-1", "# caf\xE9\nValue_SINA=17\ncalibrate=1\n", 17, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(c.bytes);
        const Preset preset = ReadPresetFile(Path());
        EXPECT_EQ(preset.registers.SINA, c.sina);
        EXPECT_EQ(preset.calibrate, c.calibrate);
    }
}

// Saving into a file in another encoding once wrote a file that read back as all defaults.
TEST_F(PresetFileTest, SavingIntoAFileOfAnyEncodingReadsBackWhatWasSavedAndKeepsTheOtherLines) {
    const char* const text = "; by hand\nValue_SINA=5\ncalibrate=1\nOpenWindow=2\n";
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"UTF-8", text},
        {"UTF-8 with a byte-order mark", std::string("\xEF\xBB\xBF") + text},
        {"UTF-16", Utf16Le(u"; by hand\r\nValue_SINA=5\r\ncalibrate=1\r\nOpenWindow=2\r\n")},
        {"UTF-32", Utf32Le(U"; by hand\nValue_SINA=5\ncalibrate=1\nOpenWindow=2\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(c.bytes);
        ASSERT_TRUE(WritePresetFile(Path(), Saved()));
        const Preset preset = ReadPresetFile(Path());
        EXPECT_EQ(preset.registers, Saved().registers);
        EXPECT_TRUE(preset.paddle);
        EXPECT_TRUE(preset.calibrate);
        EXPECT_EQ(preset.openWindow, 2);
        // rfind with position 0 tests for a prefix. The saved file begins alike in each case: the
        // byte-order mark is gone, lines end in a single line feed, Value_SINA is changed where it
        // stood, and the missing Value_COLSTART follows the old lines.
        EXPECT_EQ(ReadBytes().rfind("; by hand\nValue_SINA=20\ncalibrate=1\nOpenWindow=2\nValue_COLSTART=3\n", 0), 0u);
    }
}

TEST_F(PresetFileTest, AFileThatIsNotTextInItsAnnouncedEncodingIsNotOverwritten) {
    // The mark, 12 units of two bytes and one more byte make 27, so the text ends in half a unit.
    // Saving keeps the old lines and therefore has to decode them; when that fails it returns
    // false and leaves the bytes alone.
    const std::string bytes = Utf16Le(u"calibrate=1\n") + "\x41";  // an odd byte count
    WriteBytes(bytes);
    EXPECT_FALSE(WritePresetFile(Path(), Saved()));
    EXPECT_EQ(ReadBytes(), bytes);
}

TEST_F(PresetFileTest, OnlyTheRootGroupCountsAndOfTwoEqualKeysTheLastOne) {
    WriteBytes("Value_SINA=1\nValue_SINA=2\n[other]\nValue_SINA=3\nOpenWindow=1\n");
    EXPECT_EQ(ReadPresetFile(Path()).registers.SINA, 2);
    EXPECT_EQ(ReadPresetFile(Path()).openWindow, 0);

    ASSERT_TRUE(WritePresetFile(Path(), Saved()));
    const std::string written = ReadBytes();
    // Saving changes the second Value_SINA, the one that reading uses; changing the first would
    // leave 2 in force.
    EXPECT_EQ(written.rfind("Value_SINA=1\nValue_SINA=20\nValue_COLSTART=3\n", 0), 0u) << written;
    // New entries go before [other]. At the end of the file they would belong to that group and
    // would not be read.
    EXPECT_NE(written.find("paddle=1\n[other]\nValue_SINA=3\nOpenWindow=1\n"), std::string::npos) << written;
    EXPECT_EQ(ReadPresetFile(Path()).registers, Saved().registers);
}

TEST_F(PresetFileTest, ReadingNamesTheLinesThatSetNothing) {
    WriteBytes("; comment\n\n  # another\nValue_SINA=9\nfoo=1\n=2\njunk\nfilt=2.5\n[group]\nthresh=3\n");
    const PresetReading reading = ReadPreset(Path());
    ASSERT_EQ(reading.outcome, PresetReading::Outcome::Loaded);
    EXPECT_EQ(reading.preset.registers.SINA, 9);
    EXPECT_EQ(reading.preset.registers.thresh, 0);
    EXPECT_EQ(reading.unused, (std::vector<std::string>{
                                  "line 5: foo=1 (unknown key)",
                                  "line 6: =2 (not a key=value entry)",
                                  "line 7: junk (not a key=value entry)",
                                  "line 8: filt=2.5 (not a whole number; the default is used)",
                                  "line 9: [group] (a group; this line and the ones after it are not read)",
                              }));
}

// A control character would end or scramble the message that shows the line: each is an escape,
// and the text after it is still there.
TEST_F(PresetFileTest, ALineIsNamedToItsEndWithControlCharactersAsEscapes) {
    // The length 30 is 13 + 8 + 9 bytes for the three lines and must change with the text. Without
    // it the string would end at the zero byte after ab.
    WriteBytes(std::string("Value_SINA=9\nab\0cd=1\nfilt=\x01x\x7F\n", 30));
    const PresetReading reading = ReadPreset(Path());
    EXPECT_EQ(reading.unused, (std::vector<std::string>{
                                  "line 2: ab\\x00cd=1 (unknown key)",
                                  "line 3: filt=\\x01x\\x7F (not a whole number; the default is used)",
                              }));
    std::vector<PresetWarning> warnings;
    ReadPresetFile(Path(), &warnings);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].text, "filt=\\x01x\\x7F is not a whole number; the default 1 is used");
    WriteBytes(std::string("junk\0 and more\n", 15));
    ReadPresetFile(Path(), &warnings);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].text, "'junk\\x00 and more' is not a key=value entry; it is ignored");
}

// A partial preset puts what it does not give back to the defaults, and says which.
TEST_F(PresetFileTest, ReadingNamesTheEntriesAPartialPresetResetsToTheirDefaults) {
    WriteBytes("Value_SINA=9\nValue_PCO=oops\nthresh=4\nstretch=2\nfilt=3\npaddle=1\nValue_COLSTART=1\n"
               "Value_ROWSTART=1\nValue_COLEND=10\nWAITCOL=3\n");
    const PresetReading reading = ReadPreset(Path());
    EXPECT_EQ(reading.reset, (std::vector<std::string>{"Value_ROWEND=10", "Value_SINF=7", "Value_DACREF=2",
                                                       "Value_GCO=2"}))
        << "Value_PCO is given, though unusable: it is among the unused lines";
    EXPECT_EQ(ResetEntriesText(reading.reset), "Value_ROWEND=10, Value_SINF=7, Value_DACREF=2, Value_GCO=2");

    WriteBytes("Value_SINA=9\n");
    // Twelve of the thirteen entries are missing, and the text breaks the line after four of them.
    // The four above fit on one line.
    EXPECT_EQ(ResetEntriesText(ReadPreset(Path()).reset),
              "Value_COLSTART=1, Value_ROWSTART=1, Value_COLEND=10, Value_ROWEND=10,\n"
              "Value_SINF=7, Value_PCO=151, Value_DACREF=2, Value_GCO=2,\n"
              "thresh=0, stretch=1, filt=1, paddle=0");
    WriteBytes("Value_COLSTART=1\nValue_ROWSTART=1\nValue_COLEND=10\nValue_ROWEND=10\nValue_SINF=7\nValue_SINA=63\n"
               "Value_PCO=151\nValue_DACREF=2\nValue_GCO=2\nthresh=0\nstretch=1\nfilt=1\npaddle=0\n");
    // The 13 entries above make a preset whole. WAITCOL, calibrate and OpenWindow are absent and
    // are not reported as reset.
    EXPECT_TRUE(ReadPreset(Path()).reset.empty()) << "a whole preset resets nothing";
}

TEST_F(PresetFileTest, AFileWithoutAPresetEntryIsNoPreset) {
    // An unknown key does not make a preset, nor does a known key inside a group, since reading
    // stops at the group line.
    for (const char* text : {"", "\n\n", "; only a comment\n", "volume=3\n", "[group]\nthresh=1\n"}) {
        SCOPED_TRACE(text);
        WriteBytes(text);
        EXPECT_EQ(ReadPreset(Path()).outcome, PresetReading::Outcome::NoPresetKey);
    }
    WriteBytes("Autoconnect=1\n");
    EXPECT_EQ(ReadPreset(Path()).outcome, PresetReading::Outcome::Loaded) << "an instruction is a preset entry";
    fs::remove(file);
    EXPECT_EQ(ReadPreset(Path()).outcome, PresetReading::Outcome::Unreadable);
    EXPECT_EQ(ReadPreset(directory.string()).outcome, PresetReading::Outcome::Unreadable);
}

// The text of a file in each encoding, as the unused lines name it (in UTF-8), or why it is none.
TEST_F(PresetFileTest, EachEncodingIsDecodedAndTextThatBreaksItsEncodingIsRefused) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* unused;  // the unused line the file holds; null: the file is not text
    };
    // Text with a byte-order mark must be valid in that encoding, or the whole file is refused.
    // Without a mark, bytes that are not strict UTF-8 are read as Latin-1: C0 AF, an overlong form
    // of '/', becomes U+00C0 and U+00AF, and ED A0 80, which would encode the surrogate 0xD800,
    // becomes three characters. 0x110000 is one above the last code point, 0x10FFFF.
    const Case cases[] = {
        {"UTF-16 big endian", BigEndian(U"Value_SINA=17\nbl\u00E9=1\n", 2), "line 2: bl\u00E9=1 (unknown key)"},
        {"UTF-32 big endian", BigEndian(U"Value_SINA=17\nbl\u00E9=1\n", 4), "line 2: bl\u00E9=1 (unknown key)"},
        {"UTF-16 with a surrogate pair", Utf16Le(u"Value_SINA=17\nx\U0001F600=1\n"), "line 2: x\U0001F600=1 (unknown key)"},
        {"UTF-8 without a mark", "Value_SINA=17\nbl\xC3\xA9=1\n", "line 2: bl\u00E9=1 (unknown key)"},
        {"an overlong form, read as Latin-1", "Value_SINA=17\n\xC0\xAF=1\n", "line 2: \u00C0\u00AF=1 (unknown key)"},
        {"an encoded surrogate, read as Latin-1", "Value_SINA=17\n\xED\xA0\x80=1\n",
         "line 2: \u00ED\u00A0\u0080=1 (unknown key)"},
        {"UTF-8 after its mark broken", "\xEF\xBB\xBFValue_SINA=17\n\xC3\x28=1\n", nullptr},
        {"UTF-16 with a low surrogate alone", Utf16Le(u"Value_SINA=17\n") + std::string("\x00\xDC", 2), nullptr},
        {"UTF-32 beyond the last character", BigEndian({U'V', 0x110000}, 4), nullptr},
        {"UTF-32 cut short", BigEndian(U"Value_SINA=17\n", 4) + std::string(1, '\0'), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(c.bytes);
        const PresetReading reading = ReadPreset(Path());
        if (c.unused == nullptr) {
            EXPECT_EQ(reading.outcome, PresetReading::Outcome::Unreadable);
            EXPECT_EQ(reading.reason, "it is not text in the encoding its byte-order mark announces");
            continue;
        }
        ASSERT_EQ(reading.outcome, PresetReading::Outcome::Loaded);
        EXPECT_EQ(reading.preset.registers.SINA, 17);
        EXPECT_EQ(reading.unused, std::vector<std::string>{c.unused});
    }
}

// The file is replaced, not rewritten in place: it keeps its permissions, a new one gets those
// of any new file, and no temporary file stays behind.
TEST_F(PresetFileTest, SavingKeepsTheFilesPermissionsAndLeavesNoOtherFile) {
    WriteBytes("Value_SINA=5\n");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(WritePresetFile(Path(), Saved()));
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    const fs::path fresh = directory / "new.txt";
    // A new file's permissions depend on the umask, so the test sets a known one: 0666 without 022
    // is 0644. The old mask is put back before the assertion, because a failed ASSERT leaves the
    // function and the changed mask would stay for the whole process.
    const mode_t mask = umask(022);
    const bool written = WritePresetFile(fresh.string(), Saved());
    umask(mask);
    ASSERT_TRUE(written);
    EXPECT_EQ(fs::status(fresh).permissions(), fs::perms(0644));
    EXPECT_EQ(std::distance(fs::directory_iterator(directory), fs::directory_iterator()), 2);
}

TEST_F(PresetFileTest, AFileTheUserMayNotWriteStaysAsItIs) {
    if (geteuid() == 0) GTEST_SKIP() << "the superuser may write any file";
    WriteBytes("Value_SINA=5\n");
    fs::permissions(file, fs::perms::owner_read);
    // Replacing a file needs write permission for its folder, which is given here, so the file's
    // own read-only bits have to stop the save.
    EXPECT_FALSE(WritePresetFile(Path(), Saved()));
    EXPECT_EQ(ReadBytes(), "Value_SINA=5\n");
}

// A pipe would hold the reader until someone writes into it; a folder cannot be replaced.
TEST_F(PresetFileTest, WhatIsNoRegularFileIsNeitherReadNorReplaced) {
    // Nobody writes into this pipe, so a reader that opened it in the usual blocking way would
    // hang the test.
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    const PresetReading reading = ReadPreset(Path());
    EXPECT_EQ(reading.outcome, PresetReading::Outcome::Unreadable);
    EXPECT_EQ(reading.reason, "it is not a regular file");
    EXPECT_FALSE(WritePresetFile(Path(), Saved()));
    EXPECT_TRUE(fs::is_fifo(file));

    EXPECT_EQ(ReadPreset(directory.string()).reason, "it is a folder");
    EXPECT_FALSE(WritePresetFile(directory.string(), Saved()));
    EXPECT_TRUE(fs::is_directory(directory));
}

TEST(PresetUnusedLines, AreListedOneALineUpToTenThenCounted) {
    EXPECT_EQ(UnusedLinesText({}), "");
    EXPECT_EQ(UnusedLinesText({"a", "b"}), "a\nb");
    std::vector<std::string> many;
    // The letters a to l make 12 lines: ten are listed and the other two counted.
    for (char letter = 'a'; letter <= 'l'; ++letter) many.emplace_back(1, letter);
    EXPECT_EQ(UnusedLinesText(many), "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nand 2 more");
}

}  // namespace
