// Sliders and value fields in step, and the register image following them.
#include <climits>

#include "controller_fixture.h"
#include "contrast.h"
#include "ui/ids.h"
#include "views/valuetable.h"

namespace {

// One slider with its text field and its register. The members are named by pointers to members,
// not by objects, because the table exists before any panel does; each test applies them to its
// own panel.
struct PairCase {
    const char* name;
    int id;
    wxSlider* TestPanel::*slider;
    wxTextCtrl* TestPanel::*field;
    int RegisterSet::*value;
    // Lowest and highest value of the slider, and also the limits of the register.
    int minimum;
    int maximum;
};

// Each row runs through every RegisterPairTest. The update rate is the one pair that starts at 1,
// so empty or unreadable text gives 1 there and 0 elsewhere.
const PairCase kPairs[] = {
    {"UpdateRate", ID_UPDATE_RATE, &TestPanel::m_sliderUpdateRate, &TestPanel::m_textUpdateRate, &RegisterSet::updateRate, 1, 5000},
    {"SINF", ID_SINF, &TestPanel::m_sliderSinf, &TestPanel::m_textSinf, &RegisterSet::SINF, 0, 7},
    {"SINA", ID_SINA, &TestPanel::m_sliderSina, &TestPanel::m_textSina, &RegisterSet::SINA, 0, 63},
    {"PCO", ID_PCO, &TestPanel::m_sliderPco, &TestPanel::m_textPco, &RegisterSet::PCO, 0, 1024},
    {"DACREF", ID_DACREF, &TestPanel::m_sliderDacref, &TestPanel::m_textDacref, &RegisterSet::DACREF, 0, 15},
    {"GCO", ID_GCO, &TestPanel::m_sliderGco, &TestPanel::m_textGco, &RegisterSet::GCO, 0, 7},
};

class RegisterPairTest : public ControllerTest, public testing::WithParamInterface<PairCase> {
protected:
    wxSlider* Slider() { return panel->*GetParam().slider; }
    wxTextCtrl* Field() { return panel->*GetParam().field; }
    // Reads the controller's registers anew at each call, without asking for an update first, so a
    // value that lags behind is noticed.
    int Register() { return panel->Controller().Registers().*GetParam().value; }
    // The tooltip of the update rate has its own wording, as that value is an interval and not a
    // number for the board.
    bool IsUpdateRate() { return GetParam().id == ID_UPDATE_RATE; }

