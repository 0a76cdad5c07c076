// The file list, folder list, drive box and filter box the file panel is built from.
#include "controls/FileBoxes.h"

#include "controls/VnLFName.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FileUtils.h"
#include "platform/core/PasString.h"
#include "platform/gui/Drives.h"
#include "platform/gui/FormReader.h"
#include "platform/gui/ShellIcons.h"

#include <algorithm>
#include <cerrno>

// ---------------------------------------------------------------- folders

std::vector<std::string> SubFolders(const std::string& folder, bool hidden)
{
    // Names starting with a dot are skipped unless hidden is set. Only entries the reader reports
    // as folders are collected, and the kind from Next is passed along for that test.
    std::vector<std::string> names;
    core::TFolderReader reader(folder);
    std::string_view name;
    core::TEntryKind kind;
    while (reader.Next(name, kind)) {
        if (!hidden && name[0] == '.')
            continue;
        if (reader.IsFolder(name.data(), kind))
            names.emplace_back(name);
    }
    // Each name is paired with its NameSortKey. Pairs compare by key first, so the names on disk
    // only break ties between equal keys. The names are then moved back in that order.
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(names.size());
    for (std::string& n : names)
        keyed.emplace_back(NameSortKey(n), std::move(n));
    std::sort(keyed.begin(), keyed.end());
    names.clear();
    for (auto& k : keyed)
        names.push_back(std::move(k.second));
    return names;
}

namespace {

// An absolute path from a typed one: relative paths are taken from base.
std::string Resolve(const std::string& base, const std::string& path)
{
    // An empty path gives base unchanged, and an absolute path ignores base. Example: base
    // "/home/a" and path "b" give ExpandLongPath("/home/a/b").
    if (path.empty())
        return base;
    if (path[0] == '/')
        return ExpandLongPath(path);
    return ExpandLongPath(IncludeTrailingPathDelimiter(base) + path);
}

// A "/" is added only when the folder lacks one, so the root "/" and "x" give "/x".
std::string Join(const std::string& folder, const std::string& name)
{
    return IncludeTrailingPathDelimiter(folder) + name;
}

} // namespace

// ---------------------------------------------------------------- file list

TFileListBox::TFileListBox(TComponent* AOwner) : TCustomListBox(AOwner)
{
    SetWidth(145);
    SetStyle(lbOwnerDrawFixed);
    // The list starts at the process's current folder, but nothing is read here; the first read
    // waits for HandleNeeded.
    directory_ = ExpandLongPath(GetCurrentDir());
}

TFileListBox::~TFileListBox() = default;

void TFileListBox::WndProc(TMessage& message)
{
    // Only a show (WParam nonzero) triggers the first read; a hide passes straight through.
    if (message.Msg == WM_SHOWWINDOW && message.WParam != 0)
        HandleNeeded();
    TCustomListBox::WndProc(message);
}

void TFileListBox::HandleNeeded()
{
    // created_ makes this run once. Later reads come from the setters and Update.
    if (created_)
        return;
    created_ = true;
    ReadFileNames();
}

void TFileListBox::SetDirectory(const std::string& Value)
{
    // The value is resolved against the current folder, so "sub" or ".." work. If it resolves to
    // the folder already shown, the list is not re-read.
    const std::string dir = Resolve(directory_, Value);
    if (dir == directory_)
        return;
    directory_ = dir;
    SetCurrentDir(dir);
    ReadFileNames();
}

void TFileListBox::SetMask(const std::string& Value)
{
    // An equal mask leaves the items and the selection untouched.
    if (Value == mask_)
        return;
    mask_ = Value;
    ReadFileNames();
}

void TFileListBox::SetFileType(TFileType Value)
{
    if (Value == fileType_)
        return;
    fileType_ = Value;
    ReadFileNames();
}

std::string TFileListBox::EntryName(int Index) const { return DiskName(Items()->Strings(Index)); }

std::string TFileListBox::FileName() const
{
    // A selection of -1 or past the end gives "" rather than a bare folder path.
    const int i = ItemIndex();
    if (i < 0 || i >= Items()->Count())
        return {};
    return Join(directory_, EntryName(i));
}

