// The directory tree, the framed folder list and the drive box with its flat frame.
#include "controls/VnDirCtrls.h"

#include "controls/VnFilSys.h"
#include "controls/VnLFName.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FileUtils.h"
#include "platform/core/PasString.h"
#include "platform/gui/Cursors.h"
#include "platform/gui/Dialogs.h"

#include "platform/gui/AfterPaintHook.h"
#include "platform/gui/ShellIcons.h"

#include <cerrno>
#include <cstdio>

namespace {

// Every drive-type bit of the low seven except the no-drive one, the tree's default filter.
constexpr TDriveTypes kAllButNoDrive = ~DriveTypeBit(dtNoDrive) & 0x7F;

std::string Trailing(const std::string& path) { return IncludeTrailingPathDelimiter(path); }

TStockIcon DriveIcon(TDriveType type)
{
    switch (type) {
    case dtFloppy: return siDriveFloppy;
    case dtNetwork: return siDriveNetwork;
    case dtCDROM: return siDriveCD;
    default: return siDriveFixed;
    }
}

// A stock icon for as long as the program runs (nodes and items show them without owning them).
HICON Stock(TStockIcon icon)
{
    // One cached handle per stock icon, fetched on first use and kept until the program ends.
    static HICON icons[6] = {};
    HICON& h = icons[icon];
    if (!h)
        h = GetStockIcon(icon);
    return h;
}

// "Label (/root)": the label with its first letter upper case and the rest lower case.
std::string DriveText(const TVolume& v)
{
    // Without a label the root alone is shown; a label "DATA" becomes "Data (root)".
    if (v.label.empty())
        return DisplayName(v.root);
    std::string label = AnsiLowerCase(DisplayName(v.label));
    label[0] = AnsiUpperCase(label.substr(0, 1))[0];
    return label + " (" + DisplayName(v.root) + ")";
}

bool HasSubFolders(const std::string& path, bool hidden) { return !SubFolders(path, hidden).empty(); }

} // namespace

// ---------------------------------------------------------------- directory tree

TVnDirectoryTree::TVnDirectoryTree(TComponent* AOwner) : TVnCustomTreeView(AOwner), driveTypes_(kAllButNoDrive)
{
    // The default size, then the first file list among the owner's components is linked; the
    // drives load and the current directory is selected.
    SetBounds(Left(), Top(), 250, 150);
    if (TComponent* owner = Owner())
        for (int i = 0; i < owner->ComponentCount(); ++i)
            if (auto* list = dynamic_cast<TVnFileListBox*>(owner->Components(i)); list && !fileList_)
                SetFileList(list);
    LoadDrives();
    SetDirectory(GetCurrentDir());
}

TVnDirectoryTree::~TVnDirectoryTree()
{
    // Set first so the selection changes caused by unlinking and teardown run no directory logic;
    // unlinking also clears the file list's link back to this tree.
    loading_ = true;
    SetFileList(nullptr);
}

void TVnDirectoryTree::Notification(TComponent* AComponent, TOperation Operation)
{
    TVnCustomTreeView::Notification(AComponent, Operation);
    // A removed file list or label must not stay linked, or later changes would reach a freed
    // component.
    if (Operation == opRemove) {
        if (AComponent == fileList_)
            fileList_ = nullptr;
        if (AComponent == dirLabel_)
            dirLabel_ = nullptr;
    }
}

std::vector<TVolume> TVnDirectoryTree::ValidDrives() const
{
    std::vector<TVolume> drives;
    for (const TVolume& v : GetVolumes())
        if (driveTypes_ & DriveTypeBit(DriveTypeOf(v)))
            drives.push_back(v);
    return drives;
}

std::string TVnDirectoryTree::NodePath(const TTreeNode* Node) const
{
    // data_ maps each real node to its path with a trailing delimiter and its loaded flag; nodes
    // not in it, such as the ":" placeholders, give an empty path.
    auto it = data_.find(Node);
    return it == data_.end() ? std::string() : it->second.path;
}

bool TVnDirectoryTree::NodeLoaded(const TTreeNode* Node) const
{
    auto it = data_.find(Node);
    return it != data_.end() && it->second.loaded;
}

void TVnDirectoryTree::Forget(TTreeNode* node)
{
    // Children first, so the whole subtree leaves data_ before the tree deletes the nodes and no
    // entry is left under a deleted node's address.
    for (int i = 0; i < node->Count(); ++i)
        Forget(node->Item(i));
    data_.erase(node);
}

