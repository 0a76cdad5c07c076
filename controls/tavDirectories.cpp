// The favourite folders combo box.
#include "controls/tavDirectories.h"

#include "platform/core/FileUtils.h"
#include "platform/core/PasString.h"
#include "platform/gui/Dialogs.h"

namespace {

std::string NamePart(const std::string& line)
{
    // The name part is the text before the first "=". A line without "=" gives an empty name, and
    // "a=b=c" gives "a".
    const std::size_t eq = line.find('=');
    return eq == std::string::npos ? std::string() : line.substr(0, eq);
}

std::string ValuePart(const std::string& line)
{
    // The value part is everything after the first "=", so "a=b=c" gives "b=c".
    const std::size_t eq = line.find('=');
    return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

} // namespace

TtavDirectories::TtavDirectories(TComponent* AOwner) : TComboBox(AOwner), list_(std::make_unique<TStringList>())
{
    // The trailing delimiter is dropped so "%" plus the stored rest rebuilds the full path.
    ProgramDir = ExcludeTrailingPathDelimiter(ProgramFolder());
}

TtavDirectories::~TtavDirectories() = default;

void TtavDirectories::LoadFromFile(const std::string& FileName)
{
    list_->LoadFromFile(FileName);
    UpdateItems();
}

void TtavDirectories::SaveToFile(const std::string& FileName) const { list_->SaveToFile(FileName); }

void TtavDirectories::UpdateItems()
{
    Items()->BeginUpdate();
    Items()->Clear();
    // Item i comes from line i. Click relies on this to map ItemIndex back to its line.
    for (int i = 0; i < list_->Count(); ++i)
        Items()->Add(NamePart(list_->Strings(i)));
    Items()->EndUpdate();
}

std::string TtavDirectories::StoredPath(const std::string& Folder) const
{
    const std::string& p = ProgramDir;
    // Only the program folder itself or a path below it: "/kovra2" is not below "/kovra".
    if (!p.empty() && Folder.compare(0, p.size(), p) == 0 &&
        (Folder.size() == p.size() || Folder[p.size()] == '/' || p == "/"))
        return "%" + Folder.substr(p == "/" ? 0 : p.size());
    return Folder;
}

std::string TtavDirectories::RestoredPath(const std::string& Stored) const
{
    if (Stored.empty() || Stored[0] != '%')
        return Stored;
    // Old lists wrote the separator of their system: "%\user\html".
    std::string rest = Stored.substr(1);
    if (!rest.empty() && rest[0] == '\\')
        rest = StringReplace(rest, "\\", "/", rfReplaceAll);
    // For example, "%/html" gives ProgramDir + "/html".
    return ProgramDir + rest;
}

void TtavDirectories::Click()
{
    TComboBox::Click();
    const int index = ItemIndex();
    if (index < 0 || index >= list_->Count() || !dirList_)
        return;
    const std::string& line = list_->Strings(index);
    // A line without "=" names no folder and is ignored.
    if (line.find('=') == std::string::npos)
        return;
    dirList_->SetDirectory(RestoredPath(ValuePart(line)));
}

void TtavDirectories::DragOver(TObject* source, int x, int y, TDragState state, bool& accept)
{
    TComboBox::DragOver(source, x, y, state, accept);
    // Only drags from the linked folder list are accepted; an OnDragOver handler may still change
    // the answer.
    accept = dirList_ && source == dirList_;
    if (OnDragOver)
        OnDragOver(this, source, x, y, state, accept);
}

void TtavDirectories::DragDrop(TObject* source, int x, int y)
{
    TComboBox::DragDrop(source, x, y);
    if (!dirList_ || source != dirList_)
        return;
    std::string alias;
    for (;;) {
        alias.clear();
        // Cancelling or entering an empty alias leaves the list unchanged.
        if (!InputQuery("Favorite directories", "Enter alias:", alias) || alias.empty())
            return;
        // An alias holding "=" would split differently when the list is read again.
        if (alias.find('=') == std::string::npos)
            break;
    }
    const std::string line = alias + "=" + StoredPath(dirList_->Directory());
    // Aliases are matched regardless of letter case. A match gets its line replaced in place; its
    // combo item keeps the old text.
    for (int i = 0; i < list_->Count(); ++i)
        if (AnsiSameText(NamePart(list_->Strings(i)), alias)) {
            list_->SetStrings(i, line);
            return;
        }
    // A new alias is appended to both the list and the items, which keeps their indexes aligned.
    list_->Add(line);
    Items()->Add(alias);
}
