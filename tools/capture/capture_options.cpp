/*
 * Turns the command line into a CaptureOptions and produces the help text. Parser works in two
 * passes: Run splits the arguments into names and values and hands them to Option, which stores
 * them through small typed readers, and Check then tests the combinations once all of them are
 * known. All failures end the same way, with one message in the caller's error string and false
 * handed up through the calls, so the first mistake found is the one reported. The limits come
 * from the control ranges and SweepConfig, which the help text prints from as well.
 */
#include "tools/capture/capture_options.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <string_view>
#include <vector>

#include "core/control_ranges.h"
#include "sim/touch_model.h"
#include "sweep/register_sweep.h"

namespace {

// Longer than any capture anybody waits for, short enough for the clock arithmetic.
constexpr double kMaxSeconds = 1e7;

// The whole text must be the number: from_chars stops at the first character it cannot use, so 12x
// leaves its end pointer short of the text's end and is refused. It also takes no leading blank or
// plus sign, and reports a number too large for the type as an error. With an unsigned type a
// minus sign is refused too.
template <typename Number>
bool ParseWhole(std::string_view text, Number& value) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// As ParseWhole, and the result must be finite as well, because from_chars reads inf and nan as
// valid doubles.
bool ParseDecimal(std::string_view text, double& value) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size() && std::isfinite(value);
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// Reads one command line once: m_next only moves forward, so a second Run on the same object would
// find no arguments left.
class Parser {
public:
    Parser(const std::vector<std::string>& arguments, CaptureOptions& options, std::string& error)
        : m_arguments(arguments), m_options(options), m_error(error) {}

    // Brings the spellings of an option to one form, a name with an optional attached value.
    // --rate=50 becomes --rate with 50 attached, -oout.csv becomes -o with out.csv attached, and a
    // plain -o has nothing attached and so takes the next argument.
    bool Run() {
        while (m_next < m_arguments.size()) {
            // The index moves on before the option is handled, so that Value finds the option's
            // own value at m_next.
            const std::string& argument = m_arguments[m_next++];
            std::string name = argument;
            std::optional<std::string> attached;
            if (argument.starts_with("--")) {
                // The first equals sign alone divides name and value, so --sweep=SINF=0:7 keeps
                // SINF=0:7 whole. An option ending in the sign, such as --rate=, has an empty
                // value attached, which is not the same as none: the next argument is left alone.
                const size_t equals = argument.find('=');
                if (equals != std::string::npos) {
                    name = argument.substr(0, equals);
                    attached = argument.substr(equals + 1);
                }
            } else if (argument != "-o" && argument.starts_with("-o")) {
                name = "-o";
                attached = argument.substr(2);
            }
            if (!Option(name, attached)) return false;
        }
        // Combinations are judged after the last argument, so the order in which options are given
        // does not matter to them.
        return Check();
    }

private:
    // Returns false so that a caller can leave with return Fail(...) and pass the mistake up in
    // one statement.
    bool Fail(const std::string& message) {
        m_error = message;
        return false;
    }

    // The option's value: attached with "=" or the next argument.
    bool Value(const std::string& name, std::optional<std::string>& attached, std::string& value) {
        if (attached) {
            value = *attached;
            attached.reset();
            return true;
        }
        if (m_next >= m_arguments.size()) return Fail(name + " needs a value");
        // The next argument is the value even if it looks like an option: --frames --trace takes
        // --trace as the number of frames and is refused for that, not for a missing value.
        value = m_arguments[m_next++];
        return true;
    }

    // Parses into a long long, so that a number beyond int is still compared with the limits and
    // refused, and the cast below loses nothing as long as max fits an int. The target stays
    // untouched on a mistake, so an empty one means the option was not given.
    bool WholeInRange(const std::string& name, std::optional<std::string>& attached, long long min, long long max,
                      std::optional<int>& target) {
        std::string text;
        if (!Value(name, attached, text)) return false;
        long long value = 0;
        if (!ParseWhole(text, value) || value < min || value > max) {
            return Fail(name + " takes a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
                        ", not " + Quoted(text));
        }
        target = static_cast<int>(value);
        return true;
    }

    // Has a lower limit only. The upper limits for the frames of a sweep are tested in Check.
    // Negative numbers fail in ParseWhole because the type is unsigned.
    bool Count(const std::string& name, std::optional<std::string>& attached, std::uint64_t min,
               std::optional<std::uint64_t>& target) {
        std::string text;
        if (!Value(name, attached, text)) return false;
        std::uint64_t value = 0;
        if (!ParseWhole(text, value) || value < min) {
            return Fail(name + " takes a whole number of at least " + std::to_string(min) + ", not " + Quoted(text));
        }
        target = value;
        return true;
    }

