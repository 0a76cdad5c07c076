// The file panel's controls on one window, for a look on a real display: the file list with icons, the
// favourite folders, a framed folder tree and the drive box in the flat style.
//   file_panel_demo [FOLDER]
#include "controls/VnDirCtrls.h"
#include "controls/VnFilSys.h"
#include "controls/tavDirectories.h"

#include "platform/gui/Application.h"
#include "platform/gui/Forms.h"

#include <QApplication>

#include <string>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const std::string folder = argc > 1 ? argv[1] : "/usr/share";
    TForm form(nullptr);
    form.SetCaption("Kovra file panel");
    form.SetBounds(40, 40, 560, 420);

    auto* drives = new TVnDriveComboBox(&form);
    drives->SetParent(&form);
    drives->SetBounds(8, 8, 260, 24);
    drives->Frame().SetFlat(true);

    auto* favorites = new TtavDirectories(&form);
    favorites->SetParent(&form);
    favorites->SetBounds(284, 8, 260, 24);

    auto* tree = new TVnDirectoryTree(&form);
    tree->SetParent(&form);
    tree->SetBounds(8, 40, 260, 370);
    tree->Frame().SetFlat(true);

    auto* files = new TVnFileListBox(&form);
    files->SetParent(&form);
    files->SetBounds(284, 40, 260, 370);
    files->Frame().SetFlat(true);
    files->SetFileType(ftNormal | ftDirectory);
    files->SetMask("*.*");

    auto* dirs = new TVnDirectoryListBox(&form);
    favorites->SetDirectoryListBox(dirs);
    favorites->Favorites()->Add("share=/usr/share");
    favorites->Favorites()->Add("temp=/tmp");
    favorites->UpdateItems();
    favorites->SetItemIndex(0);

    tree->SetFileList(files);
    tree->SetDirectory(folder);
    files->SetItemIndex(1);
    form.Show();
    files->SetFocus();
    Application->Run();
    return 0;
}
