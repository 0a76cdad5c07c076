// Small icons from the desktop's icon theme through QFileIconProvider, or from a replaced provider.
#include "platform/gui/ShellIcons.h"

#include "platform/gui/Graphics.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QStyle>

namespace {

// Empty by default, in which case the desktop's icons are used.
TIconProvider& Provider()
{
    static TIconProvider provider;
    return provider;
}

QIcon DesktopIcon(const std::string& path, bool isFolder)
{
    // The folder request ignores the path and gives the theme's generic folder icon. For files,
    // the path is read as UTF-8.
    static QFileIconProvider provider;
    if (isFolder)
        return provider.icon(QFileIconProvider::Folder);
    return provider.icon(QFileInfo(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()))));
}

} // namespace

void SetIconProvider(TIconProvider provider) { Provider() = std::move(provider); }

HICON GetSmallIcon(const std::string& path, bool isFolder)
{
    QIcon icon = Provider() ? Provider()(path, isFolder) : DesktopIcon(path, isFolder);
    // A null icon is turned into nullptr, so there is nothing for the caller to destroy.
    if (icon.isNull())
        return nullptr;
    // Each call hands out a new heap icon that the caller frees with DestroyIcon.
    return new QIcon(std::move(icon));
}

void DestroyIcon(HICON icon) { delete icon; }

int SmallIconSize() { return 16; }

void DrawIcon(TCanvas& canvas, int x, int y, HICON icon, bool selected)
{
    if (!icon)
        return;
    QPainter* painter = canvas.Painter();
    if (!painter)
        return;
    const int size = SmallIconSize();
    // The icon is drawn in its Selected mode when selected is set and its Normal mode otherwise.
    painter->drawPixmap(x, y, icon->pixmap(size, size, selected ? QIcon::Selected : QIcon::Normal));
}

namespace {

QIcon StockIcon(TStockIcon icon)
{
    QStyle* style = QApplication::style();
    switch (icon) {
    case siFolderOpen: return style->standardIcon(QStyle::SP_DirOpenIcon);
    case siFolderClosed: return style->standardIcon(QStyle::SP_DirClosedIcon);
    case siDriveFloppy: return style->standardIcon(QStyle::SP_DriveFDIcon);
    case siDriveNetwork: return style->standardIcon(QStyle::SP_DriveNetIcon);
    case siDriveCD: return style->standardIcon(QStyle::SP_DriveCDIcon);
    // siDriveFixed, and any value outside the enum, get the hard-disk icon.
    case siDriveFixed: break;
    }
    return style->standardIcon(QStyle::SP_DriveHDIcon);
}

} // namespace

HICON GetStockIcon(TStockIcon icon) { return new QIcon(StockIcon(icon)); }

void DrawStockIcon(TCanvas& canvas, int x, int y, TStockIcon icon)
{
    QIcon q = StockIcon(icon);
    // The icon lives on the stack only for this call, so no ownership passes to the canvas.
    DrawIcon(canvas, x, y, &q);
}
