#include "views/strip_chart.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>

#include <wx/datetime.h>
#include <wx/dcbuffer.h>
#include <wx/file.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/graphics.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>

#include "resources/resources.h"
#include "ui/theme_colours.h"

namespace {

constexpr int kPad = 4;
constexpr int kSwatchWidth = 16;
constexpr int kLegendGap = 14;
constexpr int kTraceWidth = 2;
constexpr int kHintMargin = 8;
constexpr const char* kSaveCaption = "Save Strip Chart";

// Colours that stand out at least 3 : 1 from a light background and from each other...
const unsigned char kOnLight[StripTraces::kMaxTraces][3] = {
    {0x00, 0x60, 0xc0}, {0xc0, 0x40, 0x00}, {0x00, 0x80, 0x5a}, {0xc0, 0x00, 0x7a},
    {0x70, 0x40, 0xc0}, {0x80, 0x60, 0x00}, {0x50, 0x50, 0x50}, {0xa0, 0x18, 0x30},
};
// ... and from a dark one.
const unsigned char kOnDark[StripTraces::kMaxTraces][3] = {
    {0x66, 0xb3, 0xff}, {0xff, 0x9a, 0x4d}, {0x4d, 0xd9, 0xa0}, {0xff, 0x70, 0xc0},
    {0xb8, 0x9c, 0xff}, {0xf0, 0xe0, 0x60}, {0xd0, 0xd0, 0xd0}, {0xa0, 0xe0, 0x40},
};

bool IsDark(const wxColour& background) {
    return ColourContrast(background, *wxWHITE) > ColourContrast(background, *wxBLACK);
}

// The colour percent of the way from one colour to another.
wxColour Mix(const wxColour& from, const wxColour& to, int percent) {
    const auto channel = [percent](unsigned char a, unsigned char b) {
        return static_cast<unsigned char>((a * (100 - percent) + b * percent + 50) / 100);
    };
    return wxColour(channel(from.Red(), to.Red()), channel(from.Green(), to.Green()), channel(from.Blue(), to.Blue()));
}

// Adds the outline of the covered pixels to the path: a closed figure for each run of pixel
// columns that cover rows, its edges on pixel borders only, so that the graphics library fills it
// as boxes. The first span is the pixel column at left.
void AddOutline(wxGraphicsPath& path, const std::vector<PixelSpan>& spans, int left) {
    const int count = static_cast<int>(spans.size());
    for (int first = 0; first < count;) {
        if (spans[first].Empty()) {
            ++first;
            continue;
        }
        int end = first;
        while (end < count && !spans[end].Empty()) ++end;
        // Along the top to the right, then back along the bottom.
        path.MoveToPoint(left + first, spans[first].top);
        for (int x = first + 1; x < end; ++x) {
            if (spans[x].top == spans[x - 1].top) continue;
            path.AddLineToPoint(left + x, spans[x - 1].top);
            path.AddLineToPoint(left + x, spans[x].top);
        }
        path.AddLineToPoint(left + end, spans[end - 1].top);
        path.AddLineToPoint(left + end, spans[end - 1].bottom);
        for (int x = end - 1; x > first; --x) {
            if (spans[x].bottom == spans[x - 1].bottom) continue;
            path.AddLineToPoint(left + x, spans[x].bottom);
            path.AddLineToPoint(left + x, spans[x - 1].bottom);
        }
        path.AddLineToPoint(left + first, spans[first].bottom);
        path.CloseSubpath();
        first = end;
    }
}

wxString CellName(int row, int col) { return wxString::Format("R%d C%d", row, col); }

// The row of a value on the plot; far-off values land just outside it, where the clipping hides
// them, and never overflow.
int ValueY(double value, const PlotScale& scale, const wxRect& plot) {
    const double y = plot.y + (scale.high - value) / (scale.high - scale.low) * (plot.height - 1);
    return static_cast<int>(
        std::lround(std::clamp(y, plot.y - 2.0 * kTraceWidth, plot.GetBottom() + 2.0 * kTraceWidth)));
}

// A tick every 1, 2 or 5 times a power of ten seconds, at most six over the span.
double TickStep(double spanSeconds) {
    for (double step = 1;; step *= 10) {
        for (double factor : {1.0, 2.0, 5.0}) {
            if (spanSeconds / (step * factor) <= 6) return step * factor;
        }
    }
}

wxString ValueLabel(double value, double range) {
    if (range >= 20) return wxString::Format("%.0f", value);
    if (range >= 2) return wxString::Format("%.1f", value);
    return wxString::Format("%.2f", value);
}

wxString ChooseSavePath(wxWindow* parent) {
    const wxString proposed = wxDateTime::Now().Format("StripChart_%Y%m%d_%H%M%S.csv");
    wxFileDialog dialog(parent, kSaveCaption, ".", proposed, "CSV files (*.csv)|*.csv|All files|*",
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
}

}  // namespace

stripchart::stripchart(wxWindow* parent)
    : frame_stripchart(parent, wxID_ANY, "Strip Chart"),
      PacedDisplay(static_cast<wxWindow&>(*this)),
      m_choosePath(ChooseSavePath) {
    const wxIcon icon = ResourceIcon("APPICON");
    if (icon.IsOk()) SetIcon(icon);
    m_canvas->Bind(wxEVT_PAINT, &stripchart::OnPaint, this);
    m_canvas->Bind(wxEVT_SIZE, &stripchart::OnCanvasSize, this);
    m_canvas->Bind(wxEVT_MOTION, &stripchart::OnMotion, this);
    m_canvas->Bind(wxEVT_LEAVE_WINDOW, &stripchart::OnLeave, this);
    m_staticTextNote->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        WrapNote();
        event.Skip();
    });
}

