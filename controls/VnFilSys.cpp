// The file panel's file list and the icon cache.
#include "controls/VnFilSys.h"

#include "controls/VnDirCtrls.h"
#include "controls/VnLFName.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FileUtils.h"
#include "platform/core/PasString.h"
#include "platform/core/ScopeGuard.h"
#include "platform/gui/Application.h"
#include "platform/gui/Cursors.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Shell.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <numeric>
#include <optional>
#include <thread>

// ---------------------------------------------------------------- icon cache

namespace {

// Holds one icon per extension for the whole process; its destructor frees every icon still held
// when the static is destroyed at exit.
struct IconCache {
    std::map<std::string, HICON> icons;
    ~IconCache()
    {
        for (auto& [ext, icon] : icons)
            DestroyIcon(icon);
    }
};

// The function-local static is built on first use, so the map exists before any Find or Add and is
// destroyed after main returns.
IconCache& Cache()
{
    static IconCache cache;
    return cache;
}

} // namespace

namespace icon_cache {

// An extension can be cached with a nullptr icon, since Add stores whatever it is given; callers
// must test found, not the result, to decide whether to fetch an icon.
HICON Find(const std::string& ext, bool& found)
{
    auto it = Cache().icons.find(ext);
    found = it != Cache().icons.end();
    return found ? it->second : nullptr;
}

// Ownership of icon passes in: the first icon for an extension wins, and a different later one is
// destroyed at once; passing the same handle again leaves it cached.
void Add(const std::string& ext, HICON icon)
{
    auto [it, inserted] = Cache().icons.emplace(ext, icon);
    if (!inserted && it->second != icon)
        DestroyIcon(icon); // duplicates are ignored
}

int Count() { return static_cast<int>(Cache().icons.size()); }

void Clear()
{
    for (auto& [ext, icon] : Cache().icons)
        DestroyIcon(icon);
    Cache().icons.clear();
}

} // namespace icon_cache

// Only owned icons are freed here; a cached icon is shared by every entry with that extension and
// stays with the cache.
TVnFileInfo::~TVnFileInfo()
{
    if (OwnsIcon)
        DestroyIcon(Icon);
}

// ---------------------------------------------------------------- reading

namespace {

// The extension of a name as the cache keys it: lower case, with its dot; "" when there is none.
std::string CacheKey(const std::string& name)
{
    // The last dot decides, so "Backup.TAR.GZ" gives ".gz" and ".profile" gives ".profile".
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return {};
    std::string ext = name.substr(dot);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

// These extensions bypass the cache: each such file has its icon fetched for itself, and its entry
// owns it.
bool OwnIconKind(const std::string& ext) { return ext == ".exe" || ext == ".lnk" || ext == ".ico" || ext == ".scr"; }

// Whether the user may write an entry, from its mode bits.
// The statuses of a folder's entries. Asking the system for each status is most of the cost of reading a
// large folder, so a large folder is asked from a few threads at once.
// An entry without a status (ok false) is left out of the list.
struct EntryStatus {
    bool ok = false;
    core::TFileStatus file;
};

// Results keep the index order of nameAt. Below 2048 names, or with one thread, the statuses are
// read serially; otherwise each thread claims 512-index chunks from a shared counter. For example,
// 5000 names give chunks starting at 0, 512, …, 4608, the last ending at 4999. Each index is
// written by exactly one thread, so status needs no lock.
template <typename NameAt>
std::vector<EntryStatus> ReadStatuses(const core::TFolderReader& folder, std::size_t count, NameAt nameAt)
{
    const auto statusOf = [&folder](const char* name) {
        EntryStatus e;
        e.ok = folder.Status(name, e.file);
        return e;
    };
    std::vector<EntryStatus> status(count);
    // hardware_concurrency may report 0; the max turns that into 1, which forces the serial path.
    const unsigned threads = std::min(4u, std::max(1u, std::thread::hardware_concurrency()));
    if (count < 2048 || threads < 2) {
        for (std::size_t i = 0; i < count; ++i)
            status[i] = statusOf(nameAt(i));
        return status;
    }
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        constexpr std::size_t chunk = 512;
        // fetch_add can run past count once the work is done; a claimed begin at or beyond count
        // ends that thread, and the min cuts the final chunk short.
        for (std::size_t begin; (begin = next.fetch_add(chunk)) < count;)
            for (std::size_t i = begin; i < std::min(begin + chunk, count); ++i)
                status[i] = statusOf(nameAt(i));
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t)
        pool.emplace_back(work);
    // The calling thread works as well, so only threads - 1 extra threads are started.
    work();
    for (std::thread& t : pool)
        t.join();
    return status;
}

// The ";"-separated patterns of a mask, each as it stands, in file-system bytes.
std::vector<std::string> Patterns(const std::string& mask)
{
    // "*.txt;*.doc" gives two patterns. Because the loop runs while start <= size, an empty mask
    // yields one empty pattern. A trailing ";" also adds a final empty one: for "a;", the loop
    // adds "a", then "" at start 2.
    std::vector<std::string> patterns;
    std::size_t start = 0;
    while (start <= mask.size()) {
        std::size_t semi = mask.find(';', start);
        if (semi == std::string::npos)
            semi = mask.size();
        patterns.push_back(DiskName(mask.substr(start, semi - start)));
        start = semi + 1;
    }
    return patterns;
}

} // namespace

