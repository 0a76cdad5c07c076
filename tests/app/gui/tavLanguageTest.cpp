// Translation of the main window: the template written at every start, language files applied by
// component and property name, Help > Language..., and the choice kept in the program ini across restarts.
#include "app/tavLanguage.h"

#include "app/KovraU.h"
#include "app/core/LanguageFile.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Menus.h"

#include "ScratchProgram.h"
#include "support/Permissions.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QTabWidget>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

using kovra_test::ReadFile;
using kovra_test::WriteFile;

class LanguageTest : public kovra_test::ScratchProgramTest {
protected:
    void Answer(TDialogRequest& r) override
    {
        if (auto* dialog = dynamic_cast<TOpenDialog*>(r.dialog)) {
            shown.push_back({dialog->Filter, dialog->InitialDir});
            dialog->FileName = chosen;
            r.result = chosen.empty() ? 0 : 1;
        } else {
            messages.push_back(r.text);
            r.result = IDNO;
        }
    }
    void Start() { form = new TKovraF(nullptr); }
    void Restart()
    {
        form->Free();
        form = nullptr;
        Start();
    }
    std::string Caption(const char* name) const
    {
        return dynamic_cast<TMenuItem*>(form->FindComponent(name))->Caption();
    }
    std::string Template() const { return ReadFile(root + "user/Language.lng"); }
    std::vector<std::string> TabTexts() const
    {
        std::vector<std::string> texts;
        if (auto* tabs = qobject_cast<QTabWidget*>(form->book->Widget()))
            for (int i = 0; i < tabs->count(); ++i)
                texts.push_back(tabs->tabText(i).toStdString());
        return texts;
    }
    std::string Stored() const { return TPrivateProfile::Read(ini, "Language", "KovraF", "(none)"); }
    std::string Lng(const std::string& name, const std::string& entries)
    {
        WriteFile(root + "user/" + name, "[Translations]\r\n" + entries);
        return root + "user/" + name;
    }

    struct Shown {
        std::string filter, folder;
    };
    std::vector<Shown> shown;
    std::vector<std::string> messages;
    std::string chosen;
};

TEST_F(LanguageTest, TemplateHoldsTheDescriptionsTextsAndKeepsOtherKeys)
{
    WriteFile(root + "user/Language.lng",
              "[Translations]\r\nKovraF.Open1.Caption=stale\r\nKovraF.Gone1.Caption=added by hand\r\n");
    Start();
    const TPrivateProfile lng(root + "user/Language.lng");
    const struct {
        const char* key;
        const char* value;
    } cases[] = {
        {"KovraF.Open1.Caption", "&Open..."},       // rewritten with the description's text
        {"KovraF.Gone1.Caption", "added by hand"},  // kept
        {"KovraF.PreviewBtn.Hint", "Preview HTML"}, // hints
        {"KovraF.vtab.Caption", "Viewer"},          // tabs
        {"KovraF.N1.Caption", "(none)"},            // separators
        {"KovraF.ro1.Caption", "(none)"},           // empty captions
        {"KovraF.KovraF.Caption", "(none)"},        // the window's own caption
        {"KovraF.Editor.Text", "(none)"},           // nothing else than captions, hints and texts
    };
    for (const auto& c : cases)
        EXPECT_EQ(lng.ReadString("Translations", c.key, "(none)"), c.value) << c.key;
    EXPECT_TRUE(messages.empty());
    // The key is created on the first start, naming the template.
    EXPECT_EQ(Stored(), root + "user/Language.lng");
}

TEST_F(LanguageTest, ALaterStartLeavesAnUnchangedTemplateAlone)
{
    Start();
    struct stat first {};
    ASSERT_EQ(::stat((root + "user/Language.lng").c_str(), &first), 0);
    Restart();
    struct stat again {};
    ASSERT_EQ(::stat((root + "user/Language.lng").c_str(), &again), 0);
    // A write replaces the file through a temporary one: the same file means none happened.
    EXPECT_EQ(again.st_ino, first.st_ino);
    EXPECT_EQ(Stored(), root + "user/Language.lng");
}