stripchart::~stripchart() {
    m_canvas->Unbind(wxEVT_LEAVE_WINDOW, &stripchart::OnLeave, this);
    m_canvas->Unbind(wxEVT_MOTION, &stripchart::OnMotion, this);
    m_canvas->Unbind(wxEVT_SIZE, &stripchart::OnCanvasSize, this);
    m_canvas->Unbind(wxEVT_PAINT, &stripchart::OnPaint, this);
}

bool stripchart::AddTrace(int row, int col) {
    switch (m_traces.Add(row, col)) {
        case StripTraces::Added::Yes:
            ShowTraceList();
            Note(wxEmptyString);
            m_canvas->Refresh(false);
            // Its frames come from the history with the next display frame.
            InputRecorded();
            return true;
        case StripTraces::Added::AlreadyCharted: Note(CellName(row, col) + " is charted already."); return false;
        case StripTraces::Added::Full:
            Note(wxString::Format("At most %d cells are charted at a time: remove one to chart ",
                                  StripTraces::kMaxTraces) +
                 CellName(row, col) + ".");
            return false;
        case StripTraces::Added::OutsideMatrix:
            Note(wxString::Format("Row %d, column %d lies outside the matrix.", row, col));
            return false;
    }
    return false;
}

void stripchart::ReadFrom(const FrameHistory& history) {
    m_history = &history;
    InputRecorded();
}

void stripchart::RemoveTrace(int index) {
    m_traces.Remove(index);
    ShowTraceList();
    ShowReadout();
    m_canvas->Refresh(false);
}

bool stripchart::Show(bool show) {
    ShowRequested(show);
    const bool changed = frame_stripchart::Show(show);
    // The window opens with the focus on its first control, not in a field where a key typed by
    // chance would fix the scale.
    if (changed && show) m_choiceQuantity->SetFocus();
    return changed;
}

void stripchart::OnClose(wxCloseEvent&) { Show(false); }

void stripchart::ShowRecordedInput() {
    const bool took = TakeFrames();
    ShowReadout();
    ShowHistoryNote();
    // Without a trace the picture shows only its hint, whatever frames come; paused, it holds.
    if (took && !m_traces.Traces().empty()) m_canvas->Refresh(false);
}

