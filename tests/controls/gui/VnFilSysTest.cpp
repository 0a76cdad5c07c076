// The file list: reading by mask and file type, order, the icon cache, the hourglass, typed paths.
#include "controls/VnFilSys.h"

#include "controls/VnDirCtrls.h"
#include "controls/VnTreeVw.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FileUtils.h"
#include "platform/gui/Cursors.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Shell.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QScrollBar>
#include <QTreeWidget>
#include <QWheelEvent>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

namespace {

// Answers every message box with OK and keeps its text, for as long as it lives.
struct MessageLog {
    std::vector<std::string> texts;
    MessageLog()
    {
        SetDialogResponder([this](TDialogRequest& r) {
            texts.push_back(r.text);
            r.result = IDOK;
            return true;
        });
    }
    ~MessageLog() { SetDialogResponder({}); }
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;
};

// Counts the icons asked for; each answer is a fresh 16-pixel icon.
struct CountingIcons {
    int queries = 0;
    std::vector<bool> hourglass; // whether the hourglass was up at each query
    CountingIcons()
    {
        icon_cache::Clear();
        SetIconProvider([this](const std::string&, bool) {
            ++queries;
            const QCursor* c = QGuiApplication::overrideCursor();
            hourglass.push_back(c && c->shape() == Qt::WaitCursor);
            QPixmap p(16, 16);
            p.fill(Qt::red);
            return QIcon(p);
        });
    }
    ~CountingIcons()
    {
        SetIconProvider({});
        icon_cache::Clear();
    }
};

class FileListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = dir.path();
        list = new TVnFileListBox(nullptr);
        list->SetDirectory(root);
        list->HandleNeeded();
    }
    void TearDown() override { delete list; }

    void Touch(const std::string& name) { std::ofstream(root + "/" + name) << "x"; }
    // Points the list at the fixture folder and makes its window.
    void Read(const std::string& mask, TFileType type)
    {
        list->SetMask(mask);
        list->SetFileType(type);
        list->SetDirectory(root);
        icons.queries = 0;
        icons.hourglass.clear();
        list->Update();
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < list->Items()->Count(); ++i)
            names.push_back(list->Items()->Strings(i));
        return names;
    }

    CountingIcons icons;
    kovra_test::TempFolder dir;
    std::string root;
    TVnFileListBox* list = nullptr;
};

TEST_F(FileListTest, ReadsByMaskAndFileType)
{
    for (const char* f : {"a.txt", "b.htm", "c.html", "README", ".hidden.txt"})
        Touch(f);
    CreateDir(root + "/sub");
    CreateDir(root + "/zeta");
    CreateDir(root + "/.git");
    struct Case {
        std::string mask;
        TFileType type;
        std::vector<std::string> names;
    } cases[] = {
        {"*.*", ftNormal, {"a.txt", "b.htm", "c.html", "README"}},
        {"*.txt", ftNormal, {"a.txt"}},
        {"", ftNormal, {}},
        {";", ftNormal, {}},
        // Both patterns match a.txt: it is listed once.
        {"*.txt;a*", ftNormal, {"a.txt"}},
        {"*.htm;*.html", ftNormal, {"b.htm", "c.html"}},
        {"*.*", ftNormal | ftDirectory, {"sub", "zeta", "a.txt", "b.htm", "c.html", "README"}},
        {"*.*", ftNormal | ftHidden, {".hidden.txt", "a.txt", "b.htm", "c.html", "README"}},
        {"*.*", ftDirectory, {"sub", "zeta"}},
        {"*.*",
         ftNormal | ftDirectory | ftHidden,
         {".git", "sub", "zeta", ".hidden.txt", "a.txt", "b.htm", "c.html", "README"}},
    };
    for (const Case& c : cases) {
        Read(c.mask, c.type);
        EXPECT_EQ(Names(), c.names) << "mask " << c.mask << " type " << c.type;
        ASSERT_EQ(list->FileInfoCount(), list->Items()->Count());
        for (int i = 0; i < list->FileInfoCount(); ++i)
            EXPECT_EQ(list->FileInfo(i)->Name, list->Items()->Strings(i));
    }
}

