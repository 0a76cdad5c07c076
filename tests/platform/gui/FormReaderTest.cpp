// Form descriptions: what a description builds, the errors that name file, line and name, and string
// properties read and set by name at run time.
#include "platform/gui/ComCtrls.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/FormReader.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"

#include <gtest/gtest.h>
#include <QWidget>

#include <memory>

namespace {

// Handlers are made known by name in the constructor, so a description's OnClick = OkClick
// resolves against this form; a name never registered, such as CancelClick, is reported as an
// unknown handler.
class TTestForm : public TForm {
public:
    explicit TTestForm(TComponent* owner) : TForm(owner)
    {
        RegisterHandler("OkClick", &TTestForm::OkClick);
        RegisterHandler("EditKeyDown", &TTestForm::EditKeyDown);
    }
    void OkClick(TObject*) { ++clicks; }
    // Setting key to 0 leaves a visible trace, so the test can tell this handler was wired to
    // OnKeyDown by calling the event directly.
    void EditKeyDown(TObject*, WORD& key, TShiftState) { key = 0; }
    int clicks = 0;
};

// Every test gets a fresh form, and the reader is given the name Test.form, which is what the
// expected error messages start with.
struct Fixture : ::testing::Test {
    std::unique_ptr<TTestForm> form = std::make_unique<TTestForm>(nullptr);
    void Read(std::string_view text)
    {
        TFormReader reader(*form, "Test.form");
        reader.ReadText(text);
    }
    // Returns the message of the EFormError the read throws, or "(no error)" when nothing is
    // thrown, so a missing error shows up as a mismatched message.
    std::string ErrorOf(std::string_view text)
    {
        try {
            Read(text);
        } catch (const EFormError& e) {
            return e.Message();
        }
        return "(no error)";
    }
};

using FormReaderTest = Fixture;

TEST_F(FormReaderTest, BuildsComponentsWithPropertiesEventsAndCollections)
{
    TButton* ok = nullptr;
    // The pointer is bound by component name before reading; once OkButton is built the reader
    // fills it in, which the ASSERT_NE below checks.
    form->BindField(ok, "OkButton");
    Read(R"(# a comment
        TestForm: TTestForm {
            Caption = "Settings"; Width = 300; Height = 200
            Menu = Menu1
            Menu1: TMainMenu {
                File1: TMenuItem {
                    Caption = "&File"
                    Save1: TMenuItem { Caption = "&Save"; ShortCut = "Ctrl+S"; Tag = 7 }
                    Quit1: TMenuItem { Caption = "Quit"; ShortCut = 32883 }  // Alt+F4
                }
            }
            Panel1: TPanel {
                Align = alBottom; Height = 40; Caption = ""
                OkButton: TButton { Caption = "OK"; ModalResult = mrOk; OnClick = OkClick }
            }
            Edit1: TEdit { Text = "Жук"; OnKeyDown = EditKeyDown; Font.Style = [fsBold, fsItalic] }
            List1: TListBox { Items = ["one", "two" "three"] }
            Status: TStatusBar { Panels { item { Width = 60; Text = "a" } item { Style = psOwnerDraw } } }
        })");
    EXPECT_EQ(form->Name(), "TestForm");
    EXPECT_EQ(form->Caption(), "Settings");
    ASSERT_NE(ok, nullptr);
    // The parent comes from nesting: OkButton is written inside Panel1's block.
    EXPECT_EQ(ok->Parent(), form->FindComponent("Panel1"));
    EXPECT_EQ(ok->ModalResult, mrOk);
    // After Click the registered OkClick has run, and the form's ModalResult equals the button's
    // mrOk.
    ok->Click();
    EXPECT_EQ(form->clicks, 1);
    EXPECT_EQ(form->ModalResult(), mrOk);

    auto* save = dynamic_cast<TMenuItem*>(form->FindComponent("Save1"));
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->Parent()->Caption(), "&File");
    // A short-cut may be written as text or as a number; the text form must equal what
    // TextToShortCut gives for the same text.
    EXPECT_EQ(save->ShortCut(), TextToShortCut("Ctrl+S"));
    EXPECT_EQ(save->Tag(), 7);
    EXPECT_EQ(ShortCutToText(dynamic_cast<TMenuItem*>(form->FindComponent("Quit1"))->ShortCut()), "Alt+F4");
    // Only File1 sits directly under the main menu; Save1 and Quit1 are nested inside it.
    EXPECT_EQ(form->Menu()->Items()->Count(), 1);