// The frame's Suspended test reads updating_, which is true for the whole of ReadFileNames.
TVnFileListBox::TVnFileListBox(TComponent* AOwner) : TFileListBox(AOwner), frame_(*this)
{
    frame_.Suspended = [this] { return updating_; };
    SetColor(clWindow);
    UpdateItemHeight();
    // Folder controls made before this list in the same owner link to it.
    if (TComponent* owner = Owner())
        for (int i = 0; i < owner->ComponentCount(); ++i) {
            if (auto* list = dynamic_cast<TVnDirectoryListBox*>(owner->Components(i)); list && !list->FileList())
                list->SetFileList(this);
            if (auto* tree = dynamic_cast<TVnDirectoryTree*>(owner->Components(i)); tree && !tree->FileList())
                tree->SetFileList(this);
        }
}

// The tree is unlinked first so it keeps no pointer to this list. ClearFileInfo then frees the
// entries, and each entry frees its owned icon.
TVnFileListBox::~TVnFileListBox()
{
    if (dirTree_)
        dirTree_->SetFileList(nullptr);
    ClearFileInfo();
}

// Any index outside the infos gives nullptr, including an ItemIndex of -1.
const TVnFileInfo* TVnFileListBox::FileInfo(int Index) const
{
    if (Index < 0 || Index >= static_cast<int>(infos_.size()))
        return nullptr;
    return infos_[static_cast<std::size_t>(Index)].get();
}

std::string TVnFileListBox::EntryName(int Index) const
{
    const TVnFileInfo* info = FileInfo(Index);
    return info ? info->Name : TFileListBox::EntryName(Index);
}

std::string TVnFileListBox::GetLongFileName() const { return ExpandLongPath(FileName()); }

std::string TVnFileListBox::GetShortFileName() const { return ShortPathOf(FileName()); }

void TVnFileListBox::ClearFileInfo() { infos_.clear(); }

// Names whose sort keys are equal fall back to a byte comparison of the exact names. So if
// "README" and "Readme" share a key, "README" comes first, because 'E' sorts below 'e'.
int TVnFileListBox::CompareItems(const TVnFileInfo& A, const TVnFileInfo& B)
{
    if (A.IsDir != B.IsDir)
        return A.IsDir ? -1 : 1;
    const std::string a = NameSortKey(A.Name), b = NameSortKey(B.Name);
    if (a != b)
        return a < b ? -1 : 1;
    return A.Name.compare(B.Name) < 0 ? -1 : A.Name == B.Name ? 0 : 1;
}

void TVnFileListBox::SetDirectory(const std::string& Value)
{
    // The folder is compared exactly: names differing only in case are different folders here.
    TFileListBox::SetDirectory(Value);
}

