/*
 * Draws the noise of each matrix cell as a coloured, numbered grid in a window, with summary
 * lines, a clipboard copy and a CSV file. Display updates read new frames from the history into
 * m_noise; then ShowNoise takes its cells, has BuildNoiseMap turn them into a picture, and
 * rewrites the text lines. ShowPicture compares that picture with m_picture and invalidates only
 * what differs, using the m_layout that the last paint stored. Handlers that change m_noise call
 * ShowNoise afterwards, because copying and saving work from the m_picture and m_cells it leaves
 * behind.
 */
#include "views/noise_map.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include <wx/clipbrd.h>
#include <wx/datetime.h>
#include <wx/dcbuffer.h>
#include <wx/filedlg.h>
#include <wx/file.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>

#include "resources/resources.h"
#include "ui/theme_colours.h"

namespace {

// The layout and the label drawing both build on this margin, so changing it moves the grid, the
// labels and the legend together.
constexpr int kMargin = 8;
constexpr int kLegendBarWidth = 16;
// The worst cell's ring: black outside, white inside, so that it shows on every colour.
constexpr int kWorstRingOuter = 2;
constexpr int kWorstRingInner = 1;
// Below this size the numbers give up decimals instead of shrinking. A number without decimals
// that is still too wide is drawn at this size and runs over its cell's text room.
constexpr int kSmallestFontPoints = 6;

// One fixed point of the colour scale. The stops must rise strictly in at and run from 0 to 1,
// since NoiseScaleColour takes the first stop not below its input and divides by the distance
// between neighbours.
struct ScaleStop {
    double at;
    unsigned char red;
    unsigned char green;
    unsigned char blue;
};
// Blue through pale blue, pale yellow and orange to red: the order of a cool-to-hot map that
// reads alike for most colour-blind viewers. The ends are dark enough for white numbers to stand
// out well from them.
constexpr ScaleStop kScale[] = {
    {0.00, 0x21, 0x66, 0xac}, {0.25, 0xab, 0xd9, 0xe9}, {0.50, 0xff, 0xff, 0xbf},
    {0.75, 0xfd, 0xae, 0x61}, {1.00, 0xb2, 0x18, 0x2b},
};

// Linear step between two colour channels. The subtraction is done in int, so a falling channel
// works too: from 33 to 171 at part 0.5 gives 102, and from 171 to 33 gives 102 as well.
unsigned char Between(unsigned char from, unsigned char to, double part) {
    return static_cast<unsigned char>(std::lround(from + (to - from) * part));
}

wxColour StopColour(const ScaleStop& stop) { return wxColour(stop.red, stop.green, stop.blue); }

bool InMatrix(int row, int col) { return row >= 0 && row < kMatrixSize && col >= 0 && col < kMatrixSize; }

wxString Cell(int row, int col) { return wxString::Format("row %d, col %d", row, col); }

wxString QuantityName(NoiseQuantity quantity) {
    switch (quantity) {
        case NoiseQuantity::PeakToPeak: return "peak-to-peak";
        case NoiseQuantity::StandardDeviation: return "standard deviation";
        case NoiseQuantity::Snr: return "SNR";
    }
    return wxEmptyString;
}

wxString LegendCaption(NoiseQuantity quantity) {
    switch (quantity) {
        case NoiseQuantity::PeakToPeak: return "p2p";
        case NoiseQuantity::StandardDeviation: return "std";
        case NoiseQuantity::Snr: return "SNR";
    }
    return wxEmptyString;
}

// A filled frame of the given thickness just inside the rectangle.
void Ring(wxDC& dc, const wxRect& rect, int thickness, const wxColour& colour) {
    // Four filled bars are drawn rather than an outline with a thick pen, which would straddle the
    // edge. GetBottom is the last row inside the rectangle, hence the + 1: with y 10, height 20
    // and thickness 2 the bottom bar starts at 28 and covers rows 28 and 29.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colour));
    dc.DrawRectangle(rect.x, rect.y, rect.width, thickness);
    dc.DrawRectangle(rect.x, rect.GetBottom() + 1 - thickness, rect.width, thickness);
    dc.DrawRectangle(rect.x, rect.y, thickness, rect.height);
    dc.DrawRectangle(rect.GetRight() + 1 - thickness, rect.y, thickness, rect.height);
}

// The widths of the characters of the map's numbers in the device context's font, each measured
// once: asking the toolkit for every number's extent cost more than drawing it. The digits of the
// interface fonts are all of one width and do not kern, so a number's width is its characters'.
class TextWidths {
public:
    // The cached widths belong to the font selected in the device context now, so an object must
    // be created after SetFont and dropped when the font changes. A width of -1 marks a character
    // not measured yet.
    explicit TextWidths(const wxDC& dc) : m_dc(dc), m_height(dc.GetTextExtent("0").y) { m_widths.fill(-1); }

    int Of(const wxString& text) {
        int width = 0;
        for (const wxUniChar character : text) {
            const auto code = static_cast<std::size_t>(character.GetValue());
            // The table covers character codes 0 to 127 only. One character beyond it sends the
            // whole text to the toolkit, and the sum gathered so far is discarded.
            if (code >= m_widths.size()) return m_dc.GetTextExtent(text).x;
            if (m_widths[code] < 0) m_widths[code] = m_dc.GetTextExtent(wxString(character)).x;
            width += m_widths[code];
        }
        return width;
    }
    int Height() const { return m_height; }

private:
    const wxDC& m_dc;
    int m_height;
    std::array<int, 128> m_widths{};
};

void DrawCentred(wxDC& dc, TextWidths& widths, const wxString& text, const wxRect& rect) {
    dc.DrawText(text, rect.x + (rect.width - widths.Of(text)) / 2, rect.y + (rect.height - widths.Height()) / 2);
}

}  // namespace