TTreeNode* TVnDirectoryTree::AddDriveNode(const TVolume& v, TTreeNode* before)
{
    // Removable media show the last part of their root (the root itself when that is empty); other
    // volumes show the label form.
    const std::string text =
        v.removable ? DisplayName(ExtractFileName(v.root).empty() ? v.root : ExtractFileName(v.root)) : DriveText(v);
    TTreeNode* node = before ? Items()->Insert(before, text) : Items()->Add(nullptr, text);
    data_[node] = {Trailing(v.root), false};
    // The serial recorded here lets Change notice another medium in the same drive.
    serials_[v.root] = v.serial;
    node->SetIcon(Stock(DriveIcon(DriveTypeOf(v))));
    const TDriveType type = DriveTypeOf(v);
    // The ":" placeholder gives the node an expand button; floppy, unknown and CD drives get one
    // without reading the medium, others only when they hold folders.
    if (type == dtFloppy || type == dtUnknown || type == dtCDROM || HasSubFolders(v.root, showHiddenDirs_))
        Items()->AddChild(node, ":");
    return node;
}

void TVnDirectoryTree::LoadDrives()
{
    // loading_ keeps Change quiet while the tree is cleared and rebuilt.
    loading_ = true;
    const TCursor saved = Screen().Cursor();
    Screen().SetCursor(crHourGlass);
    data_.clear();
    Items()->Clear();
    for (const TVolume& v : ValidDrives())
        AddDriveNode(v, nullptr);
    Screen().SetCursor(saved);
    loading_ = false;
}

void TVnDirectoryTree::LoadChildren(TTreeNode* node)
{
    auto it = data_.find(node);
    // Each node reads its folders once; a later reload goes through ReloadNode.
    if (it == data_.end() || it->second.loaded)
        return;
    // The previous loading_ is restored, not cleared, so a call made inside another loading
    // section leaves it set.
    const bool wasLoading = loading_;
    loading_ = true;
    const std::string path = it->second.path;
    it->second.loaded = true;
    // The placeholder and any old children leave data_ before they are deleted.
    for (int i = 0; i < node->Count(); ++i)
        Forget(node->Item(i));
    node->DeleteChildren();
    for (const std::string& name : SubFolders(path, showHiddenDirs_)) {
        TTreeNode* child = Items()->AddChild(node, DisplayName(name));
        // The parent path ends in a delimiter: "/home/" and "docs" give "/home/docs/".
        const std::string childPath = path + name + "/";
        data_[child] = {childPath, false};
        child->SetIcon(Stock(siFolderClosed));
        // Folder nodes can be edited in place; Edited turns the edit into a rename.
        child->SetEditable(true);
        if (HasSubFolders(childPath, showHiddenDirs_))
            Items()->AddChild(child, ":");
    }
    loading_ = wasLoading;
}

bool TVnDirectoryTree::CanExpand(TTreeNode* node)
{
    if (!TVnCustomTreeView::CanExpand(node))
        return false;
    const TCursor saved = Screen().Cursor();
    Screen().SetCursor(crHourGlass);
    LoadChildren(node);
    Screen().SetCursor(saved);
    return true;
}

void TVnDirectoryTree::ReloadNode(TTreeNode* Node)
{
    auto it = data_.find(Node);
    if (it == data_.end())
        return;
    loading_ = true;
    for (int i = 0; i < Node->Count(); ++i)
        Forget(Node->Item(i));
    Node->DeleteChildren();
    // Back to an unread node with only its placeholder, so the next expansion reads the folders
    // again.
    it->second.loaded = false;
    if (HasSubFolders(it->second.path, showHiddenDirs_))
        Items()->AddChild(Node, ":");
    loading_ = false;
}

std::string TVnDirectoryTree::GetDirectory() const
{
    const std::string path = NodePath(Selected());
    // Empty when no node is selected; otherwise the path without its trailing delimiter.
    return path.empty() ? path : ExcludeTrailingPathDelimiter(path);
}

std::string TVnDirectoryTree::GetDrive() const
{
    TTreeNode* node = Selected();
    while (node && node->Parent())
        node = node->Parent();
    return node ? ExcludeTrailingPathDelimiter(NodePath(node)) : std::string();
}