// The Reset guard clears updating_ on every exit, including the early return and exceptions. Cheap
// filters (dot-names, folder kind, patterns) run during the single directory pass. Statuses are
// then read in bulk, followed by the attribute filter, icons and sorting. Items are filled last,
// and Change fires.
void TVnFileListBox::ReadFileNames()
{
    updating_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{updating_};
    // Without a window, nothing is cleared and the old items stay.
    if (!WindowCreated())
        return;
    const int attr = FileTypeAttributes(FileType());
    const bool normal = FileType() & ftNormal;
    SetCurrentDir(Directory());
    ClearFileInfo();
    Items()->Clear();
    // The cursor comes back however the reading ends.
    struct RestoreCursor {
        TCursor saved = Screen().Cursor();
        ~RestoreCursor() { Screen().SetCursor(saved); }
    };
    // The optional lets the cursor be restored by reset() before Change runs, rather than at scope
    // end.
    std::optional<RestoreCursor> cursor(std::in_place);

    // One pass over the folder, by its absolute path: each entry is listed once, however many patterns
    // it matches. A folder that cannot be read lists nothing.
    const std::vector<std::string> patterns = Patterns(Mask());
    std::vector<std::unique_ptr<TVnFileInfo>> found;
    // A folder that fails to open still leaves the list cleared, and Change still fires.
    if (core::TFolderReader folder(Directory()); folder) {
        // The names that match.
        std::vector<std::string> entries;
        std::string_view name;
        core::TEntryKind kind;
        // Entries whose kind is not Folder still reach the status stage, which decides IsDir.
        while (folder.Next(name, kind)) {
            // Dot-names are hidden, and folders are known without a status: skip what is not asked for.
            if (name[0] == '.' && !(attr & faHidden))
                continue;
            if (kind == core::TEntryKind::Folder && !(attr & faDirectory))
                continue;
            if (std::none_of(patterns.begin(), patterns.end(),
                             [name](const std::string& p) { return MatchesWildcard(name, p); }))
                continue;
            entries.emplace_back(name);
            // A folder of more than a hundred entries takes a while: the hourglass shows from the 101st.
            if (entries.size() == 101)
                Screen().SetCursor(crHourGlass);
        }
        const std::vector<EntryStatus> status =
            ReadStatuses(folder, entries.size(), [&entries](std::size_t i) { return entries[i].c_str(); });
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // An entry whose status fails is dropped silently.
            if (!status[i].ok)
                continue;
            const core::TFileStatus& st = status[i].file;
            const std::string& name = entries[i];
            int a = 0;
            if (st.IsDir)
                a |= faDirectory;
            if (name[0] == '.')
                a |= faHidden;
            if (!st.Writable)
                a |= faReadOnly;
            // Hidden entries and folders only when asked for; without ftNormal only the asked kinds.
            if (a & ~attr & (faHidden | faDirectory))
                continue;
            // Without ftNormal, an entry must share a bit with attr. A writable plain file has a =
            // 0 and is always dropped in that case.
            if (!normal && !(a & attr))
                continue;
            auto info = std::make_unique<TVnFileInfo>();
            info->Name = name;
            info->Attr = a;
            info->Time = DateTimeToFileDate(st.MTime);
            info->Size = st.IsDir ? 0 : st.Size;
            info->IsDir = st.IsDir;
            if (showGlyphs_) {
                const std::string path = IncludeTrailingPathDelimiter(Directory()) + info->Name;
                if (st.IsDir) {
                    info->Icon = GetSmallIcon(path, true);
                    info->OwnsIcon = true;
                } else {
                    const std::string ext = CacheKey(info->Name);
                    bool cached = false;
                    // For own-icon kinds the lookup is skipped and cached stays false, so each
                    // such file gets a fresh icon.
                    HICON icon = OwnIconKind(ext) ? nullptr : icon_cache::Find(ext, cached);
                    if (!cached) {
                        // The first file of an extension fetches the icon and puts it in the
                        // cache; later files of that extension reuse the cached handle.
                        icon = GetSmallIcon(path, false);
                        if (OwnIconKind(ext))
                            info->OwnsIcon = true;
                        else
                            icon_cache::Add(ext, icon);
                    }
                    info->Icon = icon;
                }
            }
            found.push_back(std::move(info));
        }
    }

    // Folders first, then by name; the items and the infos keep the same order.
    std::vector<std::string> keys(found.size());
    for (std::size_t i = 0; i < found.size(); ++i)
        keys[i] = NameSortKey(found[i]->Name);
    // Sorting an index permutation, with the keys computed once per entry, gives the same order as
    // CompareItems. Each info is then moved exactly once.
    std::vector<std::size_t> order(found.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (found[a]->IsDir != found[b]->IsDir)
            return found[a]->IsDir;
        if (keys[a] != keys[b])
            return keys[a] < keys[b];
        return found[a]->Name < found[b]->Name;
    });
    std::vector<std::string> texts;
    texts.reserve(found.size());
    infos_.reserve(found.size());
    // Item i and infos_[i] describe the same entry, which FileInfo(index) in DrawItem and DblClick
    // relies on.
    for (std::size_t i : order) {
        texts.push_back(DisplayName(found[i]->Name));
        infos_.push_back(std::move(found[i]));
    }
    // All texts are added inside one BeginUpdate/EndUpdate pair, after the infos are in place.
    Items()->BeginUpdate();
    for (const std::string& t : texts)
        Items()->Add(t);
    Items()->EndUpdate();
    // The cursor comes back before Change, so OnChange handlers run with the saved cursor.
    cursor.reset();
    Change();
}