// The decimals a cell's number starts with; NoiseCellLetteringFor may take some away.
// NoiseCellText has the same numbers written out, so a change here needs the same change there.
int NoiseCellDecimals(NoiseQuantity quantity) {
    switch (quantity) {
        case NoiseQuantity::PeakToPeak: return 0;
        case NoiseQuantity::StandardDeviation: return 2;
        case NoiseQuantity::Snr: return 1;
    }
    return 0;
}

// Takes off, on both sides, the 1 pixel gap between cells and both parts of the worst cell's ring:
// a 40 pixel cell leaves 40 - 2 * 4 = 32. Each cell gives up this room, ringed or not, so the font
// need not change when the ring moves. Cells of 8 pixels or less leave 0.
int NoiseCellTextRoom(int cell) { return std::max(0, cell - 2 * (1 + kWorstRingOuter + kWorstRingInner)); }

// Picks one font and one number of decimals for the whole grid, from the widest number in the scan
// range. The device context is left with the last font tried, so the caller has to select the
// returned one before drawing.
NoiseCellLettering NoiseCellLetteringFor(wxDC& dc, const NoiseMapPicture& picture, int cell) {
    const wxFont bold = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Bold();
    const int room = NoiseCellTextRoom(cell);
    // The widest number in the font at the size, with the decimals.
    const auto widest = [&](double points, int decimals) {
        wxFont font = bold;
        font.SetFractionalPointSize(points);
        dc.SetFont(font);
        // Created anew for every trial size, after SetFont, since the widths it keeps are those of
        // one font.
        TextWidths widths(dc);
        int width = 0;
        for (int row = picture.range.firstRow; row < picture.range.endRow; ++row) {
            for (int col = picture.range.firstCol; col < picture.range.endCol; ++col) {
                const std::optional<double>& value = picture.values[row][col];
                if (value) width = std::max(width, widths.Of(wxString::FromCDouble(*value, decimals)));
            }
        }
        return width;
    };
    // Each round tries one number of decimals, from the full count downwards. The loop ends at 0
    // decimals at the latest, because the continue below needs decimals above 0.
    for (int decimals = NoiseCellDecimals(picture.quantity);; --decimals) {
        // The font's width follows its size nearly in proportion: start there, then step down
        // until the numbers fit.
        const double full = bold.GetFractionalPointSize();
        const int fullWidth = widest(full, decimals);
        // Rounds the proportional guess down to half a point: a 12 point font, a widest number of
        // 40 pixels and room for 32 give floor(2 * 12 * 32 / 40) / 2 = floor(19.2) / 2 = 9.5.
        // Without values the width is 0 and the full size stays.
        double points = fullWidth > room && fullWidth > 0 ? std::floor(2 * full * room / fullWidth) / 2 : full;
        points = std::max<double>(points, kSmallestFontPoints);
        while (points > kSmallestFontPoints && widest(points, decimals) > room) points -= 0.5;
        points = std::max<double>(points, kSmallestFontPoints);
        // Even the smallest font too wide: the numbers lose a decimal, rounded.
        if (decimals > 0 && widest(points, decimals) > room) continue;
        wxFont font = bold;
        font.SetFractionalPointSize(points);
        return {font, decimals};
    }
}

