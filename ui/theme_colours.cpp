/*
 * Lightens or darkens colours until they stand out enough from a background. Luminance gives a
 * colour's brightness, ColourContrast turns two of them into a ratio, and ReadableAccent and
 * ReadableToolIcon mix a colour in growing steps with white or black until the ratio suffices, the
 * first for one colour, the second pixel by pixel.
 */
#include "ui/theme_colours.h"

#include <algorithm>
#include <cmath>

#include <wx/image.h>

#include "resources/resources.h"

namespace {

constexpr double kReadable = 4.5;
// Graphical objects need less contrast than text.
constexpr double kVisibleIcon = 3.0;

double Luminance(const wxColour& c) {
    const auto linear = [](unsigned char channel) {
        const double v = channel / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.Red()) + 0.7152 * linear(c.Green()) + 0.0722 * linear(c.Blue());
}

unsigned char Mix(unsigned char from, unsigned char to, int percent) {
    // Adding 50 before dividing rounds to the nearest value: 0 mixed 10 per cent toward 255 gives
    // (2550 + 50) / 100 = 26.
    return static_cast<unsigned char>((from * (100 - percent) + to * percent + 50) / 100);
}

}  // namespace

double ColourContrast(const wxColour& a, const wxColour& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

wxColour ReadableAccent(const wxColour& wanted, const wxColour& background) {
    // At a luminance of 0.18 white still reaches 1.05 / 0.23, about 4.57, and black 0.23 / 0.05 =
    // 4.6, so on either side of this limit the chosen direction can pass 4.5.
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

wxBitmapBundle ReadableToolIcon(const wxString& name, const wxSize& size, const wxColour& background) {
    const wxBitmap bitmap = ResourceBundle(name, size).GetBitmap(size);
    if (!bitmap.IsOk()) return wxBitmapBundle();
    wxImage image = bitmap.ConvertToImage();
    // GetAlpha below needs an alpha channel; InitAlpha makes one, from the mask if the image has
    // one.
    if (!image.HasAlpha()) image.InitAlpha();
    const unsigned char toward = Luminance(background) < 0.18 ? 255 : 0;
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            if (image.GetAlpha(x, y) == 0) continue;
            const wxColour pixel(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
            for (int percent = 0; percent <= 100; percent += 10) {
                const wxColour mixed(Mix(pixel.Red(), toward, percent), Mix(pixel.Green(), toward, percent),
                                     Mix(pixel.Blue(), toward, percent));
                // The last step is taken whatever its contrast, so a visible pixel always gets a
                // colour.
                if (percent < 100 && ColourContrast(mixed, background) < kVisibleIcon) continue;
                image.SetRGB(x, y, mixed.Red(), mixed.Green(), mixed.Blue());
                break;
            }
        }
    }
    return wxBitmapBundle(wxBitmap(image));
}
