// The desktop's small icons of files and folders, through a provider that tests can replace.
#pragma once

#include <functional>
#include <string>

class QIcon;
class TCanvas;

// An icon handle: a small icon owned by whoever fetched it, released with DestroyIcon.
using HICON = QIcon*;

// Answers the icon of a file or folder (an absolute path); a null icon means "none".
using TIconProvider = std::function<QIcon(const std::string& path, bool isFolder)>;
// Replaces the provider; an empty one restores the desktop's (QFileIconProvider).
void SetIconProvider(TIconProvider provider);

// The small icon of a file or folder, or nullptr when there is none. The caller owns it.
HICON GetSmallIcon(const std::string& path, bool isFolder);
void DestroyIcon(HICON icon);
// The size small icons are drawn at (16).
int SmallIconSize();
// Draws an icon at its natural small size; selected draws its selected state.
void DrawIcon(TCanvas& canvas, int x, int y, HICON icon, bool selected = false);

// The desktop style's own icons of folders and drives.
enum TStockIcon { siFolderOpen, siFolderClosed, siDriveFixed, siDriveFloppy, siDriveNetwork, siDriveCD };
// A stock icon, owned by the caller (DestroyIcon).
HICON GetStockIcon(TStockIcon icon);
// Draws a stock icon at the small size.
void DrawStockIcon(TCanvas& canvas, int x, int y, TStockIcon icon);