TEST_F(FileListTest, FoldersFirstThenNamesIgnoringCaseAndAccents)
{
    for (const char* f : {"b.txt", "A.txt", "a.TXT", "f.txt", "\xC3\xA9t\xC3\xA9.txt", "e.txt"})
        Touch(f);
    CreateDir(root + "/Zdir");
    Read("*.*", ftNormal | ftDirectory);
    const std::vector<std::string> names = Names();
    ASSERT_EQ(names.size(), 7u);
    EXPECT_EQ(names[0], "Zdir");
    EXPECT_EQ((std::set<std::string>{names[1], names[2]}), (std::set<std::string>{"A.txt", "a.TXT"}));
    EXPECT_EQ(names[3], "b.txt");
    EXPECT_EQ(names[4], "e.txt");
    EXPECT_EQ(list->FileInfo(5)->Name, "\xC3\xA9t\xC3\xA9.txt"); // the accented name sorts beside e
    EXPECT_EQ(names[5], "?t?.txt");                              // shown in 8-bit text, where the code page has no "é"
    EXPECT_EQ(names[6], "f.txt");
    for (int i = 0; i < list->FileInfoCount(); ++i)
        EXPECT_EQ(DisplayName(list->FileInfo(i)->Name), names[static_cast<std::size_t>(i)]);
}

TEST_F(FileListTest, IconCacheAsksOncePerExtensionAndPerOwnIcon)
{
    struct Case {
        std::vector<std::string> files;
        bool folder;
        int firstRead;
        int secondRead;
    } cases[] = {
        {{"one.txt", "two.TXT"}, false, 1, 0},
        {{"one.exe", "two.exe"}, false, 2, 2},
        {{"noext", "other"}, false, 1, 0},
        {{}, true, 1, 1},
    };
    for (const Case& c : cases) {
        kovra_test::TempFolder fresh;
        root = fresh.path();
        list->SetMask("*.*");
        list->SetFileType(ftNormal | ftDirectory);
        list->SetDirectory(root); // read while empty
        icon_cache::Clear();
        for (const std::string& f : c.files)
            Touch(f);
        if (c.folder)
            CreateDir(root + "/folder");
        Read("*.*", ftNormal | ftDirectory);
        EXPECT_EQ(icons.queries, c.firstRead) << (c.files.empty() ? "folder" : c.files[0]);
        icons.queries = 0;
        list->Update();
        EXPECT_EQ(icons.queries, c.secondRead) << (c.files.empty() ? "folder" : c.files[0]);
        for (int i = 0; i < list->FileInfoCount(); ++i)
            EXPECT_NE(list->FileInfo(i)->Icon, nullptr);
    }
    bool found = false;
    icon_cache::Find("", found);
    EXPECT_FALSE(found); // cleared by the last case, which had no files
}

TEST_F(FileListTest, HourglassFromThe101stEntryUntilSorted)
{
    // Icons are asked for after the folder was read: with 101 entries the hourglass is up by then.
    for (int count : {100, 101, 150}) {
        kovra_test::TempFolder fresh;
        root = fresh.path();
        for (int i = 0; i < count; ++i)
            Touch("f" + std::to_string(i) + ".exe");
        ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
        Read("*.*", ftNormal);
        ASSERT_EQ(icons.hourglass.size(), static_cast<std::size_t>(count));
        for (std::size_t i = 0; i < icons.hourglass.size(); ++i)
            ASSERT_EQ(icons.hourglass[i], count > 100) << count << " entries, icon " << i;
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr); // the stack is back where it was
    }
}

TEST_F(FileListTest, UnreadableOrDeletedFolderGivesAnEmptyList)
{
    Touch("here.txt");
    kovra_test::TempFolder other;
    std::ofstream(other.path() + "/elsewhere.txt") << "x";
    SetCurrentDir(other.path());
    Read("*.*", ftNormal);
    EXPECT_EQ(Names(), std::vector<std::string>{"here.txt"});
    std::filesystem::remove_all(dir.path());
    ASSERT_FALSE(std::filesystem::exists(dir.path()));
    list->Update();
    EXPECT_TRUE(Names().empty()); // never the current folder's files
}

TEST_F(FileListTest, FileNameJoinsWithOneSeparator)
{
    Touch("x.txt");
    Read("*.*", ftNormal);
    list->SetItemIndex(0);
    EXPECT_EQ(list->FileName(), root + "/x.txt");
    list->SetItemIndex(-1);
    EXPECT_EQ(list->FileName(), "");
    list->SetFileType(ftDirectory); // the root: still one separator
    list->SetDirectory("/");
    ASSERT_GT(list->FileInfoCount(), 0);
    list->SetItemIndex(0);
    EXPECT_EQ(list->FileName(), "/" + list->FileInfo(0)->Name);
}

