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

// The tab strip as a window of its own, so that it can hold the keyboard focus: it paints the
// strip and hands clicks and keys to its notebook.
class FlatNotebookStrip : public wxWindow {
public:
    explicit FlatNotebookStrip(wxFlatNotebook* notebook)
        : wxWindow(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxBORDER_NONE,
                   "tab strip"),
          m_notebook(notebook) {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &FlatNotebookStrip::OnPaint, this);
        Bind(wxEVT_LEFT_DOWN, &FlatNotebookStrip::OnLeftDown, this);
        Bind(wxEVT_KEY_DOWN, &FlatNotebookStrip::OnKeyDown, this);
        Bind(wxEVT_SET_FOCUS, &FlatNotebookStrip::OnFocus, this);
        Bind(wxEVT_KILL_FOCUS, &FlatNotebookStrip::OnFocus, this);
    }

    bool AcceptsFocus() const override { return true; }
    bool AcceptsFocusFromKeyboard() const override { return true; }

private:
    void OnPaint(wxPaintEvent&) {
        wxAutoBufferedPaintDC dc(this);
        m_notebook->PaintStrip(dc, HasFocus());
    }
    void OnLeftDown(wxMouseEvent& event) {
        // The strip lies at the notebook's origin: the positions are the same.
        wxMouseEvent forwarded(event);
        forwarded.SetEventObject(m_notebook);
        m_notebook->ProcessWindowEvent(forwarded);
    }
    void OnKeyDown(wxKeyEvent& event) {
        const int count = static_cast<int>(m_notebook->GetPageCount());
        const int selection = m_notebook->GetSelection();
        int page = wxNOT_FOUND;
        switch (event.GetKeyCode()) {
            case WXK_LEFT: case WXK_NUMPAD_LEFT: page = selection - 1; break;
            case WXK_RIGHT: case WXK_NUMPAD_RIGHT: page = selection + 1; break;
            case WXK_HOME: case WXK_NUMPAD_HOME: page = 0; break;
            case WXK_END: case WXK_NUMPAD_END: page = count - 1; break;
            case WXK_TAB:
                // Tab and Shift+Tab move the focus on, as in any other control.
                Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
                return;
            default: event.Skip(); return;
        }
        if (page >= 0 && page < count) m_notebook->SelectByUser(page);
    }
    void OnFocus(wxFocusEvent& event) {
        Refresh();
        event.Skip();
    }

    wxFlatNotebook* m_notebook;
};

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

    // Created first, so that the strip comes first in the Tab order, before the page.
    m_strip = new FlatNotebookStrip(this);
    m_strip->SetSize(0, 0, GetClientSize().x, m_tabHeight);

    Bind(wxEVT_PAINT, &wxFlatNotebook::OnPaint, this);
    Bind(wxEVT_SIZE, &wxFlatNotebook::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &wxFlatNotebook::OnLeftDown, this);
    // The page keys work wherever the focus is in the notebook's window, its toolbar included, as
    // they do in the toolkit's own notebook: the window's key hook sees every key first.
    m_keyWindow = wxGetTopLevelParent(this);
    if (m_keyWindow == nullptr) m_keyWindow = this;
    m_keyWindow->Bind(wxEVT_CHAR_HOOK, &wxFlatNotebook::OnCharHook, this);
    LayoutTabs();
}

wxFlatNotebook::~wxFlatNotebook() { m_keyWindow->Unbind(wxEVT_CHAR_HOOK, &wxFlatNotebook::OnCharHook, this); }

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
    // Wide enough for every tab, so that no arrows are needed.
    int strip = kStripLeft + kArrowMargin;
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
    if (m_strip != nullptr) {
        m_strip->SetSize(0, 0, width, m_tabHeight);
        m_strip->Refresh();
    }

    // All tabs fit: no arrows, and nothing to scroll.
    int allTabs = kStripLeft;
    for (const Page& page : m_pages) allTabs += page.tabWidth;
    if (allTabs + kArrowMargin <= width) {
        m_firstVisibleTab = 0;
        m_leftArrow = m_rightArrow = wxRect();
        int x = kStripLeft;
        for (Page& page : m_pages) {
            page.tab = wxRect(x, kStripTop, page.tabWidth, m_tabHeight - kStripTop);
            x += page.tabWidth;
        }
        m_endOfVisibleTabs = static_cast<int>(m_pages.size());
        return;
    }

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
    if (page != wxNOT_FOUND) SelectByUser(page);
}

