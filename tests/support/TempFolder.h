// Test support: a folder of the test's own under the system's temporary folder, new and empty, removed
// with all it holds when the object goes.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace kovra_test {

class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "kovra")
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::filesystem::filesystem_error("cannot make a temporary folder", pattern,
                                                    std::error_code(errno, std::generic_category()));
        path_ = pattern;
    }
    // Folders a test made unreadable or unwritable are opened up first, so that all of it goes.
    ~TempFolder()
    {
        OpenUp(path_);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder's name, without a closing slash.
    const std::string& path() const noexcept { return path_; }
    // The name of an entry of the folder.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    static void OpenUp(const std::filesystem::path& folder)
    {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->is_directory(ec) && !it->is_symlink(ec))
                OpenUp(it->path());
        }
    }

    std::string path_;
};

} // namespace kovra_test
