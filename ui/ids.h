#pragma once

// Identifiers of the main window's tools and page controls. A slider and its value field share
// one identifier, so the handlers treat the pair as one setting; the scan-range controls all
// share ID_SCAN_CONFIG.
enum {
    ID_TOOL_CONNECT = 1000,
    ID_TOOL_LOAD_PRESET = 1001,
    ID_TOOL_SAVE_PRESET = 1002,
    ID_TOOL_ABOUT = 1003,
    ID_TOOL_EXIT = 1004,
    ID_UPDATE_RATE = 1005,
    ID_SCAN_CONFIG = 1006,
    ID_SINF = 1007,
    ID_SINA = 1008,
    ID_PCO = 1009,
    ID_DACREF = 1010,
    ID_GCO = 1011,
    ID_TOOL_RECORD = 1012,
    ID_TOOL_NOISE_MAP = 1020,
    ID_TOOL_AUTOTUNE = 1040,
    ID_TOOL_STRIP_CHART = 1016,
};
