// Small icons from the desktop's icon theme through QFileIconProvider, or from a replaced provider.
#include "platform/gui/ShellIcons.h"

#include "platform/gui/Graphics.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>

namespace {

TIconProvider& Provider()
{
    static TIconProvider provider;
    return provider;
}

QIcon DesktopIcon(const std::string& path, bool isFolder)
{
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
    if (icon.isNull())
        return nullptr;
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
    painter->drawPixmap(x, y, icon->pixmap(size, size, selected ? QIcon::Selected : QIcon::Normal));
}
