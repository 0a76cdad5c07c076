// A string list whose lines live in a widget, with its object slots kept beside.
#include "platform/gui/WidgetStrings.h"

#include "platform/core/Exceptions.h"

namespace gui {

void WidgetStrings::Check(int Index, int Limit) const
{
    // Limit is the last index for reads and writes but the count for inserts, so inserting at the
    // count appends.
    if (Index < 0 || Index > Limit)
        Error("List index out of bounds (%d)", Index);
}

std::string WidgetStrings::Get(int Index) const
{
    Check(Index, GetCount() - 1);
    return a_.get(Index);
}

void WidgetStrings::Put(int Index, const std::string& S)
{
    Check(Index, GetCount() - 1);
    a_.put(Index, S);
}

TObject* WidgetStrings::GetObject(int Index) const
{
    Check(Index, GetCount() - 1);
    auto i = static_cast<std::size_t>(Index);
    // Slots can lag behind the widget's lines, so a line without one reads as null.
    return i < objects_.size() ? objects_[i] : nullptr;
}

void WidgetStrings::PutObject(int Index, TObject* AObject)
{
    Check(Index, GetCount() - 1);
    auto i = static_cast<std::size_t>(Index);
    if (objects_.size() < static_cast<std::size_t>(GetCount()))
        objects_.resize(static_cast<std::size_t>(GetCount()), nullptr);
    objects_[i] = AObject;
}

void WidgetStrings::Insert(int Index, const std::string& S) { InsertObject(Index, S, nullptr); }

void WidgetStrings::InsertObject(int Index, const std::string& S, TObject* AObject)
{
    Check(Index, GetCount());
    // Padding to the count first keeps slot i beside line i, e.g. 3 lines and 1 slot become 3
    // slots, then 4 after the insert.
    if (objects_.size() < static_cast<std::size_t>(GetCount()))
        objects_.resize(static_cast<std::size_t>(GetCount()), nullptr);
    a_.insert(Index, S);
    objects_.insert(objects_.begin() + Index, AObject);
}

void WidgetStrings::ObjectInserted(int Index, TObject* AObject)
{
    if (objects_.size() + 1 < static_cast<std::size_t>(GetCount()))
        objects_.resize(static_cast<std::size_t>(GetCount()) - 1, nullptr);
    // The widget already holds the new line, so padding stops at count - 1 and the insert brings
    // the slots to count.
    objects_.insert(objects_.begin() + Index, AObject);
}

void WidgetStrings::Delete(int Index)
{
    Check(Index, GetCount() - 1);
    a_.remove(Index);
    // A line that never had a slot has none to erase.
    if (static_cast<std::size_t>(Index) < objects_.size())
        objects_.erase(objects_.begin() + Index);
}

void WidgetStrings::Clear()
{
    a_.clear();
    objects_.clear();
}

void WidgetStrings::SetUpdateState(bool Updating)
{
    // updating may be empty, and then the update state is ignored.
    if (a_.updating)
        a_.updating(Updating);
}

} // namespace gui
