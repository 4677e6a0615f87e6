#include "ui/flat_notebook.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/settings.h>

wxDEFINE_EVENT(wxEVT_COMMAND_FLATNOTEBOOK_PAGE_CHANGED, wxFlatNotebookEvent);

namespace {

// Geometry of the tab strip, in pixels.
constexpr int kStripLeft = 3;     // space before the first tab
constexpr int kStripTop = 3;      // space above the tabs
constexpr int kTextPadding = 8;   // space either side of a caption
constexpr int kTextMargin = 4;    // space above and below a caption
constexpr int kSlant = 10;        // run of a tab's slanted left edge
constexpr int kArrowWidth = 13;   // width of a navigation arrow's button
constexpr int kArrowMargin = 3;   // space around the arrow buttons

wxColour SystemColour(wxSystemColour which) { return wxSystemSettings::GetColour(which); }

}  // namespace

wxFlatNotebook::wxFlatNotebook(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                               const wxSize& size, long style, const wxString& name) {
    // The whole client area is painted by OnPaint; the background erase would only flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, id, pos, size, style | wxTAB_TRAVERSAL, name);

    int textWidth = 0;
    int textHeight = 0;
    const wxFont bold = GetFont().Bold();
    GetTextExtent("Ag", &textWidth, &textHeight, nullptr, nullptr, &bold);
    m_tabHeight = kStripTop + textHeight + 2 * kTextMargin;

    Bind(wxEVT_PAINT, &wxFlatNotebook::OnPaint, this);
    Bind(wxEVT_SIZE, &wxFlatNotebook::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &wxFlatNotebook::OnLeftDown, this);
    LayoutTabs();
}

bool wxFlatNotebook::AddPage(wxWindow* page, const wxString& caption, bool select, int imageId) {
    wxCHECK_MSG(page != nullptr && page->GetParent() == this, false,
                "a notebook page must be a child of the notebook");
    wxASSERT_MSG(imageId == -1, "wxFlatNotebook has no image list");

    int textWidth = 0;
    int textHeight = 0;
    const wxFont bold = GetFont().Bold();
    GetTextExtent(caption, &textWidth, &textHeight, nullptr, nullptr, &bold);
    m_pages.push_back({page, caption, kSlant + textWidth + 2 * kTextPadding, wxRect()});

    const int index = static_cast<int>(m_pages.size()) - 1;
    if (select || m_selection == wxNOT_FOUND) {
        ShowPage(index);
    } else {
        page->Hide();
    }
    LayoutTabs();
    InvalidateBestSize();
    Refresh();
    return true;
}

int wxFlatNotebook::SetSelection(std::size_t page) {
    if (page >= m_pages.size()) return wxNOT_FOUND;
    const int old = m_selection;
    ShowPage(static_cast<int>(page));
    return old;
}

wxWindow* wxFlatNotebook::GetPage(std::size_t page) const {
    return page < m_pages.size() ? m_pages[page].window : nullptr;
}

wxString wxFlatNotebook::GetPageText(std::size_t page) const {
    return page < m_pages.size() ? m_pages[page].caption : wxString();
}

wxRect wxFlatNotebook::GetTabRect(std::size_t page) const {
    return page < m_pages.size() ? m_pages[page].tab : wxRect();
}

int wxFlatNotebook::HitTestTab(const wxPoint& point) const {
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        if (m_pages[i].tab.Contains(point)) return static_cast<int>(i);
    }
    return wxNOT_FOUND;
}

wxFlatNotebook::Arrow wxFlatNotebook::HitTestArrow(const wxPoint& point) const {
    if (m_leftArrow.Contains(point)) return Arrow::Left;
    if (m_rightArrow.Contains(point)) return Arrow::Right;
    return Arrow::None;
}