bool stripchart::TakeFrames() {
    if (m_history == nullptr) return false;
    const std::uint64_t upTo = m_paused ? m_pausedAt : std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t after = m_traces.WantedAfter();
    // Paused with every trace up to the pause: nothing to copy, however much the history holds.
    if (after >= upTo) return false;
    // In batches of frames copied one at a time: the engine waits for one frame's copy at most,
    // and a new trace never copies the whole history at once.
    const std::uint64_t newest = std::min(m_history->NewestSequence(), upTo);
    std::uint64_t position = after;
    bool took = false;
    while (position < newest) {
        m_batch.clear();
        MeasuredFrame frame;
        while (m_batch.size() < kReadBatch && position < newest && m_history->CopyNext(position, frame)) {
            position = frame.sequence;
            m_batch.push_back(frame);
        }
        if (m_batch.empty()) break;
        m_traces.Take(m_batch, upTo);
        took = true;
    }
    return took;
}

EngineClock::duration stripchart::Span() const {
    return std::chrono::duration_cast<EngineClock::duration>(std::chrono::seconds(m_spinSpan->GetValue()));
}

std::optional<std::pair<EngineClock::time_point, EngineClock::time_point>> stripchart::ShownTime() const {
    const std::optional<EngineClock::time_point> newest = m_traces.NewestReadAt();
    if (!newest) return std::nullopt;
    return std::pair{*newest - Span(), *newest};
}

wxColour stripchart::PlotBackground() { return wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW); }

wxColour stripchart::PlotText() { return wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT); }

wxColour stripchart::TraceColour(int slot, const wxColour& background) {
    const auto& palette = IsDark(background) ? kOnDark : kOnLight;
    const unsigned char* rgb = palette[std::clamp(slot, 0, StripTraces::kMaxTraces - 1)];
    return wxColour(rgb[0], rgb[1], rgb[2]);
}

std::vector<wxRect> stripchart::LegendEntries(const wxSize& canvas) const {
    const int line = m_canvas->GetCharHeight();
    const int left = m_canvas->GetTextExtent("-0000000").x + 2 * kPad;
    const int right = std::max(left + 1, canvas.x - kPad);
    std::vector<wxRect> entries;
    int x = left;
    int y = kPad;
    for (const Trace& trace : m_traces.Traces()) {
        const int width = kSwatchWidth + kPad + m_canvas->GetTextExtent(CellName(trace.row, trace.col)).x;
        if (x > left && x + width > right) {
            x = left;
            y += line;
        }
        entries.emplace_back(x, y, width, line);
        x += width + kLegendGap;
    }
    return entries;
}

wxRect stripchart::PlotArea(const wxSize& canvas) const {
    const int line = m_canvas->GetCharHeight();
    // Room for the widest value label and half the widest time label: the plot does not move as
    // the scale changes.
    const int labels = m_canvas->GetTextExtent("-0000000").x;
    const int halfTime = m_canvas->GetTextExtent("-60 s").x / 2;
    // Room for the legend's lines; one at least, so that the first trace does not move the plot.
    const std::vector<wxRect> legend = LegendEntries(canvas);
    const int legendBottom = legend.empty() ? kPad + line : legend.back().GetBottom() + 1;
    const int top = legendBottom + 2 * kPad;
    const int left = labels + 2 * kPad;
    return wxRect(left, top, std::max(0, canvas.x - left - halfTime - kPad),
                  std::max(0, canvas.y - top - line - 3 * kPad));
}

PlotScale stripchart::Scale() const {
    std::vector<std::vector<ColumnExtent>> spans(m_traces.Traces().size());
    if (const auto shown = ShownTime()) {
        // One column a trace: its lowest and highest value in the span.
        for (int index = 0; index < static_cast<int>(spans.size()); ++index) {
            m_traces.Columns(index, m_quantity, shown->second, Span(), 1, spans[index]);
        }
    }
    return ScaleOf(spans);
}

PlotScale stripchart::ScaleOf(const std::vector<std::vector<ColumnExtent>>& columns) const {
    if (!m_autoScale) return {static_cast<double>(m_fixedLow), static_cast<double>(m_fixedHigh)};
    std::optional<std::pair<double, double>> range;
    for (const std::vector<ColumnExtent>& trace : columns) {
        for (const ColumnExtent& column : trace) {
            if (!range) range = std::pair<double, double>(column.low, column.high);
            range->first = std::min<double>(range->first, column.low);
            range->second = std::max<double>(range->second, column.high);
        }
    }
    if (!range) return {0, 1023};
    // A little room above and below, and some height for a flat trace.
    const double margin = std::max(2.0, (range->second - range->first) * 0.05);
    return {range->first - margin, range->second + margin};
}