namespace {

void PaintLegend(wxDC& dc, TextWidths& widths, const NoiseMapPicture& picture, const NoiseMapLayout& layout,
                 bool hasValues, const wxColour& text) {
    const wxRect& bar = layout.legend;
    if (bar.height <= 0) return;
    // The bar runs from the scale's top value at its top to 0 at its bottom; the colours follow
    // the badness of those values.
    const bool bestAtTop = picture.quantity == NoiseQuantity::Snr;
    // Five stops make four gradient segments, so a stop added to kScale is picked up here without
    // further change.
    const int segments = static_cast<int>(std::size(kScale)) - 1;
    for (int i = 0; i < segments; ++i) {
        // Both edges come from the same formula, so neighbouring segments meet without a gap
        // whatever the rounding: a bar 10 pixels high is cut at 0, 2, 5, 7 and 10.
        const int from = bar.y + bar.height * i / segments;
        const int to = bar.y + bar.height * (i + 1) / segments;
        // Segments are counted from the top of the bar. For SNR the top is the best value, so
        // segment 0 runs from stop 0 down to stop 1; for the other quantities it runs from stop 4
        // down to stop 3.
        const ScaleStop& upper = bestAtTop ? kScale[i] : kScale[segments - i];
        const ScaleStop& lower = bestAtTop ? kScale[i + 1] : kScale[segments - i - 1];
        dc.GradientFillLinear(wxRect(bar.x, from, bar.width, to - from), StopColour(lower), StopColour(upper), wxUP);
    }
    dc.SetTextForeground(text);
    dc.DrawText(LegendCaption(picture.quantity), bar.x, bar.y - widths.Height() - 2);
    // Without a value in any cell the top of the scale measures nothing, so the bar keeps its
    // caption but gets no numbers.
    if (!hasValues) return;
    const double top = picture.scaleTop;
    // Peak-to-peak values are whole numbers but half of the top need not be: a top of 25 is
    // labelled 12.5 in the middle, a top of 24 is labelled 12. The other quantities already have
    // decimals in NoiseCellText.
    const wxString labels[] = {NoiseCellText(picture.quantity, top),
                               picture.quantity == NoiseQuantity::PeakToPeak
                                   ? wxString::FromCDouble(top / 2, std::floor(top / 2) == top / 2 ? 0 : 1)
                                   : NoiseCellText(picture.quantity, top / 2),
                               NoiseCellText(picture.quantity, 0.0)};
    const int ys[] = {bar.y, bar.y + bar.height / 2, bar.GetBottom()};
    for (int i = 0; i < 3; ++i) dc.DrawText(labels[i], bar.GetRight() + 1 + 6, ys[i] - widths.Height() / 2);
}

wxString Definitions() {
    // The definitions of p2p, std and SNR come from the same constants that SaveCsv writes, so the
    // window and a saved file word them alike.
    return wxString("Every number is over the raw values of the frames counted: the newest frames measured with "
                    "the settings in use, whose scan range it covers; a change of the settings starts again.\n") +
           "p2p: " + kCellP2pDefinition + ".\n" + "std: " + kCellStdDefinition +
           "; the population form, not the sample form.\n" + "SNR: " + kCellSnrDefinition +
           ". The worst SNR is the least over the cells of the scan range; the median is their middle value.\n" +
           wxString::Format("Measured signal: the largest change, over the cells of the scan range, of a cell's mean "
                            "raw value over %d frames with a touch against its mean over the frames counted when "
                            "the button was pressed.\n",
                            RecentNoise::kSignalFrames) +
           "A frame has a touch when touch location finds one in its display values, processed with its own "
           "threshold and a baseline; without a baseline no touch is looked for and every frame counts.";
}

// The most characters a cell's number has: a longer number may need a smaller font in every cell.
std::size_t LongestText(const NoiseMapPicture& picture) {
    // Counts the text with its full decimals, even when the cells show fewer. ShowPicture uses it
    // to notice that the common font may change; an empty map gives 0, so the first values also
    // count as a change.
    std::size_t longest = 0;
    for (int row = 0; row < kMatrixSize; ++row) {
        for (int col = 0; col < kMatrixSize; ++col) {
            const std::optional<double>& value = picture.values[row][col];
            if (value) longest = std::max(longest, NoiseCellText(picture.quantity, *value).length());
        }
    }
    return longest;
}

wxString AskCsvPath(wxWindow* parent, const wxString& proposedName) {
    wxFileDialog dialog(parent, "Save Noise Map", ".", proposedName, "CSV files (*.csv)|*.csv|All files|*",
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    // An empty path stands for a cancelled dialog, and OnSaveCsv then does nothing.
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
}

}  // namespace

// Places the cell statistics in the matrix and finds the worst cell and the top of the colour
// scale. Peak-to-peak values of 3, 7 and 7 give a scale top of 7 and make the second cell the
// worst, since a tie keeps the cell that came first.
NoiseMapPicture BuildNoiseMap(const std::vector<CellStatistics::Cell>& cells, const CellRange& range,
                              NoiseQuantity quantity, std::optional<double> signal) {
    NoiseMapPicture picture;
    picture.quantity = quantity;
    picture.range = range;
    // SNR needs a signal to divide up; without one the picture keeps its range but has no values
    // and no worst cell. This return is also what allows the signal to be dereferenced in the
    // loop.
    if (quantity == NoiseQuantity::Snr && !signal) return picture;
    double largest = 0.0;
    std::optional<double> worst;
    for (const CellStatistics::Cell& cell : cells) {
        // The row and column index the picture's array directly, so a cell outside the matrix is
        // passed over before it can write out of bounds.
        if (!InMatrix(cell.row, cell.col)) continue;
        double value = 0.0;
        switch (quantity) {
            case NoiseQuantity::PeakToPeak: value = cell.peakToPeak; break;
            case NoiseQuantity::StandardDeviation: value = cell.standardDeviation; break;
            case NoiseQuantity::Snr: value = CellSnr(*signal, cell.peakToPeak); break;
        }
        picture.values[cell.row][cell.col] = value;
        largest = std::max(largest, value);
        // For SNR a small value is bad, for the other quantities a large one. The worst row and
        // column are set only together with a value in that cell, which ShowNoise relies on when
        // it dereferences it.
        if (!worst || (quantity == NoiseQuantity::Snr ? value < *worst : value > *worst)) {
            worst = value;
            picture.worstRow = cell.row;
            picture.worstCol = cell.col;
        }
    }
    // When every value is 0 the top becomes 1, so that the scale keeps a length and the legend
    // does not run from 0 to 0.
    picture.scaleTop = largest > 0.0 ? largest : 1.0;
    return picture;
}

// The full-precision text for the clipboard, the legend and the summary lines; a narrow grid cell
// may show fewer decimals. A standard deviation of 12.346 reads 12.35 here, while its cell may
// read 12.3. The decimal separator is a point in every locale.
wxString NoiseCellText(NoiseQuantity quantity, double value) {
    switch (quantity) {
        case NoiseQuantity::PeakToPeak: return wxString::FromCDouble(value, 0);
        case NoiseQuantity::StandardDeviation: return wxString::FromCDouble(value, 2);
        case NoiseQuantity::Snr: return wxString::FromCDouble(value, 1);
    }
    return wxEmptyString;
}

// One line for each row of the scan range, with tabs between the columns and no headings. A cell
// without a value leaves its place empty but keeps its tab, so later columns stay aligned: a
// missing value followed by 7 gives a tab and then 7.
wxString NoiseMapText(const NoiseMapPicture& picture) {
    wxString text;
    for (int row = picture.range.firstRow; row < picture.range.endRow; ++row) {
        for (int col = picture.range.firstCol; col < picture.range.endCol; ++col) {
            if (col > picture.range.firstCol) text += '\t';
            const std::optional<double>& value = picture.values[row][col];
            if (value) text += NoiseCellText(picture.quantity, *value);
        }
        text += '\n';
    }
    return text;
}

// Maps a value to 0 (best) through 1 (worst) as a share of the scale's top. With a top of 40 a
// value of 30 gives 0.75, but for SNR, where high is good, 1 - 0.75 = 0.25.
double NoiseBadness(const NoiseMapPicture& picture, double value) {
    const double part = picture.scaleTop > 0.0 ? std::clamp(value / picture.scaleTop, 0.0, 1.0) : 0.0;
    return picture.quantity == NoiseQuantity::Snr ? 1.0 - part : part;
}

wxColour NoiseScaleColour(double badness) {
    // An input that is not finite takes the worst colour. A NaN would pass through the clamp,
    // compare false with the stops and end up in the rounding to a channel value.
    const double at = std::isfinite(badness) ? std::clamp(badness, 0.0, 1.0) : 1.0;
    for (std::size_t i = 1; i < std::size(kScale); ++i) {
        if (at > kScale[i].at) continue;
        const ScaleStop& low = kScale[i - 1];
        const ScaleStop& high = kScale[i];
        // For a badness of 0.6 the stops at 0.50 and 0.75 apply and the part is 0.1 / 0.25 = 0.4,
        // so green falls from 255 towards 174 and becomes 223.
        const double part = (at - low.at) / (high.at - low.at);
        return wxColour(Between(low.red, high.red, part), Between(low.green, high.green, part),
                        Between(low.blue, high.blue, part));
    }
    return StopColour(kScale[std::size(kScale) - 1]);
}

wxColour NoiseTextColour(const wxColour& cell) {
    const wxColour black(0, 0, 0);
    const wxColour white(255, 255, 255);
    // Takes whichever of black and white contrasts more with the cell's fill; equal contrast goes
    // to black.
    return ColourContrast(black, cell) >= ColourContrast(white, cell) ? black : white;
}

// Measures with the font selected in the device context, so the label font must be set before the
// call. The widest legend number is allowed for as 0000.00, which keeps the grid from shifting as
// the values change.
NoiseMapLayout LayOutNoiseMap(const wxSize& area, const wxDC& dc) {
    TextWidths widths(dc);
    const int rowLabels = widths.Of("00") + 2 * kMargin;
    const int colLabels = widths.Height() + kMargin;
    const int legend = 2 * kMargin + kLegendBarWidth + 6 + widths.Of("0000.00");
    NoiseMapLayout layout;
    const int across = (area.x - kMargin - rowLabels - legend) / kMatrixSize;
    const int down = (area.y - 2 * kMargin - colLabels) / kMatrixSize;
    // Cells are square: room for 43 pixels across and 51 down gives 43. In a window too small for
    // the grid the cell stays at 1 pixel rather than 0 or less, and the picture runs past the
    // edge.
    layout.cell = std::max(1, std::min(across, down));
    layout.origin = wxPoint(kMargin + rowLabels, kMargin + colLabels);
    // The gap of two margins before the bar, the bar and the 6 pixels before its numbers are the
    // amounts reserved in the legend width above. PaintLegend uses the same 6, so the two must
    // change together.
    layout.legend = wxRect(layout.origin.x + kMatrixSize * layout.cell + 2 * kMargin, layout.origin.y, kLegendBarWidth,
                           kMatrixSize * layout.cell);
    return layout;
}

// Paints the map and returns the layout used, so that a later change can be limited to single
// cells. Only parts touching the area are drawn.
NoiseMapLayout PaintNoiseMap(wxDC& dc, const NoiseMapPicture& picture, bool focused, const wxRegion& area) {
    // An empty region means that everything is wanted, not nothing.
    const auto needed = [&area](const wxRect& rect) { return area.IsEmpty() || area.Contains(rect) != wxOutRegion; };
    const wxColour background = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    // Outlines of cells without a value: a third of the way from the window's background to its
    // text, visible without competing with the numbers.
    const auto third = [](unsigned char from, unsigned char to) {
        // The sum is formed in int before the division, so it cannot overflow a channel: white 255
        // and black 0 give 510 / 3 = 170.
        return static_cast<unsigned char>((2 * from + to) / 3);
    };
    const wxColour outline(third(background.Red(), text.Red()), third(background.Green(), text.Green()),
                           third(background.Blue(), text.Blue()));
    dc.SetBackground(wxBrush(background));
    // Wipes the whole device context, even when only some cells are drawn again afterwards. During
    // a paint event the toolkit clips the output to the region being updated, so the skipped parts
    // keep their picture on the screen.
    dc.Clear();
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const wxFont labelFont = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    dc.SetFont(labelFont);
    TextWidths labelWidths(dc);
    // Must follow the SetFont of the label font, as the layout measures with it. The cells'
    // lettering then needs the resulting cell size, and the label font is selected again for the
    // legend.
    const NoiseMapLayout layout = LayOutNoiseMap(dc.GetSize(), dc);

    dc.SetTextForeground(text);
    const int labelWidth = labelWidths.Of("00") + kMargin;
    for (int index = 0; index < kMatrixSize; ++index) {
        const wxRect top = layout.CellRect(0, index);
        const wxRect columnLabel(top.x, top.y - top.height, top.width, top.height);
        if (needed(columnLabel)) DrawCentred(dc, labelWidths, wxString::Format("%d", index), columnLabel);
        const wxRect left = layout.CellRect(index, 0);
        const wxRect rowLabel(left.x - labelWidth - kMargin / 2, left.y, labelWidth, left.height);
        if (needed(rowLabel)) DrawCentred(dc, labelWidths, wxString::Format("%d", index), rowLabel);
    }

    bool hasValues = false;
    // Chosen from all the values, not just those in the area, so a repaint of one cell uses the
    // same font as the cells left standing around it.
    const NoiseCellLettering lettering = NoiseCellLetteringFor(dc, picture, layout.cell);
    dc.SetFont(lettering.font);
    TextWidths cellWidths(dc);
    for (int row = 0; row < kMatrixSize; ++row) {
        for (int col = 0; col < kMatrixSize; ++col) {
            const std::optional<double>& value = picture.values[row][col];
            // Noted before the check of the area: the legend's numbers depend on whether any cell
            // has a value, including cells that are not being repainted.
            hasValues = hasValues || value.has_value();
            const wxRect cell = layout.CellRect(row, col).Deflate(1);
            if (!needed(cell)) continue;
            if (!value) {
                Ring(dc, cell, 1, outline);
                continue;
            }
            const wxColour fill = NoiseScaleColour(NoiseBadness(picture, *value));
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(wxBrush(fill));
            dc.DrawRectangle(cell);
            dc.SetTextForeground(NoiseTextColour(fill));
            DrawCentred(dc, cellWidths, wxString::FromCDouble(*value, lettering.decimals), cell);
        }
    }
    // The ring comes after the cells because their fill would cover it. It lies inside the cell's
    // own rectangle, so repainting the cell is enough to remove it again.
    if (picture.worstRow && picture.worstCol && InMatrix(*picture.worstRow, *picture.worstCol)) {
        const wxRect worst = layout.CellRect(*picture.worstRow, *picture.worstCol).Deflate(1);
        Ring(dc, worst, kWorstRingOuter, wxColour(0, 0, 0));
        Ring(dc, wxRect(worst).Deflate(kWorstRingOuter), kWorstRingInner, wxColour(255, 255, 255));
    }

    dc.SetFont(labelFont);
    // The strip covers the full height from the bar to the right edge, because the caption stands
    // above the bar and the numbers to its right.
    const wxRect legendArea(layout.legend.x, 0, dc.GetSize().x - layout.legend.x, dc.GetSize().y);
    if (needed(legendArea)) PaintLegend(dc, labelWidths, picture, layout, hasValues, text);
    if (focused) {
        dc.SetPen(wxPen(text, 1, wxPENSTYLE_DOT));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        // The dotted focus frame lies 3 pixels outside the grid, where no cell's repaint reaches
        // it.
        dc.DrawRectangle(wxRect(layout.origin, wxSize(kMatrixSize * layout.cell, kMatrixSize * layout.cell)).Inflate(3));
    }
    return layout;
}

noise_map::noise_map(wxWindow* parent)
    : frame_noise(parent, wxID_ANY, "Noise Map", wxDefaultPosition, wxSize(540, 740),
                  wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER |
                      wxTAB_TRAVERSAL),
      PacedDisplay(static_cast<wxWindow&>(*this)),
      m_csvPathChooser(AskCsvPath) {
    const wxIcon icon = ResourceIcon("APPICON");
    if (icon.IsOk()) SetIcon(icon);
    m_textDefinitions->ChangeValue(Definitions());

    m_canvas->Bind(wxEVT_PAINT, &noise_map::OnPaint, this);
    m_canvas->Bind(wxEVT_SIZE, &noise_map::OnCanvasSize, this);
    m_canvas->Bind(wxEVT_SET_FOCUS, &noise_map::OnCanvasFocus, this);
    m_canvas->Bind(wxEVT_KILL_FOCUS, &noise_map::OnCanvasFocus, this);
    Bind(wxEVT_CHAR_HOOK, &noise_map::OnCharHook, this);
    Bind(wxEVT_MENU, &noise_map::OnMenuCopy, this, wxID_COPY);
    Bind(wxEVT_MENU, &noise_map::OnMenuSaveCsv, this, wxID_SAVEAS);
    // Frames still waiting when they were last read need another look even if no new frame
    // arrives. The timer only marks the window out of date; the reading happens with the next
    // display frame.
    m_marginTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { InputRecorded(); });
    // Fills the labels and the first, empty picture, so the window is complete before any history
    // is connected.
    ShowNoise();
}

