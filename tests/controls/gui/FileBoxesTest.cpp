// The folder list driven with the mouse as a user does.
#include "controls/FileBoxes.h"

#include "../../platform/gui/GuiEvents.h"

#include "platform/core/Exceptions.h"
#include "platform/core/FileUtils.h"
#include "platform/gui/Forms.h"
#include "support/TempFolder.h"

#include <QAbstractScrollArea>

#include <cerrno>
#include <fstream>

#include <gtest/gtest.h>

namespace {

void Send(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A double click on a folder opens it and leaves it chosen, wherever the opened folder's line now stands:
// here the clicked line lies below the last line of the new list.
TEST(FolderList, ADoubleClickedFolderStaysChosen)
{
    kovra_test::TempFolder dir;
    const std::string root = dir.path();
    for (const char* sub : {"s1", "s2", "s3", "s4", "s5"})
        ForceDirectories(root + "/" + sub);
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 400);
    auto* list = new TDirectoryListBox(&form);
    list->SetParent(&form);
    list->SetBounds(0, 0, 280, 380);
    list->SetDirectory(root);
    form.Show();
    guitest::Pump();
    const int clicked = list->Count() - 1;
    ASSERT_EQ(list->Items()->Strings(clicked), "s5");
    const TRect r = list->ItemRect(clicked);
    const QPoint p((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    QWidget* viewport = static_cast<QAbstractScrollArea*>(list->Widget())->viewport();
    // The window system's double click: press, release, press, double click, release.
    Send(viewport, QEvent::MouseButtonPress, p, Qt::LeftButton);
    Send(viewport, QEvent::MouseButtonRelease, p, Qt::NoButton);
    Send(viewport, QEvent::MouseButtonPress, p, Qt::LeftButton);
    Send(viewport, QEvent::MouseButtonDblClick, p, Qt::LeftButton);
    Send(viewport, QEvent::MouseButtonRelease, p, Qt::NoButton);
    guitest::Pump();
    EXPECT_EQ(list->Directory(), root + "/s5");
    ASSERT_GE(list->ItemIndex(), 0);
    EXPECT_EQ(list->Items()->Strings(list->ItemIndex()), "s5");
    EXPECT_TRUE(list->Selected(list->ItemIndex())); // shown chosen
}

// A folder that cannot be opened is refused with the system's reason, and the list stays where it was.
TEST(FolderList, RefusesWhatIsNoFolderWithTheReason)
{
    kovra_test::TempFolder dir;
    const std::string root = dir.path();
    std::ofstream(root + "/file") << "x";
    TForm form(nullptr);
    auto* list = new TDirectoryListBox(&form);
    list->SetParent(&form);
    list->SetDirectory(root);
    const struct {
        const char* name;
        int error;
    } cases[] = {{"/missing", ENOENT}, {"/file", ENOTDIR}};
    for (const auto& c : cases) {
        try {
            list->SetDirectory(root + c.name);
            ADD_FAILURE() << c.name << " was taken";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.ErrorCode, c.error) << c.name;
            EXPECT_EQ(e.Message(), SysErrorMessage(c.error)) << c.name;
        }
        EXPECT_EQ(list->Directory(), root);
    }
}

} // namespace