void stripchart::PaintPicture(wxDC& dc) const {
    const wxColour background = PlotBackground();
    const wxColour text = PlotText();
    dc.SetBackground(wxBrush(background, wxBRUSHSTYLE_SOLID));
    dc.Clear();
    const wxRect plot = PlotArea(dc.GetSize());
    if (plot.width < 2 || plot.height < 2) return;
    // Sharp lines, and several times faster to draw.
    if (wxGraphicsContext* gc = dc.GetGraphicsContext()) gc->SetAntialiasMode(wxANTIALIAS_NONE);
    dc.SetFont(m_canvas->GetFont());
    dc.SetTextForeground(text);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const int line = dc.GetCharHeight();

    // The legend: each trace's colour and cell, on as many lines as the width needs.
    const std::vector<Trace>& traces = m_traces.Traces();
    const std::vector<wxRect> legend = LegendEntries(dc.GetSize());
    for (std::size_t index = 0; index < traces.size() && index < legend.size(); ++index) {
        const Trace& trace = traces[index];
        const wxColour colour = TraceColour(trace.slot, background);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(colour, wxBRUSHSTYLE_SOLID));
        dc.DrawRectangle(legend[index].x, legend[index].y + line / 2 - 2, kSwatchWidth, 4);
        dc.DrawText(CellName(trace.row, trace.col), legend[index].x + kSwatchWidth + kPad, legend[index].y);
    }

    // What each trace draws in each pixel column; the automatic scale fits them.
    const auto shown = ShownTime();
    m_traceColumns.resize(traces.size());
    for (int index = 0; index < static_cast<int>(traces.size()); ++index) {
        m_traceColumns[index].clear();
        if (shown) m_traces.Columns(index, m_quantity, shown->second, Span(), plot.width, m_traceColumns[index]);
    }
    const PlotScale scale = ScaleOf(m_traceColumns);

    // Grid lines and labels: values at the top, the quarters and the bottom, seconds before the
    // newest frame along the bottom.
    dc.SetPen(wxPen(Mix(background, text, 18), 1, wxPENSTYLE_SOLID));
    for (int quarter = 0; quarter <= 4; ++quarter) {
        const int y = plot.y + static_cast<int>(std::lround(quarter * (plot.height - 1) / 4.0));
        dc.DrawLine(plot.x, y, plot.GetRight() + 1, y);
        const wxString label = ValueLabel(scale.high - (scale.high - scale.low) * quarter / 4, scale.high - scale.low);
        const wxSize extent = dc.GetTextExtent(label);
        dc.DrawText(label, plot.x - kPad - extent.x, y - extent.y / 2);
    }
    const double spanSeconds = m_spinSpan->GetValue();
    const double step = TickStep(spanSeconds);
    for (int tick = 0; tick * step <= spanSeconds + 1e-9; ++tick) {
        const double fraction = (spanSeconds - tick * step) / spanSeconds;
        const int x = plot.x + std::min(plot.width - 1, static_cast<int>(std::floor(fraction * plot.width)));
        dc.DrawLine(x, plot.y, x, plot.GetBottom() + 1);
        const wxString label = wxString::Format(tick == 0 ? "%g s" : "-%g s", tick * step);
        dc.DrawText(label, x - dc.GetTextExtent(label).x / 2, plot.GetBottom() + kPad);
    }
    dc.SetPen(wxPen(Mix(background, text, 45), 1, wxPENSTYLE_SOLID));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(plot.x - 1, plot.y - 1, plot.width + 2, plot.height + 2);

    if (traces.empty() || !shown) {
        const wxString hint = traces.empty()
                                  ? "Click a cell in the Value Grid, or choose a row and column and press Add."
                                  : "Waiting for measured frames.";
        // Wrapped at spaces to the plot's width, so that a narrow window shows it whole.
        std::vector<wxString> lines;
        for (const wxString& word : wxSplit(hint, ' ', '\0')) {
            if (!lines.empty() && dc.GetTextExtent(lines.back() + " " + word).x <= plot.width - 2 * kHintMargin) {
                lines.back() += " " + word;
            } else {
                lines.push_back(word);
            }
        }
        const int lineHeight = dc.GetCharHeight();
        int y = plot.y + (plot.height - lineHeight * static_cast<int>(lines.size())) / 2;
        for (const wxString& line : lines) {
            dc.DrawText(line, plot.x + std::max(0, (plot.width - dc.GetTextExtent(line).x) / 2), y);
            y += lineHeight;
        }
        return;
    }

    // Each trace: in each pixel column the rows from its lowest to its highest value there, reaching
    // to the last value of the column before where the frames follow one another, as a line 2 px
    // wide would. Where the frames lie more than a column apart, a line joins them. A figure with
    // edges on pixel borders costs the graphics library and the X server a fraction of what a
    // line's strokes do.
    dc.SetClippingRegion(plot);
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    for (int index = 0; index < static_cast<int>(traces.size()); ++index) {
        const std::vector<ColumnExtent>& columns = m_traceColumns[index];
        m_spans.assign(plot.width + 1, PixelSpan{});
        m_joins.clear();
        for (std::size_t at = 0; at < columns.size(); ++at) {
            const ColumnExtent& column = columns[at];
            int top = ValueY(column.high, scale, plot);
            int bottom = ValueY(column.low, scale, plot);
            if (column.joined && at > 0) {
                const ColumnExtent& previous = columns[at - 1];
                const int from = ValueY(previous.last, scale, plot);
                if (previous.column + 1 == column.column) {
                    top = std::min(top, from);
                    bottom = std::max(bottom, from);
                } else {
                    m_joins.push_back({wxPoint(plot.x + previous.column, from),
                                       wxPoint(plot.x + column.column, ValueY(column.first, scale, plot))});
                }
            }
            // A value's row and the one above it, in this pixel column and the next, as a line
            // 2 px wide covers them; not the next where the line breaks there.
            m_spans[column.column].Cover(top - 1, bottom + 1);
            const bool breaksNext =
                at + 1 < columns.size() && columns[at + 1].column == column.column + 1 && !columns[at + 1].joined;
            if (!breaksNext) m_spans[column.column + 1].Cover(top - 1, bottom + 1);
        }
        const wxColour colour = TraceColour(traces[index].slot, background);
        if (gc != nullptr) {
            wxGraphicsPath covered = gc->CreatePath();
            AddOutline(covered, m_spans, plot.x);
            gc->SetPen(*wxTRANSPARENT_PEN);
            gc->SetBrush(wxBrush(colour, wxBRUSHSTYLE_SOLID));
            gc->FillPath(covered);
            wxGraphicsPath joins = gc->CreatePath();
            for (const auto& [from, to] : m_joins) {
                joins.MoveToPoint(from.x, from.y);
                joins.AddLineToPoint(to.x, to.y);
            }
            gc->SetPen(wxPen(colour, kTraceWidth, wxPENSTYLE_SOLID));
            gc->StrokePath(joins);
        } else {
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(wxBrush(colour, wxBRUSHSTYLE_SOLID));
            for (int x = 0; x < static_cast<int>(m_spans.size()); ++x) {
                if (m_spans[x].Empty()) continue;
                dc.DrawRectangle(plot.x + x, m_spans[x].top, 1, m_spans[x].bottom - m_spans[x].top);
            }
            dc.SetPen(wxPen(colour, kTraceWidth, wxPENSTYLE_SOLID));
            for (const auto& [from, to] : m_joins) dc.DrawLine(from, to);
        }
    }
    dc.DestroyClippingRegion();

    if (m_cursorX && *m_cursorX >= plot.x && *m_cursorX <= plot.GetRight()) {
        dc.SetPen(wxPen(Mix(background, text, 60), 1, wxPENSTYLE_SOLID));
        dc.DrawLine(*m_cursorX, plot.y, *m_cursorX, plot.GetBottom() + 1);
    }
}