// The handlers are members of this class, while the canvas goes with the base window. Unbinding
// them first keeps a focus or size event during the teardown from reaching an object already
// partly destroyed.
noise_map::~noise_map() {
    Unbind(wxEVT_MENU, &noise_map::OnMenuSaveCsv, this, wxID_SAVEAS);
    Unbind(wxEVT_MENU, &noise_map::OnMenuCopy, this, wxID_COPY);
    Unbind(wxEVT_CHAR_HOOK, &noise_map::OnCharHook, this);
    m_canvas->Unbind(wxEVT_KILL_FOCUS, &noise_map::OnCanvasFocus, this);
    m_canvas->Unbind(wxEVT_SET_FOCUS, &noise_map::OnCanvasFocus, this);
    m_canvas->Unbind(wxEVT_SIZE, &noise_map::OnCanvasSize, this);
    m_canvas->Unbind(wxEVT_PAINT, &noise_map::OnPaint, this);
}

// Keeps a pointer, so the history must outlive the window or be replaced by another call. Starting
// again from sequence 0 makes the next update read the frames already held; nothing is read here.
void noise_map::ReadFrom(const FrameHistory& history) {
    m_history = &history;
    m_lastSequence = 0;
    InputRecorded();
}

bool noise_map::Show(bool show) {
    // Comes before the frame is shown, so that the controls hold the latest input when it appears.
    // It also records what was asked for, which PacedDisplay::OnShow compares with show events
    // that arrive late.
    ShowRequested(show);
    return frame_noise::Show(show);
}