void wxFlatNotebook::ScrollTabs(int step) {
    for (; step < 0 && m_firstVisibleTab > 0; ++step) --m_firstVisibleTab;
    for (; step > 0 && m_endOfVisibleTabs < static_cast<int>(m_pages.size()); --step) {
        ++m_firstVisibleTab;
        LayoutTabs();
    }
    LayoutTabs();
    Refresh();
}

wxSize wxFlatNotebook::DoGetBestSize() const {
    wxSize pages(0, 0);
    int strip = kStripLeft + 2 * kArrowWidth + 3 * kArrowMargin;
    for (const Page& page : m_pages) {
        pages.IncTo(page.window->GetBestSize());
        strip += page.tabWidth;
    }
    const int border = BorderWidth();
    return {std::max(strip, pages.x + 2 * border), m_tabHeight + pages.y + border};
}

int wxFlatNotebook::BorderWidth() const { return HasFlag(wxFNB_TABS_BORDER_SIMPLE) ? 1 : 0; }

wxRect wxFlatNotebook::PageArea() const {
    const wxSize client = GetClientSize();
    const int border = BorderWidth();
    return {border, m_tabHeight, std::max(0, client.x - 2 * border),
            std::max(0, client.y - m_tabHeight - border)};
}

void wxFlatNotebook::LayoutTabs() {
    const int width = GetClientSize().x;
    const int arrowTop = kStripTop + 2;
    const int arrowHeight = std::max(0, m_tabHeight - arrowTop - 3);
    m_rightArrow = wxRect(width - kArrowMargin - kArrowWidth, arrowTop, kArrowWidth, arrowHeight);
    m_leftArrow = wxRect(m_rightArrow.x - kArrowMargin - kArrowWidth, arrowTop, kArrowWidth,
                         arrowHeight);

    // Tabs from the first visible one on, as long as they fit left of the arrows; the first
    // visible tab is always placed, even when it is cut off.
    const int right = m_leftArrow.x - kArrowMargin;
    int x = kStripLeft;
    m_endOfVisibleTabs = m_firstVisibleTab;
    for (int i = 0; i < static_cast<int>(m_pages.size()); ++i) {
        Page& page = m_pages[i];
        page.tab = wxRect();
        if (i < m_firstVisibleTab) continue;
        if (i > m_firstVisibleTab && (i != m_endOfVisibleTabs || x + page.tabWidth > right)) {
            continue;
        }
        page.tab = wxRect(x, kStripTop, page.tabWidth, m_tabHeight - kStripTop);
        x += page.tabWidth;
        m_endOfVisibleTabs = i + 1;
    }
}

void wxFlatNotebook::MakeTabVisible(int page) {
    if (page < m_firstVisibleTab) m_firstVisibleTab = page;
    LayoutTabs();
    while (page >= m_endOfVisibleTabs && m_firstVisibleTab < page) {
        ++m_firstVisibleTab;
        LayoutTabs();
    }
}

void wxFlatNotebook::ShowPage(int page) {
    if (page == m_selection) return;
    const int old = m_selection;
    m_selection = page;
    m_pages[page].window->SetSize(PageArea());
    m_pages[page].window->Show();
    if (old != wxNOT_FOUND) m_pages[old].window->Hide();
    MakeTabVisible(page);
    Refresh();
}

void wxFlatNotebook::OnSize(wxSizeEvent& event) {
    LayoutTabs();
    if (m_selection != wxNOT_FOUND) m_pages[m_selection].window->SetSize(PageArea());
    Refresh();
    event.Skip();
}

void wxFlatNotebook::OnLeftDown(wxMouseEvent& event) {
    event.Skip();
    const wxPoint point = event.GetPosition();
    switch (HitTestArrow(point)) {
        case Arrow::Left: ScrollTabs(-1); return;
        case Arrow::Right: ScrollTabs(1); return;
        case Arrow::None: break;
    }
    const int page = HitTestTab(point);
    if (page == wxNOT_FOUND || page == m_selection) return;

    const int old = m_selection;
    ShowPage(page);
    wxFlatNotebookEvent changed(wxEVT_COMMAND_FLATNOTEBOOK_PAGE_CHANGED, GetId(), page, old);
    changed.SetEventObject(this);
    ProcessWindowEvent(changed);
}