void TFileListBox::Update() { ReadFileNames(); }

int FileTypeAttributes(TFileType Types)
{
    // Each ft bit in Types adds its fa attribute; ftNormal has no pair and adds nothing. Example:
    // ftHidden|ftDirectory gives faHidden|faDirectory.
    int attr = 0;
    for (auto [ft, fa] : {std::pair{ftReadOnly, faReadOnly},
                          {ftHidden, faHidden},
                          {ftSystem, faSysFile},
                          {ftVolumeID, faVolumeID},
                          {ftDirectory, faDirectory},
                          {ftArchive, faArchive}})
        if (Types & ft)
            attr |= fa;
    return attr;
}

void TFileListBox::ReadFileNames()
{
    // Reads are skipped until the window exists; HandleNeeded does the first one.
    if (!created_)
        return;
    const int attr = FileTypeAttributes(fileType_);
    std::vector<std::string> names;
    std::size_t start = 0;
    // The <= lets start reach the end once, so a piece after the last ";" is read too. Example:
    // "*.txt;;*.md" yields "*.txt", "" and "*.md", and the empty piece is skipped.
    while (start <= mask_.size()) {
        std::size_t semi = mask_.find(';', start);
        if (semi == std::string::npos)
            semi = mask_.size();
        const std::string pattern = DiskName(mask_.substr(start, semi - start));
        start = semi + 1;
        if (pattern.empty())
            continue;
        TSearchRec sr;
        // Each pattern is searched in the folder with attr. A name found by an earlier pattern is
        // not added twice, and "." and ".." are never listed.
        for (int rc = FindFirst(Join(directory_, pattern), attr, sr); rc == 0; rc = FindNext(sr)) {
            if (sr.Name == "." || sr.Name == ".." || std::find(names.begin(), names.end(), sr.Name) != names.end())
                continue;
            // Without ftNormal, an entry must carry at least one requested attribute. With
            // ftNormal, every entry the search returns is kept.
            if (!(fileType_ & ftNormal) && !(sr.Attr & attr))
                continue;
            names.push_back(sr.Name);
        }
        FindClose(sr);
    }
    // The items are replaced in one update, and Change runs even when the names are the same,
    // which resets lastSelected_ to the current index.
    Items()->BeginUpdate();
    Items()->Clear();
    for (const std::string& n : names)
        Items()->Add(DisplayName(n));
    Items()->EndUpdate();
    Change();
}

void TFileListBox::Change()
{
    // lastSelected_ lets Click fire OnChange only when the selection really moved.
    lastSelected_ = ItemIndex();
    if (OnChange)
        OnChange(this);
}

void TFileListBox::Click()
{
    if (ItemIndex() != lastSelected_)
        Change();
    TCustomListBox::Click();
}

void TFileListBox::ApplyFilePath(const std::string& Text)
{
    // Empty text, or the path already selected, does nothing.
    if (Text.empty() || Text == FileName())
        return;
    const std::string folder = ExtractFilePath(Text);
    const std::string name = ExtractFileName(Text);
    // A folder part moves the linked folder list when there is one, and that list then moves this
    // one. Without a link, this list moves itself.
    if (!folder.empty()) {
        const std::string dir = Resolve(directory_, folder);
        if (dirList_)
            dirList_->SetDirectory(dir);
        else
            SetDirectory(dir);
    }
    // A name containing * or ? replaces the mask and is not looked up as a file.
    if (name.find_first_of("*?") != std::string::npos) {
        SetMask(name);
        return;
    }
    if (name.empty())
        return;
    // A listed entry with that name, case ignored, is selected and OnChange fires.
    for (int i = 0; i < Items()->Count(); ++i)
        if (SameNameIgnoringCase(EntryName(i), DiskName(name))) {
            SetItemIndex(i);
            Change();
            return;
        }
    // A name that is on disk but not listed (for example, hidden by the mask) becomes the mask, so
    // only it shows. A name missing from disk raises EInOutError quoting the typed text.
    if (!FileExists(Join(directory_, DiskName(name))))
        throw EInOutError(Format("The %s file does not exist", Text));
    SetMask(name);
}