TEST_F(FileListTest, ApplyFilePathFolderPatternNameAndMissingName)
{
    Touch("present.txt");
    Touch("other.pas");
    CreateDir(root + "/docs");
    std::ofstream(root + "/docs/inner.txt") << "x";
    Read("*.*", ftNormal);

    list->ApplyFilePath("*.pas");
    EXPECT_EQ(list->Mask(), "*.pas");
    EXPECT_EQ(Names(), std::vector<std::string>{"other.pas"});

    list->SetMask("*.*");
    list->ApplyFilePath("PRESENT.txt");
    ASSERT_GE(list->ItemIndex(), 0);
    EXPECT_EQ(list->FileName(), root + "/present.txt");

    list->ApplyFilePath(root + "/docs/");
    EXPECT_EQ(list->Directory(), root + "/docs");
    EXPECT_EQ(list->Mask(), "*.*");
    EXPECT_EQ(Names(), std::vector<std::string>{"inner.txt"});

    const std::string typed = root + "/missing.txt";
    try {
        list->ApplyFilePath(typed);
        FAIL() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_EQ(std::string(e.Message()), "The " + typed + " file does not exist");
    }
    EXPECT_EQ(list->Directory(), root); // the folder change made before stays

    const std::string before = list->Directory();
    list->ApplyFilePath("");
    EXPECT_EQ(list->Directory(), before);
}

TEST_F(FileListTest, ApplyFilePathMovesALinkedFolderList)
{
    CreateDir(root + "/docs");
    std::ofstream(root + "/docs/a.txt") << "x";
    Read("*.*", ftNormal);
    TVnDirectoryListBox dirs(nullptr);
    dirs.SetFileList(list);
    list->ApplyFilePath(root + "/docs/");
    EXPECT_EQ(dirs.Directory(), root + "/docs");
    EXPECT_EQ(list->Directory(), root + "/docs");
    EXPECT_EQ(Names(), std::vector<std::string>{"a.txt"});
    dirs.SetFileList(nullptr);
}

TEST_F(FileListTest, DoubleClickEntersFoldersAndOpensFilesOnlyWhenAllowed)
{
    Touch("doc.txt");
    CreateDir(root + "/inner");
    Read("*.*", ftNormal | ftDirectory);
    std::vector<std::string> order;
    list->OnDblClick = [&](TObject*) { order.push_back("event"); };
    std::vector<std::string> opened;
    SetShellOpener([&](const TShellRequest& r) {
        opened.push_back(r.file);
        return false;
    });
    MessageLog log;
    const std::vector<std::string>& messages = log.texts;

    list->SetItemIndex(1); // doc.txt
    list->Perform(WM_LBUTTONDBLCLK, 0, 0);
    EXPECT_EQ(order.size(), 1u);
    EXPECT_TRUE(opened.empty());

    list->AllowOpen = true;
    list->SetItemIndex(1);
    list->Perform(WM_LBUTTONDBLCLK, 0, 0);
    EXPECT_EQ(opened, std::vector<std::string>{root + "/doc.txt"});
    EXPECT_EQ(messages, std::vector<std::string>{"Could not open file."});

    list->SetItemIndex(0); // inner
    list->Perform(WM_LBUTTONDBLCLK, 0, 0);
    EXPECT_EQ(list->Directory(), root + "/inner");
    EXPECT_EQ(order.size(), 3u);
    SetShellOpener({});
}

TEST_F(FileListTest, WheelUpNearTheTopReachesTheTop)
{
    for (int i = 0; i < 200; ++i)
        Touch("n" + std::to_string(1000 + i) + ".txt");
    Read("*.*", ftNormal);
    list->SetBounds(0, 0, 150, 100);
    list->Widget()->show();
    QApplication::processEvents();
    QScrollBar* bar = qobject_cast<QAbstractScrollArea*>(list->Widget())->verticalScrollBar();
    const int step = WheelScrollLines();
    bar->setValue(step - 1);
    WheelScroll(*list, 120); // a notch up
    EXPECT_EQ(bar->value(), 0);
    WheelScroll(*list, -120); // a notch down
    EXPECT_EQ(bar->value(), step);
    list->Widget()->hide();
}