void wxFlatNotebook::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize client = GetClientSize();
    dc.SetBackground(wxBrush(SystemColour(wxSYS_COLOUR_BTNFACE)));
    dc.Clear();

    // The line under the tabs, continued as the border of the page area.
    dc.SetPen(wxPen(SystemColour(wxSYS_COLOUR_BTNSHADOW)));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    if (BorderWidth() > 0) {
        dc.DrawRectangle(0, m_tabHeight - 1, client.x, client.y - m_tabHeight + 1);
    } else {
        dc.DrawLine(0, m_tabHeight - 1, client.x, m_tabHeight - 1);
    }

    for (int i = 0; i < static_cast<int>(m_pages.size()); ++i) {
        if (i != m_selection && !m_pages[i].tab.IsEmpty()) DrawTab(dc, m_pages[i], false);
    }
    if (m_selection != wxNOT_FOUND && !m_pages[m_selection].tab.IsEmpty()) {
        DrawTab(dc, m_pages[m_selection], true);
    }

    DrawArrow(dc, m_leftArrow, true, m_firstVisibleTab > 0);
    DrawArrow(dc, m_rightArrow, false, m_endOfVisibleTabs < static_cast<int>(m_pages.size()));
}

void wxFlatNotebook::DrawTab(wxDC& dc, const Page& page, bool selected) const {
    const wxRect& r = page.tab;
    const int bottom = r.GetBottom() + 1;
    const wxPoint outline[] = {{r.x, bottom},
                               {r.x + kSlant, r.y},
                               {r.GetRight() - 2, r.y},
                               {r.GetRight(), r.y + 2},
                               {r.GetRight(), bottom}};
    const wxColour face = SystemColour(wxSYS_COLOUR_BTNFACE);
    const wxColour fill = selected ? SystemColour(wxSYS_COLOUR_WINDOW) : face.ChangeLightness(94);
    dc.SetPen(wxPen(SystemColour(wxSYS_COLOUR_BTNSHADOW)));
    dc.SetBrush(wxBrush(fill));
    dc.DrawPolygon(WXSIZEOF(outline), outline);

    if (selected) {
        // Open the selected tab into its page and mark it with the highlight colour.
        dc.SetPen(wxPen(fill));
        dc.DrawLine(r.x + 1, bottom - 1, r.GetRight(), bottom - 1);
        dc.SetPen(wxPen(SystemColour(wxSYS_COLOUR_HIGHLIGHT), 2));
        dc.DrawLine(r.x + kSlant + 1, r.y + 1, r.GetRight() - 2, r.y + 1);
    }

    dc.SetFont(selected ? GetFont().Bold() : GetFont());
    dc.SetTextForeground(SystemColour(wxSYS_COLOUR_BTNTEXT));
    const wxSize text = dc.GetTextExtent(page.caption);
    dc.DrawText(page.caption, r.x + kSlant / 2 + kTextPadding, r.y + (r.height - text.y) / 2);
}

void wxFlatNotebook::DrawArrow(wxDC& dc, const wxRect& rect, bool pointsLeft,
                               bool enabled) const {
    const wxColour colour = SystemColour(enabled ? wxSYS_COLOUR_BTNTEXT : wxSYS_COLOUR_GRAYTEXT);
    dc.SetPen(wxPen(colour));
    dc.SetBrush(wxBrush(colour));
    const int cx = rect.x + rect.width / 2;
    const int cy = rect.y + rect.height / 2;
    const int half = std::min(rect.width, rect.height) / 4;
    const int tip = pointsLeft ? -half : half;
    const wxPoint triangle[] = {{cx + tip, cy}, {cx - tip, cy - 2 * half}, {cx - tip, cy + 2 * half}};
    dc.DrawPolygon(WXSIZEOF(triangle), triangle);
}