    // Zero is refused and the maximum itself accepted. The maximum is printed as a whole number,
    // because to_string would give a double six decimals.
    bool Positive(const std::string& name, std::optional<std::string>& attached, double max,
                  std::optional<double>& target) {
        std::string text;
        if (!Value(name, attached, text)) return false;
        double value = 0;
        // The limit is named: a number that merely exceeds it is not wrong in kind.
        if (!ParseDecimal(text, value) || value <= 0 || value > max) {
            return Fail(name + " takes a number greater than 0 and at most " +
                        std::to_string(static_cast<long long>(max)) + ", not " + Quoted(text));
        }
        target = value;
        return true;
    }

    // A value attached to a switch is a mistake, so --trace=1 is refused rather than read as on.
    bool Flag(const std::string& name, const std::optional<std::string>& attached, bool& target) {
        if (attached) return Fail(name + " takes no value");
        target = true;
        return true;
    }

    // Compares the name with the known options in turn and returns what the matching reader
    // returns. An option given twice keeps its last value, except --finger, which refuses a second
    // one. A help or version request does not stop the reading, so a mistake in a later argument
    // is still reported instead.
    bool Option(const std::string& name, std::optional<std::string> attached) {
        CaptureOptions& o = m_options;
        std::string text;
        if (name == "-h" || name == "--help") return Flag(name, attached, o.help);
        if (name == "--version") return Flag(name, attached, o.version);
        if (name == "--simulate") return Flag(name, attached, o.simulate);
        if (name == "--simulate-fast") {
            // The unpaced board is still a simulated one: setting both flags lets the rest of the
            // code ask for simulate alone, as Check does for --finger and --seed.
            o.simulate = true;
            return Flag(name, attached, o.simulateFast);
        }
        if (name == "--interference") return Flag(name, attached, o.interference);
        if (name == "--finger") {
            if (!Value(name, attached, text)) return false;
            return ParseFinger(text);
        }
        if (name == "--sweep") {
            if (!Value(name, attached, text)) return false;
            // Kept as text here and read into ranges by Check. The text itself is needed later,
            // for the report's header and the firmware header's source line.
            o.sweep = text;
            return true;
        }
        if (name == "--auto-tune") return Flag(name, attached, o.autoTune);
        if (name == "--frames-per-step") return Count(name, attached, SweepConfig::kMinFramesPerStep, o.framesPerStep);
        if (name == "--settle-frames") return Count(name, attached, 0, o.settleFrames);
        if (name == "--min-rate") return Positive(name, attached, SweepConfig::kMaxMinRate, o.minRate);
        if (name == "--best-preset") {
            if (!Value(name, attached, text)) return false;
            // An empty name can come from --best-preset= or from an empty argument, and would
            // otherwise fail only after the whole sweep had been measured.
            if (text.empty()) return Fail(name + " needs a file name");
            o.bestPresetPath = text;
            return true;
        }
        if (name == "--best-header") {
            if (!Value(name, attached, text)) return false;
            if (text.empty()) return Fail(name + " needs a file name");
            o.bestHeaderPath = text;
            return true;
        }
        if (name == "--calibrate") return Flag(name, attached, o.calibrate);
        if (name == "--trace") return Flag(name, attached, o.trace);
        if (name == "--seed") {
            std::optional<std::uint64_t> seed;
            if (!Count(name, attached, 0, seed)) return false;
            o.seed = seed;
            return true;
        }
        if (name == "--preset") {
            if (!Value(name, attached, text)) return false;
            o.presetPath = text;
            return true;
        }
        if (name == "--pwri") return WholeInRange(name, attached, kPwriChoice.min, kPwriChoice.max, o.pwri);
        if (name == "--wait-row") return WholeInRange(name, attached, kWaitTimeField.min, kWaitTimeField.max, o.waitRow);
        if (name == "--wait-col") return WholeInRange(name, attached, kWaitTimeField.min, kWaitTimeField.max, o.waitCol);
        if (name == "--rate") {
            return WholeInRange(name, attached, kUpdateRateSlider.min, kUpdateRateSlider.max, o.rateMs);
        }
        if (name == "--frames") return Count(name, attached, 1, o.frames);
        if (name == "--seconds") return Positive(name, attached, kMaxSeconds, o.seconds);
        // At least two frames, since a spread between frames needs more than one.
        if (name == "--noise") return Count(name, attached, 2, o.noiseFrames);
        if (name == "--signal-delta") return Positive(name, attached, 1e9, o.signalDelta);
        if (name == "-o" || name == "--output") {
            if (!Value(name, attached, text)) return false;
            if (text.empty()) return Fail(name + " needs a file name");
            o.outputPath = text;
            return true;
        }
        if (name == "--format") {
            if (!Value(name, attached, text)) return false;
            if (text == "csv") {
                o.format = CaptureFormat::Csv;
            } else if (text == "jsonl") {
                o.format = CaptureFormat::JsonLines;
            } else {
                return Fail("--format takes csv or jsonl, not " + Quoted(text));
            }
            return true;
        }
        // No option matched. A leading dash tells a misspelt option from a stray word, and both
        // are refused because the program takes no arguments outside its options.
        if (name.starts_with("-")) return Fail("unknown option " + Quoted(name));
        return Fail("unexpected argument " + Quoted(name));
    }