void TFileListBox::Notification(TComponent* AComponent, TOperation Operation)
{
    TCustomListBox::Notification(AComponent, Operation);
    // The links are dropped when their controls are removed, so no pointer to a destroyed control
    // is kept.
    if (Operation == opRemove) {
        if (AComponent == dirList_)
            dirList_ = nullptr;
        if (AComponent == filterCombo_)
            filterCombo_ = nullptr;
    }
}

// ---------------------------------------------------------------- folder list

TDirectoryListBox::TDirectoryListBox(TComponent* AOwner) : TCustomListBox(AOwner)
{
    SetStyle(lbOwnerDrawFixed);
    SetItemHeight(18);
    directory_ = ExpandLongPath(GetCurrentDir());
    // Unlike the file list, the folder list fills its items at once.
    BuildList();
}

// Unlinking clears the file list's back pointer if it still points here.
TDirectoryListBox::~TDirectoryListBox() { SetFileList(nullptr); }

std::string TDirectoryListBox::GetItemPath(int Index) const
{
    if (Index < 0 || Index >= static_cast<int>(paths_.size()))
        return {};
    return paths_[static_cast<std::size_t>(Index)];
}

void TDirectoryListBox::SetDirectory(const std::string& Value)
{
    // If the value resolves to the current folder, nothing happens: no check, no rebuild and no
    // OnChange.
    const std::string dir = Resolve(directory_, Value);
    if (dir == directory_)
        return;
    core::TFileStatus st;
    // The target must exist and be a folder. A status error raises with its errno code, and a
    // non-folder raises with ENOTDIR; either happens before anything changes.
    if (const int error = core::FileStatus(dir, st); error != 0 || !st.IsDir) {
        const int code = error != 0 ? error : ENOTDIR; // the system's reason, or not a folder
        throw EInOutError(SysErrorMessage(code), code);
    }
    DirectoryChanged(dir);
}

void TDirectoryListBox::DirectoryChanged(const std::string& Value)
{
    // The list is rebuilt before the file list follows, so the label and OnChange see the finished
    // list.
    directory_ = Value;
    SetCurrentDir(Value);
    BuildList();
    if (fileList_)
        fileList_->SetDirectory(Value);
    UpdateDirLabel();
    if (OnChange)
        OnChange(this);
}

void TDirectoryListBox::Update()
{
    // The file list, label and OnChange are told only if the rebuild left directory_ different
    // from before.
    const std::string before = directory_;
    BuildList();
    if (directory_ != before)
        DirectoryChanged(directory_);
}

void TDirectoryListBox::BuildList()
{
    paths_.clear();
    std::vector<std::string> texts;
    // Path items come first: "/" and then one item per path element, each with the prefix up to
    // it. Example: "/home/ann" gives paths "/", "/home", "/home/ann" and texts "/", "home", "ann".
    paths_.push_back("/");
    texts.push_back("/");
    std::size_t pos = 1;
    while (pos < directory_.size()) {
        std::size_t slash = directory_.find('/', pos);
        if (slash == std::string::npos)
            slash = directory_.size();
        paths_.push_back(directory_.substr(0, slash));
        texts.push_back(DisplayName(directory_.substr(pos, slash - pos)));
        pos = slash + 1;
    }
    // pathItems_ marks where the non-hidden sub-folders of the current folder begin.
    pathItems_ = static_cast<int>(paths_.size());
    for (const std::string& sub : SubFolders(directory_, false)) {
        paths_.push_back(Join(directory_, sub));
        texts.push_back(DisplayName(sub));
    }
    Items()->BeginUpdate();
    Items()->Clear();
    for (const std::string& t : texts)
        Items()->Add(t);
    Items()->EndUpdate();
    // The current folder, which is the last path item, becomes the selection.
    SetItemIndex(pathItems_ - 1);
}

void TDirectoryListBox::UpdateDirLabel()
{
    if (dirLabel_)
        dirLabel_->SetCaption(DisplayName(directory_));
}

