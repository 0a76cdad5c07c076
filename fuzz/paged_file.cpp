// Fuzz target: arbitrary bytes as a paged record file's data pages (after a valid page 0), as its users
// file and as an undo journal left beside it, through open, select with locks, find, orderby, append,
// update and delete. Only the paged file's own error or the Base64 error may come out.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/Exceptions.h"
#include "script/tavPagedFile.h"

namespace {

const std::string& Folder()
{
    // A plain array, so that it outlives the strings destroyed at exit.
    static char made[] = "/tmp/paged-fuzz-XXXXXX";
    static const std::string folder = [] {
        if (!mkdtemp(made))
            std::abort();
        // Removed with what the runs left in it when the fuzzer ends.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(made, ignored);
        });
        return std::string(made) + "/";
    }();
    return folder;
}

void Write(const std::string& name, const std::string& bytes)
{
    std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

template <class F>
void Expect(F&& f)
{
    try {
        f();
    } catch (const EtavPageError&) {
    } catch (const Exception& e) {
        if (e.Message() != "Base64: Incorrect string format")
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2 || size > (1u << 16))
        return 0;
    const int pageSize = 64 + data[0] % 64;
    const std::size_t usersLength = std::min<std::size_t>(data[1] % 2 ? 256 : data[1], size - 2);
    const std::string users(reinterpret_cast<const char*>(data + 2), usersLength);
    const std::string pages(reinterpret_cast<const char*>(data + 2 + usersLength), size - 2 - usersLength);
    const std::string name = Folder() + "data.xpf";
    Expect([&] { TtavPagedFile().New(name, pageSize, "alice", "secret1"); });
    {
        std::ofstream out(name, std::ios::binary | std::ios::app);
        out << pages;
    }
    if (data[1] % 4 != 3)
        Write(TtavPagedFile::UsersFileName(name), users);
    else
        unlink(TtavPagedFile::UsersFileName(name).c_str());
    // Some inputs also leave a journal: the data pages' bytes framed as one, so the checksum can hold.
    const std::string journal = TtavPagedFile::JournalFileName(name);
    unlink(journal.c_str());
    if (data[0] & 0x80) {
        std::string j = "KXPFJRN1";
        for (int i = 0; i < 8; ++i) // the old length: the file as it is now, or cut from the input
            j += static_cast<char>(i == 0 ? data[1] : i == 1 ? 1 : 0);
        j += pages;
        std::uint64_t h = 1469598103934665603ull;
        for (const char c : j) {
            h ^= static_cast<unsigned char>(c);
            h *= 1099511628211ull;
        }
        if (data[0] & 0x40)
            for (int i = 0; i < 8; ++i)
                j += static_cast<char>((h >> (8 * i)) & 0xFF);
        Write(journal, j + (data[0] & 0x40 ? "KXPFJRN1" : ""));
    }
    TtavPagedFile f;
    Expect([&] { f.Open(name, "alice", "secret1"); });
    if (!f.IsOpen())
        return 0;
    Expect([&] { f.Select("", true); });
    Expect([&] { f.Find(">a.get \"x\" =", -3); });
    Expect([&] { f.OrderBy("-#a b"); });
    Expect([&] { f.AppendRecord(pages.substr(0, 300)); });
    Expect([&] { f.Select("", true); });
    Expect([&] {
        if (f.Count() > 0)
            f.UpdateRecord(0, pages.substr(0, 200) + pages.substr(0, 200));
    });
    Expect([&] {
        if (f.Count() > 0)
            f.UpdateRecord(f.Count() - 1, "short");
    });
    Expect([&] {
        if (f.Count() > 0)
            f.DeleteRecord(0);
    });
    Expect([&] { f.Select("", false); });
    f.Close();
    return 0;
}
