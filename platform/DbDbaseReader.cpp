#include "platform/DbDbaseReader.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include "platform/CheckedFile.h"
#include "platform/DbTableReader.h"
#include "platform/DbaseMemo.h"
#include "platform/StringTable.h"

namespace
{
// The most a table's header and field descriptors take (its length is 16 bits).
constexpr qint64 kMostHeaderBytes = 65535;

// The memo file beside a table: the same name with ".dbt" or ".fpt" (in any
// case, as the file system has it), the one the table's version writes
// first, and of two that differ only in case the one whose suffix is cased
// as the table's. Empty where there is none.
QString MemoFileBeside(const QFileInfo& table, bool fpt)
{
    const QString base = table.completeBaseName();
    const bool upper = table.suffix() == table.suffix().toUpper();
    QString found[2];
    bool foundCased[2] = {};
    QDirIterator entries(table.absolutePath(), QDir::Files | QDir::Hidden | QDir::System);
    while (entries.hasNext()) {
        const QString name = QFileInfo(entries.next()).fileName();
        if (name.size() != base.size() + 4 || !name.startsWith(base) || name[base.size()] != QLatin1Char('.'))
            continue;
        const QString suffix = name.mid(base.size() + 1);
        const int which = suffix.compare(QLatin1String("fpt"), Qt::CaseInsensitive) == 0 ? 1
            : suffix.compare(QLatin1String("dbt"), Qt::CaseInsensitive) == 0             ? 0
                                                                                         : -1;
        if (which < 0)
            continue;
        const bool cased = (suffix == suffix.toUpper()) == upper;
        if (found[which].isEmpty() || (cased && !foundCased[which])
            || (cased == foundCased[which] && name < QFileInfo(found[which]).fileName())) {
            found[which] = entries.filePath();
            foundCased[which] = cased;
        }
    }
    return !found[fpt ? 1 : 0].isEmpty() ? found[fpt ? 1 : 0] : found[fpt ? 0 : 1];
}
} // namespace

bool LoadDbaseFile(const QString& localPath, QSqlDatabase& target, DbError& error)
{
    const QString format = QStringLiteral("dbase");
    const QString readError = DbaseReadError(localPath);
    CCheckedFile table;
    if (!OpenForReader(localPath, table, error))
        return false;
    // A table with memo fields is read with its memo file, which holds their
    // texts: the table alone holds only where they lie.
    const QByteArray header = table.ReadAt(0, kMostHeaderBytes);
    if (!DbaseHasMemoFields(header))
        return LoadTablesThroughReader(format, table, target, readError, error);
    const QFileInfo info(table.Path());
    const bool fpt = DbaseVersionHasFptMemos(quint8(header[0]));
    const QString memoPath = MemoFileBeside(info, fpt);
    if (memoPath.isEmpty()) {
        const QString suffix = fpt ? QStringLiteral("fpt") : QStringLiteral("dbt");
        const QString expected = info.absoluteDir().filePath(info.completeBaseName() + QLatin1Char('.')
            + (info.suffix() == info.suffix().toUpper() ? suffix.toUpper() : suffix));
        error = { kDbErrMemoFile, LoadResString(65460).arg(info.absoluteFilePath(), expected) };
        return false;
    }
    // A failure that lies in the memo file is told as such: the table reads,
    // and the operator puts the right memo file beside it.
    CCheckedFile memo;
    if (!OpenForReader(memoPath, memo, error)) {
        error.code = kDbErrMemoFile;
        return false;
    }
    if (LoadTablesThroughReader(format, table, target, readError, error, nullptr, &memo))
        return true;
    if (IsDbaseMemoFileError(
            error.description, QFileInfo(memo.Path()).absoluteFilePath(), info.absoluteFilePath()))
        error.code = kDbErrMemoFile;
    return false;
}
