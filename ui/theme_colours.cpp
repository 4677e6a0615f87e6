#include "ui/theme_colours.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kReadable = 4.5;

double Luminance(const wxColour& c) {
    const auto linear = [](unsigned char channel) {
        const double v = channel / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.Red()) + 0.7152 * linear(c.Green()) + 0.0722 * linear(c.Blue());
}

unsigned char Mix(unsigned char from, unsigned char to, int percent) {
    return static_cast<unsigned char>((from * (100 - percent) + to * percent + 50) / 100);
}

}  // namespace

double ColourContrast(const wxColour& a, const wxColour& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

wxColour ReadableAccent(const wxColour& wanted, const wxColour& background) {
    const unsigned char toward = Luminance(background) < 0.18 ? 255 : 0;
    // At 100 per cent the mix is white or black, which reaches 4.5 on any background that is
    // clearly dark or light.
    for (int percent = 0; percent <= 100; percent += 5) {
        const wxColour mixed(Mix(wanted.Red(), toward, percent), Mix(wanted.Green(), toward, percent),
                             Mix(wanted.Blue(), toward, percent));
        if (ColourContrast(mixed, background) >= kReadable) return mixed;
    }
    return wxColour(toward, toward, toward);
}
