#pragma once

// What the main window's status bar says, by field: 0 the link to the board, 1 the measurement,
// 2 the baseline in use. The fields are made wide enough for the longest of their texts.
namespace status_text {

inline constexpr const char* kConnectHint = "Press Connect (the plug) to reach the board";
inline constexpr const char* kConnectedViaUsb = "TQ3620 Interface Board connected via USB";
inline constexpr const char* kDisconnected = "TQ3620 Interface Board disconnected";

inline constexpr const char* kStopped = "stopped";
inline constexpr const char* kMeasuring = "measuring";
inline constexpr const char* kNoFrame = "no frame came from the board";
inline constexpr const char* kReadFailed = "reading from the board failed";
inline constexpr const char* kCalibrating = "calibrating: %i of %i frames";
inline constexpr const char* kEmptyScanRange = "empty scan range: Start is after End";

inline constexpr const char* kRecording = "Recording: %llu frames, %s";

inline constexpr const char* kNoBaseline = "no baseline in use";
inline constexpr const char* kCalibrationFinished = "calibration finished: new baseline in use";
inline constexpr const char* kStoppedKeepingBaseline = "calibration stopped: old baseline in use";
inline constexpr const char* kStoppedWithoutBaseline = "calibration stopped: no baseline in use";
inline constexpr const char* kTouched = "panel touched during calibration";
inline constexpr const char* kRecordedWithBaseline = "the recording's baseline in use";
inline constexpr const char* kRecordedWithoutBaseline = "recorded without a baseline";
// The settings sent since the baseline was taken differ from those it was taken with.
inline constexpr const char* kBaselineOtherSettings = "baseline taken with other settings";

// The longest texts of fields 0, 1 and 2 (the counter, "stopped", "measuring" and the shorter
// baseline texts take less room).
inline constexpr const char* kLongestOfField[3][4] = {
    {kConnectHint, kConnectedViaUsb, kDisconnected, "Recording: 99999999 frames, 9999.9 MB"},
    {kNoFrame, "calibrating: 20 of 20 frames", kEmptyScanRange, kReadFailed},
    {kRecordedWithBaseline, kCalibrationFinished, kStoppedKeepingBaseline, kStoppedWithoutBaseline},
};

}  // namespace status_text
