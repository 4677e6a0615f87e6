#pragma once

// One embedded SVG drawing; the table ends with a null name.
struct EmbeddedResource {
    const char* name;
    const char* svg;
};

extern const EmbeddedResource kEmbeddedResources[];