// Passes no area and so paints the whole map. The layout is not kept, as the device context may
// have another size than the canvas.
void noise_map::PaintPicture(wxDC& dc) const { PaintNoiseMap(dc, m_picture, m_canvas->HasFocus()); }

bool noise_map::CopyToClipboard() const {
    wxClipboardLocker clipboard;
    if (!clipboard) return false;
    // The clipboard takes ownership of the data object, so it must not be deleted here. The locker
    // closes the clipboard on return.
    return wxTheClipboard->SetData(new wxTextDataObject(NoiseMapText(m_picture)));
}

// Writes mean, std and p2p whatever quantity is selected, plus an snr column when there is a
// signal. Returns false on failure and puts the reason in error, which may be null.
bool noise_map::SaveCsv(const wxString& path, wxString* error) const {
    const auto fail = [error](const wxString& why) {
        if (error != nullptr) *error = why;
        return false;
    };
    if (m_cells.empty()) return fail("No frames are counted yet: there is nothing to save.");
    const std::optional<NoiseSignal>& signal = m_noise.Signal();
    wxString text = wxString::Format("# noise map: the raw values of %zu frames, per cell of the scan range, measured "
                                     "with one set of settings\n",
                                     m_noise.FramesCounted());
    text += wxString("# mean: ") + kCellMeanDefinition + "\n";
    text += wxString("# std: ") + kCellStdDefinition + "\n";
    text += wxString("# p2p: ") + kCellP2pDefinition + "\n";
    if (signal) {
        text += wxString("# snr: ") + kCellSnrDefinition + "\n";
        text += "# signal=" + wxString::FromCDouble(signal->counts, 3);
        text += signal->measured ? wxString::Format(" (measured at %s over %d frames with a touch)\n",
                                                    Cell(signal->row, signal->col), signal->frames)
                                 : wxString(" (given)\n");
    }
    text += signal ? "row,col,mean,std,p2p,snr\n" : "row,col,mean,std,p2p\n";
    for (const CellStatistics::Cell& cell : m_cells) {
        // FromCDouble writes a decimal point in every locale; a decimal comma would split a number
        // into two columns.
        text += wxString::Format("%d,%d,", cell.row, cell.col) + wxString::FromCDouble(cell.mean, 3) + "," +
                wxString::FromCDouble(cell.standardDeviation, 3) + wxString::Format(",%d", cell.peakToPeak);
        if (signal) text += "," + wxString::FromCDouble(CellSnr(signal->counts, cell.peakToPeak), 3);
        text += "\n";
    }

    // The toolkit's own error messages would pop up later; the caller reports the failure.
    wxLogNull quiet;
    // The text goes to a temporary file that replaces the target only in Commit. After a failure
    // before that, a file already at the path still has its old contents.
    wxTempFile file;
    if (!file.Open(path)) return fail("The file could not be created: " + wxSysErrorMsgStr());
    if (!file.Write(text)) return fail("The file could not be written: " + wxSysErrorMsgStr());
    if (!file.Commit()) return fail("The file could not be put in place: " + wxSysErrorMsgStr());
    return true;
}