// ---------------------------------------------------------------- drawing and input

void TVnFileListBox::UpdateItemHeight()
{
    // With glyphs shown, the height is raised to at least 18.
    int height = GetMinFontHeight(*Font()) - 3; // the cell height less 1
    if (showGlyphs_ && height < 18)
        height = 18;
    SetItemHeight(height);
}

void TVnFileListBox::FontChanged()
{
    TFileListBox::FontChanged();
    UpdateItemHeight();
}

// Turning glyphs on rereads the folder, because entries read while glyphs were off carry no icons.
// Turning them off only repaints.
void TVnFileListBox::SetShowGlyphs(bool Value)
{
    if (Value == showGlyphs_)
        return;
    showGlyphs_ = Value;
    UpdateItemHeight();
    if (Value)
        ReadFileNames();
    Invalidate();
}

void TVnFileListBox::SetShowLongNames(bool Value)
{
    if (Value == showLongNames_)
        return;
    showLongNames_ = Value;
    ReadFileNames();
}

void TVnFileListBox::SetColor(TColor Value)
{
    TFileListBox::SetColor(Value);
    if (frame_.Visible())
        frame_.Repaint();
}

// The 24-pixel glyph column is filled with the list colour even on selected items; only the text
// part gets the current brush. The text is centred vertically: an 18-pixel row with 13-pixel text
// gives an offset of 2. The icon sits 4 pixels into the glyph column.
void TVnFileListBox::DrawItem(int index, const TRect& itemRect, TOwnerDrawState state)
{
    TCanvas* canvas = Canvas();
    TRect rect = itemRect;
    if (showGlyphs_) {
        // The glyph column keeps the list's own colour.
        const TColor brush = canvas->Brush()->Color();
        canvas->Brush()->SetColor(Color());
        canvas->FillRect(Rect(itemRect.Left, itemRect.Top, itemRect.Left + 24, itemRect.Bottom));
        canvas->Brush()->SetColor(brush);
        rect.Left += 24;
    }
    canvas->FillRect(rect);
    const int offset = (rect.Height() - canvas->TextHeight("Pp")) / 2;
    canvas->TextRect(rect, rect.Left + 2, rect.Top + offset, Items()->Strings(index));
    if (showGlyphs_) {
        const TVnFileInfo* info = FileInfo(index);
        const int x = rect.Left - 20, y = rect.Top + offset - 1;
        // A selected row fetches its icon afresh, draws it with the true flag and frees it at
        // once; other rows draw the stored icon.
        if ((state & odSelected) && info) {
            HICON icon = GetSmallIcon(IncludeTrailingPathDelimiter(Directory()) + info->Name, info->IsDir);
            DrawIcon(*canvas, x, y, icon, true);
            DestroyIcon(icon);
        } else if (info) {
            DrawIcon(*canvas, x, y, info->Icon);
        }
    }
    if (state & odFocused)
        canvas->DrawFocusRect(rect);
}