void TVnDirectoryTree::SetDirectory(const std::string& Path)
{
    if (Path.empty())
        return;
    const std::string full = ExpandLongPath(Path);
    if (full == GetDirectory())
        return;
    // An unchanged directory does nothing; a missing one is replaced by its nearest existing
    // ancestor, up to the root.
    std::string dir = full;
    while (!DirectoryExists(dir) && dir != "/")
        dir = ExtractFileDir(dir);
    // The drive the folder lies on: the top-level node with the longest root that holds it.
    TTreeNode* node = nullptr;
    // Roots nest, as "/" and "/media/usb/" do, so the longest matching root is taken; both sides
    // carry a trailing delimiter, so "/media/usb2/" does not match "/media/usb/".
    for (TTreeNode* n = Items()->GetFirstNode(); n; n = n->GetNextSibling()) {
        const std::string root = NodePath(n);
        if (DirectoryExists(dir) && Trailing(dir).compare(0, root.size(), root) == 0 &&
            (!node || root.size() > NodePath(node).size()))
            node = n;
    }
    // No top-level node holds the folder, for example when its drive type is filtered out.
    if (!node)
        throw EInOutError(Format("The %s directory does not exist", Path));
    const TCursor saved = Screen().Cursor();
    Screen().SetCursor(crHourGlass);
    const std::string target = Trailing(dir);
    // Down one level at a time, reading each level and following the child whose path starts the
    // target; "/home/ab/" does not start "/home/abc/".
    while (NodePath(node) != target) {
        LoadChildren(node);
        TTreeNode* next = nullptr;
        for (int i = 0; i < node->Count() && !next; ++i)
            if (target.compare(0, NodePath(node->Item(i)).size(), NodePath(node->Item(i))) == 0 &&
                !NodePath(node->Item(i)).empty())
                next = node->Item(i);
        // No child leads on, for example when the folder is not listed: the selection stays as it
        // was.
        if (!next) {
            Screen().SetCursor(saved);
            return;
        }
        node = next;
    }
    SetSelected(node);
    node->MakeVisible();
    Screen().SetCursor(saved);
}

void TVnDirectoryTree::Change(TTreeNode* node)
{
    // Changes during loading or destruction only reach the base class.
    if (loading_ || (ComponentState() & csDestroying)) {
        TVnCustomTreeView::Change(node);
        return;
    }
    const std::string drive = GetDrive();
    TVolume v;
    // The drive is a volume root the tree has a serial for, and the serial now differs.
    if (!drive.empty() && VolumeOf(drive, v) && v.root == drive && serials_.count(drive) &&
        serials_[drive] != v.serial) {
        // Another medium: the drive's folders are read again.
        serials_[drive] = v.serial;
        TTreeNode* root = node;
        while (root && root->Parent())
            root = root->Parent();
        // A deeper selected node would be deleted by the reload, so the drive node is selected
        // first.
        if (root && root != node)
            SetSelected(root);
        if (root) {
            ReloadNode(root);
            root->SetText(DriveText(v));
        }
    }
    // OnDriveChange fires only when the drive differs from the one last reported.
    if (drive != lastDrive_) {
        lastDrive_ = drive;
        if (OnDriveChange)
            OnDriveChange(this);
    }
    // The linked file list follows the selection, then the label.
    if (fileList_ && !GetDirectory().empty())
        fileList_->SetDirectory(GetDirectory());
    UpdateDirLabel();
    TVnCustomTreeView::Change(node);
}

void TVnDirectoryTree::Edited(TTreeNode* node, const std::string& Text)
{
    // Text set by the tree itself happens under loading_ and is not a rename.
    if (!loading_)
        RenameNode(node, Text);
}

void TVnDirectoryTree::KeyDown(WORD& key, TShiftState shift)
{
    TVnCustomTreeView::KeyDown(key, shift);
    // F2 starts editing only for folder nodes; drive nodes have no parent and are never edited.
    if (key == VK_F2 && Selected() && Selected()->Parent())
        Selected()->EditText();
}

void TVnDirectoryTree::Repath(TTreeNode* node, const std::string& oldPrefix, const std::string& newPrefix)
{
    auto it = data_.find(node);
    // Only paths that start with the old prefix change: with "/a/x/" renamed to "/a/y/",
    // "/a/x/sub/" becomes "/a/y/sub/", for the node and every descendant.
    if (it != data_.end() && it->second.path.compare(0, oldPrefix.size(), oldPrefix) == 0)
        it->second.path = newPrefix + it->second.path.substr(oldPrefix.size());
    for (int i = 0; i < node->Count(); ++i)
        Repath(node->Item(i), oldPrefix, newPrefix);
}

