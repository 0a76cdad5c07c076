// The file-system list controls the windows build on: a file list with a folder, a mask and a file type,
// a folder list, a drive box and a filter box, linked to each other as the main window's file panel uses
// them (drive box → folder list → file list ← filter box).
//
// Paths are POSIX paths in the bytes the file system uses; names are turned into 8-bit text only to be
// shown. A drive is a mount point (see platform/gui/Drives.h).
#pragma once

#include "platform/core/FileUtils.h" // DisplayName, DiskName
#include "platform/gui/DiskNames.h"
#include "platform/gui/StdCtrls.h"

#include <string>
#include <vector>

class TDirectoryListBox;
class TFilterComboBox;
class TLabel;

// Which entries a file list shows.
enum TFileAttr : unsigned {
    ftReadOnly = 1u << 0,
    ftHidden = 1u << 1,
    ftSystem = 1u << 2,
    ftVolumeID = 1u << 3,
    ftDirectory = 1u << 4,
    ftArchive = 1u << 5,
    ftNormal = 1u << 6
};
using TFileType = unsigned;
// The file attributes (fa...) that the kinds of entries in Types ask for.
int FileTypeAttributes(TFileType Types);

// The entries of one folder that match a mask of ";"-separated wildcard patterns.
class TFileListBox : public TCustomListBox {
public:
    explicit TFileListBox(TComponent* AOwner);
    ~TFileListBox() override;

    // The folder shown: absolute, without a trailing "/" except for the root. Setting it makes it the
    // process's current folder as well (a failure is ignored; the list never depends on it) and re-reads.
    const std::string& Directory() const noexcept { return directory_; }
    virtual void SetDirectory(const std::string& Value);
    const std::string& Mask() const noexcept { return mask_; }
    void SetMask(const std::string& Value);
    TFileType FileType() const noexcept { return fileType_; }
    void SetFileType(TFileType Value);
    // Directory joined with the selected entry's name by exactly one "/"; "" when nothing is selected.
    std::string FileName() const;
    // Re-reads the folder.
    void Update();
    // The window exists from now on: the first read happens here (and is deferred until then).
    void HandleNeeded();
    // Applies a typed path: folder part, pattern or name (see the file list's own rules).
    virtual void ApplyFilePath(const std::string& Text);
    // The name on disk of entry Index (the item text is its 8-bit form).
    virtual std::string EntryName(int Index) const;

    TDirectoryListBox* DirList() const noexcept { return dirList_; }
    TFilterComboBox* FilterCombo() const noexcept { return filterCombo_; }
    TNotifyEvent OnChange;

protected:
    // Fills Items from the folder.
    virtual void ReadFileNames();
    // After a read and after a selection made by name: records the selection and fires OnChange.
    virtual void Change();
    void Click() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // Showing the window the first time creates it (HandleNeeded).
    void WndProc(TMessage& message) override;
    bool WindowCreated() const noexcept { return created_; }
    // Sets the folder without re-reading (the file list's own setter decides when to read).
    void StoreDirectory(const std::string& Value) { directory_ = Value; }

private:
    friend class TDirectoryListBox;
    friend class TFilterComboBox;
    std::string directory_;
    std::string mask_ = "*.*";
    TFileType fileType_ = ftNormal;
    TDirectoryListBox* dirList_ = nullptr;
    TFilterComboBox* filterCombo_ = nullptr;
    int lastSelected_ = -1;
    bool created_ = false;
};

// The folders from the root down to the current folder, then the current folder's sub-folders.
class TDirectoryListBox : public TCustomListBox {
public:
    explicit TDirectoryListBox(TComponent* AOwner);
    ~TDirectoryListBox() override;

    const std::string& Directory() const noexcept { return directory_; }
    // Moves to a folder (absolute, or relative to the current one); a folder that does not exist raises
    // EInOutError with the system's reason and changes nothing.
    virtual void SetDirectory(const std::string& Value);
    // The full path of item Index.
    std::string GetItemPath(int Index) const;
    // How many items are path elements (the rest are sub-folders of the current folder).
    int PathItemCount() const noexcept { return pathItems_; }
    // Lists the folder again (a folder deleted meanwhile is left for an existing one).
    void Update();

    TFileListBox* FileList() const noexcept { return fileList_; }
    void SetFileList(TFileListBox* Value);
    TLabel* DirLabel() const noexcept { return dirLabel_; }
    void SetDirLabel(TLabel* Value);
    TNotifyEvent OnChange;

protected:
    // Lists the items of the current folder.
    virtual void BuildList();
    virtual void UpdateDirLabel();
    void DrawItem(int index, const TRect& rect, TOwnerDrawState state) override;
    void DblClick() override;
    void KeyPress(char& key) override;
    void WndProc(TMessage& m) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void StoreDirectory(const std::string& Value) { directory_ = Value; }
    // Sets the folder and tells the file list, the label and OnChange.
    void DirectoryChanged(const std::string& Value);

private:
    std::string directory_;
    std::vector<std::string> paths_;
    int pathItems_ = 0;
    bool opening_ = false; // between a double click and the release of its button
    TFileListBox* fileList_ = nullptr;
    TLabel* dirLabel_ = nullptr;
};

// The drives: "/" and the mounted volumes, each shown with its label.
class TDriveComboBox : public TComboBox {
public:
    explicit TDriveComboBox(TComponent* AOwner);
    ~TDriveComboBox() override;

    // The root of the chosen drive.
    const std::string& Drive() const noexcept { return drive_; }
    // Chooses the drive a path lies on and moves the linked folder list to its root when it changed.
    void SetDrive(const std::string& Path);
    // The root of item Index.
    std::string ItemRoot(int Index) const;
    // Lists the drives again.
    virtual void BuildList();

    TDirectoryListBox* DirList() const noexcept { return dirList_; }
    void SetDirList(TDirectoryListBox* Value);

protected:
    void Click() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // The text of a drive's item.
    virtual std::string ItemText(const struct TVolume& volume) const;
    std::vector<std::string> roots_;

private:
    std::string drive_;
    TDirectoryListBox* dirList_ = nullptr;
};

// The filter chooser: Filter holds "description|mask|description|mask..."; one item per pair; choosing an
// item sets the linked file list's mask.
class TFilterComboBox : public TComboBox {
public:
    explicit TFilterComboBox(TComponent* AOwner);
    ~TFilterComboBox() override;
    const std::string& Filter() const noexcept { return filter_; }
    void SetFilter(const std::string& Value);
    // The mask of the chosen item ("" when none is chosen).
    std::string Mask() const;
    TFileListBox* FileList() const noexcept { return fileList_; }
    void SetFileList(TFileListBox* Value);

protected:
    void Click() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    std::string filter_;
    std::vector<std::string> masks_;
    TFileListBox* fileList_ = nullptr;
};

// Registers the file-system controls with the form reader (once).
void RegisterFileControls();

// ---- folders on disk

// The sub-folders of a folder (names on disk, in name order); hidden ones (dot-names) only when asked.
std::vector<std::string> SubFolders(const std::string& folder, bool hidden);
