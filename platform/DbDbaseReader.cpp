#include "platform/DbDbaseReader.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <memory>

#include <shapefil.h>

#include "platform/Ansi.h"
#include "platform/DbSql.h"

namespace {
QString Quoted(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// The dBASE field types as the program's data sources show them.
int TypeOfDbaseField(char nativeType, int& size, int width)
{
    size = 0;
    switch (nativeType) {
    case 'C':
        size = width;
        return kDbVarWChar;
    case 'N':
    case 'F':
        return kDbDouble;
    case 'D':
        return kDbDate;
    case 'L':
        return kDbBoolean;
    case 'M':
        return kDbLongVarWChar;
    default:
        size = width;
        return kDbVarWChar;
    }
}
}

bool LoadDbaseFile(const QString& localPath, QSqlDatabase& target, DbError& error)
{
    const QByteArray name = QFile::encodeName(localPath);
    std::unique_ptr<std::remove_pointer_t<DBFHandle>, void (*)(DBFHandle)> dbf(DBFOpen(name.constData(), "rb"), DBFClose);
    if (!dbf) {
        error = {kDbErrFailed, QStringLiteral("The file '%1' is not a dBASE file that can be read.").arg(localPath)};
        return false;
    }
    const QString table = QFileInfo(localPath).baseName();
    // The header's counts must describe the bytes that are really there: a
    // damaged count would otherwise read records that do not exist.
    const qint64 size = QFileInfo(localPath).size();
    const DBFInfo& info = *dbf.get();
    if (info.nRecords < 0 || info.nRecordLength <= 0 || info.nHeaderLength <= 0
        || qint64(info.nHeaderLength) + qint64(info.nRecords) * info.nRecordLength > size) {
        error = {kDbErrFailed, QStringLiteral("The file '%1' is not a dBASE file that can be read.").arg(localPath)};
        return false;
    }
    const int fields = DBFGetFieldCount(dbf.get());
    QStringList defs;
    QList<int> types;
    for (int i = 0; i < fields; ++i) {
        char fieldName[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0;
        int decimals = 0;
        DBFGetFieldInfo(dbf.get(), i, fieldName, &width, &decimals);
        int size = 0;
        const int type = TypeOfDbaseField(DBFGetNativeFieldType(dbf.get(), i), size, width);
        types << type;
        defs << Quoted(FromAnsi(QByteArray(fieldName))) + QLatin1Char(' ') + DbDeclaredType(type, size);
    }
    QSqlQuery q(target);
    if (fields == 0 || !q.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(Quoted(table), defs.join(QStringLiteral(", "))))) {
        error = {kDbErrFailed, fields == 0 ? QStringLiteral("The dBASE file '%1' has no fields.").arg(localPath)
                                           : q.lastError().text()};
        return false;
    }
    QStringList marks;
    for (int i = 0; i < fields; ++i)
        marks << QStringLiteral("?");
    q.prepare(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(Quoted(table), marks.join(QLatin1Char(','))));
    target.transaction();
    const int records = DBFGetRecordCount(dbf.get());
    for (int r = 0; r < records; ++r) {
        if (DBFIsRecordDeleted(dbf.get(), r))
            continue;
        for (int i = 0; i < fields; ++i) {
            if (DBFIsAttributeNULL(dbf.get(), r, i)) {
                q.bindValue(i, QVariant());
                continue;
            }
            const char* value = DBFReadStringAttribute(dbf.get(), r, i);
            const QString text = value ? FromAnsi(QByteArray(value)).trimmed() : QString();
            switch (types[i]) {
            case kDbDate: {
                const QDate d = QDate::fromString(text, QStringLiteral("yyyyMMdd"));
                q.bindValue(i, d.isValid() ? QVariant(d.toString(Qt::ISODate)) : QVariant());
                break;
            }
            case kDbBoolean:
                q.bindValue(i, QVariant(text.startsWith(QLatin1Char('T'), Qt::CaseInsensitive)
                                        || text.startsWith(QLatin1Char('Y'), Qt::CaseInsensitive)));
                break;
            case kDbDouble: {
                bool ok = false;
                const double v = text.toDouble(&ok);
                q.bindValue(i, ok ? QVariant(v) : QVariant());
                break;
            }
            default:
                q.bindValue(i, text);
            }
        }
        if (!q.exec()) {
            error = {kDbErrFailed, q.lastError().text()};
            target.rollback();
            return false;
        }
    }
    target.commit();
    return true;
}
