// Name keys and comparisons through the Unicode tables of the text library.
#include "platform/gui/DiskNames.h"

#include <algorithm>

#include "platform/core/FileUtils.h"
#include "platform/core/PasString.h"

#include <QString>

// A name with only ASCII bytes just has A to Z lowered: "ReadMe.TXT" gives "readme.txt". Any byte
// of 0x80 or more takes the Unicode path below, which works from the original name.
std::string NameSortKey(std::string_view diskName)
{
    std::string key(diskName);
    bool ascii = true;
    for (char& c : key) {
        if (static_cast<unsigned char>(c) >= 0x80)
            ascii = false;
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    if (ascii)
        return key;
    // Letters lose their accents and their case; the marks go.
    const QString decomposed = QString::fromUtf8(diskName.data(), static_cast<qsizetype>(diskName.size()))
                                   .normalized(QString::NormalizationForm_D);
    QString base;
    base.reserve(decomposed.size());
    for (QChar ch : decomposed)
        if (!ch.isMark())
            base += ch;
    const QByteArray b = base.toCaseFolded().toUtf8();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// Equal-length names that CompareText calls equal return at once; anything else, even a
// same-length mismatch, is compared again in UTF-16 by Qt ignoring case.
bool SameNameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() == b.size() && CompareText(a, b) == 0)
        return true;
    const QString qa = QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()));
    const QString qb = QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size()));
    return qa.compare(qb, Qt::CaseInsensitive) == 0;
}

// Walks the name part by part. A part that exists as typed is kept; otherwise its folder is
// scanned for entries equal to it ignoring case. No match gives an empty string, and empty parts
// (doubled or trailing slashes) are skipped.
std::string NameOnDiskIgnoringCase(const std::string& name)
{
    std::string found = name.starts_with('/') ? "/" : "";
    std::size_t at = found.size();
    while (at < name.size()) {
        // find gives npos for the last part; min turns that into the name's end.
        const std::size_t end = std::min(name.find('/', at), name.size());
        const std::string_view part(name.data() + at, end - at);
        at = end + 1;
        if (part.empty())
            continue;
        // A slash goes before each part but the first part of a relative name; the "/" of an
        // absolute one already ends with one.
        if (!found.empty() && !found.ends_with('/'))
            found += '/';
        core::TFileStatus status;
        if (core::FileStatus(found + std::string(part), status) == 0) {
            found += part;
            continue;
        }
        // A relative name's first part is looked up in ".".
        core::TFolderReader folder(found.empty() ? "." : found);
        std::string match;
        std::string_view entry;
        core::TEntryKind kind;
        // Of several matches the smallest by byte order wins: "A.TXT" and "a.txt" both match
        // "a.Txt", and "A.TXT" is kept since 'A' sorts before 'a'.
        while (folder.Next(entry, kind))
            if (SameNameIgnoringCase(entry, part) && (match.empty() || entry < match))
                match = entry;
        if (match.empty())
            return {};
        found += match;
    }
    return found;
}