void stripchart::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(m_canvas);
    PaintPicture(dc);
    // The scale just drawn, as the paint computed it.
    if (m_autoScale) ShowScaleInFields(ScaleOf(m_traceColumns));
}

void stripchart::ShowScaleInFields(const PlotScale& scale) {
    // Whole numbers that hold the scale; not while the user types in a field.
    const wxString low = wxString::Format("%.0f", std::floor(scale.low));
    const wxString high = wxString::Format("%.0f", std::ceil(scale.high));
    if (!m_textMin->HasFocus() && m_textMin->GetValue() != low) m_textMin->ChangeValue(low);
    if (!m_textMax->HasFocus() && m_textMax->GetValue() != high) m_textMax->ChangeValue(high);
}

void stripchart::OnCanvasSize(wxSizeEvent& event) {
    // A new size is a new plot: the whole picture changes.
    m_canvas->Refresh(false);
    event.Skip();
}

void stripchart::OnMotion(wxMouseEvent& event) {
    m_cursorX = event.GetX();
    ShowReadout();
    m_canvas->Refresh(false);
    event.Skip();
}

void stripchart::OnLeave(wxMouseEvent& event) {
    m_cursorX.reset();
    ShowReadout();
    m_canvas->Refresh(false);
    event.Skip();
}

