#pragma once

// The application's name and version, as the main window's title and the About dialog show them.
inline constexpr const char* kApplicationName = "TQ3620 Evaluation GUI";
inline constexpr const char* kApplicationVersion = "1.1";