bool TVnDirectoryTree::RenameNode(TTreeNode* Node, const std::string& NewName)
{
    const std::string oldText = Node->Text();
    // Every failure puts the old text back under loading_, so Edited does not try again, shows the
    // message and returns false.
    auto fail = [&](const std::string& message) {
        loading_ = true;
        Node->SetText(oldText);
        loading_ = false;
        MessageDlg(message, mtError, mbOK);
        return false;
    };
    // Checks run in order: a drive node, a forbidden character, an empty name, an existing target,
    // then the rename itself with its errno.
    if (!Node->Parent())
        return fail(SysErrorMessage(EPERM));
    if (NewName.find_first_of("\\/:*?\"<>|") != std::string::npos)
        return fail("A directory name cannot contain any of the following characters:\r\\ / : * ? \" < > |");
    if (NewName.empty())
        return fail(SysErrorMessage(EINVAL));
    const std::string oldPath = NodePath(Node);
    const std::string parent = NodePath(Node->Parent());
    // The parent path ends in a delimiter; DiskName gives the name used on disk.
    const std::string newPath = parent + DiskName(NewName) + "/";
    if (FileExists(ExcludeTrailingPathDelimiter(newPath)) || DirectoryExists(newPath))
        return fail(SysErrorMessage(EEXIST));
    if (std::rename(ExcludeTrailingPathDelimiter(oldPath).c_str(), ExcludeTrailingPathDelimiter(newPath).c_str()) != 0)
        return fail(SysErrorMessage(errno));
    loading_ = true;
    Node->SetText(NewName);
    loading_ = false;
    // The node and its descendants take the new prefix so their loaded paths still point at real
    // folders.
    Repath(Node, oldPath, newPath);
    if (Node == Selected())
        Change(Node);
    return true;
}

void TVnDirectoryTree::RefreshDrives()
{
    const std::vector<TVolume> drives = ValidDrives();
    loading_ = true;
    for (TTreeNode* n = Items()->GetFirstNode(); n;) {
        // The next sibling is taken before a vanished drive's node is deleted.
        TTreeNode* next = n->GetNextSibling();
        const std::string root = ExcludeTrailingPathDelimiter(NodePath(n));
        if (std::none_of(drives.begin(), drives.end(), [&](const TVolume& v) { return v.root == root; })) {
            Forget(n);
            n->Delete();
        }
        n = next;
    }
    for (const TVolume& v : drives) {
        bool present = false;
        TTreeNode* before = nullptr;
        // A new drive goes before the first node whose path sorts after its root, so path order
        // holds; nodes already present keep their expanded folders.
        for (TTreeNode* n = Items()->GetFirstNode(); n; n = n->GetNextSibling()) {
            if (NodePath(n) == Trailing(v.root))
                present = true;
            else if (!before && NodePath(n) > Trailing(v.root))
                before = n;
        }
        if (!present)
            AddDriveNode(v, before);
    }
    loading_ = false;
}

void TVnDirectoryTree::Refresh()
{
    // A full rebuild, then the previous directory is selected again when there was one.
    const std::string dir = GetDirectory();
    LoadDrives();
    if (!dir.empty())
        SetDirectory(dir);
}

void TVnDirectoryTree::SetDriveTypes(TDriveTypes Value)
{
    if (Value == driveTypes_)
        return;
    driveTypes_ = Value;
    RefreshDrives();
}

void TVnDirectoryTree::SetShowHiddenDirs(bool Value)
{
    if (Value == showHiddenDirs_)
        return;
    // Every loaded level may gain or lose folders, so the whole tree is rebuilt.
    showHiddenDirs_ = Value;
    Refresh();
}

void TVnDirectoryTree::SetFileList(TVnFileListBox* Value)
{
    if (Value == fileList_)
        return;
    // The old list is unlinked only when it still points back to this tree.
    if (fileList_ && fileList_->DirTree() == this)
        fileList_->SetDirTree(nullptr);
    fileList_ = Value;
    if (fileList_) {
        fileList_->SetDirTree(this);
        if (!GetDirectory().empty())
            fileList_->SetDirectory(GetDirectory());
    }
}

