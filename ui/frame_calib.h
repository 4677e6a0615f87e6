#pragma once

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/slider.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "ui/flat_notebook.h"

// Layout of the main window: menus (File, View, Help), toolbar, status bar and a notebook with the "Main Control"
// and "Configuration Register" pages. Every user event goes to one of the virtual handlers
// below, whose bodies only skip the event; the controller derived from this class overrides
// them and reads and writes the controls. The window takes the size its controls need on this
// platform, and at least the size it is created with; the user cannot resize it.
class frame_calib : public wxFrame {
public:
    frame_calib(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = "App Name",
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(675, 439),
                long style = wxCAPTION | wxCLOSE_BOX | wxMINIMIZE_BOX | wxSYSTEM_MENU |
                             wxTAB_TRAVERSAL);
    ~frame_calib() override;

protected:
    // The status bar that CreateStatusBar makes: one that repaints with the window.
    wxStatusBar* OnCreateStatusBar(int fields, long style, wxWindowID id, const wxString& name) override;

    wxMenuBar* m_menubar = nullptr;
    wxMenu* m_menuFile = nullptr;
    wxMenuItem* m_menuItemConnect = nullptr;
    wxMenuItem* m_menuItemLoadPreset = nullptr;
    wxMenuItem* m_menuItemSavePreset = nullptr;
    wxMenuItem* m_menuItemExportImage = nullptr;
    wxMenuItem* m_menuItemRecord = nullptr;
    wxMenuItem* m_menuItemOpenRecording = nullptr;
    wxMenuItem* m_menuItemExit = nullptr;
    wxMenu* m_menuView = nullptr;
    wxMenuItem* m_menuItemStripChart = nullptr;
    wxMenuItem* m_menuItemNoiseMap = nullptr;
    wxMenu* m_menuHelp = nullptr;
    wxMenuItem* m_menuItemAbout = nullptr;
    wxMenuItem* m_menuItemHistory = nullptr;
    wxMenu* m_menuTools = nullptr;
    wxMenuItem* m_menuItemAutoTune = nullptr;
    wxToolBar* m_toolBar = nullptr;
    wxStatusBar* m_statusBar = nullptr;
    wxFlatNotebook* m_notebook = nullptr;

    wxPanel* m_panelMainControl = nullptr;
    wxStaticText* m_staticTextUpdateRate = nullptr;
    wxSlider* m_sliderUpdateRate = nullptr;
    wxTextCtrl* m_textUpdateRate = nullptr;
    wxButton* m_buttonContinuous = nullptr;
    wxButton* m_buttonStop = nullptr;
    wxButton* m_buttonSingle = nullptr;
    wxButton* m_buttonValueTable = nullptr;
    wxButton* m_buttonValueGrid = nullptr;
    wxButton* m_buttonTouchPanel = nullptr;
    wxButton* m_buttonBarGraph = nullptr;
    wxStaticText* m_staticTextColumn = nullptr;
    wxChoice* m_choiceColumn = nullptr;
    wxStaticLine* m_staticLine = nullptr;
    wxButton* m_buttonCalibration = nullptr;
    wxButton* m_buttonClearCalibration = nullptr;
    wxStaticText* m_staticTextThreshold = nullptr;
    wxTextCtrl* m_textThreshold = nullptr;
    wxStaticText* m_staticTextStretch = nullptr;
    wxTextCtrl* m_textStretch = nullptr;
    wxStaticText* m_staticTextFilter = nullptr;
    wxTextCtrl* m_textFilter = nullptr;