// The entries take the width of the view, whether or not the vertical bar shows: short names never make
// the list scroll sideways.
TEST_F(FileListTest, ShortNamesNeverScrollSideways)
{
    for (int i = 0; i < 60; ++i)
        Touch("s" + std::to_string(i) + ".txt");
    Read("*.*", ftNormal);
    list->SetBounds(0, 0, 150, 100);
    list->Widget()->show();
    QApplication::processEvents();
    auto* area = qobject_cast<QAbstractScrollArea*>(list->Widget());
    EXPECT_TRUE(area->verticalScrollBar()->isVisible());
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0);
    list->Widget()->hide();
}

TEST_F(FileListTest, HourglassGivesBackTheCursorThatWasUp)
{
    for (int i = 0; i < 120; ++i)
        Touch("g" + std::to_string(i) + ".exe");
    Screen().SetCursor(crHandPoint);
    const QCursor* before = QGuiApplication::overrideCursor();
    ASSERT_NE(before, nullptr);
    Read("*.*", ftNormal);
    EXPECT_TRUE(icons.hourglass.back());
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
    EXPECT_EQ(Screen().Cursor(), crHandPoint);
    Screen().SetCursor(crDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr); // one level only: nothing left on the stack
}

// A reading that fails part way (here the icons) still takes the hourglass down.
TEST_F(FileListTest, FailedReadingTakesTheHourglassDown)
{
    for (int i = 0; i < 130; ++i)
        Touch("h" + std::to_string(i) + ".exe");
    Read("*.*", ftNormal);
    int asked = 0;
    SetIconProvider([&asked](const std::string&, bool) -> QIcon {
        if (++asked == 120)
            throw std::runtime_error("no icon");
        return QIcon();
    });
    EXPECT_THROW(list->Update(), std::runtime_error);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Names that are no valid text, hold control characters or are as long as the system allows are listed,
// and the list names and opens each by its exact bytes.
TEST_F(FileListTest, OddNamesAreListedAndOpenedByTheirExactBytes)
{
    const std::string odd[] = {"bad\xFF\xFEname.txt", "tab\there.txt", std::string(250, 'x') + ".txt",
                               "\xD0\xBF\xD1\x80\xD0\xB8.txt"};
    for (const std::string& name : odd)
        Touch(name);
    Read("*.*", ftNormal);
    ASSERT_EQ(list->FileInfoCount(), 4);
    std::set<std::string> names;
    for (int i = 0; i < list->FileInfoCount(); ++i)
        names.insert(list->FileInfo(i)->Name);
    EXPECT_EQ(names, std::set<std::string>(std::begin(odd), std::end(odd)));
    std::vector<std::string> opened;
    SetShellOpener([&](const TShellRequest& r) {
        opened.push_back(r.file);
        return true;
    });
    list->AllowOpen = true;
    for (int i = 0; i < list->FileInfoCount(); ++i) {
        list->SetItemIndex(i);
        const std::string exact = root + "/" + list->FileInfo(i)->Name;
        EXPECT_EQ(list->FileName(), exact);
        EXPECT_TRUE(FileExists(list->FileName()));
        list->Perform(WM_LBUTTONDBLCLK, 0, 0);
        ASSERT_FALSE(opened.empty());
        EXPECT_EQ(opened.back(), exact);
    }
    SetShellOpener({});
}

// A large folder (its entries are looked at from several threads) lists exactly what a small one would.
TEST_F(FileListTest, LargeFolderListsEveryEntryOnceInOrder)
{
    std::vector<std::string> expected;
    for (int i = 0; i < 3000; ++i) {
        const std::string name = "f" + std::to_string(10000 + i) + (i % 3 ? ".txt" : ".htm");
        Touch(name);
        if (i % 3)
            expected.push_back(name);
    }
    Touch(".dot.txt");
    CreateDir(root + "/d1");
    CreateDir(root + "/d2.txt");
    ASSERT_EQ(::symlink((root + "/gone").c_str(), (root + "/link.txt").c_str()), 0); // a broken link: a file
    expected.push_back("link.txt");
    Read("*.txt", ftNormal | ftDirectory);
    expected.insert(expected.begin(), "d2.txt");
    EXPECT_EQ(Names(), expected);
    Read("*.txt", ftNormal);
    expected.erase(expected.begin());
    EXPECT_EQ(Names(), expected);
    ASSERT_EQ(list->FileInfoCount(), list->Items()->Count());
    for (int i = 0; i < list->FileInfoCount(); ++i)
        ASSERT_EQ(list->FileInfo(i)->Name, expected[static_cast<std::size_t>(i)]);
}

// With icons the icon sits 4 pixels in and the text 26; without, the text starts 2 pixels in. The selected
// entry asks for its selected-state icon at every paint.
TEST_F(FileListTest, IconColumnAndSelectedIconAtEachPaint)
{
    Touch("one.txt");
    Touch("two.txt");
    Read("*.*", ftNormal);
    list->SetBounds(0, 0, 200, 80);
    list->Widget()->show();
    QApplication::processEvents();
    QWidget* view = qobject_cast<QAbstractScrollArea*>(list->Widget())->viewport();
    auto redColumns = [&](const QImage& image) {
        std::vector<int> xs;
        const int y = list->ItemHeight() / 2;
        for (int x = 0; x < 40; ++x)
            if (image.pixelColor(x, y) == QColor(Qt::red))
                xs.push_back(x);
        return xs;
    };
    const QImage plain = view->grab().toImage();
    const std::vector<int> icon = redColumns(plain);
    ASSERT_FALSE(icon.empty());
    EXPECT_EQ(icon.front(), 4);
    EXPECT_EQ(icon.back(), 19);
    auto firstInk = [&](const QImage& image) { // the first black pixel of the second entry's text
        const int h = list->ItemHeight();
        for (int x = 0; x < image.width(); ++x)
            for (int y = h; y < 2 * h; ++y) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() < 100 && c.green() < 100 && c.blue() < 100)
                    return x;
            }
        return -1;
    };
    EXPECT_GE(firstInk(plain), 26);
    EXPECT_LE(firstInk(plain), 28);

    list->SetItemIndex(0);
    icons.queries = 0;
    view->grab();
    view->grab();
    EXPECT_EQ(icons.queries, 2); // the selected one's icon, once per paint

    list->SetShowGlyphs(false);
    const QImage bare = view->grab().toImage();
    EXPECT_TRUE(redColumns(bare).empty());
    EXPECT_GE(firstInk(bare), 2);
    EXPECT_LE(firstInk(bare), 4);
    list->Widget()->hide();
}

} // namespace