TEST_F(LanguageTest, ApplyFollowsTheKeyAndCaseRules)
{
    Start();
    const std::string file = Lng("de.lng",
                                 "KovraF.Open1.caption=Oeffnen\r\n"     // property in another case: applies
                                 "kovraf.Save1.Caption=Sichern\r\n"     // window in another case: not
                                 "KovraF.close1.Caption=Schliessen\r\n" // component in another case: applies
                                 "KovraF.Exit1.Tag=5\r\n"               // not a text property
                                 "KovraF.Exit1.Caption=\r\n"            // empty: the text stays
                                 "KovraF.PreviewBtn.Hint=Vorschau~~im Browser\r\n"
                                 "TreeF.Open1.Caption=another window\r\n"
                                 "KovraF.Nothing1.Caption=no such component\r\n"
                                 "KovraF.Caption=one dot\r\n");
    const std::string windowCaption = form->Caption();
    form->tavLanguage1->ApplyLanguage(*form, file);
    EXPECT_EQ(Caption("Open1"), "Oeffnen");
    EXPECT_EQ(Caption("Save1"), "&Save");
    EXPECT_EQ(Caption("Close1"), "Schliessen");
    EXPECT_EQ(Caption("Exit1"), "E&xit");
    EXPECT_EQ(dynamic_cast<TToolButton*>(form->FindComponent("PreviewBtn"))->Hint(), "Vorschau\r\nim Browser");
    EXPECT_EQ(form->Caption(), windowCaption);
    // A two-line text goes to the template as one value and comes back as two lines.
    form->tavLanguage1->WriteTemplate(*form, root + "user/round.lng");
    EXPECT_EQ(TPrivateProfile(root + "user/round.lng").ReadString("Translations", "KovraF.PreviewBtn.Hint", ""),
              "Vorschau~~im Browser");
}

// Captions of many lines, every one of them, as a language file in use at start gives them: the menu bar,
// the tool bar and the tabs show each on one line and stay as high as before, and the captions keep their
// lines for the template.
TEST_F(LanguageTest, CaptionsOfManyLinesAreShownOnOneLine)
{
    Start();
    auto* bar = form->MenuBar();
    const int barHeight = bar->sizeHint().height();
    auto* button = dynamic_cast<TToolButton*>(form->FindComponent("FileOpenBtn"));
    const int buttonHeight = button->Widget()->sizeHint().height();
    const int tabsHeight = form->book->Widget()->minimumSizeHint().height();
    const std::vector<std::string> tabTexts = TabTexts();
    // Every value of the template a hundred and one times, parted by "~~".
    std::string text = ReadFile(root + "user/Language.lng");
    std::string many;
    for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
        const std::string line = text.substr(at, end - at);
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) {
            many += line + "\r\n";
            continue;
        }
        std::string value = line.substr(eq + 1);
        for (int i = 0; i < 100; ++i)
            value += "~~" + line.substr(eq + 1);
        many += line.substr(0, eq + 1) + value + "\r\n";
    }
    WriteFile(root + "user/many.lng", many);
    TPrivateProfile::Write(ini, "Language", "KovraF", root + "user/many.lng");
    Restart();
    bar = form->MenuBar();
    EXPECT_EQ(bar->sizeHint().height(), barHeight);
    ASSERT_FALSE(bar->actions().isEmpty());
    EXPECT_FALSE(bar->actions().front()->text().contains(QChar('\n')));
    button = dynamic_cast<TToolButton*>(form->FindComponent("FileOpenBtn"));
    EXPECT_EQ(button->Widget()->sizeHint().height(), buttonHeight);
    // Tabs and tool buttons share a row: they show the first line, so every tab stays in reach.
    EXPECT_EQ(qobject_cast<QToolButton*>(button->Widget())->text(), QStringLiteral("Open"));
    EXPECT_EQ(TabTexts(), tabTexts);
    EXPECT_EQ(form->book->Widget()->minimumSizeHint().height(), tabsHeight);
    EXPECT_EQ(Caption("Open1").find("&Open...\r\n&Open..."), 0u);

    // At the window's described width every menu stays on the bar, none behind its overflow button, and the
    // drop-down items stay within bounds.
    form->SetWindowState(wsNormal);
    form->SetBounds(60, 40, 900, 640);
    form->Show();
    QApplication::processEvents();
    ASSERT_GT(bar->width(), 0);
    ASSERT_EQ(bar->actions().size(), 10);
    for (QAction* menu : bar->actions()) {
        SCOPED_TRACE(menu->text().toStdString());
        const QRect place = bar->actionGeometry(menu);
        EXPECT_FALSE(place.isEmpty());
        EXPECT_LE(place.right(), bar->width());
    }
    for (auto* overflow : bar->findChildren<QWidget*>("qt_menubar_ext_button"))
        EXPECT_FALSE(overflow->isVisible());
    auto* open = dynamic_cast<TMenuItem*>(form->FindComponent("Open1"));
    EXPECT_LE(open->Action()->text().size(), static_cast<qsizetype>(kOneLineCaptionLimit + 1 + 20));
    form->Hide();
}