    // SetValue moves the slider without an event, so the handler is called here with the event
    // that a dragged thumb would send. Both steps are needed.
    void Drag(int position) {
        Slider()->SetValue(position);
        wxScrollEvent event(wxEVT_SCROLL_THUMBTRACK, GetParam().id, position);
        panel->OnScroll(event);
    }
};

TEST_P(RegisterPairTest, DraggingTheSliderWritesTheFieldAndTheRegisterAtEveryStep) {
    // For PCO these are 0, 1024 and 512; for the update rate 1, 5000 and 2500, as the division
    // drops the half.
    for (int position : {GetParam().minimum, GetParam().maximum, (GetParam().minimum + GetParam().maximum) / 2}) {
        Drag(position);
        EXPECT_EQ(Field()->GetValue(), wxString::Format("%i", position));
        EXPECT_EQ(Slider()->GetValue(), position);
        EXPECT_EQ(Register(), position);
    }
}

TEST_P(RegisterPairTest, TypingMovesTheSliderOneKeystrokeAtATime) {
    const int maximum = GetParam().maximum;
    // Each SetValue is one edit of the field, as a keystroke is.
    for (const char* text : {"1", "15", "150"}) {
        // SetValue sends a text event, unlike ChangeValue, so the panel's handler runs.
        Field()->SetValue(text);
        const int typed = wxAtoi(text);
        EXPECT_EQ(Slider()->GetValue(), std::min(typed, maximum)) << text;
    }
}

TEST_P(RegisterPairTest, OutOfRangeAndMalformedTextLimitOnlyTheSlider) {
    struct Typed {
        const char* text;
        // The number read from the text, before it is limited to the range of the pair.
        int parsed;
    };
    // Leading blanks are skipped and reading stops at the first character that is no digit. Text
    // without a number counts as 0, and a number too large for an int becomes INT_MAX. So "5xyz"
    // gives 5, and "-4" is limited to 0, or to 1 for the update rate.
    const Typed cases[] = {
        {"", 0}, {"abc", 0}, {"5xyz", 5}, {"  3", 3}, {"99999", 99999}, {"-4", -4}, {"99999999999", INT_MAX},
    };
    for (const Typed& typed : cases) {
        SCOPED_TRACE(typed.text);
        Field()->SetValue(typed.text);
        const int limited = std::clamp(typed.parsed, GetParam().minimum, GetParam().maximum);
        EXPECT_EQ(Slider()->GetValue(), limited);
        EXPECT_EQ(Field()->GetValue(), typed.text) << "the field keeps the text as typed";
        // The register set holds the number the board gets, at once.
        EXPECT_EQ(Register(), limited);
    }
}

TEST_P(RegisterPairTest, AFieldThatDisagreesWithItsSliderIsMarkedAndTellsTheValueInUse) {
    // The slider's tooltip is the base text: the field shows the same one while both agree, and a
    // second line is added when they do not.
    const wxString tip = Slider()->GetToolTipText();
    const auto expectAgreement = [&] {
        EXPECT_FALSE(Field()->UseBgCol());
        EXPECT_FALSE(Field()->UseForegroundColour());
        EXPECT_EQ(Field()->GetToolTipText(), tip);
    };
    const auto expectWarning = [&](int inUse) {
        EXPECT_EQ(Slider()->GetValue(), inUse);
        EXPECT_TRUE(Field()->UseBgCol());
        // The marked field must stay readable, so both its colours are checked against each other
        // and not only the background.
        EXPECT_GE(ContrastRatio(Field()->GetForegroundColour(), Field()->GetBackgroundColour()), 4.5);
        EXPECT_NE(Field()->GetBackgroundColour(), wxTextCtrl::GetClassDefaultAttributes().colBg);
        const wxString inUseText = IsUpdateRate() ? wxString::Format("Measuring every %i ms", inUse)
                                                  : wxString::Format("The board gets %i", inUse);
        EXPECT_EQ(Field()->GetToolTipText(), tip + "\n" + inUseText);
    };
    expectAgreement();

    // Agreement means that the whole text is a number within the range. " 3 " agrees in spite of
    // its blanks, while "5xyz" is marked although the 5 in it is used. 5 lies within the range of
    // all pairs, the smallest maximum being 7.
    const struct {
        const char* text;
        int inUse;  // -1: the text is the value in use
    } typed[] = {
        {"99999", GetParam().maximum}, {"abc", GetParam().minimum}, {"5xyz", std::max(5, GetParam().minimum)},
        {"-4", GetParam().minimum},   {"5", -1},                   {"", GetParam().minimum},
        {" 3 ", -1},
    };
    for (const auto& t : typed) {
        SCOPED_TRACE(t.text);
        Field()->SetValue(t.text);
        if (t.inUse == -1) {
            expectAgreement();
        } else {
            expectWarning(t.inUse);
        }
    }

    // Moving the slider writes its value into the field, which then agrees again.
    Field()->SetValue("99999");
    // The field still holds 99999 here, so agreement shows that the drag replaced the text and
    // also removed the mark and the extra tooltip line.
    Drag(GetParam().minimum);
    expectAgreement();
    // The register follows the slider, not the field.
    Field()->SetValue("99999");
    panel->UpdateRegisters();
    EXPECT_EQ(Register(), GetParam().maximum);
}

// The pair's name becomes the last part of the test name. GoogleTest needs these names to be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(SliderPairs, RegisterPairTest, testing::ValuesIn(kPairs),
                         [](const testing::TestParamInfo<PairCase>& info) { return info.param.name; });

// The register set once lagged behind the fields until the next report was built.
TEST_F(ControllerTest, FieldsWithoutASliderTakeEffectAsTyped) {
    panel->m_textWaitRow->SetValue("77");
    panel->m_textThreshold->SetValue("12abc");
    EXPECT_EQ(panel->Controller().Registers().WAITROW, 77);
    EXPECT_EQ(panel->Controller().Registers().thresh, 12);
}