// A folder is entered through ApplyFilePath with a trailing delimiter, so the name part is empty
// and only the directory changes. OnScopeExit ends the update even if ApplyFilePath throws.
// GetSmallIcon is not involved here. ShellExecute results of 32 or below count as failure.
void TVnFileListBox::DblClick()
{
    TFileListBox::DblClick(); // OnDblClick first
    const TVnFileInfo* info = FileInfo(ItemIndex());
    if (!info)
        return;
    const std::string path = IncludeTrailingPathDelimiter(Directory()) + info->Name;
    if (DirectoryExists(path)) {
        Items()->BeginUpdate();
        const auto endUpdate = OnScopeExit([this] { Items()->EndUpdate(); });
        ApplyFilePath(IncludeTrailingPathDelimiter(path));
        return;
    }
    if (AllowOpen && ShellExecute(Handle(), "Open", path, "", "", SW_SHOWNORMAL) <= 32)
        MessageDlg("Could not open file.", mtInformation, mbOK);
}

void TVnFileListBox::ApplyFilePath(const std::string& Text)
{
    if (Text.empty() || Text == FileName())
        return;
    const std::string folder = ExtractFilePath(Text);
    const std::string name = ExtractFileName(Text);
    if (!folder.empty()) {
        const std::string dir = folder[0] == '/' ? ExpandLongPath(folder)
                                                 : ExpandLongPath(IncludeTrailingPathDelimiter(Directory()) + folder);
        if (DirList())
            DirList()->SetDirectory(dir);
        if (dirTree_)
            dirTree_->SetDirectory(dir);
        if (!DirList() && !dirTree_)
            TFileListBox::SetDirectory(dir);
    }
    if (name.find_first_of("*?") != std::string::npos) {
        SetMask(name);
        return;
    }
    if (name.empty())
        return;
    const std::string disk = DiskName(name);
    // The first case-insensitive match is selected, and Change fires only when the selected name
    // actually changes.
    auto select = [this, &disk] {
        const std::string before = ItemIndex() >= 0 ? EntryName(ItemIndex()) : std::string();
        int found = -1;
        for (int i = 0; i < FileInfoCount() && found < 0; ++i)
            if (SameNameIgnoringCase(EntryName(i), disk))
                found = i;
        SetItemIndex(found);
        if ((found >= 0 ? EntryName(found) : std::string()) != before)
            Change();
    };
    select();
    // A listed entry matched ignoring case exists as well (under its own spelling).
    if (ItemIndex() >= 0)
        return;
    // A name not in the list but present on disk, such as "notes.md" under mask "*.txt", becomes
    // the mask itself so the entry is listed and then selected. The disk check uses the exact
    // spelling.
    if (!FileExists(IncludeTrailingPathDelimiter(Directory()) + disk))
        throw EInOutError(Format("The %s file does not exist", Text));
    SetMask(name);
    select();
}

bool TVnFileListBox::DoMouseWheel(TShiftState, int wheelDelta, TPoint) { return WheelScroll(*this, wheelDelta); }

// Entering and mouse events update the frame before the base class handles the message; CM_EXIT
// updates it only after.
void TVnFileListBox::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case CM_ENTER: UpdateFrame(false, true); break;
    case CM_MOUSEENTER: UpdateFrame(true, true); break;
    case CM_MOUSELEAVE: UpdateFrame(true, false); break;
    default: break;
    }
    TFileListBox::WndProc(message);
    if (message.Msg == CM_EXIT)
        UpdateFrame(false, false);
}

// Clearing dirTree_ on removal keeps ApplyFilePath and the destructor from calling a destroyed
// tree.
void TVnFileListBox::Notification(TComponent* AComponent, TOperation Operation)
{
    TFileListBox::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == dirTree_)
        dirTree_ = nullptr;
}