// The caller owns the menu. Its commands travel from the canvas up to the frame, where the
// constructor bound OnMenuCopy and OnMenuSaveCsv to the same identifiers.
wxMenu* noise_map::CreateContextMenu() const {
    auto* menu = new wxMenu;
    menu->Append(wxID_COPY, "&Copy\tCtrl+C");
    menu->Append(wxID_SAVEAS, "&Save CSV...");
    return menu;
}

// The event is neither skipped nor answered with Destroy, so the window is only hidden and keeps
// its frames and settings.
void noise_map::OnClose(wxCloseEvent&) { Show(false); }

void noise_map::OnFrameCount(wxSpinEvent&) {
    m_noise.SetFrameCount(m_spinFrames->GetValue());
    ShowNoise();
}

void noise_map::OnQuantity(wxCommandEvent&) { ShowNoise(); }

void noise_map::OnLeaveOutTouched(wxCommandEvent&) {
    m_noise.SetLeaveOutTouched(m_checkLeaveOutTouched->GetValue());
    ShowNoise();
}

void noise_map::OnSignalText(wxCommandEvent&) {
    // From here on the text is the user's. With the flag still set, ShowSignalField would empty
    // the field as a leftover measurement while the user types.
    m_fieldShowsMeasured = false;
    const wxString text = m_textSignal->GetValue().Strip(wxString::both);
    double counts = 0.0;
    m_signalTextInvalid = false;
    if (text.empty()) {
        m_noise.SetGivenSignal(std::nullopt);
    } else if (text.ToCDouble(&counts) && std::isfinite(counts) && counts > 0.0) {
        m_noise.SetGivenSignal(counts);
    } else {
        m_signalTextInvalid = true;
        m_noise.SetGivenSignal(std::nullopt);
    }
    ShowNoise();
}

void noise_map::OnMeasureSignal(wxCommandEvent&) {
    if (m_toggleMeasureSignal->GetValue()) {
        // Without frames counted there are no untouched means; the button comes up again.
        m_noise.StartSignalMeasurement();
    } else {
        m_noise.CancelSignalMeasurement();
    }
    ShowNoise();
}

void noise_map::OnCopy(wxCommandEvent&) {
    if (!CopyToClipboard()) wxBell();
}