    // "off", "ask", or "ROW,COL" or "ROW,COL,STRENGTH".
    bool ParseFinger(const std::string& text) {
        const std::string mistake =
            "--finger takes off, ask, or ROW,COL[,STRENGTH] with ROW and COL 0..9 and STRENGTH 0..1, not " + Quoted(text);
        // The three forms exclude each other, and any of them already stored means an earlier
        // --finger. A repeat is refused even if it says the same.
        if (m_options.finger || m_options.fingerOff || m_options.fingerAsks) return Fail("--finger is given more than once");
        if (text == "off") {
            m_options.fingerOff = true;
            return true;
        }
        if (text == "ask") {
            m_options.fingerAsks = true;
            return true;
        }
        std::vector<std::string_view> parts;
        std::string_view rest = text;
        // Splits at the commas and keeps empty parts, so 4,,1 gives three parts and fails on the
        // empty column. Without a further comma, find returns npos and substr takes all that is
        // left as the last part.
        for (;;) {
            const size_t comma = rest.find(',');
            parts.push_back(rest.substr(0, comma));
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
        // Starts at full pressure, which stays when no third part is given: 2,7 holds row 2,
        // column 7 at 1.0.
        HeldFinger finger;
        // The number of parts is tested first, as the indexing after it relies on at least two of
        // them.
        if (parts.size() < 2 || parts.size() > 3 || !ParseWhole(parts[0], finger.row) || !ParseWhole(parts[1], finger.col) ||
            finger.row < 0 || finger.row > 9 || finger.col < 0 || finger.col > 9) {
            return Fail(mistake);
        }
        if (parts.size() == 3 && (!ParseDecimal(parts[2], finger.strength) || finger.strength < 0 || finger.strength > 1)) {
            return Fail(mistake);
        }
        m_options.finger = finger;
        return true;
    }

    // Tests how the options fit together, from the sweep rules to the rules for the simulated
    // board. The order counts: a later test may rely on an earlier one having returned, and the
    // first that fails gives the message.
    bool Check() {
        const CaptureOptions& o = m_options;
        // A request for help or the version is met whatever else is combined with it, since
        // nothing will be measured.
        if (o.help || o.version) return true;
        const bool sweeping = o.sweep || o.autoTune;
        if (o.sweep && o.autoTune) return Fail("--sweep and --auto-tune exclude each other");
        // ParseSweepRanges has already put its own message into m_error, so this returns false
        // directly; Fail would overwrite it.
        if (o.sweep && !ParseSweepRanges(*o.sweep, m_options.sweepRanges, m_error)) return false;
        if (sweeping && (o.frames || o.seconds || o.noiseFrames)) {
            return Fail("a sweep measures its own frames: leave out --frames, --seconds and --noise");
        }
        // The options that shape a sweep are refused outside one rather than ignored, so nobody
        // waits for a preset file that would never be written.
        if (!sweeping && (o.framesPerStep || o.settleFrames || o.minRate || o.bestPresetPath || o.bestHeaderPath)) {
            return Fail(
                "--frames-per-step, --settle-frames, --min-rate, --best-preset and --best-header belong to --sweep or "
                "--auto-tune");
        }
        if (o.autoTune && !o.bestPresetPath && !o.bestHeaderPath) {
            return Fail("--auto-tune needs --best-preset FILE or --best-header FILE");
        }
        // No test for presence is needed: an empty optional compares less than any value, so an
        // option not given passes here and in the next test.
        if (o.framesPerStep > SweepConfig::kMaxFramesPerStep) {
            return Fail("--frames-per-step takes at most " + std::to_string(SweepConfig::kMaxFramesPerStep));
        }
        if (o.settleFrames > SweepConfig::kMaxSettleFrames) {
            return Fail("--settle-frames takes at most " + std::to_string(SweepConfig::kMaxSettleFrames));
        }
        // Csv is also the default, so this refuses --format jsonl while an explicit --format csv
        // passes.
        if (sweeping && o.format != CaptureFormat::Csv) return Fail("a sweep writes CSV only");
        // With the finger off there is nothing to measure a signal from, unless the signal is
        // given as a number.
        if (sweeping && o.fingerOff && !o.signalDelta) {
            return Fail("a sweep needs a touch: leave out --finger off or give --signal-delta");
        }
        if (o.fingerAsks && !sweeping) return Fail("--finger ask belongs to --sweep or --auto-tune");
        if (o.fingerAsks && o.signalDelta) return Fail("--finger ask needs no --signal-delta: the touch gives the signal");
        if (o.signalDelta && sweeping) {
            // A signal given once is the same number at every setting: settings that change the
            // real signal would be ranked by their noise alone.
            std::string changing;
            if (o.autoTune) {
                std::vector<SweepRange> searched;
                // The auto-tune has no ranges on the command line, so the ranges of all its stages
                // are gathered and judged in the same way as those of --sweep. Default registers
                // serve as the base, because the preset file is not read until the capture runs.
                for (const AutoTuneStage& stage : AutoTuneStages(RegisterSet{}, SweepConfig{}.framesPerStep)) {
                    searched.insert(searched.end(), stage.ranges.begin(), stage.ranges.end());
                }
                changing = SignalChangingRegisters(searched);
            } else {
                changing = SignalChangingRegisters(m_options.sweepRanges);
            }
            if (!changing.empty()) {
                return Fail("--signal-delta cannot rank settings that change the signal: " + changing +
                            (o.autoTune ? " are searched by --auto-tune" : " swept") + "; measure a touch instead");
            }
        }
        // --simulate-fast satisfies this too, as it sets simulate.
        if ((o.finger || o.fingerOff || o.fingerAsks || o.interference) && !o.simulate) {
            return Fail("--finger and --interference belong to --simulate");
        }
        // A sweep combined with any of the three has been refused above, so this concerns plain
        // captures.
        if (o.noiseFrames && (o.frames || o.seconds)) {
            return Fail("--noise takes its own number of frames: leave out --frames and --seconds");
        }
        if (o.signalDelta && !o.noiseFrames && !sweeping) return Fail("--signal-delta belongs to --noise, --sweep or --auto-tune");
        if (o.seed && !o.simulate) return Fail("--seed belongs to --simulate");
        return true;
    }

    const std::vector<std::string>& m_arguments;
    CaptureOptions& m_options;
    std::string& m_error;
    // Index of the first argument not yet taken. Run moves it past an option's name and Value past
    // a separate value.
    size_t m_next = 0;
};

}  // namespace

bool ParseCaptureOptions(const std::vector<std::string>& arguments, CaptureOptions& options, std::string& error) {
    // Clears whatever the caller's object held, so options not given have their defaults. After a
    // mistake it holds what had been read up to that point and should not be used.
    options = CaptureOptions{};
    return Parser(arguments, options, error).Run();
}

// Builds the text from raw string pieces with the current limits and defaults set between them, so
// a changed limit shows in the help without an edit here.
std::string CaptureUsage() {
    // The ranges and defaults come from where the programs take them.
    const RegisterSet defaults;
    const SweepConfig sweepDefaults;
    const auto range = [](const ControlRange& limits) { return std::to_string(limits.min) + ".." + std::to_string(limits.max); };
    // The least frame rate is cast to int before it is passed in, as to_string would print a
    // double with six decimals.
    const auto number = [](auto value) { return std::to_string(value); };
    // A piece ends at a closing parenthesis followed by a quote. The parenthesis that begins many
    // of the later pieces has no quote after it and is printed: it closes the one opened before
    // default.
    return R"(Usage: tq3620-capture [OPTION]...
Record the frames of the TQ3620 Interface Board, or measure their noise, without the GUI.
Measures as the application does: the same reports, processing and touch location.

Board and settings:
      --simulate         use the simulated board instead of the kit, paced as the kit
                           is (the frame time follows the wait settings)
      --simulate-fast    the simulated board unpaced: each frame comes at once, so the
                           same seed gives the same session whatever the machine
      --seed N           seed of the simulated board (default )" + number(TouchMatrixModel::kDefaultSeed) + R"()
      --finger off       the simulated board's finger script switched off
      --finger ask       a sweep's simulated finger follows your answers at its prompts,
                           as the kit's panel does
      --finger ROW,COL[,STRENGTH]
                         a simulated finger held on that cell (0..9 as the windows number
                           them) at that pressure (0..1, default 1)
      --interference     switch on the simulated board's interfering source (noise at
                           SINF 6 and, strongly, at SINF 7)
      --preset FILE      apply a preset file, as Load Preset does (calibrate=1 in it
                           calibrates as --calibrate does)
      --pwri 0|1         power mode (default )" + number(defaults.PWRI) + R"()
      --wait-row N       wait before each row, 10 us steps, )" + range(kWaitTimeField) + R"( (default )" + number(defaults.WAITROW) + R"()
      --wait-col N       wait before each cell, 10 us steps, )" + range(kWaitTimeField) + R"( (default )" + number(defaults.WAITCOL) + R"()
      --rate MS          update rate in milliseconds, )" + range(kUpdateRateSlider) + R"( (default )" + number(defaults.updateRate) + R"()
      --calibrate        take the 20-frame baseline before capturing

What to capture (without --frames, --seconds or --noise: until Ctrl-C):
      --frames N         capture N frames
      --seconds S        capture for S seconds from the first frame
      --noise N          capture N frames (at least 2) and print per cell the mean,
                           the standard deviation and the peak-to-peak noise
      --signal-delta D   with --noise, also the signal-to-noise ratio D / peak-to-peak,
                           and in dB

Sweeps (instead of capturing frames; one CSV row per setting, stating its definitions):
      --sweep RANGES     measure every combination of the registers' ranges, RANGES being
                           NAME=FROM:TO[:STEP] items separated by commas, NAME one of
                           SINF, SINA, PCO, DACREF, GCO, PWRI, WAITROW, WAITCOL
      --auto-tune        search for the best setting: SINF with a coarse PCO, then PCO
                           finer, GCO with DACREF, SINA, WAITCOL, WAITROW, PWRI, each
                           stage around the best so far (about 140 settings)
      --frames-per-step N  untouched frames per setting, and as many touched (default )" + number(sweepDefaults.framesPerStep) + R"()
      --settle-frames N  frames dropped after each change of settings or touch (default )" + number(sweepDefaults.settleFrames) + R"()
      --min-rate HZ      least board frame rate a setting must reach to rank first
                           (default )" + number(static_cast<int>(sweepDefaults.minRate)) + R"(: every rate qualifies)
      --best-preset FILE write the best setting as a preset (--auto-tune needs it or
                           --best-header)
      --best-header FILE write the best setting as a C header for the product's firmware
      --signal-delta D   take D counts as the signal instead of measuring a touch (not
                           with SINF, SINA, PCO or GCO swept, nor --auto-tune)
  The touch: the simulated board holds a finger (--finger ROW,COL[,STRENGTH], default
  4,4); with the kit, or --finger ask, you are asked once to touch and hold a cell while
  every setting is measured touched, and once to lift (once each per auto-tune stage).

Output:
  -o, --output FILE      write to FILE instead of standard output
      --format csv|jsonl CSV (default) or JSON Lines
      --trace            write every report sent and received to standard error
  -h, --help             show this help and exit
      --version          show the version and exit

Every frame the board delivered is in the output; frames known to be lost are counted
(column missed_before, and the end line). A progress bar shows on standard error when
it is a terminal. Ctrl-C, SIGTERM and SIGHUP end the capture with the output complete to
the last frame and its end line; a closed output pipe ends it with status 1.

Exit status:
  0  done (also a capture without limit ended by Ctrl-C, SIGTERM or SIGHUP)
  1  the output could not be written
  2  wrong usage (also a bad --sweep range), or the preset file cannot be read or holds no
     preset entry
  3  no board found
  4  the board is there but may not be opened (udev rule 70-tq3620-eval.rules)
  5  the board was unplugged
  6  no frame came from the board within the read time limit, three times in a row
  7  nobody answered a sweep's prompt: standard input ended, or 300 s passed
  130  interrupted by Ctrl-C before the capture was complete (129 by SIGHUP,
       143 by SIGTERM); the output is whole, with its end line

Examples:
  tq3620-capture --calibrate --frames 1000 -o capture.csv
  tq3620-capture --noise 500 --signal-delta 60
  tq3620-capture --simulate --seed 7 --seconds 10 --format jsonl -o demo.jsonl
  tq3620-capture --simulate --sweep 'SINF=0:7,GCO=0:7:1' --frames-per-step 64 --min-rate 100 -o sweep.csv --best-preset best.txt
  tq3620-capture --simulate --interference --auto-tune --min-rate 100 --best-preset best.txt
)";
}
