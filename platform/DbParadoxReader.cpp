/*
 * Loads a Paradox table by passing the work to LoadTablesThroughReader under the name "paradox".
 */
#include "platform/DbParadoxReader.h"

#include "platform/DbTableReader.h"

bool LoadParadoxFile(const QString& localPath, QSqlDatabase& target, DbError& error)
{
    return LoadTablesThroughReader(QStringLiteral("paradox"), localPath, target, ParadoxReadError(localPath), error);
}