void stripchart::ShowReadout() {
    wxString readout;
    const auto shown = ShownTime();
    const wxRect plot = PlotArea(m_canvas->GetClientSize());
    if (m_cursorX && shown && plot.width > 0 && *m_cursorX >= plot.x && *m_cursorX <= plot.GetRight()) {
        // The middle of the pixel column under the mouse, as the traces are drawn.
        const EngineClock::duration column = Span() / plot.width;
        const EngineClock::time_point moment = shown->first + column * (*m_cursorX - plot.x) + column / 2;
        readout = wxString::Format("%.3f s", -std::chrono::duration<double>(shown->second - moment).count());
        for (int index = 0; index < static_cast<int>(m_traces.Traces().size()); ++index) {
            const Trace& trace = m_traces.Traces()[index];
            const TraceSample* sample = m_traces.SampleAt(index, moment, shown->first, shown->second, column);
            readout += "    " + CellName(trace.row, trace.col) + ": " +
                       (sample != nullptr ? wxString::Format("%d", sample->Value(m_quantity)) : wxString("n/a"));
        }
    }
    if (m_staticTextReadout->GetLabelText() != readout) m_staticTextReadout->SetLabelText(readout);
}

void stripchart::ShowHistoryNote() {
    wxString note;
    wxString tip;
    const double rate = m_traces.FrameRate();
    const std::size_t capacity = m_history != nullptr ? m_history->Capacity() : 0;
    if (rate > 0 && capacity > 0) {
        const double holds = static_cast<double>(capacity) / rate;
        if (m_spinSpan->GetValue() > holds) {
            note = wxString::Format("history: about %.0f s", holds);
            tip = wxString::Format(
                "The engine keeps the last %zu frames, about %.0f s at the current %.0f frames/s: "
                "a cell added, a pause or a hidden window fills in only that far back.",
                capacity, holds, rate);
        }
    }
    if (m_staticTextHistory->GetLabelText() == note) return;
    m_staticTextHistory->SetLabelText(note);
    m_staticTextHistory->SetToolTip(tip);
    m_panel->Layout();
}

void stripchart::Note(const wxString& text) {
    if (m_noteText == text) return;
    m_noteText = text;
    WrapNote();
}

void stripchart::WrapNote() {
    m_staticTextNote->SetLabelText(m_noteText);
    const int width = m_staticTextNote->GetClientSize().x;
    if (width > 0) m_staticTextNote->Wrap(width);
}

void stripchart::ShowTraceList() {
    wxArrayString names;
    for (const Trace& trace : m_traces.Traces()) names.Add(CellName(trace.row, trace.col));
    const int selected = m_listTraces->GetSelection();
    m_listTraces->Set(names);
    if (!names.empty()) m_listTraces->SetSelection(std::clamp(selected, 0, static_cast<int>(names.size()) - 1));
}

void stripchart::OnQuantity(wxCommandEvent&) {
    const int selection = m_choiceQuantity->GetSelection();
    m_quantity = selection == 1   ? TraceQuantity::Display
                 : selection == 2 ? TraceQuantity::Baseline
                                  : TraceQuantity::Raw;
    ShowReadout();
    m_canvas->Refresh(false);
}

