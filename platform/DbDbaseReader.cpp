#include "platform/DbDbaseReader.h"

#include "platform/DbTableReader.h"

bool LoadDbaseFile(const QString& localPath, QSqlDatabase& target, DbError& error)
{
    return LoadTablesThroughReader(QStringLiteral("dbase"), localPath, target, DbaseReadError(localPath), error);
}