    auto* edit = dynamic_cast<TEdit*>(form->FindComponent("Edit1"));
    EXPECT_EQ(edit->Text(), "\xC6\xF3\xEA"); // UTF-8 in the file, Windows-1251 in the program
    // A set property takes a bracketed list, here giving both styles at once.
    EXPECT_EQ(edit->Font()->Style(), static_cast<TFontStyles>(fsBold | fsItalic));
    WORD key = 'A';
    edit->OnKeyDown(edit, key, {});
    EXPECT_EQ(key, 0);

    auto* list = dynamic_cast<TListBox*>(form->FindComponent("List1"));
    ASSERT_EQ(list->Items()->Count(), 2);
    EXPECT_EQ(list->Items()->Strings(1), "twothree"); // adjacent strings join
    auto* status = dynamic_cast<TStatusBar*>(form->FindComponent("Status"));
    // Each item block inside Panels adds one panel, in the order written.
    ASSERT_EQ(status->Panels()->Count(), 2);
    EXPECT_EQ(status->Panels()->Items(0)->Width(), 60);
    EXPECT_EQ(status->Panels()->Items(1)->Style(), psOwnerDraw);
    // Reading is over for every component.
    for (int i = 0; i < form->ComponentCount(); ++i)
        EXPECT_FALSE(form->Components(i)->ComponentState() & csLoading) << form->Components(i)->Name();
}

TEST_F(FormReaderTest, TextIsConvertedFromUtf8)
{
    Read("F: TForm { Caption = \"\xD0\x9F\xD1\x80\xD0\xB8\" }"); // "При" in UTF-8
    EXPECT_EQ(form->Caption(), "\xCF\xF0\xE8");                  // the same in Windows-1251
}

TEST_F(FormReaderTest, ErrorsNameFileLineAndName)
{
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"F: TForm {\n  B: TButtton { }\n}", "Test.form, line 2: unknown class TButtton"},
        {"F: TForm {\n  B: TButton {\n    Colour = clRed\n  }\n}",
         "Test.form, line 3: unknown property Colour of TButton"},
        {"F: TForm {\n\n  B: TButton { OnClick = CancelClick }\n}", "Test.form, line 3: unknown handler CancelClick"},
        {"F: TForm {\n  E: TEdit { OnChange = EditKeyDown }\n}",
         "Test.form, line 2: handler EditKeyDown does not fit OnChange"},
        {"F: TForm {\n  Menu = NoSuchMenu\n}", "Test.form, line 2: unknown component NoSuchMenu"},
        {"F: TForm {\n  Align = alMiddle\n}", "Test.form, line 2: unknown value alMiddle"},
        {"F: TForm {\n  Caption = \"open\n}", "Test.form, line 2: unterminated string"},
        {"F: TForm {\n  Width = \"wide\"\n}", "Test.form, line 2: a number is expected"},
        {"F: TForm {\n  Width = 1\n", "Test.form, line 3: missing \"}\" for TForm"},
        {"F: TForm {\n  S: TStatusBar { Panels { item { Colour = 1 } } }\n}",
         "Test.form, line 2: unknown property Colour of Panels items"},
        {"F: TForm {\n  A: TButton { }\n  A: TEdit { }\n}", "Test.form, line 3: duplicate component name A"},
        {"F: TForm {\n  Width = 99999999999\n}", "Test.form, line 2: number too large"},
    };
    for (const Case& c : cases) {
        // A new form for each case means no case reads into a form that an earlier case already
        // filled.
        form = std::make_unique<TTestForm>(nullptr);
        std::string message = ErrorOf(c.text);
        // rfind from position 0 can match only at the start, so this checks that the message
        // begins with the expected text and lets the reader add more after it.
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << "got: " << message;
    }
}