void TVnDirectoryTree::SetDirLabel(TLabel* Value)
{
    dirLabel_ = Value;
    UpdateDirLabel();
}

std::string TVnDirectoryTree::EllipsisPath(TCanvas& canvas, const std::string& path, int width)
{
    // Characters go from the front one at a time until "..." and the tail fit; only "..." is left
    // when none does.
    if (canvas.TextWidth(path) <= width)
        return path;
    // Keep the end: "..." and as many trailing characters as fit.
    for (std::size_t cut = 1; cut < path.size(); ++cut) {
        const std::string s = "..." + path.substr(cut);
        if (canvas.TextWidth(s) <= width)
            return s;
    }
    return "...";
}

void TVnDirectoryTree::UpdateDirLabel()
{
    if (!dirLabel_)
        return;
    TCanvas canvas;
    canvas.SetFont(*dirLabel_->Font());
    // An auto-sized label is measured against the tree's width, a fixed one against its own; a
    // temporary canvas carries the label's font.
    const int width = dirLabel_->AutoSize() ? Width() : dirLabel_->Width();
    dirLabel_->SetCaption(EllipsisPath(canvas, DisplayName(GetDirectory()), width));
}

// ---------------------------------------------------------------- folder list

TVnDirectoryListBox::TVnDirectoryListBox(TComponent* AOwner) : TDirectoryListBox(AOwner), frame_(*this)
{
    SetColor(clWindow);
    // Links to a file list on the owner that has no folder list yet.
    if (TComponent* owner = Owner())
        for (int i = 0; i < owner->ComponentCount(); ++i)
            if (auto* list = dynamic_cast<TVnFileListBox*>(owner->Components(i)); list && !list->DirList())
                SetFileList(list);
}

TVnDirectoryListBox::~TVnDirectoryListBox() = default;

void TVnDirectoryListBox::SetDirectory(const std::string& Value)
{
    // A path not starting with "/" (an empty one too) is taken relative to the current directory;
    // a missing folder falls back to its nearest existing ancestor.
    std::string dir = Value.empty() || Value[0] != '/'
                          ? ExpandLongPath(IncludeTrailingPathDelimiter(Directory()) + Value)
                          : ExpandLongPath(Value);
    while (!DirectoryExists(dir) && dir != "/")
        dir = ExtractFileDir(dir);
    if (dir != Directory())
        DirectoryChanged(dir);
}

void TVnDirectoryListBox::BuildList()
{
    std::string dir = Directory();
    while (!DirectoryExists(dir) && dir != "/")
        dir = ExtractFileDir(dir);
    // A listed directory that vanished is replaced by its nearest existing ancestor, stored and
    // made current before the base class builds the list.
    if (dir != Directory()) {
        StoreDirectory(dir);
        SetCurrentDir(dir);
    }
    TDirectoryListBox::BuildList();
}

void TVnDirectoryListBox::SetShowLongNames(bool Value)
{
    if (Value == showLongNames_)
        return;
    showLongNames_ = Value;
    BuildList();
    UpdateDirLabel();
}

void TVnDirectoryListBox::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case CM_ENTER: UpdateFrame(false, true); break;
    case CM_MOUSEENTER: UpdateFrame(true, true); break;
    case CM_MOUSELEAVE: UpdateFrame(true, false); break;
    default: break;
    }
    // Enter and hover update the frame before the base class handles the message, leaving after
    // it.
    TDirectoryListBox::WndProc(message);
    if (message.Msg == CM_EXIT)
        UpdateFrame(false, false);
}

bool TVnDirectoryListBox::DoMouseWheel(TShiftState, int wheelDelta, TPoint) { return WheelScroll(*this, wheelDelta); }

// ---------------------------------------------------------------- drive box

