// The favourite folders: a combo box of aliases, each naming a folder; choosing one moves the linked folder
// list there, dropping the folder list onto it stores its folder under an alias the user types.
//
// The list is kept as "alias=stored path" lines (directories.txt: read with CR LF or LF line ends, written
// with CR LF). A folder below the program folder is stored as "%" followed by the rest of its path, so the
// list survives moving the program; paths keep their letter case.
#pragma once

#include "controls/FileBoxes.h"
#include "platform/core/StringList.h"

#include <memory>
#include <string>

class TtavDirectories : public TComboBox {
public:
    explicit TtavDirectories(TComponent* AOwner);
    ~TtavDirectories() override;

    void LoadFromFile(const std::string& FileName);
    void SaveToFile(const std::string& FileName) const;
    // Items := the alias of each line, in order (a line without "=" gives an empty item).
    void UpdateItems();
    TStrings* Favorites() const noexcept { return list_.get(); }

    TDirectoryListBox* DirectoryListBox() const noexcept { return dirList_; }
    void SetDirectoryListBox(TDirectoryListBox* Value) { dirList_ = Value; }

    // The program folder the "%" stands for (without a trailing "/"); ProgramFolder() by default.
    std::string ProgramDir;
    // The stored form of a folder, and the folder a stored path names.
    std::string StoredPath(const std::string& Folder) const;
    std::string RestoredPath(const std::string& Stored) const;

    void DragOver(TObject* source, int x, int y, TDragState state, bool& accept) override;
    void DragDrop(TObject* source, int x, int y) override;

protected:
    void Click() override;

private:
    std::unique_ptr<TStringList> list_;
    TDirectoryListBox* dirList_ = nullptr;
};