    wxPanel* m_panelConfigRegister = nullptr;
    wxStaticText* m_staticTextStartRow = nullptr;
    wxChoice* m_choiceStartRow = nullptr;
    wxStaticText* m_staticTextStartCol = nullptr;
    wxChoice* m_choiceStartCol = nullptr;
    wxStaticText* m_staticTextWaitRow = nullptr;
    wxTextCtrl* m_textWaitRow = nullptr;
    wxStaticText* m_staticTextWaitCol = nullptr;
    wxTextCtrl* m_textWaitCol = nullptr;
    wxStaticText* m_staticTextEndRow = nullptr;
    wxChoice* m_choiceEndRow = nullptr;
    wxStaticText* m_staticTextEndCol = nullptr;
    wxChoice* m_choiceEndCol = nullptr;
    wxStaticText* m_staticTextPwri = nullptr;
    wxChoice* m_choicePwri = nullptr;
    wxStaticText* m_staticTextSinf = nullptr;
    wxSlider* m_sliderSinf = nullptr;
    wxTextCtrl* m_textSinf = nullptr;
    wxStaticText* m_staticTextSina = nullptr;
    wxSlider* m_sliderSina = nullptr;
    wxTextCtrl* m_textSina = nullptr;
    wxStaticText* m_staticTextPco = nullptr;
    wxSlider* m_sliderPco = nullptr;
    wxTextCtrl* m_textPco = nullptr;
    wxStaticText* m_staticTextDacref = nullptr;
    wxSlider* m_sliderDacref = nullptr;
    wxTextCtrl* m_textDacref = nullptr;
    wxStaticText* m_staticTextGco = nullptr;
    wxSlider* m_sliderGco = nullptr;
    wxTextCtrl* m_textGco = nullptr;

    // The colour the toolbar's icons are made to stand out from.
    static wxColour ToolBarBackground();
    // The toolbar puts every tool in the keyboard's Tab order, a stop of its own.
    wxToolBar* OnCreateToolBar(long style, wxWindowID id, const wxString& name) override;
    // The Connect tool pressed in, with the plugged-in icon, while connected.
    void ShowConnectTool(bool connected);

    // Handlers; each base body skips the event so that the toolkit's own handling goes on.
    virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
    virtual void OnConnect(wxCommandEvent& event) { event.Skip(); }
    virtual void OnLoadPreset(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSavePreset(wxCommandEvent& event) { event.Skip(); }
    virtual void OnExportImage(wxCommandEvent& event) { event.Skip(); }
    virtual void OnNoiseMap(wxCommandEvent& event) { event.Skip(); }
    virtual void OnRecord(wxCommandEvent& event) { event.Skip(); }
    virtual void OnOpenRecording(wxCommandEvent& event) { event.Skip(); }
    virtual void OnExit(wxCommandEvent& event) { event.Skip(); }
    virtual void OnAbout(wxCommandEvent& event) { event.Skip(); }
    virtual void OnHistory(wxCommandEvent& event) { event.Skip(); }
    virtual void OnAutoTune(wxCommandEvent& event) { event.Skip(); }
    virtual void OnNotebookPageChanged(wxFlatNotebookEvent& event) { event.Skip(); }
    virtual void OnScroll(wxScrollEvent& event) { event.Skip(); }
    virtual void OnValueChanged(wxCommandEvent& event) { event.Skip(); }
    virtual void OnContinuous(wxCommandEvent& event) { event.Skip(); }
    virtual void OnStop(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSingle(wxCommandEvent& event) { event.Skip(); }
    virtual void OnValueTable(wxCommandEvent& event) { event.Skip(); }
    virtual void OnValueGrid(wxCommandEvent& event) { event.Skip(); }
    virtual void OnTouchPanel(wxCommandEvent& event) { event.Skip(); }
    virtual void OnBarGraph(wxCommandEvent& event) { event.Skip(); }
    virtual void OnStripChart(wxCommandEvent& event) { event.Skip(); }
    virtual void OnCalibration(wxCommandEvent& event) { event.Skip(); }
    virtual void OnClearCalibration(wxCommandEvent& event) { event.Skip(); }
    virtual void OnChoice(wxCommandEvent& event) { event.Skip(); }

private:
    bool m_connectToolShown = false;

    void CreateMenu();
    void CreateTools();
    // Runs OnConnect for the Connect tool, which shows the connection, not the press.
    void OnConnectTool(wxCommandEvent& event);
    void CreateStatusLine();
    void CreateMainControlPage();
    void CreateConfigRegisterPage();
    // Sizes the window to what its pages need with the theme's fonts, never below leastSize.
    void FitContent(const wxSize& leastSize);
    // Binds (true) or unbinds (false) every event of the window, in the same order both ways.
    void BindEvents(bool bind);
};