namespace {

// The folder controls: a deleted folder, a missing drive, lazy loading, renaming and the list's climb.
class FolderControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = dir.path();
        ForceDirectories(root + "/a/b/c");
        ForceDirectories(root + "/leaf");
    }
    kovra_test::TempFolder dir;
    std::string root;
};

TEST_F(FolderControlsTest, TreeSelectsTheDeepestExistingFolderAndLoadsOnDemand)
{
    TVnDirectoryTree tree(nullptr);
    tree.SetDirectory(root + "/a/b/gone/deeper");
    EXPECT_EQ(tree.GetDirectory(), root + "/a/b");
    TTreeNode* b = tree.Selected();
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(tree.NodeLoaded(b)); // children only on expanding
    ASSERT_EQ(b->Count(), 1);
    EXPECT_EQ(b->Item(0)->Text(), ":"); // a placeholder: it has sub-folders

    SetVolumeSource([] { return std::vector<TVolume>{{"/", "", "ext4", "/dev/x", false, 1}}; });
    tree.SetDriveTypes(DriveTypeBit(dtNetwork)); // no drive shown any more
    EXPECT_THROW(tree.SetDirectory(root + "/a"), EInOutError);
    SetVolumeSource({});
}

TEST_F(FolderControlsTest, RenameUpdatesPathsOrKeepsTheOldText)
{
    MessageLog log;
    const std::vector<std::string>& messages = log.texts;
    TVnDirectoryTree tree(nullptr);
    tree.SetDirectory(root + "/a/b/c");
    TTreeNode* b = tree.Selected()->Parent();
    ASSERT_EQ(b->Text(), "b");
    EXPECT_FALSE(tree.RenameNode(b, "x?y"));
    EXPECT_EQ(b->Text(), "b");
    EXPECT_EQ(messages.back().rfind("A directory name cannot contain", 0), 0u);
    EXPECT_FALSE(tree.RenameNode(b, "..")); // exists: the system's reason, not the character list
    EXPECT_EQ(messages.back().find("cannot contain"), std::string::npos);
    EXPECT_TRUE(tree.RenameNode(b, "B2"));
    EXPECT_EQ(b->Text(), "B2");
    EXPECT_TRUE(DirectoryExists(root + "/a/B2/c"));
    EXPECT_EQ(tree.GetDirectory(), root + "/a/B2/c"); // the loaded descendants follow
}

