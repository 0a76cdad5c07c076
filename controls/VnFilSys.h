// The file panel's file list: icons from a process-wide cache keyed by extension, folders first, frames.
//
// Attributes of entries on this platform: read-only when the user may not write the entry, hidden for a
// name that begins with "."; folder for a folder. System, volume label and archive never occur. So with the
// file type [ftNormal] neither folders nor dot-files are listed.
#pragma once

#include "controls/FileBoxes.h"
#include "controls/VnCommon.h"
#include "platform/gui/ShellIcons.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TVnDirectoryTree;

// One entry of the list.
class TVnFileInfo : public TObject {
public:
    ~TVnFileInfo() override;
    std::string Name; // the exact name on disk
    int Attr = 0;     // faReadOnly, faHidden, faDirectory
    int Time = 0;     // packed DOS date-time
    std::int64_t Size = 0;
    bool IsDir = false;
    HICON Icon = nullptr;
    // The entry owns its icon (folders and ".exe", ".lnk", ".ico", ".scr" files); other icons belong to
    // the cache.
    bool OwnsIcon = false;
};

// The process-wide icon cache: lower-case extension with its dot ("" for none) → icon. Its icons live
// until the process ends.
namespace icon_cache {
// The cached icon of an extension, or nullptr (found tells whether the extension is cached at all).
HICON Find(const std::string& ext, bool& found);
void Add(const std::string& ext, HICON icon);
int Count();
// Frees every icon (at exit; tests use it to start from an empty cache).
void Clear();
} // namespace icon_cache

class TVnFileListBox : public TFileListBox {
public:
    explicit TVnFileListBox(TComponent* AOwner);
    ~TVnFileListBox() override;

    bool ShowGlyphs() const noexcept { return showGlyphs_; }
    void SetShowGlyphs(bool Value);
    bool ShowLongNames() const noexcept { return showLongNames_; }
    void SetShowLongNames(bool Value);
    // A double click on a file opens it with the desktop.
    bool AllowOpen = false;

    int FileInfoCount() const noexcept { return static_cast<int>(infos_.size()); }
    const TVnFileInfo* FileInfo(int Index) const;
    std::string EntryName(int Index) const override;
    std::string GetLongFileName() const;
    std::string GetShortFileName() const;
    void ApplyFilePath(const std::string& Text) override;
    void SetDirectory(const std::string& Value) override;

    TVnDirectoryTree* DirTree() const noexcept { return dirTree_; }
    // Called by the tree when it links itself (FileList) or lets go.
    void SetDirTree(TVnDirectoryTree* Tree) { dirTree_ = Tree; }

    // Frame properties.
    TVnFrame& Frame() noexcept { return frame_; }
    virtual void UpdateFrame(bool FromMouse, bool Entered) { frame_.Update(FromMouse, Entered); }
    void SetColor(TColor Value);

    // Compares two entries: folders before files, then by name (case-insensitive, locale-like).
    static int CompareItems(const TVnFileInfo& A, const TVnFileInfo& B);

protected:
    void ReadFileNames() override;
    void DrawItem(int index, const TRect& rect, TOwnerDrawState state) override;
    void DblClick() override;
    bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) override;
    void WndProc(TMessage& message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void FontChanged() override;

private:
    void ClearFileInfo();
    void UpdateItemHeight();
    std::vector<std::unique_ptr<TVnFileInfo>> infos_;
    TVnFrame frame_;
    TVnDirectoryTree* dirTree_ = nullptr;
    bool showGlyphs_ = true;
    bool showLongNames_ = true;
    bool updating_ = false;
};