// The flat button and the frame, painted over the combo box once it has painted itself.
void TVnDriveComboBox::PaintOver(TCanvas& canvas, int width, int height)
{
    // A hidden frame leaves the combo box as it painted itself.
    if (!frame_.Visible())
        return;
    DrawBorder(canvas, Rect(0, 0, width, height), Color(), Color(), 2, kAllSides);
    // Unfocused and not hovered, the flat button hides the drop-down button: for a width of 120
    // and a scroll-bar width of 17 it covers (103,2,118,height-2) in the background colour, with a
    // black downward triangle centred at x 110.
    if (flatButtons_ && !focused_ && !frame_.MouseOver()) {
        TRect button = Rect(width - GetSystemMetrics(SM_CXVSCROLL) - 2, 0, width, height);
        InflateRect(button, -2, -2);
        canvas.Brush()->SetColor(Color());
        canvas.Brush()->SetStyle(bsSolid);
        canvas.FillRect(button);
        const int cx = (button.Left + button.Right) / 2, cy = height / 2 + 2;
        canvas.Pen()->SetColor(clBlack);
        canvas.Brush()->SetColor(clBlack);
        canvas.Polygon({Point(cx - 5, cy - 5), Point(cx + 5, cy - 5), Point(cx, cy)});
    }
    // The frame goes over everything else, at the outer edge.
    if (frame_.Style() == fsFlat)
        DrawSides(canvas, Rect(0, 0, width, height), frame_.Color(), frame_.Color(), frame_.Sides());
    else
        DrawBorderSides(canvas, Rect(0, 0, width, height), frame_.Style(), frame_.Sides());
}

TVnDriveComboBox::TVnDriveComboBox(TComponent* AOwner)
    : TDriveComboBox(AOwner),
      frame_(*this),
      hook_(std::make_unique<TAfterPaintHook>(*this, TAfterPaintHook::psWindow,
                                              [this](TCanvas& canvas) { PaintOver(canvas, Width(), Height()); })),
      driveTypes_(DriveTypeBit(dtFloppy) | DriveTypeBit(dtFixed) | DriveTypeBit(dtNetwork) | DriveTypeBit(dtCDROM) |
                  DriveTypeBit(dtRAM))
{
    BuildList();
}

TVnDriveComboBox::~TVnDriveComboBox() = default;

void TVnDriveComboBox::BuildList()
{
    // roots_ holds each item's root at the same index as the item.
    roots_.clear();
    Items()->BeginUpdate();
    Items()->Clear();
    for (const TVolume& v : GetVolumes()) {
        const TDriveType type = DriveTypeOf(v);
        // Unknown and no-drive volumes are never listed, whatever driveTypes_ holds.
        if (type == dtUnknown || type == dtNoDrive || !(driveTypes_ & DriveTypeBit(type)))
            continue;
        roots_.push_back(v.root);
        Items()->Add(ItemText(v));
        SetItemIcon(Items()->Count() - 1, Stock(DriveIcon(type)));
    }
    Items()->EndUpdate();
    // The current drive is selected again, or nothing (-1) when it is no longer listed.
    auto it = std::find(roots_.begin(), roots_.end(), Drive());
    SetItemIndex(it == roots_.end() ? -1 : static_cast<int>(it - roots_.begin()));
}

std::string TVnDriveComboBox::ItemText(const TVolume& v) const
{
    // Floppies show only the root, network drives the root and its source, others the label form.
    if (DriveTypeOf(v) == dtFloppy)
        return DisplayName(v.root);
    if (DriveTypeOf(v) == dtNetwork)
        return DisplayName(v.root + " " + v.source);
    return DriveText(v);
}

void TVnDriveComboBox::SetDriveTypes(TDriveTypes Value)
{
    if (Value == driveTypes_)
        return;
    driveTypes_ = Value;
    BuildList();
}

void TVnDriveComboBox::SetFlatButtons(bool Value)
{
    if (Value == flatButtons_)
        return;
    flatButtons_ = Value;
    Invalidate();
}

void TVnDriveComboBox::UpdateFrame(bool FromMouse, bool Entered)
{
    // Losing focus also clears the hover state first, so the frame returns to the flat style even
    // with the pointer still over the box.
    if (!FromMouse) {
        focused_ = Entered;
        if (!Entered)
            frame_.Update(true, false);
    }
    frame_.Update(FromMouse, Entered);
    // The whole box repaints, as the flat button depends on focus and hover too.
    Invalidate();
}

void TVnDriveComboBox::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case CM_ENTER: UpdateFrame(false, true); break;
    case CM_MOUSEENTER: UpdateFrame(true, true); break;
    case CM_MOUSELEAVE: UpdateFrame(true, false); break;
    default: break;
    }
    // Same order as the folder list: leaving is handled after the base class.
    TDriveComboBox::WndProc(message);
    if (message.Msg == CM_EXIT)
        UpdateFrame(false, false);
}
