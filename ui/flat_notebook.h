#pragma once

#include <cstddef>
#include <vector>

#include <wx/bookctrl.h>
#include <wx/panel.h>

// Style flags of wxFlatNotebook. The notebook has one look, VC8-like tabs without a close button;
// wxFNB_VC8 and wxFNB_NO_X_BUTTON name that look, wxFNB_TABS_BORDER_SIMPLE adds a thin border
// around the page area.
constexpr long wxFNB_TABS_BORDER_SIMPLE = 4;
constexpr long wxFNB_NO_X_BUTTON = 8;
constexpr long wxFNB_VC8 = 256;

// Sent by wxFlatNotebook after the user has switched to another page by clicking its tab.
class wxFlatNotebookEvent : public wxBookCtrlEvent {
public:
    explicit wxFlatNotebookEvent(wxEventType type = wxEVT_NULL, int id = 0,
                                 int selection = wxNOT_FOUND, int oldSelection = wxNOT_FOUND)
        : wxBookCtrlEvent(type, id, selection, oldSelection) {}

    wxEvent* Clone() const override { return new wxFlatNotebookEvent(*this); }
};

wxDECLARE_EVENT(wxEVT_COMMAND_FLATNOTEBOOK_PAGE_CHANGED, wxFlatNotebookEvent);

// A tabbed notebook: a strip of tabs drawn above a page area in which only the selected page is
// shown, sized to fill it. Pages are child windows of the notebook and owned by it. Clicking a
// tab selects its page; when the tabs do not all fit, arrows at the right end of the strip scroll
// them. By keyboard, as in the toolkit's own notebook: Ctrl+Tab and Ctrl+PgDn select the next
// page, Ctrl+Shift+Tab and Ctrl+PgUp the previous one, from anywhere in the notebook's top-level
// window (its toolbar too; the focus then moves into the new page); the tab strip takes
// the focus in the Tab order, shows it around the selected tab, and selects with the arrow keys,
// Home and End. Every change by the user sends the page-changed event.
class wxFlatNotebook : public wxPanel {
public:
    // What a point of the tab strip's arrow area hits.
    enum class Arrow { None, Left, Right };

    wxFlatNotebook(wxWindow* parent, wxWindowID id = wxID_ANY,
                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                   long style = 0, const wxString& name = "Flat Notebook");
    ~wxFlatNotebook() override;

    // Options of the tab strip's customise menu; this notebook offers none, so they are kept
    // only to be read back.
    void SetCustomizeOptions(long options) { m_customizeOptions = options; }
    long GetCustomizeOptions() const { return m_customizeOptions; }

    // Adds a page, which must be a child of the notebook. The first page added is selected
    // whatever `select` says. Images are not supported; imageId is accepted for the usual
    // signature and must be -1.
    bool AddPage(wxWindow* page, const wxString& caption, bool select = false, int imageId = -1);

    std::size_t GetPageCount() const { return m_pages.size(); }
    // The selected page, wxNOT_FOUND while there is none.
    int GetSelection() const { return m_selection; }
    // Shows the page without sending an event; returns the previous selection, or wxNOT_FOUND
    // (and changes nothing) when there is no such page.
    int SetSelection(std::size_t page);
    // nullptr / empty for a page that does not exist.
    wxWindow* GetPage(std::size_t page) const;
    wxString GetPageText(std::size_t page) const;

    // The page whose tab contains the point (client coordinates), or wxNOT_FOUND.
    int HitTestTab(const wxPoint& point) const;
    // Which navigation arrow contains the point.
    Arrow HitTestArrow(const wxPoint& point) const;
    // The tab's rectangle in client coordinates; empty while the tab is scrolled out of the strip.
    wxRect GetTabRect(std::size_t page) const;
    // The first tab shown in the strip.
    int GetFirstVisibleTab() const { return m_firstVisibleTab; }
    // Scrolls the strip by `step` tabs (negative: towards the first tab), as far as it can go.
    void ScrollTabs(int step);
    // The window of the tab strip, which takes the keyboard focus.
    wxWindow* TabStrip() const { return m_strip; }

protected:
    wxSize DoGetBestSize() const override;

private:
    struct Page {
        wxWindow* window;
        wxString caption;
        int tabWidth;
        wxRect tab;
    };

    int BorderWidth() const;
    // The area below the tabs that the selected page fills.
    wxRect PageArea() const;
    // Places the visible tabs and the arrows from the current size and first visible tab.
    void LayoutTabs();
    // Scrolls the strip so that the page's tab is shown.
    void MakeTabVisible(int page);
    void ShowPage(int page);

    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnCharHook(wxKeyEvent& event);
    // Selects a page as the user does, with the page-changed event.
    void SelectByUser(int page);
    // Paints the tab strip: its ground, the line under it, the tabs, the arrows and the focus.
    void PaintStrip(wxDC& dc, bool focused) const;

    void DrawTab(wxDC& dc, const Page& page, bool selected) const;
    void DrawArrow(wxDC& dc, const wxRect& rect, bool pointsLeft, bool enabled) const;

    std::vector<Page> m_pages;
    int m_selection = wxNOT_FOUND;
    int m_firstVisibleTab = 0;
    int m_endOfVisibleTabs = 0;  // one past the last tab that fits in the strip
    long m_customizeOptions = 0;
    int m_tabHeight = 0;
    wxRect m_leftArrow;
    wxRect m_rightArrow;
    wxWindow* m_strip = nullptr;
    // The top-level window whose keys switch the pages.
    wxWindow* m_keyWindow = nullptr;
    friend class FlatNotebookStrip;
};
