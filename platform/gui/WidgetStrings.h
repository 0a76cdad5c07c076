// A string list whose lines live in a widget (list box, combo box, memo, radio group), with object slots.
#pragma once

#include "platform/core/StringList.h"

#include <functional>
#include <string>
#include <vector>

namespace gui {

// The widget side of a WidgetStrings: each call acts on the widget directly.
struct StringsAccess {
    std::function<int()> count;
    std::function<std::string(int)> get;
    std::function<void(int, const std::string&)> insert;
    std::function<void(int, const std::string&)> put;
    std::function<void(int)> remove;
    std::function<void()> clear;
    std::function<void(bool)> updating; // may be empty
};

class WidgetStrings : public TStrings {
public:
    explicit WidgetStrings(StringsAccess access) : a_(std::move(access)) {}
    void Insert(int Index, const std::string& S) override;
    void InsertObject(int Index, const std::string& S, TObject* AObject) override;
    void Delete(int Index) override;
    void Clear() override;
    // Called after the widget itself reordered its lines (sorting): the object slots follow.
    void ResetObjects() { objects_.assign(static_cast<std::size_t>(GetCount()), nullptr); }
    // Called when the widget inserted a line at Index by itself (sorted insertion).
    void ObjectInserted(int Index, TObject* AObject);

protected:
    std::string Get(int Index) const override;
    int GetCount() const override { return a_.count(); }
    void Put(int Index, const std::string& S) override;
    TObject* GetObject(int Index) const override;
    void PutObject(int Index, TObject* AObject) override;
    void SetUpdateState(bool Updating) override;

private:
    void Check(int Index, int Limit) const;
    StringsAccess a_;
    std::vector<TObject*> objects_;
};

} // namespace gui