TEST_F(LanguageTest, ChosenLanguageIsStoredAppliedAndKeptAcrossTheExitsSettings)
{
    const std::string file = Lng("de.lng", "KovraF.Open1.Caption=Oeffnen\r\n");
    Start();
    chosen = file;
    form->Language1Click(nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].filter, "Language Files |*.lng");
    EXPECT_EQ(shown[0].folder, root + "user/");
    EXPECT_EQ(Stored(), file);
    EXPECT_EQ(Caption("Open1"), "Oeffnen");
    EXPECT_EQ(form->tavLanguage1->LanguageFile, file);

    // The exit writes every setting back; the choice stays, and the next start applies it again.
    Restart();
    EXPECT_EQ(Stored(), file);
    EXPECT_EQ(Caption("Open1"), "Oeffnen");
    // The template still holds the description's texts.
    EXPECT_EQ(TPrivateProfile(root + "user/Language.lng").ReadString("Translations", "KovraF.Open1.Caption", ""),
              "&Open...");

    // Cancelled: nothing changes. A typed name that does not exist is stored and applies nothing.
    chosen.clear();
    form->Language1Click(nullptr);
    EXPECT_EQ(Stored(), file);
    chosen = root + "user/none.lng";
    form->Language1Click(nullptr);
    EXPECT_EQ(Stored(), root + "user/none.lng");
    EXPECT_EQ(Caption("Open1"), "Oeffnen");
    EXPECT_TRUE(messages.empty());

    // At the next start the missing file is not applied and its name stays stored.
    Restart();
    EXPECT_EQ(Caption("Open1"), "&Open...");
    EXPECT_EQ(Stored(), root + "user/none.lng");
    EXPECT_TRUE(messages.empty());
}

TEST_F(LanguageTest, TemplateThatCannotBeWrittenIsReportedOnceAndStartGoesOn)
{
    kovra_test::WithoutPermissionOverride noOverride;
    if (!noOverride.Ok())
        GTEST_SKIP() << "permissions cannot be enforced here";
    const std::string file = Lng("de.lng", "KovraF.Open1.Caption=Oeffnen\r\n");
    TPrivateProfile::Write(ini, "Language", "KovraF", file);
    WriteFile(root + "user/Language.lng", "[Translations]\r\n");
    WriteFile(root + "user/history.txt", "");
    chmod((root + "user/Language.lng").c_str(), 0444);
    chmod((root + "user").c_str(), 0555);
    Start();
    chmod((root + "user").c_str(), 0755);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Language.lng"), std::string::npos) << messages[0];
    // The chosen language still applies, and the rest of the start still ran.
    EXPECT_EQ(Caption("Open1"), "Oeffnen");
    EXPECT_NE(form->codetab->Caption(), "");
    EXPECT_EQ(Template(), "[Translations]\r\n");
}

} // namespace