// A folder's name edited in place (the editor commits the item's text) renames the folder on disk; a failed
// rename puts the old name back; an icon change is no edit.
TEST_F(FolderControlsTest, InPlaceEditRenamesTheFolder)
{
    MessageLog log;
    const std::vector<std::string>& messages = log.texts;
    TVnDirectoryTree tree(nullptr);
    tree.SetDirectory(root + "/a/b/c");
    TTreeNode* b = tree.Selected()->Parent();
    b->SetIcon(nullptr);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(DirectoryExists(root + "/a/b"));
    b->WidgetItem()->setText(0, "x?y");
    EXPECT_EQ(b->Text(), "b");
    EXPECT_EQ(b->WidgetItem()->text(0), "b");
    EXPECT_EQ(messages.size(), 1u);
    b->WidgetItem()->setText(0, "B3");
    EXPECT_EQ(b->Text(), "B3");
    EXPECT_TRUE(DirectoryExists(root + "/a/B3/c"));
    EXPECT_EQ(tree.GetDirectory(), root + "/a/B3/c");
}

TEST_F(FolderControlsTest, FolderListClimbsOutOfDeletedFolders)
{
    TVnDirectoryListBox list(nullptr);
    list.SetDirectory(root + "/a/b/c");
    EXPECT_EQ(list.Directory(), root + "/a/b/c");
    RemoveDir(root + "/a/b/c");
    RemoveDir(root + "/a/b");
    list.Update();
    EXPECT_EQ(list.Directory(), root + "/a");
}

// A notch up near the top goes to the top; a notch down moves by the wheel lines (each framed list).
TEST_F(FolderControlsTest, WheelUpNearTheTopReachesTheTop)
{
    for (int i = 0; i < 200; ++i)
        CreateDir(root + "/leaf/s" + std::to_string(1000 + i));
    TVnDirectoryListBox folders(nullptr);
    folders.SetDirectory(root + "/leaf");
    TVnDirectoryTree tree(nullptr);
    tree.SetDirectory(root + "/leaf");
    tree.Selected()->Expand(false);
    for (TWinControl* c : std::initializer_list<TWinControl*>{&folders, &tree}) {
        c->SetBounds(0, 0, 150, 100);
        c->Widget()->show();
        QApplication::processEvents();
        auto* area = qobject_cast<QAbstractScrollArea*>(c->Widget());
        ASSERT_NE(area, nullptr);
        QScrollBar* bar = area->verticalScrollBar();
        const int step = WheelScrollLines();
        ASSERT_GT(bar->maximum(), 2 * step);
        auto wheel = [&](int delta) {
            QWidget* view = area->viewport();
            QWheelEvent e(QPointF(10, 10), view->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view, &e);
        };
        bar->setValue(step - 1);
        wheel(120);
        EXPECT_EQ(bar->value(), 0);
        wheel(-120);
        EXPECT_EQ(bar->value(), step);
        c->Widget()->hide();
    }
}

// Hidden folders show after the setting is turned on (the tree reads its folders again).
TEST_F(FolderControlsTest, HiddenFoldersFollowTheSetting)
{
    ForceDirectories(root + "/a/.hidden");
    TVnDirectoryTree tree(nullptr);
    auto children = [&tree] {
        tree.Selected()->Expand(false);
        std::vector<std::string> names;
        for (int i = 0; i < tree.Selected()->Count(); ++i)
            names.push_back(tree.Selected()->Item(i)->Text());
        return names;
    };
    tree.SetDirectory(root + "/a");
    EXPECT_EQ(children(), std::vector<std::string>{"b"});
    tree.SetShowHiddenDirs(true);
    EXPECT_EQ(tree.GetDirectory(), root + "/a");
    EXPECT_EQ(children(), (std::vector<std::string>{".hidden", "b"}));
}

// Another medium in a drive (its serial number changed) reloads the drive's node when a folder is chosen.
TEST_F(FolderControlsTest, AnotherMediumReloadsTheDriveOnSelection)
{
    std::uint64_t serial = 1;
    SetVolumeSource([&serial] { return std::vector<TVolume>{{"/", "", "ext4", "/dev/x", false, serial}}; });
    TVnDirectoryTree tree(nullptr);
    int driveChanges = 0;
    tree.OnDriveChange = [&](TObject*) { ++driveChanges; };
    tree.SetDirectory(root + "/a/b");
    TTreeNode* b = tree.Selected();
    tree.SetSelected(b->Parent());
    EXPECT_EQ(tree.GetDirectory(), root + "/a"); // same medium: the choice stands
    serial = 2;
    tree.SetSelected(b->Parent()->Parent());
    EXPECT_EQ(tree.Selected()->Parent(), nullptr); // the drive's node, read again
    EXPECT_EQ(tree.GetDirectory(), "/");
    EXPECT_FALSE(tree.NodeLoaded(tree.Selected()));
    EXPECT_EQ(driveChanges, 1); // the first choice of the drive; the medium itself is no other drive
    SetVolumeSource({});
}