void TDirectoryListBox::DrawItem(int index, const TRect& rect, TOwnerDrawState)
{
    TCanvas* canvas = Canvas();
    canvas->FillRect(rect);
    // Path items indent 4 pixels per depth plus 2, and sub-folders sit 6 pixels past the deepest
    // path item. Example: with 3 path items, item 1 indents 6 pixels and each sub-folder 18.
    const int indent = index < pathItems_ ? 4 * index + 2 : 4 * pathItems_ + 6;
    const int size = SmallIconSize();
    DrawStockIcon(*canvas, rect.Left + indent, rect.Top + (rect.Height() - size) / 2,
                  index < pathItems_ ? siFolderOpen : siFolderClosed);
    const int x = rect.Left + indent + size + 4;
    // The text is centred vertically using the height of "Pp", which spans both ascender and
    // descender.
    const int y = rect.Top + (rect.Height() - canvas->TextHeight("Pp")) / 2;
    canvas->TextRect(Rect(x, rect.Top, rect.Right, rect.Bottom), x, y, Items()->Strings(index));
}

void TDirectoryListBox::DblClick()
{
    TCustomListBox::DblClick();
    // An index of -1 gives "", so a double click on no item does nothing.
    const std::string path = GetItemPath(ItemIndex());
    if (!path.empty())
        SetDirectory(path);
}

void TDirectoryListBox::WndProc(TMessage& m)
{
    // A double click opens the folder and lists new lines under the mouse: the list box itself must not act
    // on that click or its release afterwards, or it chooses whatever line now stands there, or none.
    if (m.Msg == WM_LBUTTONDBLCLK) {
        opening_ = true;
        DblClick();
        // The double click goes to DblClick and then to MouseDown with ssDouble instead of to the
        // list box. opening_ then swallows the release that belongs to it.
        MouseDown(mbLeft, ShiftFromMouseKeys(m.WParam) | ssDouble, m.XPos(), m.YPos());
        return;
    }
    if (m.Msg == WM_LBUTTONUP && opening_) {
        opening_ = false;
        MouseUp(mbLeft, ShiftFromMouseKeys(m.WParam), m.XPos(), m.YPos());
        return;
    }
    // A fresh press clears opening_ in case the earlier release never arrived.
    if (m.Msg == WM_LBUTTONDOWN)
        opening_ = false;
    TCustomListBox::WndProc(m);
}

void TDirectoryListBox::KeyPress(char& key)
{
    TCustomListBox::KeyPress(key);
    // Enter opens the selected item, just as a double click does.
    if (key == '\r') {
        const std::string path = GetItemPath(ItemIndex());
        if (!path.empty())
            SetDirectory(path);
    }
}

void TDirectoryListBox::SetFileList(TFileListBox* Value)
{
    if (Value == fileList_)
        return;
    // The old file list is unlinked only if it still points back here. The new one is then linked
    // both ways and moved to this folder.
    if (fileList_ && fileList_->dirList_ == this)
        fileList_->dirList_ = nullptr;
    fileList_ = Value;
    if (fileList_) {
        fileList_->dirList_ = this;
        fileList_->SetDirectory(directory_);
    }
}

void TDirectoryListBox::SetDirLabel(TLabel* Value)
{
    dirLabel_ = Value;
    UpdateDirLabel();
}

void TDirectoryListBox::Notification(TComponent* AComponent, TOperation Operation)
{
    TCustomListBox::Notification(AComponent, Operation);
    if (Operation == opRemove) {
        if (AComponent == fileList_)
            fileList_ = nullptr;
        if (AComponent == dirLabel_)
            dirLabel_ = nullptr;
    }
}

// ---------------------------------------------------------------- drive box

TDriveComboBox::TDriveComboBox(TComponent* AOwner) : TComboBox(AOwner, csDropDownList)
{
    BuildList();
    TVolume v;
    // The drives are listed before SetDrive so the volume of the current folder can be selected; a
    // folder on no known volume falls back to "/".
    SetDrive(VolumeOf(GetCurrentDir(), v) ? v.root : "/");
}

TDriveComboBox::~TDriveComboBox() = default;

std::string TDriveComboBox::ItemText(const TVolume& volume) const
{
    return volume.label.empty() ? DisplayName(volume.root) : DisplayName(volume.root + "  " + volume.label);
}

