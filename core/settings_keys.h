#pragma once

// The names under which preset files and capture files keep the settings, so that the settings of
// a capture or a sweep can be loaded as a preset.
namespace settings_key {

// The scan range, the analogue settings and the processing parameters: every preset holds them.
inline constexpr const char* kColStart = "Value_COLSTART";
inline constexpr const char* kRowStart = "Value_ROWSTART";
inline constexpr const char* kColEnd = "Value_COLEND";
inline constexpr const char* kRowEnd = "Value_ROWEND";
inline constexpr const char* kSinf = "Value_SINF";
inline constexpr const char* kSina = "Value_SINA";
inline constexpr const char* kPco = "Value_PCO";
inline constexpr const char* kDacref = "Value_DACREF";
inline constexpr const char* kGco = "Value_GCO";
inline constexpr const char* kThreshold = "thresh";
inline constexpr const char* kStretch = "stretch";
inline constexpr const char* kFilter = "filt";

// The settings that a preset holds only when a capture or a sweep saved them.
inline constexpr const char* kWaitCol = "WAITCOL";
inline constexpr const char* kWaitRow = "WAITROW";
inline constexpr const char* kPwri = "PWRI";
inline constexpr const char* kUpdateRate = "updateRate";

}  // namespace settings_key
