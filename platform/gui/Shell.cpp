// The shell's "open" verb on QDesktopServices and QProcess.
#include "platform/gui/Shell.h"

#include "platform/core/PasString.h"
#include "platform/gui/Graphics.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace {

// Empty until SetShellOpener is called; while it is empty, the desktop handles requests.
TShellOpener& Opener()
{
    static TShellOpener opener;
    return opener;
}

} // namespace

bool IsWebAddress(std::string_view file)
{
    static const char* const prefixes[] = {"http:", "https:", "ftp:", "mailto:", "file:", "news:", "www."};
    for (std::string_view prefix : prefixes)
        if (file.size() >= prefix.size() && SameText(file.substr(0, prefix.size()), prefix))
            return true;
    return false;
}

void SetShellOpener(TShellOpener opener) { Opener() = std::move(opener); }

int ShellExecute(HWND, std::string_view operation, std::string_view file, std::string_view parameters,
                 std::string_view directory, int)
{
    TShellRequest request{std::string(operation), std::string(file), std::string(parameters), std::string(directory)};
    // When a test opener is set, every request goes to it unchecked. 42 is just a success value
    // above 32, and the operation and show command are passed on but never examined.
    if (Opener())
        return Opener()(request) ? 42 : SE_ERR_NOASSOC;
    QString target = PathToQString(file);
    if (target.isEmpty())
        return SE_ERR_FNF;
    if (IsWebAddress(file)) {
        QUrl url = QUrl::fromUserInput(target);
        return QDesktopServices::openUrl(url) ? 42 : SE_ERR_NOASSOC;
    }
    // A relative file is looked up in directory when one is given.
    QFileInfo info(directory.empty() || QFileInfo(target).isAbsolute()
                       ? target
                       : PathToQString(directory) + QLatin1Char('/') + target);
    if (!info.exists()) {
        // A program name without a folder is looked up on the path when started.
        if (parameters.empty() || target.contains(QLatin1Char('/')))
            return SE_ERR_FNF;
    }
    // Parameters always make the file a program. Without them, only an executable file is started
    // and anything else is opened as a document.
    bool program = !parameters.empty() || (info.isFile() && info.isExecutable());
    if (program) {
        // The parameters callers pass are file names (the current file), so they keep the system's bytes.
        QStringList args = QProcess::splitCommand(PathToQString(parameters));
        QString path = info.exists() ? info.absoluteFilePath() : target;
        return QProcess::startDetached(path, args, PathToQString(directory)) ? 42 : SE_ERR_NOASSOC;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath())) ? 42 : SE_ERR_NOASSOC;
}