void noise_map::OnSaveCsv(wxCommandEvent&) {
    const wxString proposed = wxDateTime::Now().Format("NoiseMap_%Y%m%d_%H%M%S.csv");
    const wxString path = m_csvPathChooser(this, proposed);
    if (path.empty()) return;
    wxString error;
    if (!SaveCsv(path, &error)) {
        wxMessageBox("Could not write file:\n" + path + "\n" + error, "Save Noise Map", wxOK | wxICON_ERROR, this);
    }
}

void noise_map::OnCanvasContextMenu(wxContextMenuEvent&) {
    const std::unique_ptr<wxMenu> menu(CreateContextMenu());
    m_canvas->PopupMenu(menu.get());
}

void noise_map::OnMenuCopy(wxCommandEvent& event) { OnCopy(event); }

void noise_map::OnMenuSaveCsv(wxCommandEvent& event) { OnSaveCsv(event); }

void noise_map::OnCharHook(wxKeyEvent& event) {
    const wxWindow* focus = FindFocus();
    // The fields keep Ctrl+C for their own text.
    const bool inField = focus == m_textSignal || focus == m_spinFrames;
    // The modifiers must be Control alone, so Ctrl+Shift+C passes on. The hook sees keys before
    // the focused control does, so whatever is not handled here has to be skipped or typing would
    // stop working.
    if (!inField && event.GetModifiers() == wxMOD_CONTROL && event.GetKeyCode() == 'C') {
        if (!CopyToClipboard()) wxBell();
        return;
    }
    event.Skip();
}

void noise_map::ShowRecordedInput() {
    ReadNewFrames();
    ShowNoise();
}

// Takes the frames added since the last read into m_noise and advances m_lastSequence. After a
// long time hidden it jumps ahead instead of reading the whole backlog.
void noise_map::ReadNewFrames() {
    if (m_history == nullptr) return;
    // Older frames than these would not count anyway.
    const std::uint64_t limit = static_cast<std::uint64_t>(m_noise.FrameCount()) +
                                (m_noise.MeasuringSignal() ? RecentNoise::kSignalFrames : 0);
    const std::uint64_t newest = m_history->NewestSequence();
    // With a limit of 100, the newest frame 1000 and the last one read 200, reading resumes after
    // 900. The max never moves the position back, and the condition keeps the unsigned subtraction
    // from wrapping while few frames exist.
    if (newest > limit) m_lastSequence = std::max(m_lastSequence, newest - limit);
    // A frame at a time: the engine waits for one frame's copy at most.
    while (m_lastSequence < newest && m_history->CopyNext(m_lastSequence, m_newFrame)) {
        m_lastSequence = m_newFrame.sequence;
        m_noise.Add(m_newFrame);
    }
    // Only frames older than the touch margin are released for counting, even when no new frame
    // was read. That is why the timer below can finish the waiting ones after measuring has
    // stopped.
    m_noise.CountFramesBefore(EngineClock::now() - RecentNoise::kTouchMargin);
    if (m_noise.FramesWaiting() > 0 && !m_marginTimer.IsRunning()) {
        // One display frame longer than the margin, so that the frames waiting now are past it
        // when the timer fires. A timer already running is left alone, as restarting it with each
        // update could put it off for ever.
        m_marginTimer.StartOnce(static_cast<int>(RecentNoise::kTouchMargin.count()) + DisplayPacer::kFrameMilliseconds);
    }
}

NoiseQuantity noise_map::SelectedQuantity() const {
    switch (m_choiceQuantity->GetSelection()) {
        case kStandardDeviationItem: return NoiseQuantity::StandardDeviation;
        case kSnrItem: return NoiseQuantity::Snr;
        // Also covers a choice with nothing selected.
        default: return NoiseQuantity::PeakToPeak;
    }
}