void stripchart::OnSpan(wxSpinEvent&) {
    ShowReadout();
    ShowHistoryNote();
    m_canvas->Refresh(false);
}

void stripchart::OnAutoScale(wxCommandEvent&) {
    m_autoScale = m_checkAutoScale->GetValue();
    // Min and Max showed the automatic scale: turned off, it stays as it was shown.
    long low = 0;
    long high = 0;
    if (!m_autoScale && m_textMin->GetValue().ToLong(&low) && m_textMax->GetValue().ToLong(&high) && low < high &&
        low >= INT_MIN && high <= INT_MAX) {
        m_fixedLow = static_cast<int>(low);
        m_fixedHigh = static_cast<int>(high);
    }
    m_canvas->Refresh(false);
}

void stripchart::OnScaleText(wxCommandEvent&) {
    long low = 0;
    long high = 0;
    if (!m_textMin->GetValue().ToLong(&low) || !m_textMax->GetValue().ToLong(&high) || low >= high || low < INT_MIN ||
        high > INT_MAX) {
        Note(wxString::Format("Min and Max take whole numbers, Min below Max: the scale stays %d to %d.", m_fixedLow,
                              m_fixedHigh));
        return;
    }
    // A scale typed in is the scale wanted.
    m_fixedLow = static_cast<int>(low);
    m_fixedHigh = static_cast<int>(high);
    m_autoScale = false;
    m_checkAutoScale->SetValue(false);
    Note(wxEmptyString);
    m_canvas->Refresh(false);
}

void stripchart::OnPause(wxCommandEvent&) {
    m_paused = m_togglePause->GetValue();
    if (m_paused) {
        m_pausedAt = m_traces.NewestSequence();
        Note("Paused: the board goes on measuring. Press Pause again to show the newest frames.");
    } else {
        Note(wxEmptyString);
        // Catches up with the frames measured meanwhile, as far as the history holds them.
        InputRecorded();
    }
}

void stripchart::OnAdd(wxCommandEvent&) { AddTrace(m_choiceRow->GetSelection(), m_choiceCol->GetSelection()); }

void stripchart::OnRemove(wxCommandEvent&) {
    const int selected = m_listTraces->GetSelection();
    if (selected == wxNOT_FOUND) {
        Note("Choose the cell to remove in the list.");
        return;
    }
    RemoveTrace(selected);
    Note(wxEmptyString);
}

void stripchart::OnSave(wxCommandEvent&) {
    const wxString path = m_choosePath(this);
    if (!path.empty()) SaveCsv(path);
}

bool stripchart::SaveCsv(const wxString& path) {
    if (m_traces.Traces().empty()) {
        Note("No cell is charted: there is nothing to save.");
        return false;
    }
    const auto shown = ShownTime();
    const std::string text =
        shown ? m_traces.Csv(m_quantity, shown->first, shown->second) : m_traces.Csv(m_quantity, {}, {});
    const auto frames = std::count(text.begin(), text.end(), '\n') - 1;
    // A temporary file beside the target, which replaces it only once it is complete; on any
    // failure it goes again. The failure is reported below, once, instead of in the toolkit's log.
    wxLogNull quiet;
    wxFile file;
    const wxString temporary = wxFileName::CreateTempFileName(path, &file);
    bool written = !temporary.empty() && file.Write(text.data(), text.size()) == text.size() && file.Close();
    if (written) {
        // A new file gets the permissions any new file of the user's gets, not the temporary's.
        const mode_t mask = umask(0);
        umask(mask);
        written = chmod(temporary.fn_str(), 0666 & ~mask) == 0 && std::rename(temporary.fn_str(), path.fn_str()) == 0;
    }
    if (!written && !temporary.empty()) wxRemoveFile(temporary);
    if (!written) {
        Note("Could not write " + path);
        wxMessageBox("Could not write the file:\n" + path, kSaveCaption, wxOK | wxICON_ERROR, this);
        return false;
    }
    Note(wxString::Format("Saved %ld frames to ", static_cast<long>(frames)) + path);
    return true;
}