TEST_F(FormReaderTest, MissingFileAndMissingBoundField)
{
    // The path names a directory that does not exist, so Read must throw EFormError.
    TFormReader missing(*form, "/no/such/dir/Missing.form");
    EXPECT_THROW(missing.Read(), EFormError);
    TEdit* edit = nullptr;
    // No component named Edit9 is described, so the bound field cannot be filled and the read
    // fails with a message naming it.
    form->BindField(edit, "Edit9");
    std::string message = ErrorOf("F: TForm { }");
    EXPECT_NE(message.find("Edit9"), std::string::npos) << message;
}

TEST_F(FormReaderTest, StringPropertiesByNameForTranslation)
{
    Read(R"(F: TForm {
        Caption = "Main"
        L: TLabel { Caption = "Name:"; Hint = "Your name" }
        E: TEdit { Text = "abc" }
        M: TMainMenu { I: TMenuItem { Caption = "&Open" } }
        X: TListBox { }
    })");
    // Components in the order of ownership.
    std::vector<std::string> names;
    // Components are listed in creation order across nesting: the menu item I, owned by the form
    // though written inside M, comes right after M.
    for (int i = 0; i < form->ComponentCount(); ++i)
        names.push_back(form->Components(i)->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"L", "E", "M", "I", "X"}));

    std::string value;
    // The lookup ignores case: "l" finds L, and property names such as "caption" and "HINT" match
    // as well.
    TComponent* label = form->FindComponent("l");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(GetStringProperty(label, "caption", value));
    EXPECT_EQ(value, "Name:");
    EXPECT_TRUE(SetStringProperty(label, "HINT", "Dein Name"));
    EXPECT_EQ(static_cast<TControl*>(label)->Hint(), "Dein Name");
    EXPECT_TRUE(SetStringProperty(form->FindComponent("E"), "Text", "xyz"));
    EXPECT_EQ(static_cast<TEdit*>(form->FindComponent("E"))->Text(), "xyz");
    EXPECT_TRUE(SetStringProperty(form->FindComponent("I"), "Caption", "&Offnen"));
    EXPECT_EQ(static_cast<TMenuItem*>(form->FindComponent("I"))->Caption(), "&Offnen");
    // A list box publishes no caption or text; a menu has no hint property of its own.
    EXPECT_FALSE(HasStringProperty(form->FindComponent("X"), "Caption"));
    EXPECT_FALSE(HasStringProperty(form->FindComponent("X"), "Text"));
    EXPECT_TRUE(HasStringProperty(form->FindComponent("X"), "Hint"));
    EXPECT_FALSE(HasStringProperty(form->FindComponent("M"), "Caption"));
}

} // namespace

// A window of fixed size takes the size given after its border style, and stays fixed at it.
TEST_F(FormReaderTest, FixedBordersTakeTheSizeGivenAfterThem)
{
    for (const char* style : {"bsDialog", "bsSingle", "bsToolWindow"}) {
        SCOPED_TRACE(style);
        form = std::make_unique<TTestForm>(nullptr);
        // BorderStyle comes before Width and Height in the text, so the size must still apply
        // after the fixed border is set.
        Read(std::string("TestForm: TTestForm { BorderStyle = ") + style + "; Width = 231; Height = 116 }");
        EXPECT_EQ(form->Width(), 231);
        EXPECT_EQ(form->Height(), 116);
        // A size set in code afterwards still takes effect, both on the form and, once it is
        // shown, on its widget.
        form->SetBounds(form->Left(), form->Top(), 300, 150);
        EXPECT_EQ(form->Width(), 300);
        EXPECT_EQ(form->Height(), 150);
        form->Show();
        EXPECT_EQ(form->Widget()->width(), 300);
        // Equal minimum and maximum sizes keep the shown window fixed at the size it was given.
        EXPECT_EQ(form->Widget()->minimumSize(), form->Widget()->maximumSize());
        form->Hide();
    }
}