// Brings the picture, the text lines, the signal field and the measuring button in line with
// m_noise. It reads no frames, so the handlers can call it directly after changing a setting.
void noise_map::ShowNoise() {
    m_cells = m_noise.Cells();
    const std::optional<NoiseSignal>& signal = m_noise.Signal();
    ShowPicture(BuildNoiseMap(m_cells, m_noise.Range(), SelectedQuantity(),
                              signal ? std::optional<double>(signal->counts) : std::nullopt));

    const auto show = [](wxStaticText* line, const wxString& text) {
        // Leaves an unchanged label alone, as this runs with every update and setting a label
        // makes the toolkit lay it out and paint it again.
        if (line->GetLabel() != text) line->SetLabel(text);
    };
    wxString counted;
    if (!m_noise.Registers()) {
        counted = "No frames measured yet.";
    } else {
        counted = wxString::Format("%zu of %d frames counted", m_noise.FramesCounted(), m_noise.FrameCount());
        if (m_noise.LeavesOutTouched() && !m_noise.Calibrated()) {
            counted += "; no baseline: none left out";
        } else if (m_noise.LeavesOutTouched()) {
            counted += wxString::Format("; %llu with a touch or near one left out",
                                        static_cast<unsigned long long>(m_noise.TouchedLeftOut()));
        }
        counted += ".";
    }
    show(m_staticTextCounted, counted);

    wxString worst;
    if (m_picture.worstRow && m_picture.worstCol) {
        const double value = *m_picture.values[*m_picture.worstRow][*m_picture.worstCol];
        worst = "Worst cell: " + Cell(*m_picture.worstRow, *m_picture.worstCol) + ", " +
                QuantityName(m_picture.quantity) + " " + NoiseCellText(m_picture.quantity, value) +
                (m_picture.quantity == NoiseQuantity::Snr ? "" : " counts") + ".";
    }
    show(m_staticTextWorst, worst);

    // Each line short enough for the window's narrowest width: a cut line would hide its end.
    wxString signalNote;
    if (m_noise.MeasuringSignal()) {
        signalNote = !m_noise.Calibrated()
                         ? wxString("Calibrate first: touches are found in calibrated values only.")
                         : wxString::Format("Touch and hold a cell: %d of %d frames with a touch.",
                                            m_noise.SignalFramesTaken(), RecentNoise::kSignalFrames);
    } else if (!signal) {
        signalNote = m_signalTextInvalid ? "Signal: the delta is not a number of counts above 0."
                                         : "Signal: none; type a delta or touch and hold a cell.";
    } else {
        signalNote = "Signal: " + wxString::FromCDouble(signal->counts, 1) + " counts, " +
                     (signal->measured ? wxString::Format("measured at %s (%d frames).", Cell(signal->row, signal->col),
                                                          signal->frames)
                                       : wxString("given."));
    }
    show(m_staticTextSignalNote, signalNote);

    wxString snr;
    if (!signal) {
        snr = "SNR: needs a signal.";
    } else {
        snr = "SNR";
        if (m_cells.empty()) {
            snr += ": no frames counted yet.";
        } else {
            // Worked out from the cells rather than the picture, so the worst and median SNR are
            // shown whichever quantity the map displays.
            std::vector<double> ratios;
            const CellStatistics::Cell* worstCell = nullptr;
            for (const CellStatistics::Cell& cell : m_cells) {
                ratios.push_back(CellSnr(signal->counts, cell.peakToPeak));
                if (worstCell == nullptr || ratios.back() < CellSnr(signal->counts, worstCell->peakToPeak)) worstCell = &cell;
            }
            snr += ": worst " + NoiseCellText(NoiseQuantity::Snr, CellSnr(signal->counts, worstCell->peakToPeak)) +
                   " at " + Cell(worstCell->row, worstCell->col) + "; median " +
                   NoiseCellText(NoiseQuantity::Snr, MedianOf(ratios)) + ".";
        }
    }
    show(m_staticTextSnr, snr);

    ShowSignalField();
    // A measurement can end, or fail to start, without a click on the button, so the button
    // follows m_noise. SetValue sends no event and does not come back to OnMeasureSignal.
    if (m_toggleMeasureSignal->GetValue() != m_noise.MeasuringSignal()) {
        m_toggleMeasureSignal->SetValue(m_noise.MeasuringSignal());
    }
}

// Compares the new picture with the one shown before replacing it. If one cell goes from 5 to 6
// under an unchanged top of 12, that cell alone is refreshed; if the top rises to 13, every colour
// and the legend change and the whole canvas is refreshed.
void noise_map::ShowPicture(const NoiseMapPicture& picture) {
    if (m_hasPicture && picture == m_picture) return;
    // A new scale, range or font changes every cell; otherwise only the cells whose value or ring
    // changed are painted again, which saves most of the cost when the noise is steady.
    const bool whole = !m_hasPicture || !m_layout || picture.quantity != m_picture.quantity ||
                       picture.range != m_picture.range || picture.scaleTop != m_picture.scaleTop ||
                       LongestText(picture) != LongestText(m_picture);
    if (whole) {
        m_canvas->Refresh(false);
    } else {
        for (int row = 0; row < kMatrixSize; ++row) {
            for (int col = 0; col < kMatrixSize; ++col) {
                if (picture.values[row][col] != m_picture.values[row][col]) {
                    m_canvas->RefreshRect(m_layout->CellRect(row, col), false);
                }
            }
        }
        if (picture.worstRow != m_picture.worstRow || picture.worstCol != m_picture.worstCol) {
            // When the worst cell moves, the old one must lose its ring and the new one gain it,
            // even if neither value changed. The cast gives both pointers one type, which the
            // braced list needs.
            for (const NoiseMapPicture* shown : {static_cast<const NoiseMapPicture*>(&m_picture), &picture}) {
                if (shown->worstRow && shown->worstCol) {
                    m_canvas->RefreshRect(m_layout->CellRect(*shown->worstRow, *shown->worstCol), false);
                }
            }
        }
    }
    m_picture = picture;
    m_hasPicture = true;
}

void noise_map::ShowSignalField() {
    const std::optional<NoiseSignal>& signal = m_noise.Signal();
    if (signal && signal->measured) {
        const wxString text = wxString::FromCDouble(signal->counts, 1);
        // ChangeValue sends no text event. SetValue would run OnSignalText, which would turn the
        // measured signal into a given one, rounded to one decimal.
        if (m_textSignal->GetValue() != text) m_textSignal->ChangeValue(text);
        m_fieldShowsMeasured = true;
        m_signalTextInvalid = false;
    } else if (m_fieldShowsMeasured) {
        // The measured signal belonged to settings no longer in use.
        m_textSignal->ChangeValue(wxEmptyString);
        m_fieldShowsMeasured = false;
    }
}

void noise_map::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(m_canvas);
    // The layout kept here is the one on the screen, which ShowPicture needs to turn a changed
    // cell into a rectangle.
    m_layout = PaintNoiseMap(dc, m_picture, m_canvas->HasFocus(), m_canvas->GetUpdateRegion());
}

void noise_map::OnCanvasSize(wxSizeEvent& event) {
    // A new size is a new layout: the whole picture changes.
    m_canvas->Refresh(false);
    event.Skip();
}

void noise_map::OnCanvasFocus(wxFocusEvent& event) {
    // The focus frame surrounds the grid outside the cells, so it appears and vanishes only with a
    // repaint of the canvas.
    m_canvas->Refresh(false);
    event.Skip();
}
