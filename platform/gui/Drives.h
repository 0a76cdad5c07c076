// Drives on a system without drive letters: the root "/" and every mounted volume, each with a type, a
// label and a serial number.
//
// The mapping: a drive is a mount point ("/", "/media/usb", ...). Its type comes from the file-system
// type: nfs, nfs4, cifs, smb3, smbfs and sshfs (fuse.sshfs) are dtNetwork; iso9660 and udf dtCDROM;
// tmpfs and ramfs dtRAM; a volume on a block device the kernel marks removable dtFloppy (the removable
// type); everything else dtFixed. The label is the volume's name (empty when it has none); the serial
// number is the device id of the mount point, which changes when another medium is mounted there.
// Network connections of drive letters (remote names) do not exist here: a network volume's remote name
// is its source ("server:/export", "//server/share").
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The platform's drive type codes 0 to 6.
enum TDriveType { dtUnknown, dtNoDrive, dtFloppy, dtFixed, dtNetwork, dtCDROM, dtRAM };

struct TVolume {
    std::string root;   // mount point, absolute, without a trailing "/" except for "/"
    std::string label;  // volume name, may be empty
    std::string fsType; // file-system type as the kernel names it
    std::string source; // what is mounted: a device, "server:/export", "//server/share"
    bool removable = false;
    std::uint64_t serial = 0; // device id of the mount point
};

// Lists the volumes; tests replace the system's list.
using TVolumeSource = std::function<std::vector<TVolume>()>;
// An empty source restores the system's.
void SetVolumeSource(TVolumeSource source);

// "/" first, then the other mounted volumes in the order of their roots.
std::vector<TVolume> GetVolumes();
// The volume a path lies on (the one with the longest root that prefixes it); false when none.
bool VolumeOf(const std::string& path, TVolume& volume);
TDriveType DriveTypeOf(const TVolume& volume);