// The wait times once wrapped on their way to the board (4096 became 0, -1 became 4095), and the
// processing took any number without a mark.
TEST_F(ControllerTest, FieldsWithoutASliderAreMarkedWhenTheirNumberIsLimited) {
    const struct {
        wxTextCtrl* TestPanel::*field;
        int RegisterSet::*value;
        const char* text;
        // The number in the register after limiting: 0..4095 for the wait times, 0..1023 for the
        // threshold, and 1 as the lowest value for Stretch and Filter.
        int inUse;
        const char* note;  // nullptr: the field agrees
    } cases[] = {
        {&TestPanel::m_textWaitRow, &RegisterSet::WAITROW, "4096", 4095, "The board gets 4095"},
        {&TestPanel::m_textWaitRow, &RegisterSet::WAITROW, "-1", 0, "The board gets 0"},
        {&TestPanel::m_textWaitRow, &RegisterSet::WAITROW, "4095", 4095, nullptr},
        {&TestPanel::m_textWaitCol, &RegisterSet::WAITCOL, "99999", 4095, "The board gets 4095"},
        {&TestPanel::m_textWaitCol, &RegisterSet::WAITCOL, "abc", 0, "The board gets 0"},
        {&TestPanel::m_textWaitCol, &RegisterSet::WAITCOL, "0", 0, nullptr},
        {&TestPanel::m_textThreshold, &RegisterSet::thresh, "abc", 0, "The processing uses 0"},
        {&TestPanel::m_textThreshold, &RegisterSet::thresh, "100000", 1023, "The processing uses 1023"},
        {&TestPanel::m_textThreshold, &RegisterSet::thresh, "-5", 0, "The processing uses 0"},
        {&TestPanel::m_textThreshold, &RegisterSet::thresh, "12", 12, nullptr},
        {&TestPanel::m_textStretch, &RegisterSet::stretch, "0", 1, "The processing uses 1"},
        {&TestPanel::m_textStretch, &RegisterSet::stretch, "100000", 100, "The processing uses 100"},
        {&TestPanel::m_textStretch, &RegisterSet::stretch, "3", 3, nullptr},
        {&TestPanel::m_textFilter, &RegisterSet::filt, "0", 1, "The processing uses 1"},
        {&TestPanel::m_textFilter, &RegisterSet::filt, "2x", 2, "The processing uses 2"},
        {&TestPanel::m_textFilter, &RegisterSet::filt, "100", 100, nullptr},
    };
    for (const auto& c : cases) {
        wxTextCtrl* field = panel->*c.field;
        SCOPED_TRACE(field->GetName().utf8_string() + " " + c.text);
        // Read before the edit. Each case ends with the field in agreement, so the next case on
        // the same field finds the plain tooltip again.
        const wxString ownTip = field->GetToolTipText();
        field->SetValue(c.text);
        // The edit has already set the register; building the set again from the controls must
        // give the same limited number.
        panel->UpdateRegisters();
        EXPECT_EQ(panel->Controller().Registers().*c.value, c.inUse);
        if (c.note) {
            EXPECT_TRUE(field->UseBgCol());
            EXPECT_GE(ContrastRatio(field->GetForegroundColour(), field->GetBackgroundColour()), 4.5);
            EXPECT_EQ(field->GetToolTipText(), ownTip + "\n" + c.note);
        } else {
            EXPECT_FALSE(field->UseBgCol());
            EXPECT_EQ(field->GetToolTipText(), ownTip);
        }
        // Back to agreement, and the field's own tooltip again.
        field->SetValue(wxString::Format("%i", c.inUse));
        EXPECT_FALSE(field->UseBgCol());
        EXPECT_EQ(field->GetToolTipText(), ownTip);
    }
}

// Reads the values at the far end, from the settings the board holds after a cycle, so the way
// through the report is covered and not just the registers.
TEST_F(ControllerTest, TheBoardGetsWaitTimesLimitedNotWrapped) {
    values->last = ScriptedValues::Filled(500);
    Connect();
    panel->m_textWaitRow->SetValue("4096");
    panel->m_textWaitCol->SetValue("-1");
    Command(&calibpanel::OnSingle);
    Tick();
    EXPECT_EQ(board->Settings().waitRow, 4095);
    EXPECT_EQ(board->Settings().waitCol, 0);
}

TEST_F(ControllerTest, EditingWithoutABoardSendsNothing) {
    panel->m_textSina->SetValue("20");
    panel->m_choiceEndRow->SetSelection(4);
    // SetSelection sends no event, so the handler is called directly, as if the user had chosen.
    wxCommandEvent choice(wxEVT_CHOICE, ID_SCAN_CONFIG);
    panel->OnChoice(choice);
    EXPECT_TRUE(board->WrittenReports().empty());
}

}  // namespace

namespace {

// Fills the table, then sends a choice event from each of the five controls in turn and expects
// every cell to read "0000", whatever its position.
TEST_F(ControllerTest, ChoosingAScanRangeBlanksEveryValueTableField) {
    values->frames.push_back(ScriptedValues::Filled(77));
    Connect();
    Command(&calibpanel::OnContinuous);
    Tick();
    valuetable* table = (&panel->Displays().ValueTable());
    table->BringUpToDate();
    // Shows that the table held a value before, so that the zeros later are a change.
    ASSERT_EQ(table->CellText(9, 9), "0077");

    for (wxChoice* choice : {panel->m_choiceStartRow, panel->m_choiceStartCol, panel->m_choiceEndRow,
                             panel->m_choiceEndCol, panel->m_choicePwri}) {
        Tick();
        // Goes through the panel's event handling, with the control as its source, and not
        // straight to a handler. The selection itself stays as it was.
        wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
        event.SetEventObject(choice);
        choice->ProcessWindowEvent(event);
        table->BringUpToDate();
        for (int row = 0; row < kMatrixSize; ++row)
            for (int col = 0; col < kMatrixSize; ++col) EXPECT_EQ(table->CellText(row, col), "0000");
    }
    // One report for the start, one for the first Tick and five for the ticks in the loop make 7.
    // Those written while connecting were cleared by Connect.
    EXPECT_EQ(board->WrittenReports().size(), 7u) << "one report to start and one per cycle: a choice sends nothing";
}

}  // namespace
