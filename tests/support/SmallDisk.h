#pragma once

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace testsupport {

// A real small file system (tmpfs) mounted over a folder, which a test fills up as a phone's storage fills and frees
// again. What the folder held is copied onto it first and back when it goes, so a folder in use can be put on it.
// Mounting needs the right to (root, or CAP_SYS_ADMIN): where it is refused, mount() gives nothing and says why,
// and the test skips.
class SmallDisk {
public:
    static std::unique_ptr<SmallDisk> mount(const std::filesystem::path& folder, size_t bytes, std::string& why)
    {
        namespace fs = std::filesystem;
        fs::create_directories(folder);
        auto saved = fs::path(folder.string() + ".before-small-disk");
        fs::remove_all(saved);
        fs::copy(folder, saved, fs::copy_options::recursive);
        auto options = "size=" + std::to_string(bytes) + ",mode=0700";
        if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            why = std::string("cannot mount a small file system at ") + folder.string() + ": " + std::strerror(errno);
            fs::remove_all(saved);
            return nullptr;
        }
        fs::copy(saved, folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        return std::unique_ptr<SmallDisk>(new SmallDisk(folder, saved));
    }

    ~SmallDisk()
    {
        namespace fs = std::filesystem;
        std::error_code error;
        onlyRead(false);
        free();
        // What the test left on the disk stays in the folder after it.
        fs::remove_all(m_saved, error);
        fs::copy(m_folder, m_saved, fs::copy_options::recursive, error);
        ::umount2(m_folder.c_str(), MNT_DETACH);
        fs::remove_all(m_folder, error);
        fs::create_directories(m_folder, error);
        fs::copy(m_saved, m_folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
        fs::remove_all(m_saved, error);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Writes a filler file until the disk takes no more, as `dd if=/dev/zero` would.
    void fill()
    {
        auto filler = m_folder / ("filler-" + std::to_string(m_fillers.size()));
        int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        m_fillers.push_back(filler);
        std::vector<char> block(4096, 0);
        while (::write(fd, block.data(), block.size()) > 0) { }
        // The last part of a page.
        while (::write(fd, block.data(), 1) > 0) { }
        ::close(fd);
    }

    // Fills the disk after padding a text file of lines to the end of its last page with a comment line ("#---"):
    // a file takes space a page at a time, and a line that fits in the page it ends in needs no room from the disk.
    void fillAfter(const std::filesystem::path& lines)
    {
        auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        auto rest = (page - std::filesystem::file_size(lines) % page) % page;
        if (rest > 0)
            std::ofstream(lines, std::ios::app) << (rest > 1 ? "#" + std::string(rest - 2, '-') : "") << "\n";
        fill();
    }

    // Frees the space again.
    void free()
    {
        for (auto& filler : m_fillers)
            ::unlink(filler.c_str());
        m_fillers.clear();
    }

    // Mounts the disk again to only read, or to read and write again, as a disk the system remounted after an error
    // would be: nothing on it can then be written, whoever asks (root too). Whether it could be remounted.
    bool onlyRead(bool readOnly)
    {
        auto flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
        return ::mount("tmpfs", m_folder.c_str(), "tmpfs", flags, nullptr) == 0;
    }

    const std::filesystem::path& folder() const { return m_folder; }

private:
    SmallDisk(std::filesystem::path folder, std::filesystem::path saved)
        : m_folder(std::move(folder))
        , m_saved(std::move(saved))
    {
    }

    std::filesystem::path m_folder;
    std::filesystem::path m_saved;
    std::vector<std::filesystem::path> m_fillers;
};

}