// The drive box lists the drives whose types it shows, a network drive with what is mounted there.
TEST_F(FolderControlsTest, DriveBoxListsTheShownTypes)
{
    SetVolumeSource([] {
        return std::vector<TVolume>{{"/", "", "ext4", "/dev/sda1", false, 1},
                                    {"/media/cd", "DISC", "iso9660", "/dev/sr0", false, 2},
                                    {"/net", "", "nfs", "server:/export", false, 3},
                                    {"/run/ram", "", "tmpfs", "tmpfs", false, 4}};
    });
    TVnDriveComboBox box(nullptr);
    auto items = [&box] {
        std::vector<std::string> texts;
        for (int i = 0; i < box.Items()->Count(); ++i)
            texts.push_back(box.Items()->Strings(i));
        return texts;
    };
    ASSERT_EQ(items().size(), 4u);
    EXPECT_NE(items()[2].find("server:/export"), std::string::npos);
    box.SetDriveTypes(DriveTypeBit(dtFixed) | DriveTypeBit(dtRAM));
    const std::vector<std::string> shown = items();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].rfind("/", 0), 0u);
    EXPECT_NE(shown[1].find("/run/ram"), std::string::npos);
    SetVolumeSource({});
}

// New drives get their node in the order of their roots; drives that went lose theirs.
TEST_F(FolderControlsTest, RefreshDrivesKeepsTheRootsInOrder)
{
    std::vector<TVolume> volumes = {{"/", "", "ext4", "/dev/a", false, 1}, {"/srv", "", "ext4", "/dev/c", false, 3}};
    SetVolumeSource([&volumes] { return volumes; });
    TVnDirectoryTree tree(nullptr);
    auto roots = [&tree] {
        std::vector<std::string> paths;
        for (TTreeNode* n = tree.Items()->GetFirstNode(); n; n = n->GetNextSibling())
            paths.push_back(tree.NodePath(n));
        return paths;
    };
    EXPECT_EQ(roots(), (std::vector<std::string>{"/", "/srv/"}));
    volumes = {{"/", "", "ext4", "/dev/a", false, 1},
               {"/mnt", "", "ext4", "/dev/b", false, 2},
               {"/zz", "", "ext4", "/dev/d", false, 4}};
    tree.RefreshDrives();
    EXPECT_EQ(roots(), (std::vector<std::string>{"/", "/mnt/", "/zz/"}));
    SetVolumeSource({});
}

// The folder label keeps the end of a long path behind "..." and fits its width.
TEST_F(FolderControlsTest, LabelEllipsisKeepsTheEndAndFits)
{
    TCanvas canvas;
    const std::string path = "/home/user/projects/web/site/pages/archive";
    const int full = canvas.TextWidth(path);
    EXPECT_EQ(TVnDirectoryTree::EllipsisPath(canvas, path, full), path);
    const std::string cut = TVnDirectoryTree::EllipsisPath(canvas, path, full / 2);
    EXPECT_EQ(cut.rfind("...", 0), 0u);
    EXPECT_LE(canvas.TextWidth(cut), full / 2);
    EXPECT_EQ(path.substr(path.size() - (cut.size() - 3)), cut.substr(3));
    EXPECT_EQ(TVnDirectoryTree::EllipsisPath(canvas, path, 1), "...");
}

// Controls of one owner link themselves: a tree made before the file list takes it as its file list, and
// forgets it when the list goes.
TEST_F(FolderControlsTest, ControlsOfOneOwnerLinkAndForget)
{
    TComponent owner(nullptr);
    auto* tree = new TVnDirectoryTree(&owner);
    auto* folders = new TVnDirectoryListBox(&owner);
    auto* files = new TVnFileListBox(&owner);
    EXPECT_EQ(tree->FileList(), files);
    EXPECT_EQ(files->DirTree(), tree);
    EXPECT_EQ(folders->FileList(), files);
    tree->SetDirectory(root + "/a");
    EXPECT_EQ(files->Directory(), root + "/a");
    delete files;
    EXPECT_EQ(tree->FileList(), nullptr);
    EXPECT_EQ(folders->FileList(), nullptr);
    tree->SetDirectory(root + "/leaf"); // nothing left to move
}

