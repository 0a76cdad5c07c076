// Window placement in the program ini, and the launcher's hand-over to the desktop.
#include "app/qzFileLaunch.h"
#include "app/qzFormIni.h"
#include "platform/core/IniFiles32.h"

#include "platform/core/FileUtils.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Shell.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

// Each test starts without the ini and leaves none behind, so one test's stored sections never
// reach the next.
class FormIniTest : public ::testing::Test {
protected:
    void SetUp() override { DeleteFile(TqzFormIni::IniFileName()); }
    void TearDown() override { DeleteFile(TqzFormIni::IniFileName()); }
};

TEST_F(FormIniTest, PlacementRoundTripsThroughTheFormsSection)
{
    TqzFormIni ini(nullptr);
    TForm saved(nullptr);
    saved.SetName("TreeF");
    saved.SetBounds(40, 50, 300, 200);
    // The placement goes to a section named after the form, with State "0" for a normal window
    // beside the bounds.
    ini.SavePlacement(saved);

    TIniFile32 file(TqzFormIni::IniFileName());
    EXPECT_EQ(file.ReadString("TreeF", "State", ""), "0");
    EXPECT_EQ(file.ReadInteger("TreeF", "Width", 0), 300);

    TForm loaded(nullptr);
    loaded.SetName("TreeF");
    // These bounds differ from the saved ones, so the checks below prove the values came from the
    // ini.
    loaded.SetBounds(1, 2, 3, 4);
    ini.LoadPlacement(loaded);
    EXPECT_EQ(loaded.Left(), 40);
    EXPECT_EQ(loaded.Top(), 50);
    EXPECT_EQ(loaded.Width(), 300);
    EXPECT_EQ(loaded.Height(), 200);
}

TEST_F(FormIniTest, MaximizedReadsNothingElseAndKeepsStoredBounds)
{
    TqzFormIni ini(nullptr);
    ini.WriteInteger("ScriptF", "Left", 77);
    TForm form(nullptr);
    form.SetName("ScriptF");
    form.SetWindowState(wsMaximized);
    // Saving a maximized form stores its state but not its bounds, so the Left of 77 written
    // before survives.
    ini.SavePlacement(form);
    EXPECT_EQ(TIniFile32(TqzFormIni::IniFileName()).ReadInteger("ScriptF", "Left", 0), 77);

    TForm other(nullptr);
    other.SetName("ScriptF");
    other.SetBounds(5, 6, 7, 8);
    // Loading a maximized entry sets only the state: the bounds given just before (5, 6, 7, 8)
    // stay.
    ini.LoadPlacement(other);
    EXPECT_EQ(other.WindowState(), wsMaximized);
    EXPECT_EQ(other.Left(), 5);
}

TEST_F(FormIniTest, MissingSectionKeepsTheDescriptionsPlacement)
{
    TqzFormIni ini(nullptr);
    TForm form(nullptr);
    form.SetName("TemplatesF");
    form.SetBounds(10, 20, 30, 40);
    // With no TemplatesF section the form keeps its own bounds and stays normal.
    ini.LoadPlacement(form);
    EXPECT_EQ(form.Left(), 10);
    EXPECT_EQ(form.Height(), 40);
    EXPECT_EQ(form.WindowState(), wsNormal);

    std::string value = "keep";
    // ReadString leaves the passed value unchanged when the key is absent.
    ini.ReadString("Settings", "lastFile", value);
    EXPECT_EQ(value, "keep");
}

TEST_F(FormIniTest, BoundsBeyondTheScreensAreBroughtOntoThem)
{
    // The available area of every screen together; each loaded rectangle must fit inside it.
    const QRect area = QGuiApplication::primaryScreen()->availableVirtualGeometry();
    TqzFormIni ini(nullptr);
    const struct {
        const char* left;
        const char* top;
        const char* width;
        const char* height;
    } cases[] = {
        {"2147483647", "-2147483648", "99999999", "0"},
        {"-5000", "90000", "-20", "2147483647"},
    };
    // Each case stores text at the int limits, a zero or negative width and far-off positions;
    // loading must still give a window of at least 50 by 50 lying inside the screens.
    for (const auto& c : cases) {
        ini.WriteString("TreeF", "Left", c.left);
        ini.WriteString("TreeF", "Top", c.top);
        ini.WriteString("TreeF", "Width", c.width);
        ini.WriteString("TreeF", "Height", c.height);
        TForm form(nullptr);
        form.SetName("TreeF");
        ini.LoadPlacement(form);
        const QRect placed(form.Left(), form.Top(), form.Width(), form.Height());
        EXPECT_TRUE(area.contains(placed)) << c.left << " " << c.top << ": " << placed.x() << "," << placed.y() << " "
                                           << placed.width() << "x" << placed.height();
        EXPECT_GE(form.Width(), 50);
        EXPECT_GE(form.Height(), 50);
    }
}

TEST(FileLaunch, HandsTheTargetToTheOpenVerb)
{
    std::vector<TShellRequest> seen;
    SetShellOpener([&](const TShellRequest& r) {
        seen.push_back(r);
        // Returning false stands for a target nothing can open; Launch must not throw.
        return false; // a target nothing can open fails silently
    });
    TqzFileLaunch launcher(nullptr);
    EXPECT_NO_THROW(launcher.Launch("https://example.invalid/"));
    SetShellOpener(nullptr);
    // Launch asks the shell once, with only the target: no parameters and no folder.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].file, "https://example.invalid/");
    EXPECT_TRUE(seen[0].parameters.empty());
    EXPECT_TRUE(seen[0].directory.empty());
}

} // namespace