void TDriveComboBox::BuildList()
{
    roots_.clear();
    Items()->BeginUpdate();
    Items()->Clear();
    for (const TVolume& v : GetVolumes()) {
        roots_.push_back(v.root);
        Items()->Add(ItemText(v));
    }
    Items()->EndUpdate();
    // After a refill the chosen drive is selected again, or nothing if it is gone.
    auto it = std::find(roots_.begin(), roots_.end(), drive_);
    SetItemIndex(it == roots_.end() ? -1 : static_cast<int>(it - roots_.begin()));
}

std::string TDriveComboBox::ItemRoot(int Index) const
{
    if (Index < 0 || Index >= static_cast<int>(roots_.size()))
        return {};
    return roots_[static_cast<std::size_t>(Index)];
}

void TDriveComboBox::SetDrive(const std::string& Path)
{
    TVolume v;
    // The selection is updated even when the drive is unchanged. Only a real change moves the
    // linked folder list to the new root.
    const std::string root = VolumeOf(Path, v) ? v.root : "/";
    auto it = std::find(roots_.begin(), roots_.end(), root);
    SetItemIndex(it == roots_.end() ? -1 : static_cast<int>(it - roots_.begin()));
    if (root == drive_)
        return;
    drive_ = root;
    if (dirList_)
        dirList_->SetDirectory(root);
}

void TDriveComboBox::Click()
{
    TComboBox::Click();
    // A click on no item gives "" and is ignored.
    const std::string root = ItemRoot(ItemIndex());
    if (!root.empty() && root != drive_) {
        drive_ = root;
        if (dirList_)
            dirList_->SetDirectory(root);
    }
}

// Only this pointer is set: the folder list gets no back pointer and is not moved to the drive
// here.
void TDriveComboBox::SetDirList(TDirectoryListBox* Value) { dirList_ = Value; }

void TDriveComboBox::Notification(TComponent* AComponent, TOperation Operation)
{
    TComboBox::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == dirList_)
        dirList_ = nullptr;
}

// ---------------------------------------------------------------- filter box

TFilterComboBox::TFilterComboBox(TComponent* AOwner) : TComboBox(AOwner, csDropDownList) {}

TFilterComboBox::~TFilterComboBox() { SetFileList(nullptr); }

void TFilterComboBox::SetFilter(const std::string& Value)
{
    filter_ = Value;
    masks_.clear();
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Value is split at "|" into pieces taken as description and mask pairs. A trailing odd piece
    // is dropped, and a pair with an empty description is skipped. Example: "Text|*.txt|All|*.*"
    // gives the items Text and All with the masks *.txt and *.*.
    while (start <= Value.size()) {
        std::size_t bar = Value.find('|', start);
        if (bar == std::string::npos)
            bar = Value.size();
        parts.push_back(Value.substr(start, bar - start));
        start = bar + 1;
    }
    Items()->BeginUpdate();
    Items()->Clear();
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty())
            continue;
        Items()->Add(parts[i]);
        masks_.push_back(parts[i + 1]);
    }
    Items()->EndUpdate();
    // The first item is selected, but its mask reaches the file list only on Click.
    SetItemIndex(masks_.empty() ? -1 : 0);
}

std::string TFilterComboBox::Mask() const
{
    const int i = ItemIndex();
    // Only Click and external callers use this mask.
    return i >= 0 && i < static_cast<int>(masks_.size()) ? masks_[static_cast<std::size_t>(i)] : std::string();
}

void TFilterComboBox::Click()
{
    TComboBox::Click();
    // The chosen mask, or "" when none is chosen, goes to the linked file list.
    if (fileList_)
        fileList_->SetMask(Mask());
}

void TFilterComboBox::SetFileList(TFileListBox* Value)
{
    if (Value == fileList_)
        return;
    // The old file list is unlinked only if its back pointer is still this box. Unlike the folder
    // list, linking does not set a mask.
    if (fileList_ && fileList_->filterCombo_ == this)
        fileList_->filterCombo_ = nullptr;
    fileList_ = Value;
    if (fileList_)
        fileList_->filterCombo_ = this;
}

void TFilterComboBox::Notification(TComponent* AComponent, TOperation Operation)
{
    TComboBox::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == fileList_)
        fileList_ = nullptr;
}