// The selected node's text, not its icon, is outlined with the selection pen while the tree does not have
// the focus.
TEST_F(FolderControlsTest, SelectionOutlineWhileUnfocused)
{
    TVnCustomTreeView tree(nullptr);
    tree.Items()->Add(nullptr, "first");
    TTreeNode* second = tree.Items()->Add(nullptr, "second");
    QPixmap red(16, 16);
    red.fill(Qt::red);
    second->WidgetItem()->setIcon(0, QIcon(red));
    TPen pen;
    pen.SetColor(0x0000FF00); // green
    tree.SetSelectionPen(pen);
    tree.SetBounds(0, 0, 150, 80);
    tree.Widget()->show();
    QApplication::processEvents();
    tree.SetSelected(second);
    tree.Widget()->clearFocus();
    ASSERT_FALSE(tree.Focused());
    // The rows and columns of the pixels of one colour; dark ones for the text.
    struct Pixels {
        std::set<int> rows, columns;
    };
    auto find = [&tree](auto match) {
        const QImage image = tree.Tree()->viewport()->grab().toImage();
        Pixels p;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (match(image.pixelColor(x, y)))
                    p.rows.insert(y), p.columns.insert(x);
        return p;
    };
    const QRect r = tree.Tree()->visualItemRect(second->WidgetItem());
    const Pixels green = find([](QColor c) { return c == QColor(0, 255, 0); });
    // The icon of a selected node is tinted with the selection colour; it stays reddish.
    const Pixels icon = find([](QColor c) { return c.red() > 150 && c.green() < 100; });
    ASSERT_FALSE(green.rows.empty());
    ASSERT_FALSE(icon.columns.empty());
    EXPECT_EQ(*green.rows.begin(), r.top());
    EXPECT_EQ(*green.rows.rbegin(), r.bottom());
    EXPECT_GT(*green.columns.begin(), *icon.columns.rbegin()); // right of the icon
    // Around the name: the light ink of the selected row right of the icon lies inside the outline.
    const QImage image = tree.Tree()->viewport()->grab().toImage();
    int inkLeft = INT_MAX, inkRight = -1;
    for (int y = r.top() + 1; y < r.bottom(); ++y)
        for (int x = *icon.columns.rbegin() + 1; x < image.width(); ++x)
            if (image.pixelColor(x, y).lightness() > 200)
                inkLeft = std::min(inkLeft, x), inkRight = std::max(inkRight, x);
    ASSERT_LE(inkLeft, inkRight);
    EXPECT_LT(*green.columns.begin(), inkLeft);
    EXPECT_GT(*green.columns.rbegin(), inkRight);
    tree.HideSelection = true;
    EXPECT_TRUE(find([](QColor c) { return c == QColor(0, 255, 0); }).rows.empty());
    tree.Widget()->hide();
}

// A link back to its own parent only grows the tree as far as it is opened; an empty new name is refused
// with the system's reason and the old text stays.
TEST_F(FolderControlsTest, LinkLoopsGrowOnlyAsOpenedAndEmptyNamesAreRefused)
{
    ASSERT_EQ(::symlink((root + "/a").c_str(), (root + "/a/loop").c_str()), 0);
    MessageLog log;
    const std::vector<std::string>& messages = log.texts;
    TVnDirectoryTree tree(nullptr);
    tree.SetDirectory(root + "/a");
    TTreeNode* node = tree.Selected();
    for (int depth = 0; depth < 8; ++depth) {
        node->Expand(false);
        ASSERT_EQ(node->Count(), 2) << depth; // "b" and "loop", each loaded only when opened
        node = node->Item(0)->Text() == "loop" ? node->Item(0) : node->Item(1);
    }
    EXPECT_EQ(
        tree.NodePath(node), root + "/a" + [] {
            std::string s;
            for (int i = 0; i < 8; ++i)
                s += "/loop";
            return s;
        }() + "/");
    TTreeNode* b = tree.Selected()->Item(0);
    ASSERT_EQ(b->Text(), "b");
    EXPECT_FALSE(tree.RenameNode(b, ""));
    EXPECT_EQ(b->Text(), "b");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].find("cannot contain"), std::string::npos);
    EXPECT_TRUE(DirectoryExists(root + "/a/b"));
}

} // namespace
