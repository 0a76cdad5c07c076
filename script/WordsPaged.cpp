// The paged record file family "&name.method".
#include "script/ScriptData.h"
#include "script/ScriptRuntime.h"
#include "script/ScriptServices.h"
#include "script/ScriptWords.h"

namespace script {

void PagedFamily(ScriptState& s, const TAtom& a)
{
    // The run's data objects are made on first use, the same way as for the record lists and XML
    // trees.
    if (!s.data)
        s.data.reset(new DataObjects());
    TtavPagedFile& file = s.data->pagedFiles.File(a.name);
    // Filters run with this run's services, limits and deadline.
    file.SetUpFilter = [&s](TtavScript& filter) { SetUpNested(s, filter); };
    const std::string& m = a.method;
    if (m == "new") {
        // For new, the stack holds from bottom to top: name, page size, user, password. The
        // services are told of the expanded name and the token, for example "&f.new", before
        // DiskFileName maps the name and the file is created.
        const std::string password = s.Pop().AsString();
        const std::string user = s.Pop().AsString();
        const int pageSize = s.Pop().AsInteger();
        const std::string name = s.ExpandFolder(s.Pop().AsString());
        s.services->UsePagedFile(name, "&" + a.name + ".new");
        file.New(DiskFileName(name), pageSize, user, password);
    } else if (m == "open") {
        // For open, the stack holds from bottom to top: name, user, password. There is no page
        // size.
        const std::string password = s.Pop().AsString();
        const std::string user = s.Pop().AsString();
        const std::string name = s.ExpandFolder(s.Pop().AsString());
        s.services->UsePagedFile(name, "&" + a.name + ".open");
        file.Open(DiskFileName(name), user, password);
    } else if (m == "close") {
        file.Close();
    } else if (m == "append") {
        file.AppendRecord(s.Pop().AsString());
    } else if (m == "select") {
        // For select, the lock flag is on top and the filter below it.
        const bool lock = s.Pop().AsBoolean();
        const std::string filter = s.Pop().AsString();
        file.Select(filter, lock);
    } else if (m == "orderby") {
        file.OrderBy(s.Pop().AsString());
    } else if (m == "count") {
        s.Push(Variant(file.Count()));
    } else if (m == "find") {
        // For find, the start position is on top and the filter below it. Find's result is pushed
        // as it is.
        const int start = s.Pop().AsInteger();
        const std::string filter = s.Pop().AsString();
        s.Push(Variant(file.Find(filter, start)));
    } else if (m == "get") {
        std::string text = file.GetRecord(s.Pop().AsInteger());
        // A record can be up to the file's size, so it is measured against the string limit before
        // it is pushed.
        s.CheckLength(text.size());
        s.Push(Variant(std::move(text)));
    } else if (m == "update") {
        // For update, the record is on top and its position below it.
        std::string record = s.Pop().AsString();
        const int position = s.Pop().AsInteger();
        file.UpdateRecord(position, record);
    } else if (m == "delete") {
        file.DeleteRecord(s.Pop().AsInteger());
    } else {
        // Any method not named above raises.
        throw EtavScriptError("invalid xpf method specifier " + m);
    }
}

} // namespace script
