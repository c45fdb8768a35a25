/*
 * Keeps the values of a label's store objects in one table of a database file, with a column per
 * object. The file's path and the table's name are derived from the label's path. OpenElementStore
 * connects to that file or creates it, sets m_mode to 1 and adds the missing columns; adding and
 * widening columns and copying the store are refused in other modes. A column cannot be added or
 * widened under an open recordset, so those steps run between LeaveStoreRecordset and
 * ReturnToStoreRecordset, which share a StorePlace. Values go through SetStoreValue into the
 * recordset's current record.
 */
#include "database/ElementStore.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include "database/DatabaseLink.h"
#include "model/Element.h"
#include "model/ElementList.h"
#include "model/Helpers.h"
#include "model/SignData.h"
#include "platform/DbConnection.h"
#include "platform/DbRecordset.h"
#include "platform/LocalPath.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "platform/WaitCursor.h"
#include "variables/Variable.h"
#include "variables/VariableList.h"

namespace {
// Lets a call made without a connection or recordset be reported through the same Report path as
// an error from the database.
const DbError kStoreClosed{kDbErrClosed, QStringLiteral("Operation is not allowed when the object is closed.")};

std::function<int(bool)>& OverwriteDialog()
{
    // Built on the first call, so the dialog can be installed or asked for at any point of
    // start-up.
    static std::function<int(bool)> dialog;
    return dialog;
}

qsizetype LastSeparator(const QString& path)
{
    // Gives -1 when there is no separator; callers add 1, so a bare file name then starts at 0 and
    // its folder part is empty.
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

bool IsWholePath(const QString& name)
{
    return name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'))
           || (name.size() >= 2 && name[1] == QLatin1Char(':') && name[0].isLetter());
}

// Two store paths name one file as the file system tells them apart: by
// their exact spelling, or as one file reached by two paths.
bool SameStoreFile(const QString& a, const QString& b)
{
    const QFileInfo x(MapStoredPath(a));
    const QFileInfo y(MapStoredPath(b));
    if (x.absoluteFilePath() == y.absoluteFilePath())
        return true;
    // canonicalFilePath is empty for a missing file, so without the two exists tests any two
    // missing files would count as one.
    return x.exists() && y.exists() && x.canonicalFilePath() == y.canonicalFilePath();
}
}

QStringList StoreObjectNames()
{
    // The three passes fix the column order of a new store. A name found twice is harmless,
    // because AddStoreColumn accepts a column that is already there.
    QStringList names;
    for (const auto& e : g_ElementList)
        if (e->GetSourceKind() == kSourceKeyboard)
            names << e->GetName();
    for (const auto& v : g_VariableList)
        if (v->GetType() == kTypeOptionList)
            names << v->GetName();
    for (const auto& v : g_VariableList)
        if (v->GetType() == kTypeDateTime && v->IsKeyboardInput())
            names << v->GetName();
    return names;
}

int StoreTextLength(const QString& text)
{
    int n = 0;
    // For "a", a surrogate pair and "b" the size is 4: the pair moves i by two and n by one, so
    // the result is 3. A surrogate without its partner counts as one character.
    for (qsizetype i = 0; i < text.size(); ++i, ++n)
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
    return n;
}

QString StoreTextLeft(const QString& text, int characters)
{
    qsizetype i = 0;
    // Counts the same way as StoreTextLength: two characters of "a", a pair and "b" move i to 1
    // and then 3, so the pair stays whole. A count of zero gives an empty text, and one beyond the
    // end gives the full text.
    for (int n = 0; n < characters && i < text.size(); ++n)
        i += text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
    return text.left(i);
}

int AskOverwriteRecord(bool allowNew) { return OverwriteDialog() ? OverwriteDialog()(allowNew) : IDCANCEL; }

void SetOverwriteRecordDialog(std::function<int(bool)> dialog) { OverwriteDialog() = std::move(dialog); }

// --- Path and table ----------------------------------------------------------

QString CDatabaseLink::GetStorePath(const QString& labelPath, const QString& storeName, bool full)
{
    QString path;
    if (!storeName.isEmpty()) {
        // A relative store name is placed in the label's folder: "stock.mdb" with
        // "C:\labels\box.lab" gives "C:\labels\stock.mdb".
        path = IsWholePath(storeName) ? storeName : labelPath.left(LastSeparator(labelPath) + 1) + storeName;
    } else {
        // Only a dot of the file's own name starts its extension.
        const qsizetype dot = labelPath.lastIndexOf(QLatin1Char('.'));
        // In "/jobs.v2/box" the last dot is at 5 and the last separator at 8, so nothing is cut
        // and the result is "/jobs.v2/box.mdb".
        path = (dot > LastSeparator(labelPath) ? labelPath.left(dot) : labelPath) + QStringLiteral(".mdb");
    }
    return full ? path : path.mid(LastSeparator(path) + 1);
}

QString CDatabaseLink::GetStoreTableName(const QString& storePath)
{
    const QString name = storePath.mid(LastSeparator(storePath) + 1);
    // Cuts at the first dot, where GetStorePath cuts at the last: the label "box.v2.lab" has the
    // store "box.v2.mdb" and the table "box".
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

bool CDatabaseLink::StoreTableExists()
{
    // Asks the database itself, since m_table is set before the table exists. A list that cannot
    // be read also gives false.
    QList<DbTableInfo> tables;
    if (!m_catalog || m_table.isEmpty() || !m_catalog->GetTables(tables))
        return false;
    return std::any_of(tables.begin(), tables.end(),
                       [&](const DbTableInfo& t) { return t.name.compare(m_table, Qt::CaseInsensitive) == 0; });
}

// --- Opening and columns -----------------------------------------------------

bool CDatabaseLink::OpenElementStore(const CSignData& document, const QString& storeName)
{
    CWaitCursor wait;
    // A document without a path has nothing to derive the store's path from, and a link whose mode
    // is already set is not reused.
    if (m_mode != -1 || document.GetPathName().isEmpty())
        return false;
    Close();
    SetKind(kSourceKindAccess);
    const QString path = GetStorePath(document.GetPathName(), storeName, true);
    const QString table = GetStoreTableName(path);
    const QString local = MapStoredPath(path);
    bool created = false;
    // In store mode an old Access store becomes an SQLite file on its first write.
    m_mode = 1;
    if (QFileInfo::exists(local)) {
        if (!Connect(path, false)) {
            Close();
            return false;
        }
        const QString found = m_catalog->FindTable(table);
        QList<DbTableInfo> tables;
        if (!found.isEmpty()) {
            m_table = found;
        } else if (m_catalog->GetTables(tables) && tables.isEmpty()) {
            // A store of no columns yet: its table comes with the first column.
            m_table = table;
        } else {
            // Reached when the file has tables but none of this name, or when they cannot be
            // listed. Whatever OpenTable gives, the link is closed and the opening fails, so no
            // column is added to a database that holds something else.
            OpenTable(table);
            Close();
            return false;
        }
    } else {
        if (!m_jet) {
            Close();
            return false;
        }
        auto connection = std::make_unique<CDbConnection>();
        if (!connection->CreateFile(local)) {
            Report(connection->LastError());
            Close();
            return false;
        }
        // The link takes the connection over once the file exists. The table is made by the first
        // AddStoreColumn below; for a label without store objects the file stays without one,
        // which the empty-table-list case above accepts at the next opening.
        m_catalog = std::move(connection);
        m_fileName = path;
        m_table = table;
        created = true;
    }
    // Brings an older store up to the label's present objects. Columns whose object is gone stay,
    // with their values.
    for (const QString& name : StoreObjectNames())
        if (!AddStoreColumn(name)) {
            Close();
            // A store this call created and could not finish is not left behind.
            if (created)
                QFile::remove(local);
            return false;
        }
    return true;
}

bool CDatabaseLink::AddStoreColumn(const QString& name)
{
    if (m_mode != 1 || !m_catalog || m_table.isEmpty())
        return false;
    if (TableHasColumn(name))
        return true;
    // The recordset is read again afterwards, so that it has the new field.
    StorePlace place;
    if (!LeaveStoreRecordset(place))
        return false;
    // The 255 here is the limit SetStoreValue tests before it writes. NULL lets records that exist
    // already go without a value in the new column.
    const QString column = QuoteName(name) + QStringLiteral(" VARCHAR(255) NULL");
    // A table cannot be created without columns, so the first column creates it and later ones
    // alter it.
    const QString sql = StoreTableExists() ? QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(QuoteName(m_table), column)
                                           : QStringLiteral("CREATE TABLE %1 (%2)").arg(QuoteName(m_table), column);
    const bool ok = m_catalog->Execute(sql, GetSyntax());
    if (!ok)
        Report(m_catalog->LastError());
    // Done after a failed statement too, so the caller gets its record back either way. The result
    // tells about the column, not about the reopening.
    ReturnToStoreRecordset(place);
    return ok;
}

bool CDatabaseLink::DeleteElementStore(const QString& name)
{
    // Dropping the column loses its values. The recordset is not put aside here;
    // RenameElementStore closes it before the call.
    if (!m_catalog || m_table.isEmpty()) {
        Report(kStoreClosed);
        return false;
    }
    if (!m_catalog->Execute(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(QuoteName(m_table), QuoteName(name)), GetSyntax())) {
        Report(m_catalog->LastError());
        return false;
    }
    return true;
}

bool CDatabaseLink::RenameElementStore(const QString& oldName, const QString& newName)
{
    // Column names are one name whatever their letter case: a new case
    // leaves the column as it is (copying it into itself and dropping it
    // would lose it).
    if (oldName.compare(newName, Qt::CaseInsensitive) == 0)
        return true;
    // Nothing to carry over: the new name just gets its column.
    if (!TableHasColumn(oldName))
        return AddStoreColumn(newName);
    // The rename is done by adding the new column, copying record by record and dropping the old
    // column last, so a failure on the way leaves the old values in place.
    if (!AddStoreColumn(newName))
        return false;
    OpenRecordset();
    if (!m_recordset)
        return false;
    // Starts as true so that a table without records goes straight on to the drop.
    bool copied = true;
    if (m_recordset->RecordCount() > 0) {
        MoveFirst();
        do {
            // The new column starts as VARCHAR(255), so a long text may make SetStoreValue widen
            // it in mid-loop; the recordset is then reopened on the same record and the loop goes
            // on from there.
            copied = SetStoreValue(newName, GetFieldText(oldName));
        } while (copied && MoveNext());
    }
    CloseRecordset();
    // A column whose values did not all reach the new one is kept.
    if (!copied || !DeleteElementStore(oldName))
        return false;
    // The key field is held by name and would otherwise point at the dropped column.
    if (m_keyField == oldName)
        m_keyField = newName;
    return true;
}

bool CDatabaseLink::RenameElementStore(const CElement& element, const QString& previousName)
{
    if (m_mode != 1 || element.GetSourceKind() != kSourceKeyboard)
        return true;
    // The element already has its new name. This test comes before the letter-case test: for
    // "Code" renamed to "CODE" without a column, the other overload would return true and create
    // none.
    if (!TableHasColumn(previousName))
        return AddStoreColumn(element.GetName());
    if (element.GetName().compare(previousName, Qt::CaseInsensitive) == 0)
        return true;
    return RenameElementStore(previousName, element.GetName());
}

// --- Values ------------------------------------------------------------------

bool CDatabaseLink::SetStoreValue(const QString& column, const QString& text)
{
    // A negative type means the column is not there to write to.
    const int type = GetFieldType(column);
    if (type < 0)
        return false;
    // An empty text is stored as one, never as a missing value.
    QString value = text.isNull() ? QStringLiteral("") : text;
    if (StoreTextLength(text) > 255 && type != kDbLongVarChar && type != kDbLongVarWChar) {
        bool widened = false;
        // The key column is not offered for widening; its long text goes straight to the cut.
        if (column.compare(m_keyField, Qt::CaseInsensitive) != 0 && AppMessageBox(63367, MB_YESNO | MB_ICONQUESTION) == IDYES)
            widened = MakeColumnLongText(column);
        if (!widened) {
            ShowMessage({63062, LoadResString(63062).replace(QLatin1String("%1"), column), MB_OK | MB_ICONINFORMATION, 63062});
            // A text of 300 characters that is not given a long column is stored as its first 254,
            // after the message has named the column.
            value = StoreTextLeft(text, 254);
        }
    }
    // Tested after the widening, because MakeColumnLongText closes the recordset and reopening it
    // may fail.
    if (!m_recordset) {
        Report(kStoreClosed);
        return false;
    }
    if (!m_recordset->SetValue(column, value) || !m_recordset->Update()) {
        Report(m_recordset->LastError());
        return false;
    }
    return true;
}

bool CDatabaseLink::LeaveStoreRecordset(StorePlace& place)
{
    // The cleared place has open as false, which makes ReturnToStoreRecordset do nothing when no
    // recordset was open.
    place = StorePlace();
    if (!m_recordset)
        return true;
    // A new record not written yet is written now, so that it is there to return to.
    if (!m_recordset->Update()) {
        Report(m_recordset->LastError());
        return false;
    }
    place.open = true;
    // Query, filter, row and position are taken before the recordset is closed, as they describe
    // its current state.
    place.query = GetQueryText(true);
    place.filter = m_activeFilter;
    place.rowId = m_recordset->RowId();
    place.position = GetPosition();
    m_recordset->Close();
    m_recordset.reset();
    return true;
}

void CDatabaseLink::ReturnToStoreRecordset(const StorePlace& place)
{
    if (!place.open)
        return;
    OpenRecordset(place.query);
    m_activeFilter = place.filter;
    if (!m_recordset)
        return;
    // The row id comes first because it names the record itself; the position is the fallback when
    // the id is 0 or is not found again.
    if (place.rowId != 0 && m_recordset->MoveToRowId(place.rowId))
        return;
    if (place.position > 0)
        m_recordset->SetAbsolutePosition(place.position);
}

bool CDatabaseLink::MakeColumnLongText(const QString& column)
{
    if (m_mode != 1 || !m_catalog || m_table.isEmpty())
        return false;
    CWaitCursor wait;
    StorePlace place;
    if (!LeaveStoreRecordset(place))
        return false;
    // LONGTEXT takes the column out of the 255 limit, so SetStoreValue no longer asks about it.
    const bool ok = m_catalog->Execute(
        QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 LONGTEXT;").arg(QuoteName(m_table), QuoteName(column)), GetSyntax());
    if (!ok)
        Report(m_catalog->LastError());
    ReturnToStoreRecordset(place);
    return ok;
}

// --- Save as -----------------------------------------------------------------

bool CDatabaseLink::CopyElementStore(const QString& newLabelPath)
{
    if (m_mode != 1 || !m_catalog)
        return false;
    // The empty store name gives the copy the default name beside the new label, even when the
    // present store was opened under a name of its own.
    const QString store = GetStorePath(newLabelPath, QString(), true);
    if (SameStoreFile(store, m_fileName))
        return false;
    if (AppMessageBox(63326, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    const QString local = MapStoredPath(store);
    if (QFileInfo::exists(local)
        && ShowMessage({63327, LoadResString(63327).replace(QLatin1String("%1"), store), MB_YESNO | MB_ICONQUESTION, 63327}) != IDYES)
        return false;
    CWaitCursor wait;
    if (!m_catalog->CopyTo(local)) {
        Report(m_catalog->LastError());
        return false;
    }
    const QString previous = m_fileName;
    // Set before Reconnect, which opens the file named here. It keeps the store path as written,
    // while the copy went to the mapped local path.
    m_fileName = store;
    if (Reconnect())
        return true;
    // The copy does not open: the link stays on the store it had.
    m_fileName = previous;
    Reconnect();
    return false;
}