void wxFlatNotebook::SelectByUser(int page) {
    if (page < 0 || page >= static_cast<int>(m_pages.size()) || page == m_selection) return;
    const int old = m_selection;
    ShowPage(page);
    wxFlatNotebookEvent changed(wxEVT_COMMAND_FLATNOTEBOOK_PAGE_CHANGED, GetId(), page, old);
    changed.SetEventObject(this);
    ProcessWindowEvent(changed);
}

void wxFlatNotebook::OnCharHook(wxKeyEvent& event) {
    // Comes before the focused control sees the key, so a slider cannot take Ctrl+PgDn, nor the
    // toolbar Ctrl+Tab.
    const int count = static_cast<int>(m_pages.size());
    const int key = event.GetKeyCode();
    const bool control = event.GetModifiers() == wxMOD_CONTROL || event.GetModifiers() == wxMOD_RAW_CONTROL;
    const bool controlShift = event.GetModifiers() == (wxMOD_CONTROL | wxMOD_SHIFT) ||
                              event.GetModifiers() == (wxMOD_RAW_CONTROL | wxMOD_SHIFT);
    int step = 0;
    if ((control && (key == WXK_TAB || key == WXK_PAGEDOWN || key == WXK_NUMPAD_PAGEDOWN))) step = 1;
    if ((controlShift && key == WXK_TAB) || (control && (key == WXK_PAGEUP || key == WXK_NUMPAD_PAGEUP))) step = -1;
    if (step == 0 || count < 2 || m_selection == wxNOT_FOUND) {
        event.Skip();
        return;
    }
    // The focus stays with the strip, or else goes to the new page, not to a hidden control.
    const bool stripFocused = m_strip->HasFocus();
    SelectByUser((m_selection + step + count) % count);
    if (stripFocused) {
        m_strip->SetFocus();
    } else if (m_selection != wxNOT_FOUND) {
        m_pages[m_selection].window->SetFocus();
    }
}

void wxFlatNotebook::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize client = GetClientSize();
    dc.SetBackground(wxBrush(SystemColour(wxSYS_COLOUR_BTNFACE)));
    dc.Clear();
    PaintStrip(dc, false);
    if (BorderWidth() > 0) {
        dc.SetPen(wxPen(SystemColour(wxSYS_COLOUR_BTNSHADOW)));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(0, m_tabHeight - 1, client.x, client.y - m_tabHeight + 1);
    }
}

void wxFlatNotebook::PaintStrip(wxDC& dc, bool focused) const {
    const wxSize client = GetClientSize();
    dc.SetBackground(wxBrush(SystemColour(wxSYS_COLOUR_BTNFACE)));
    dc.Clear();

    // The line under the tabs; the notebook continues it as the border of the page area.
    dc.SetPen(wxPen(SystemColour(wxSYS_COLOUR_BTNSHADOW)));
    dc.DrawLine(0, m_tabHeight - 1, client.x, m_tabHeight - 1);

    for (int i = 0; i < static_cast<int>(m_pages.size()); ++i) {
        if (i != m_selection && !m_pages[i].tab.IsEmpty()) DrawTab(dc, m_pages[i], false);
    }
    if (m_selection != wxNOT_FOUND && !m_pages[m_selection].tab.IsEmpty()) {
        DrawTab(dc, m_pages[m_selection], true);
    }

    if (!m_leftArrow.IsEmpty()) {
        DrawArrow(dc, m_leftArrow, true, m_firstVisibleTab > 0);
        DrawArrow(dc, m_rightArrow, false, m_endOfVisibleTabs < static_cast<int>(m_pages.size()));
    }

    if (focused && m_selection != wxNOT_FOUND && !m_pages[m_selection].tab.IsEmpty()) {
        // A dotted frame in the text colour, which the theme keeps readable on the tab, light or
        // dark, around the selected tab's caption.
        const wxRect& r = m_pages[m_selection].tab;
        dc.SetPen(wxPen(SystemColour(wxSYS_COLOUR_BTNTEXT), 1, wxPENSTYLE_DOT));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(r.x + kSlant / 2 + kTextPadding / 2, r.y + 3, r.width - kSlant / 2 - kTextPadding, r.height - 5);
    }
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
