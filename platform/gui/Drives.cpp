// Mounted volumes from QStorageInfo, typed by their file-system type.
#include "platform/gui/Drives.h"

#include "platform/core/FileUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

namespace {

// A function-local static, so a source set before any listing is already in place. While it holds
// no function, GetVolumes falls back to SystemVolumes.
TVolumeSource& Source()
{
    static TVolumeSource source;
    return source;
}

// The byte count is passed explicitly, so the string keeps every byte of the UTF-8 form, including
// any zero bytes.
std::string Utf8(const QString& s)
{
    QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// The kernel's removable flag of the block device behind a device node ("/dev/sdb1": the disk sdb).
bool RemovableDevice(const QString& device)
{
    if (!device.startsWith(QLatin1String("/dev/")))
        return false;
    // Resolves links such as "/dev/disk/by-label/..." to the real node and keeps its last part
    // (for example "sdb1"). A node that does not exist resolves to "", and the device then counts
    // as not removable.
    const QString name = QFileInfo(device).canonicalFilePath().section(QLatin1Char('/'), -1);
    if (name.isEmpty())
        return false;
    // A partition's folder lies inside its disk's folder.
    QString block = QFileInfo(QStringLiteral("/sys/class/block/") + name).canonicalFilePath();
    // At most two folders are tried: the device's own folder, then the folder that holds it. For
    // "sdb1" the first lacks "removable", and the second, the disk "sdb", has it.
    for (int i = 0; i < 2 && !block.isEmpty(); ++i) {
        QFile f(block + QStringLiteral("/removable"));
        if (f.open(QIODevice::ReadOnly))
            return f.readAll().trimmed() == "1";
        block = block.section(QLatin1Char('/'), 0, -2);
    }
    return false;
}

std::vector<TVolume> SystemVolumes()
{
    std::vector<TVolume> volumes;
    for (const QStorageInfo& info : QStorageInfo::mountedVolumes()) {
        if (!info.isValid())
            continue;
        TVolume v;
        v.root = Utf8(info.rootPath());
        v.label = Utf8(info.name());
        v.fsType = info.fileSystemType().toStdString();
        v.source = Utf8(QString::fromUtf8(info.device()));
        v.removable = RemovableDevice(QString::fromUtf8(info.device()));
        // The serial is set only when the mount point's status can be read; otherwise it stays 0.
        if (core::TFileStatus st; core::FileStatus(v.root, st) == 0)
            v.serial = st.Device;
        volumes.push_back(std::move(v));
    }
    return volumes;
}

// Matches whole path parts only: "/media/usb" holds "/media/usb" and "/media/usb/a" but not
// "/media/usb2". The root "/" holds every absolute path.
bool Under(const std::string& path, const std::string& root)
{
    if (root == "/")
        return !path.empty() && path[0] == '/';
    return path.compare(0, root.size(), root) == 0 && (path.size() == root.size() || path[root.size()] == '/');
}

} // namespace

void SetVolumeSource(TVolumeSource source) { Source() = std::move(source); }

std::vector<TVolume> GetVolumes()
{
    std::vector<TVolume> volumes = Source() ? Source()() : SystemVolumes();
    // One entry per root; "/" first.
    std::stable_sort(volumes.begin(), volumes.end(), [](const TVolume& a, const TVolume& b) {
        if ((a.root == "/") != (b.root == "/"))
            return a.root == "/";
        return a.root < b.root;
    });
    // The sort is stable, so among entries with the same root the first one the source listed is
    // kept.
    volumes.erase(std::unique(volumes.begin(), volumes.end(),
                              [](const TVolume& a, const TVolume& b) { return a.root == b.root; }),
                  volumes.end());
    // When no volume is mounted at "/", one is made with type "rootfs", which DriveTypeOf reports
    // as dtFixed.
    if (volumes.empty() || volumes.front().root != "/") {
        TVolume root;
        root.root = "/";
        root.fsType = "rootfs";
        volumes.insert(volumes.begin(), root);
    }
    return volumes;
}

// Volumes are listed again on every call, so the answer follows the current mounts. For
// "/media/usb/x", both "/" and "/media/usb" match and the longer root wins. When nothing matches,
// volume is left as it was.
bool VolumeOf(const std::string& path, TVolume& volume)
{
    bool found = false;
    for (const TVolume& v : GetVolumes())
        if (Under(path, v.root) && (!found || v.root.size() > volume.root.size())) {
            volume = v;
            found = true;
        }
    return found;
}

TDriveType DriveTypeOf(const TVolume& volume)
{
    const std::string& t = volume.fsType;
    // The file-system type is checked first, so a removable medium with a network, disc or RAM
    // type keeps that type.
    for (const char* net : {"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "fuse.sshfs"})
        if (t == net)
            return dtNetwork;
    if (t == "iso9660" || t == "udf")
        return dtCDROM;
    if (t == "tmpfs" || t == "ramfs")
        return dtRAM;
    if (volume.removable)
        return dtFloppy;
    return dtFixed;
}
