#include "database/DatabaseLink.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <limits>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>

#include <sys/stat.h>

#include "app/core/Preferences.h"
#include "database/FilterList.h"
#include "database/ViewList.h"
#include "model/Helpers.h"
#include "model/MissingFile.h"
#include "model/SignData.h"
#include "platform/Archive.h"
#include "platform/DbAccessReader.h"
#include "platform/DbConnection.h"
#include "platform/DbConnectionString.h"
#include "platform/DbRecordset.h"
#include "platform/DbTextReader.h"
#include "platform/LocalPath.h"
#include "platform/LotusSheet.h"
#include "platform/MessageBox.h"
#include "platform/ProgressDialog.h"
#include "platform/StringTable.h"
#include "platform/WaitCursor.h"

QV_IMPLEMENT_SERIAL(CDatabaseLink, CObject)

namespace
{
// The most of a data file whose reader sets no size of its own that a stamp
// reads: a larger file is told by its size, times and file number.
qint64 g_hashedSourceBytes = CDatabaseLink::kMaxHashedSourceBytes;
// A SCHEMA.INI beyond this is not read (CIniFile) and so not hashed either.
constexpr qint64 kMaxHashedSchemaBytes = 4 * 1024 * 1024;

// A data file told by its size and content, not its time: a file saved
// twice within one tick of the file system's clock keeps its time. Empty
// when the file cannot be read.
// A file larger than limit is refused before a byte of it is hashed.
QByteArray SourceStamp(const QString& path, qint64 limit, bool* tooLarge = nullptr)
{
    // Only a regular file, opened without waiting: a FIFO or device named by
    // a label must neither hang nor feed us for ever.
    QFile file;
    const FileRead opened = OpenRegularFile(path, limit, file);
    if (tooLarge)
        *tooLarge = opened == FileRead::TooLarge;
    if (opened != FileRead::Read)
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (!hash.addData(&file))
        return QByteArray();
    return QByteArray::number(file.size()) + ':' + hash.result();
}

// A regular file told by its size, its times to the nanosecond and its file
// number, without reading it: a save changes its change time, which no
// program can set back, and a file put in its place has another number.
QByteArray FileTimesStamp(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return QByteArray();
    QByteArray stamp = "t";
    for (const qint64 n : { qint64(st.st_size), qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec),
             qint64(st.st_ctim.tv_sec), qint64(st.st_ctim.tv_nsec), qint64(st.st_dev), qint64(st.st_ino) })
        stamp += ':' + QByteArray::number(n);
    return stamp;
}
}

CDatabaseLink g_DatabaseLink;

const tagDATASOURCEKIND g_DataSourceKinds[kDataSourceKindCount] = {
    {0, "Access      (*.mdb;*.accdb)", false, "*.mdb;*.accdb", ""},
    {1, "dBASE III   (*.dbf)", true, "*.dbf", "dBASE III"},
    {2, "dBASE IV   (*.dbf)", true, "*.dbf", "dBASE IV"},
    {3, "dBASE 5     (*.dbf)", true, "*.dbf", "dBASE 5.0"},
    {4, "Paradox 3.x (*.db)", true, "*.db", "Paradox 3.x"},
    {5, "Paradox 4.x (*.db)", true, "*.db", "Paradox 4.x"},
    {6, "Paradox 5.x (*.db)", true, "*.db", "Paradox 5.x"},
    {7, "Excel       (*.xls;*.xlsx;*.xlsm)", false, "*.xls;*.xlsx;*.xlsm", "Excel 8.0"},
    {8, "Lotus WKS   (*.wks)", false, "*.wks", "Lotus WK1"},
    {9, "Lotus WK1   (*.wk1)", false, "*.wk1", "Lotus WK1"},
    {10, "Lotus WK3   (*.wk3)", false, "*.wk3", "Lotus WK3"},
    {11, "Lotus WK4   (*.wk4)", false, "*.wk4", "Lotus WK4"},
    {12, "Text File   (*.txt;*.csv)", true, "*.txt;*.csv", "Text"},
    {13, "OLE DB", false, "", ""},
};

QString tagDATASOURCEKIND::FileDialogFilter() const
{
    if (code == kSourceKindOleDb)
        return QString();
    return QString::fromLatin1(description) + QLatin1Char('\0') + QString::fromLatin1(pattern) + QLatin1Char('\0')
           + QLatin1Char('\0');
}

namespace {
// The file search's answer when the operator gave up.
constexpr int kGaveUp = 3;
const QString kJetProvider = QStringLiteral("Microsoft.Jet.OLEDB.4.0");
const QString kAceProvider = QStringLiteral("Microsoft.ACE.OLEDB.12.0");

std::function<void(const QString&)>& ProviderWarning()
{
    static std::function<void(const QString&)> dialog;
    return dialog;
}
std::function<bool(const QString&, bool, QString&)>& PasswordPrompt()
{
    static std::function<bool(const QString&, bool, QString&)> prompt;
    return prompt;
}
std::function<int(QString&)>& FileSearch()
{
    static std::function<int(QString&)> dialog;
    return dialog;
}
// Passwords given for connection strings in this session, by the string
// without its password. They are never written anywhere.
QHash<QString, QString>& SessionPasswords()
{
    static QHash<QString, QString> passwords;
    return passwords;
}

bool IsPasswordKey(const QString& key)
{
    return IsConnectionPasswordKey(key);
}

// A refusal of the layer's policy for connection strings; a provider that is
// not served here is reported as the provider's error instead.
bool IsRefusal(const DbConnectionCheck& check)
{
    return check.target == DbConnectionCheck::kRefused && check.fault != DbConnectionFault::kNoProvider;
}

void ShowRefusal(const DbConnectionCheck& check)
{
    // The reason of each refusal; a string that cannot be read has the first.
    const std::pair<DbConnectionFault, int> reasons[] = {
        { DbConnectionFault::kKeyRefused, 64530 },
        { DbConnectionFault::kTwice, 64531 },
        { DbConnectionFault::kNoDriver, 64532 },
        { DbConnectionFault::kNoDataSource, 64533 },
        { DbConnectionFault::kBadValue, 64534 },
        { DbConnectionFault::kTooLong, 64535 },
        { DbConnectionFault::kLost, 64536 },
    };
    int reason = 64529;
    for (const auto& [fault, id] : reasons)
        if (fault == check.fault)
            reason = id;
    ShowMessage({ 64528, FormatResString(64528, { check.key, LoadResString(reason) }), MB_OK | MB_ICONWARNING, 64528 });
}

// A password item emptied: its key as written, then '='.
void ClearValue(DbConnectionItem& item)
{
    item.text = item.text.left(item.text.indexOf(QLatin1Char('=')) + 1);
    item.value = QLatin1String("");
}
}

QString BracedValue(const QString& value)
{
    if (!value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('{')) && !value.contains(QLatin1Char('}'))
        && value.trimmed() == value)
        return value;
    QString v = value;
    v.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + v + QLatin1Char('}');
}

QString CDatabaseLink::StripConnectionPassword(const QString& connection, QString* password)
{
    QList<DbConnectionItem> items = SplitConnectionString(connection).items;
    bool changed = false;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i].value.isNull() || !IsPasswordKey(items[i].key))
            continue;
        // A password in double quotes (as file providers write it) may hold
        // ';': the items up to its closing quote are part of it and go with it.
        QString value = items[i].value;
        if (value.startsWith(QLatin1Char('"')))
            while ((value.size() < 2 || !value.endsWith(QLatin1Char('"'))) && i + 1 < items.size()) {
                value += QLatin1Char(';') + items[i + 1].text;
                items.removeAt(i + 1);
                changed = true;
            }
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        if (!value.isEmpty()) {
            if (password)
                *password = value;
            ClearValue(items[i]);
            changed = true;
        }
    }
    if (!changed)
        return connection;
    return JoinConnectionString(items, connection.trimmed().endsWith(QLatin1Char(';')));
}

void CDatabaseLink::ForgetPasswords() { SessionPasswords().clear(); }

void CDatabaseLink::SetProviderWarning(std::function<void(const QString&)> dialog) { ProviderWarning() = std::move(dialog); }
void CDatabaseLink::SetPasswordPrompt(std::function<bool(const QString&, QString&)> prompt)
{
    if (!prompt) {
        PasswordPrompt() = nullptr;
        return;
    }
    PasswordPrompt() = [prompt = std::move(prompt)](const QString& connection, bool, QString& password) {
        return prompt(connection, password);
    };
}
void CDatabaseLink::SetPasswordPrompt(std::function<bool(const QString&, bool, QString&)> prompt)
{
    PasswordPrompt() = std::move(prompt);
}
void CDatabaseLink::SetFileSearch(std::function<int(QString&)> dialog) { FileSearch() = std::move(dialog); }
void CDatabaseLink::SetHashedSourceBytes(qint64 bytes) { g_hashedSourceBytes = bytes; }

CDatabaseLink::CDatabaseLink() : m_jet(DbBackendsAvailable()) {}

CDatabaseLink::~CDatabaseLink() { Close(); }

CDatabaseLink& CDatabaseLink::operator=(const CDatabaseLink& other)
{
    if (this == &other)
        return *this;
    m_jet = other.m_jet;
    m_sourceKind = other.m_sourceKind;
    m_sql = other.m_sql;
    m_fileName = other.m_fileName;
    m_keyField = other.m_keyField;
    m_delimiter = other.m_delimiter;
    m_charSet = other.m_charSet;
    m_header = other.m_header;
    m_fieldSchema.append(other.m_fieldSchema);
    m_firstFieldCopies = other.m_firstFieldCopies;
    m_excelHeader = other.m_excelHeader;
    m_storeCopyQty = other.m_storeCopyQty;
    std::copy(std::begin(other.m_syntax), std::end(other.m_syntax), std::begin(m_syntax));
    m_mode = 0;
    if (other.IsConnected() && Connect(other.m_fileName, true) && !other.m_table.isEmpty())
        OpenTable(other.m_table);
    return *this;
}

void CDatabaseLink::Report(const DbError& error)
{
    if (m_heldReports) {
        m_heldReports->append(error.description.trimmed());
        return;
    }
    CComError com;
    com.code = error.code;
    com.description = error.description;
    com.messageText = DbErrorText(error.code);
    ReportComError(com);
}

QStringList CDatabaseLink::GetKindDescriptions() const
{
    CWaitCursor wait;
    QStringList list;
    for (const auto& row : g_DataSourceKinds)
        list << QString::fromLatin1(row.description);
    return list;
}

void CDatabaseLink::SetKind(int code)
{
    if (code < 0 || code >= kDataSourceKindCount)
        return;
    if (code != m_sourceKind)
        Close();
    m_sourceKind = code;
}

QString CDatabaseLink::BuildConnectionString(const QString& path, QString* provider) const
{
    const tagDATASOURCEKIND& kind = GetKind();
    if (kind.code == kSourceKindOleDb) {
        if (provider)
            provider->clear();
        return path;
    }
    const QString source = kind.folderBased ? GetFileFolder(path, false) : path;
    const QString ext = GetFileExtension(path).toLower();
    QString prov;
    QString text;
    if (kind.code == kSourceKindAccess) {
        prov = ext == QLatin1String(".accdb") ? kAceProvider : kJetProvider;
        text = QStringLiteral("Provider=%1;Data Source=%2;").arg(prov, source);
    } else if (kind.code == kSourceKindExcel) {
        const bool ace = ext == QLatin1String(".xlsx") || ext == QLatin1String(".xlsm");
        prov = ace ? kAceProvider : kJetProvider;
        const QString hdr = m_excelHeader ? QStringLiteral("YES") : QStringLiteral("NO");
        const QString props = (ace ? QStringLiteral("Excel 12.0;HDR=%1;IMEX=1") : QStringLiteral("Excel 8.0;HDR=%1;IMEX=1")).arg(hdr);
        text = QStringLiteral("Provider=%1;Data Source=%2;Extended Properties=\"%3\"").arg(prov, source, props);
    } else {
        prov = kJetProvider;
        text = QStringLiteral("Provider=%1;Data Source=%2;Extended Properties=%3;")
                   .arg(prov, source, QString::fromLatin1(kind.isamName));
    }
    if (provider)
        *provider = prov;
    return text;
}

bool CDatabaseLink::WarnProviderMissing(const QString& provider)
{
    if (ProviderWarning()) {
        const CPromptScope prompt;
        ProviderWarning()(provider);
    } else
        ShowMessage({63470, FormatResString(63470, {provider}), MB_OK | MB_ICONWARNING, 63470});
    return false;
}

bool CDatabaseLink::Connect(const QString& path, bool readOnly)
{
    if (!m_jet)
        return false;
    QString given = path;
    if (m_sourceKind == kSourceKindOleDb) {
        // The password of a connection string lives for the session only.
        QString password;
        given = StripConnectionPassword(path, &password);
        if (!password.isEmpty())
            SessionPasswords().insert(given, password);
    }
    if (IsConnected() && m_fileName == given)
        return true;
    if (IsConnected())
        Close();
    m_fileName = given;

    QString provider;
    BuildConnectionString(m_fileName, &provider);
    CWaitCursor wait;
    auto connection = std::make_unique<CDbConnection>();
    // Taken before the read, of a file that is read whole: a change during
    // the read shows next time.
    QByteArray stamp;
    if (m_sourceKind == kSourceKindOleDb) {
        // A string that the layer refuses is named before anyone is asked
        // for its password; nothing is opened or loaded for it.
        const DbConnectionCheck check = CheckConnectionString(m_fileName, readOnly);
        if (IsRefusal(check)) {
            ShowRefusal(check);
            return false;
        }
        bool tooLarge = false;
        if (readOnly && check.target == DbConnectionCheck::kFile && IsAccessFile(check.file))
            stamp = StampSourceFile(check.file, tooLarge);
        QList<DbConnectionItem> stated = SplitConnectionString(m_fileName).items;
        // Without a password the PostgreSQL driver would sign in with one from
        // the operator's own password file, unasked: it is asked for as if
        // the string left it empty.
        if (check.driver == OdbcDriverKind::kPostgres
            && std::none_of(
                stated.begin(), stated.end(), [](const DbConnectionItem& item) { return IsPasswordKey(item.key); }))
            stated.append({ QStringLiteral("PWD"), QLatin1String(""), QStringLiteral("PWD=") });
        // A password the source refuses (mistyped, or changed since the
        // session gave it) is asked for again, a few times; the prompt says
        // that the last one was refused. It is never shown or written.
        bool refused = false;
        for (int prompts = 0;;) {
            QList<DbConnectionItem> items = stated;
            bool asked = false;
            bool given = false;
            for (auto& item : items) {
                if (item.value.isNull() || !IsPasswordKey(item.key) || !item.value.isEmpty())
                    continue;
                QString password = SessionPasswords().value(m_fileName);
                if (password.isEmpty()) {
                    if (asked || !PasswordPrompt())
                        return false;
                    const CPromptScope prompt;
                    if (!PasswordPrompt()(m_fileName, refused, password) || password.isEmpty())
                        return false;
                    asked = true;
                    ++prompts;
                    SessionPasswords().insert(m_fileName, password);
                }
                ClearValue(item);
                item.text += BracedValue(password);
                given = true;
            }
            if (connection->OpenConnectionString(JoinConnectionString(items, false), readOnly))
                break;
            if (IsRefusal(connection->ConnectionCheck())) {
                ShowRefusal(connection->ConnectionCheck());
                return false;
            }
            const bool passwordRefused = connection->LastError().code == kDbErrPassword;
            if (passwordRefused)
                SessionPasswords().remove(m_fileName);
            if (!passwordRefused || !given || !PasswordPrompt() || prompts >= kPasswordTries) {
                Report(connection->LastError());
                return false;
            }
            refused = true;
        }
    } else {
        const QString local = MapStoredPath(m_fileName);
        bool tooLarge = false;
        // Only an outside source is read again; an SQLite file under an
        // Access file's name is read where it lies.
        if (readOnly && (m_sourceKind != kSourceKindAccess || IsAccessFile(local)))
            stamp = StampSourceFile(local, tooLarge);
        if (tooLarge) {
            Report(TextFileTooLargeError(local));
            return false;
        }
        if (!ReadSourceFile(*connection, local, readOnly)) {
            // The kinds read through a provider of their own fail alike: a
            // file that cannot be opened and a kind that is not served here.
            // The text reader has said what is wrong with its file, and a
            // table that reads but lacks its memo file is told so in the
            // reader's words, which name that file: the provider is there.
            if (connection->LastError().code == kDbErrMemoFile)
                Report(connection->LastError());
            else if (m_sourceKind != kSourceKindText)
                WarnProviderMissing(provider);
            return false;
        }
    }
    m_sourceStamp = connection->LoadedFile().isEmpty() ? QByteArray() : stamp;
    m_sourceStale = false;
    m_catalog = std::move(connection);
    ++m_readings;
    return true;
}

namespace {
// The part of a text source's stamp that tells its SCHEMA.INI: the file says
// how its values read, so a changed section is a changed source. One that is
// missing or cannot be read is told as such, so that its coming back counts
// too.
QByteArray SchemaStamp(const QString& localPath)
{
    const QByteArray schema = SourceStamp(SchemaIniPath(QFileInfo(localPath).absolutePath()), kMaxHashedSchemaBytes);
    return "|schema:" + (schema.isEmpty() ? QByteArray("none") : schema);
}
}

QByteArray CDatabaseLink::StampSourceFile(const QString& localPath, bool& tooLarge) const
{
    tooLarge = false;
    if (m_sourceKind == kSourceKindText) {
        const QByteArray data = SourceStamp(localPath, kMaxTextFileBytes, &tooLarge);
        return data.isEmpty() ? data : data + SchemaStamp(localPath);
    }
    const bool lotus = m_sourceKind >= 8 && m_sourceKind <= 11;
    bool large = false;
    const QByteArray stamp = SourceStamp(localPath, lotus ? lotus::kMaxFileBytes : g_hashedSourceBytes, &large);
    return large ? FileTimesStamp(localPath) : stamp;
}

bool CDatabaseLink::SaveSchemaDraft()
{
    const QString local = MapStoredPath(m_fileName);
    const bool drafted = m_draftingSchema && m_sourceKind == kSourceKindText && !m_fileName.isEmpty()
        && m_schemaDrafts.contains(SchemaIniPath(QFileInfo(local).absolutePath()));
    DropSchemaDraft();
    if (!drafted)
        return true;
    // The link has read the file with the very section written now: only
    // the stamp's SCHEMA.INI part changes, unless the file changed beside
    // the wizard, which the next look then finds.
    const QByteArray before = SchemaStamp(local);
    if (!WriteSchemaIni())
        return false;
    if (!m_sourceStamp.isEmpty() && m_sourceStamp.endsWith(before)) {
        m_sourceStamp.chop(before.size());
        m_sourceStamp += SchemaStamp(local);
    }
    return true;
}

bool CDatabaseLink::ReadSourceFile(CDbConnection& connection, const QString& localPath, bool readOnly)
{
    if (m_sourceKind == kSourceKindOleDb)
        return connection.OpenFile(localPath, readOnly);
    if (m_sourceKind == kSourceKindAccess) {
        if (!connection.OpenFile(localPath, readOnly, m_mode == 1))
            return false;
        if (!connection.RefusedQueries().isEmpty()) {
            // Names come from the file: a few, each cut short.
            QStringList shown;
            for (const QString& refused : connection.RefusedQueries().mid(0, 10))
                shown << (refused.size() > 200 ? refused.left(200) + QStringLiteral("...") : refused);
            if (connection.RefusedQueries().size() > 10)
                shown << QStringLiteral("...");
            ShowMessage(
                { 64537, FormatResString(64537, { QDir::toNativeSeparators(localPath), shown.join(QLatin1Char('\n')) }),
                    MB_OK | MB_ICONWARNING, 64537 });
        }
        return true;
    }
    if (m_sourceKind >= 1 && m_sourceKind <= 3)
        return connection.OpenTableFile(CDbConnection::kFormatDbase, localPath);
    if (m_sourceKind >= 4 && m_sourceKind <= 6)
        return connection.OpenTableFile(CDbConnection::kFormatParadox, localPath);
    if (m_sourceKind == kSourceKindExcel) {
        QString provider;
        BuildConnectionString(m_fileName, &provider);
        return connection.OpenTableFile(
            provider == kAceProvider ? CDbConnection::kFormatXlsx : CDbConnection::kFormatXls, localPath,
            m_excelHeader);
    }
    if (m_sourceKind >= 8 && m_sourceKind <= 11)
        return connection.OpenTableFile(CDbConnection::kFormatLotus, localPath);
    return m_sourceKind == kSourceKindText && ConnectText(connection);
}

bool CDatabaseLink::OpenTable(const QString& name)
{
    if (!m_catalog) {
        Report({kDbErrClosed, QStringLiteral("Operation is not allowed when the object is closed.")});
        return false;
    }
    const QString table = m_catalog->FindTable(name);
    m_table.clear();
    if (table.isEmpty()) {
        Report({kDbErrNotFound,
                QStringLiteral("Item cannot be found in the collection corresponding to the requested name or "
                               "ordinal: %1.")
                    .arg(name)});
        return false;
    }
    m_table = table;
    return true;
}

void CDatabaseLink::ReleaseConnection()
{
    if (m_recordset) {
        m_recordset->Close();
        m_recordset.reset();
    }
    m_table.clear();
    if (m_catalog) {
        m_catalog->Close();
        m_catalog.reset();
    }
    m_sourceStamp.clear();
    m_sourceStale = false;
    ++m_readings;
}

bool CDatabaseLink::RereadChangedSource(QStringList* held, bool* recordKept)
{
    if (recordKept)
        *recordKept = true;
    const QString local = m_mode == 0 && m_catalog ? m_catalog->LoadedFile() : QString();
    if (local.isEmpty())
        return false;
    QStringList* const heldBefore = m_heldReports;
    m_heldReports = held;
    const bool reread = ReadChangedSourceAgain(local, recordKept);
    m_heldReports = heldBefore;
    return reread;
}

bool CDatabaseLink::ReadChangedSourceAgain(const QString& local, bool* recordKept)
{
    bool tooLarge = false;
    const QByteArray stamp = StampSourceFile(local, tooLarge);
    if (tooLarge) {
        // As a file the reader cannot read.
        m_sourceStale = true;
        Report(TextFileTooLargeError(local));
        return false;
    }
    // Put back as it was read (or never changed): the reading is the file's.
    if (!stamp.isEmpty() && stamp == m_sourceStamp) {
        m_sourceStale = false;
        return false;
    }
    // From here the last reading is no longer the file's until a new one
    // takes its place.
    m_sourceStale = true;
    auto connection = std::make_unique<CDbConnection>();
    if (!ReadSourceFile(*connection, local, m_catalog->IsReadOnly())) {
        if (m_sourceKind != kSourceKindText)
            Report(connection->LastError());
        return false;
    }

    // The records as they were open: their query and order, and the record
    // shown, by its key where it has one.
    const QString table = m_table;
    std::unique_ptr<CDbRecordset> lastRecords = std::move(m_recordset);
    QString query;
    QString key;
    QString keyValue;
    int position = -1;
    if (lastRecords) {
        query = lastRecords->CommandText();
        if (!lastRecords->Sort().isEmpty())
            query += QStringLiteral(" ORDER BY ") + lastRecords->Sort();
        position = lastRecords->AbsolutePosition();
        key = GetKeyFieldName();
        const int index = key.isEmpty() ? -1 : lastRecords->FieldIndex(key);
        QVariant value;
        if (position > 0 && index >= 0 && lastRecords->Value(index, value))
            keyValue = VariantToText(value, lastRecords->FieldType(index));
    }
    // The last good read goes only once the new one opens as it did.
    std::unique_ptr<CDbConnection> lastCatalog = std::move(m_catalog);
    m_catalog = std::move(connection);
    ++m_readings;
    bool ok = table.isEmpty() || OpenTable(table);
    if (ok && lastRecords) {
        OpenRecordset(query);
        ok = m_recordset != nullptr;
    }
    if (!ok) {
        if (m_recordset) {
            m_recordset->Close();
            m_recordset.reset();
        }
        m_catalog->Close();
        m_catalog = std::move(lastCatalog);
        ++m_readings;
        m_recordset = std::move(lastRecords);
        m_table = table;
        return false;
    }
    if (lastRecords)
        lastRecords->Close();
    lastCatalog->Close();
    m_sourceStamp = stamp;
    m_sourceStale = false;
    if (m_recordset && position > 0) {
        const bool found = m_recordset->RecordCount() > 0 && !keyValue.isEmpty() && m_recordset->FieldIndex(key) >= 0
            && FindRecord(key, keyValue);
        if (!found && m_recordset->RecordCount() > 0)
            m_recordset->SetAbsolutePosition(std::min(position, m_recordset->RecordCount()));
        if (recordKept)
            *recordKept = found;
    }
    return true;
}

void CDatabaseLink::Close()
{
    ReleaseConnection();
    m_mode = -1;
    m_fileName.clear();
    m_sql.clear();
    m_keyField.clear();
    m_fieldSchema.clear();
    m_activeFilter.clear();
}

bool CDatabaseLink::Reconnect()
{
    const QString table = m_table;
    ReleaseConnection();
    if (!Connect(m_fileName, !IsWritableStore()))
        return false;
    return table.isEmpty() ? true : OpenTable(table);
}

bool CDatabaseLink::GetTableNames(QStringList& names)
{
    names.clear();
    QList<DbTableInfo> tables;
    if (!m_catalog || !m_catalog->GetTables(tables)) {
        Report(m_catalog ? m_catalog->LastError() : DbError{kDbErrClosed, QStringLiteral("Operation is not allowed when the object is closed.")});
        return false;
    }
    for (const auto& t : tables)
        if (t.type.compare(QLatin1String("TABLE"), Qt::CaseInsensitive) == 0
            || t.type.compare(QLatin1String("VIEW"), Qt::CaseInsensitive) == 0)
            names << t.name;
    return true;
}

bool CDatabaseLink::GetColumns(QList<DbColumn>& columns)
{
    columns.clear();
    return m_catalog && !m_table.isEmpty() && m_catalog->GetColumns(m_table, columns);
}

bool CDatabaseLink::TableHasColumn(const QString& name) const { return const_cast<CDatabaseLink*>(this)->HasColumn(name); }

bool CDatabaseLink::HasColumn(const QString& name)
{
    QList<DbColumn> columns;
    if (m_recordset) {
        if (m_recordset->FieldIndex(name) >= 0)
            return true;
    }
    if (!GetColumns(columns))
        return false;
    for (const auto& c : columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// --- Records, fields and queries -------------------------------------------

namespace {
// The text between two quote characters, the closing one doubled inside, so
// that no value can end its quotes early; the layer reads it back whole.
QString Quote(const QString& text, char open, char close)
{
    const QChar c = QChar::fromLatin1(close);
    QString inner = text;
    inner.replace(c, QString(2, c));
    return QChar::fromLatin1(open) + inner + c;
}
}

QString CDatabaseLink::QuoteName(const QString& text) const { return Quote(text, m_syntax[0], m_syntax[1]); }
QString CDatabaseLink::QuoteText(const QString& text) const { return Quote(text, m_syntax[2], m_syntax[3]); }
QString CDatabaseLink::QuoteDate(const QString& text) const { return Quote(text, m_syntax[4], m_syntax[5]); }

QString CDatabaseLink::GetKeyFieldName()
{
    if (!m_keyField.isEmpty())
        return m_keyField;
    if (!m_catalog || m_table.isEmpty())
        return QString();
    const QStringList key = m_catalog->GetPrimaryKey(m_table);
    return key.isEmpty() ? QString() : key.first();
}

QString CDatabaseLink::BuildSelect(const QString& table)
{
    if (m_sourceKind == kSourceKindExcel) {
        const QString key = GetKeyFieldName();
        if (!key.isEmpty())
            return QStringLiteral("SELECT * FROM %1 WHERE %2 <> NULL").arg(QuoteName(table), QuoteName(key));
    }
    return QStringLiteral("SELECT * FROM %1").arg(QuoteName(table));
}

namespace {
// The text with every character between a pair of quotes (the link's name, text and date quotes,
// and the single quote) turned into a blank, so that positions stay as they are.
QString MaskQuotedText(QString text, const DbSyntax& syntax)
{
    const QChar opens[] = {syntax.nameOpen, syntax.textOpen, syntax.dateOpen, QLatin1Char('\'')};
    const QChar closes[] = {syntax.nameClose, syntax.textClose, syntax.dateClose, QLatin1Char('\'')};
    QChar close;
    bool inside = false;
    for (QChar& c : text) {
        if (inside) {
            if (c == close)
                inside = false;
            else
                c = QLatin1Char(' ');
            continue;
        }
        for (size_t k = 0; k < std::size(opens); ++k)
            if (c == opens[k]) {
                inside = true;
                close = closes[k];
                break;
            }
    }
    return text;
}
}

void CDatabaseLink::SplitQuery(const QString& text, QString& select, QString& sort)
{
    select.clear();
    sort.clear();
    // Keywords count only outside quoted names, texts and dates: a search for a text holding
    // "order by" must not be cut there.
    const QString upper = MaskQuotedText(text.toUpper(), GetSyntax());
    const qsizetype s = upper.indexOf(QLatin1String("SELECT"));
    const qsizetype w = upper.indexOf(QLatin1String("WHERE"));
    const qsizetype o = upper.indexOf(QLatin1String("ORDER BY"));
    const qsizetype l = text.size();
    if (!m_table.isEmpty()) {
        if (s >= 0) {
            qsizetype end = l;
            for (qsizetype k : {w, o})
                if (k > s && k < end)
                    end = k;
            select = end < l ? text.mid(s, std::max<qsizetype>(0, end - 1 - s)) : text.mid(s);
        } else {
            select = QStringLiteral("SELECT * FROM %1").arg(QuoteName(m_table));
        }
        if (w >= 0) {
            const qsizetype end = o > w ? o - 1 : l;
            select += QLatin1Char(' ') + text.mid(w, end - w);
        } else if (s < 0 && o != 0) {
            const qsizetype end = o > 0 ? o - 1 : l;
            select += QStringLiteral(" WHERE ") + text.left(end);
        }
        if (o >= 0)
            sort = text.mid(o + 8);
        return;
    }
    if (o < 0) {
        select = text;
        return;
    }
    sort = text.mid(o + 9);
    while (sort.endsWith(QLatin1Char(' ')))
        sort.chop(1);
    while (sort.endsWith(QLatin1Char(';')))
        sort.chop(1);
    select = text.left(std::max<qsizetype>(0, o - 1));
}

int CDatabaseLink::OpenRecordset(const QString& query)
{
    if (!m_catalog) {
        Report({kDbErrClosed, QStringLiteral("Operation is not allowed when the object is closed.")});
        return 0;
    }
    QString select;
    QString sort;
    if (!query.isEmpty())
        SplitQuery(query, select, sort);
    else if (!m_sql.isEmpty())
        SplitQuery(m_sql, select, sort);
    else if (m_table.isEmpty()) {
        Report({kDbErrNotFound, QStringLiteral("The link has no table to read.")});
        m_recordset.reset();
        return 0;
    } else
        select = BuildSelect(m_table);
    if (sort.trimmed().isEmpty() && m_recordset)
        sort = m_recordset->Sort();
    if (sort.trimmed().isEmpty()) {
        m_keyField = GetKeyFieldName();
        if (!m_keyField.isEmpty())
            sort = QuoteName(m_keyField) + QStringLiteral(" ASC");
    }
    CWaitCursor wait;
    if (!m_recordset) {
        auto rs = std::make_unique<CDbRecordset>();
        rs->SetSyntax(GetSyntax());
        if (!rs->Open(*m_catalog, select)) {
            Report(rs->LastError());
            return 0;
        }
        m_recordset = std::move(rs);
    } else {
        m_recordset->SetSyntax(GetSyntax());
        m_recordset->SetCommandText(select);
        if (!m_recordset->Requery()) {
            Report(m_recordset->LastError());
            m_recordset.reset();
            return 0;
        }
        if (m_recordset->RecordCount() == 0 && m_sql.isEmpty() && !m_table.isEmpty()) {
            m_recordset->SetCommandText(BuildSelect(m_table));
            if (!m_recordset->Requery()) {
                Report(m_recordset->LastError());
                m_recordset.reset();
            }
            return 0;
        }
    }
    if (!m_recordset->SetSort(sort.trimmed())) {
        Report(m_recordset->LastError());
        m_recordset.reset();
        return 0;
    }
    return m_recordset->RecordCount();
}

void CDatabaseLink::CloseRecordset()
{
    if (m_recordset) {
        m_recordset->Close();
        m_recordset.reset();
    }
    m_activeFilter.clear();
}

QString CDatabaseLink::GetQueryText(bool withSort)
{
    if (!m_recordset) {
        Report({kDbErrClosed, QStringLiteral("Operation is not allowed when the object is closed.")});
        return QString();
    }
    QString text = m_recordset->CommandText();
    if (withSort && !m_recordset->Sort().isEmpty())
        text += QStringLiteral(" ORDER BY ") + m_recordset->Sort();
    return text;
}

bool CDatabaseLink::SortByField(const QString& field)
{
    CWaitCursor wait;
    if (!m_recordset) {
        Report({kDbErrClosed, QStringLiteral("Operation is not allowed when the object is closed.")});
        return false;
    }
    m_recordset->SetSyntax(GetSyntax());
    if (!m_recordset->SetSort(QuoteName(field) + QStringLiteral(" ASC"))) {
        Report(m_recordset->LastError());
        return false;
    }
    return true;
}

namespace {
const DbError kNoRecordset{kDbErrClosed, QStringLiteral("Operation is not allowed when the object is closed.")};
}

bool CDatabaseLink::MoveRecordset(const std::function<bool(CDbRecordset&)>& move)
{
    if (!m_recordset || !move(*m_recordset)) {
        Report(m_recordset ? m_recordset->LastError() : kNoRecordset);
        return false;
    }
    return true;
}

bool CDatabaseLink::MoveFirst()
{
    return MoveRecordset([](CDbRecordset& r) { return r.MoveFirst(); });
}

bool CDatabaseLink::MoveLast()
{
    return MoveRecordset([](CDbRecordset& r) { return r.MoveLast(); });
}

// Moving past the last or first record stays on it and answers false.
bool CDatabaseLink::MoveNext()
{
    if (!MoveRecordset([](CDbRecordset& r) { return r.MoveNext(); }))
        return false;
    if (m_recordset->IsEOF()) {
        m_recordset->MoveLast();
        return false;
    }
    return true;
}

bool CDatabaseLink::MovePrevious()
{
    if (!MoveRecordset([](CDbRecordset& r) { return r.MovePrevious(); }))
        return false;
    if (m_recordset->IsBOF()) {
        m_recordset->MoveFirst();
        return false;
    }
    return true;
}

bool CDatabaseLink::MoveTo(int position)
{
    return MoveRecordset([position](CDbRecordset& r) { return r.SetAbsolutePosition(position); });
}

int CDatabaseLink::GetBookmark() { return m_recordset ? m_recordset->Bookmark() : -1; }

bool CDatabaseLink::GotoBookmark(int bookmark)
{
    if (!m_recordset || !m_recordset->SetBookmark(bookmark)) {
        Report(m_recordset ? m_recordset->LastError() : kNoRecordset);
        return false;
    }
    return true;
}

int CDatabaseLink::GetRecordCount() const { return const_cast<CDatabaseLink*>(this)->RecordCount(); }

int CDatabaseLink::RecordCount()
{
    if (!m_recordset) {
        Report(kNoRecordset);
        return 0;
    }
    return m_recordset->RecordCount();
}

int CDatabaseLink::GetPosition()
{
    if (!m_recordset)
        return -1;
    const int pos = m_recordset->AbsolutePosition();
    return pos > 0 ? pos : -1;
}

bool CDatabaseLink::EnsureRecordset(bool& opened, bool& empty)
{
    opened = false;
    empty = false;
    if (m_recordset)
        return true;
    if (OpenRecordset() == 0) {
        empty = true;
        return false;
    }
    opened = true;
    return true;
}

QString CDatabaseLink::GetFieldText(const QString& field) const { return const_cast<CDatabaseLink*>(this)->FieldText(field); }

QString CDatabaseLink::FieldText(const QString& field)
{
    bool opened = false;
    bool empty = false;
    if (!EnsureRecordset(opened, empty))
        return QString();
    QVariant value;
    QString text;
    const int index = m_recordset->FieldIndex(field);
    if (m_recordset->Value(field, value))
        text = VariantToText(value, m_recordset->FieldType(index));
    else if (index >= 0 || !m_unreportedFields.contains(field, Qt::CaseInsensitive))
        Report(m_recordset->LastError());
    if (opened)
        CloseRecordset();
    return text;
}

QString CDatabaseLink::GetFieldTextByIndex(int index)
{
    bool opened = false;
    bool empty = false;
    if (!EnsureRecordset(opened, empty))
        return QString();
    QVariant value;
    QString text;
    if (m_recordset->Value(index, value))
        text = VariantToText(value, m_recordset->FieldType(index));
    else
        Report(m_recordset->LastError());
    if (opened)
        CloseRecordset();
    return text;
}

namespace
{
// What a column's texts show of their decimal separator.
struct Shown {
    bool point = false;
    bool comma = false;
    bool Both() const { return point && comma; }
    NumberForms::NumberSource Numbers(const NumberForms::NumberSource& otherwise) const
    {
        if (point && comma)
            return NumberForms::NumberSource::Undecided();
        if (point || comma)
            return NumberForms::NumberSource::Written(point ? QLatin1Char('.') : QLatin1Char(','));
        return otherwise;
    }
};

// Whether a text may show a decimal separator at all: a separator and a
// digit. Most texts of a table (names, codes) are passed over by this.
bool MayShowDecimal(const QString& text)
{
    bool separator = false;
    bool digit = false;
    for (const QChar c : text) {
        separator = separator || NumberForms::IsSeparator(c);
        digit = digit || NumberForms::IsDigit(c);
        if (separator && digit)
            return true;
    }
    return false;
}
}

const CDatabaseLink::TextForms& CDatabaseLink::TextFormsOfRecords()
{
    // Asked for each value: what the records read is told by the link's own
    // settings, without building their statement.
    if (m_textForms.reading == m_readings && m_textForms.sql == m_sql && m_textForms.table == m_table
        && m_textForms.keyField == m_keyField
        && (!m_recordset || m_recordset->CommandText() != m_textForms.select
            || m_textForms.rowsVersion == m_recordset->RowsVersion()))
        return m_textForms;
    const QString select = DefaultSelect();
    const bool ownRecords = m_recordset && m_recordset->CommandText() == select;
    TextForms forms;
    forms.reading = m_readings;
    forms.sql = m_sql;
    forms.table = m_table;
    forms.keyField = m_keyField;
    forms.select = select;
    // Over the records the label reads, all of them: a filter, a print list
    // or a search shows fewer, which must not read otherwise.
    CDbRecordset all;
    CDbRecordset* records = ownRecords ? m_recordset.get() : nullptr;
    if (!records && m_catalog && !select.isEmpty()) {
        all.SetSyntax(GetSyntax());
        if (all.Open(*m_catalog, select))
            records = &all;
    }
    if (!records)
        records = m_recordset.get();
    if (records) {
        if (records == m_recordset.get())
            forms.rowsVersion = records->RowsVersion();
        std::vector<Shown> shown(size_t(records->FieldCount()));
        Shown together;
        for (int field = 0; field < records->FieldCount(); ++field) {
            // A number field's texts are numbers, which tell nothing of how
            // the source's texts are written.
            if (records->FieldHoldsNumberTexts(field))
                continue;
            const int type = records->FieldType(field);
            Shown& column = shown[size_t(field)];
            QVariant value;
            for (int position = 1; position <= records->RecordCount() && !column.Both(); ++position) {
                if (!records->ValueAt(position, field, value)
                    || (value.typeId() != QMetaType::QString && value.typeId() != QMetaType::QByteArray))
                    continue;
                if (VariantHoldsNumber(value, type))
                    continue;
                const QString text = VariantToText(value, type);
                if (!MayShowDecimal(text))
                    continue;
                const QChar decimal = NumberForms::ShownDecimal(text);
                column.point = column.point || decimal == QLatin1Char('.');
                column.comma = column.comma || decimal == QLatin1Char(',');
            }
            together.point = together.point || column.point;
            together.comma = together.comma || column.comma;
        }
        // A column that shows neither reads as the others show: a table is
        // written in one locale.
        forms.all = together.Numbers(NumberForms::NumberSource::SourceInSession());
        for (int field = 0; field < records->FieldCount(); ++field)
            forms.byField.insert(records->FieldName(field).toLower(), shown[size_t(field)].Numbers(forms.all));
    }
    if (all.IsOpen())
        all.Close();
    m_textForms = std::move(forms);
    return m_textForms;
}

NumberForms::NumberSource CDatabaseLink::ValueNumbers(int index)
{
    QVariant value;
    if (!m_recordset || index < 0 || index >= m_recordset->FieldCount() || m_recordset->RecordCount() <= 0
        || !m_recordset->Value(index, value))
        return NumberForms::NumberSource::Session();
    // A number the source holds is handed over as the session writes it.
    if (VariantHoldsNumber(value, m_recordset->FieldType(index)))
        return NumberForms::NumberSource::Written(DbFloatDecimal());
    if (m_recordset->FieldHoldsNumberTexts(index))
        return NumberForms::NumberSource::Written(QLatin1Char('.'));
    const QString name = m_recordset->FieldName(index).toLower();
    if (m_sourceKind == kSourceKindText && m_catalog) {
        const DbTextValues& values = m_catalog->TextValues();
        return values.columnNumbers.value(name, values.numbers);
    }
    const TextForms& forms = TextFormsOfRecords();
    return forms.byField.value(name, forms.all);
}

NumberForms::NumberSource CDatabaseLink::GetNumberSource(const QString& field) const
{
    auto* self = const_cast<CDatabaseLink*>(this);
    bool opened = false;
    bool empty = false;
    if (!self->EnsureRecordset(opened, empty))
        return NumberForms::NumberSource::Session();
    const NumberForms::NumberSource numbers = self->ValueNumbers(m_recordset->FieldIndex(field));
    if (opened)
        self->CloseRecordset();
    return numbers;
}

NumberForms::NumberSource CDatabaseLink::GetNumberSourceByIndex(int index) const
{
    auto* self = const_cast<CDatabaseLink*>(this);
    bool opened = false;
    bool empty = false;
    if (!self->EnsureRecordset(opened, empty))
        return NumberForms::NumberSource::Session();
    const NumberForms::NumberSource numbers = self->ValueNumbers(index);
    if (opened)
        self->CloseRecordset();
    return numbers;
}

NumberForms::NumberSource CDatabaseLink::GetNumberSource() const
{
    // The record's copies, which the print pane shows as its quantity, read
    // as the field they come from writes them.
    if (m_mode == 1 && m_storeCopyQty)
        return GetNumberSource(QStringLiteral("CopyQty"));
    if (m_mode == 0 && m_firstFieldCopies)
        return GetNumberSourceByIndex(0);
    if (!m_catalog)
        return NumberForms::NumberSource::Session();
    if (m_sourceKind == kSourceKindText)
        return m_catalog->TextValues().numbers;
    return const_cast<CDatabaseLink*>(this)->TextFormsOfRecords().all;
}

bool CDatabaseLink::IsValueRefused(const QString& field, QString* value, QString* type) const
{
    if (m_sourceKind != kSourceKindText || !m_catalog || !m_recordset)
        return false;
    const QString word = m_catalog->TextValues().refusedTypes.value(field.toLower());
    if (word.isEmpty())
        return false;
    const int index = m_recordset->FieldIndex(field);
    QVariant held;
    if (index < 0 || m_recordset->RecordCount() <= 0 || !m_recordset->Value(index, held)
        || held.typeId() != QMetaType::QByteArray)
        return false;
    if (value)
        *value = QString::fromUtf8(held.toByteArray());
    if (type)
        *type = word;
    return true;
}

bool CDatabaseLink::IsValueRefusedByIndex(int index) const
{
    return m_recordset && index >= 0 && index < m_recordset->FieldCount() && IsValueRefused(m_recordset->FieldName(index));
}

int CDatabaseLink::GetFieldType(const QString& field)
{
    if (m_sourceKind != kSourceKindText && m_sql.isEmpty()) {
        QList<DbColumn> columns;
        if (!m_catalog || m_table.isEmpty() || !m_catalog->GetColumns(m_table, columns)) {
            Report(m_catalog ? m_catalog->LastError() : kNoRecordset);
            return -1;
        }
        for (const auto& c : columns)
            if (c.name.compare(field, Qt::CaseInsensitive) == 0)
                return c.type;
        Report({kDbErrNotFound, QStringLiteral("Item cannot be found in the collection corresponding to the "
                                               "requested name or ordinal: %1.").arg(field)});
        return -1;
    }
    if (!m_recordset)
        return -1;
    const int index = m_recordset->FieldIndex(field);
    return index < 0 ? -1 : m_recordset->FieldType(index);
}

QString CDatabaseLink::GetTypeName(int type) const
{
    const bool text = m_sourceKind == kSourceKindText;
    switch (type) {
    case 2: case 18: return QStringLiteral("Short");
    case 3: case 19: return QStringLiteral("Long");
    case 4: return QStringLiteral("Single");
    case 5: return QStringLiteral("Double");
    case 6: return QStringLiteral("Currency");
    case 7: case 133: return text ? QStringLiteral("DateTime") : QStringLiteral("Date");
    case 134: return text ? QStringLiteral("DateTime") : QStringLiteral("Time");
    case 135: return QStringLiteral("DateTime");
    case 11: return text ? QStringLiteral("Bit") : QStringLiteral("Boolean");
    case 16: case 17: return QStringLiteral("Byte");
    case 201: case 203: return QStringLiteral("Memo");
    case 8: case 129: case 130: case 200: case 202: return QStringLiteral("Text");
    case 14: case 131: case 139: return text ? QStringLiteral("Text") : QStringLiteral("Decimal");
    case 20: case 21: return text ? QStringLiteral("Text") : QStringLiteral("Big Integer");
    case 72: return text ? QStringLiteral("Text") : QStringLiteral("GUID");
    case 128: case 204: case 205: return text ? QStringLiteral("Text") : QStringLiteral("Binary");
    default: return text ? QStringLiteral("Text") : QStringLiteral("Unknown");
    }
}

bool CDatabaseLink::FindRecord(const QString& field, const QString& value)
{
    if (!m_recordset || m_recordset->RecordCount() == 0)
        return false;
    const int index = m_recordset->FieldIndex(field);
    auto matches = [&]() {
        QVariant v;
        return m_recordset->Value(index, v) && VariantToText(v, m_recordset->FieldType(index)).compare(value, Qt::CaseInsensitive) == 0;
    };
    if (index < 0) {
        Report({kDbErrNotFound, QStringLiteral("Item cannot be found in the collection corresponding to the "
                                               "requested name or ordinal: %1.").arg(field)});
        return false;
    }
    if (matches())
        return true;
    const int start = m_recordset->Bookmark();
    m_recordset->MoveFirst();
    while (!m_recordset->IsEOF()) {
        if (matches())
            return true;
        m_recordset->MoveNext();
    }
    if (start >= 0)
        m_recordset->SetBookmark(start);
    else
        m_recordset->MoveLast();
    return false;
}

bool CDatabaseLink::FindRecordByKey(const QString& value)
{
    if (!m_recordset || m_recordset->RecordCount() == 0)
        return false;
    m_keyField = GetKeyFieldName();
    if (m_keyField.isEmpty())
        return false;
    return FindRecord(m_keyField, value);
}

bool CDatabaseLink::ApplyFilter(const QString& name)
{
    if (name.isEmpty()) {
        OpenRecordset();
        m_activeFilter.clear();
        return true;
    }
    const tagRECORDFILTER* filter = g_FilterList2.Lookup(name);
    if (!filter)
        return false;
    m_activeFilter = name;
    return OpenRecordset(filter->condition) > 0;
}

bool CDatabaseLink::AddNew()
{
    if (!m_recordset || !m_recordset->AddNew()) {
        Report(m_recordset ? m_recordset->LastError() : kNoRecordset);
        return false;
    }
    return true;
}

bool CDatabaseLink::DeleteRecord()
{
    const int count = GetRecordCount();
    if (count == 0)
        return false;
    int neighbour = -1;
    if (count >= 2) {
        const int current = m_recordset->Bookmark();
        if (!MoveNext())
            MovePrevious();
        neighbour = m_recordset->Bookmark();
        if (!GotoBookmark(current))
            return false;
    }
    if (!m_recordset->Delete()) {
        Report(m_recordset->LastError());
        return false;
    }
    return neighbour < 0 || GotoBookmark(neighbour);
}

bool CDatabaseLink::GetCopies(QString& text, NumberForms::NumberSource& numbers, bool* refused)
{
    if (refused)
        *refused = false;
    // A filter that the dialogs removed since it was applied gives no counts.
    const tagRECORDFILTER* filter = m_activeFilter.isEmpty() ? nullptr : g_FilterList2.Lookup(m_activeFilter);
    if (filter) {
        const QString keyField = GetKeyFieldName();
        if (keyField.isEmpty())
            return false;
        const auto it = filter->quantities.constFind(FieldText(keyField));
        if (it == filter->quantities.constEnd())
            return false;
        text = QString::number(it.value());
        numbers = NumberForms::NumberSource::Session();
        return true;
    }
    if (m_mode == 1) {
        if (!m_storeCopyQty)
            return false;
        text = FieldText(QStringLiteral("CopyQty"));
        numbers = GetNumberSource(QStringLiteral("CopyQty"));
        if (refused)
            *refused = IsValueRefused(QStringLiteral("CopyQty"));
        return true;
    }
    if (m_mode == 0 && m_firstFieldCopies) {
        text = GetFieldTextByIndex(0);
        numbers = GetNumberSourceByIndex(0);
        if (refused)
            *refused = IsValueRefusedByIndex(0);
        return true;
    }
    return false;
}

// --- Places in the data source ---------------------------------------------

namespace
{
// A record's values as one text, to find the same record among others of the
// same source: the same row reads the same values in both.
QString RowKey(const CDbRecordset& records, int position, const std::vector<int>& fields)
{
    QString key;
    for (const int field : fields) {
        QVariant value;
        records.ValueAt(position, field, value);
        key += value.isNull() ? QStringLiteral("\x01") : value.toString();
        key += QChar(0x1f);
    }
    return key;
}
}

QString CDatabaseLink::DefaultSelect()
{
    QString select;
    QString sort;
    if (!m_sql.isEmpty())
        SplitQuery(m_sql, select, sort);
    else if (!m_table.isEmpty())
        select = BuildSelect(m_table);
    return select;
}

const CDatabaseLink::SourcePlaces& CDatabaseLink::Places()
{
    if (!m_recordset) {
        m_places = SourcePlaces();
        return m_places;
    }
    if (m_places.rowsVersion != 0 && m_places.rowsVersion == m_recordset->RowsVersion())
        return m_places;
    SourcePlaces places;
    places.rowsVersion = m_recordset->RowsVersion();
    // The open records in their statement's order, which a sort leaves as it
    // is: a record's bookmark is its row there.
    std::vector<std::pair<int, int>> rows; // bookmark, position
    for (int position = 1; position <= m_recordset->RecordCount(); ++position) {
        const int bookmark = m_recordset->BookmarkAt(position);
        if (bookmark >= 0)
            rows.emplace_back(bookmark, position);
    }
    std::sort(rows.begin(), rows.end());
    places.byBookmark.assign(rows.empty() ? 0 : size_t(rows.back().first) + 1, 0);
    const QString source = DefaultSelect();
    bool matched = false;
    if (m_catalog && !source.isEmpty() && m_recordset->CommandText() != source) {
        // Fewer records than the source's (a filter, a print list, a search):
        // each is found among the records of the whole source, in order, so
        // that records alike in every field keep their order.
        CDbRecordset all;
        all.SetSyntax(GetSyntax());
        std::vector<int> ownFields;
        std::vector<int> allFields;
        if (all.Open(*m_catalog, source)) {
            for (int i = 0; i < m_recordset->FieldCount(); ++i) {
                const int field = all.FieldIndex(m_recordset->FieldName(i));
                if (field < 0)
                    break;
                ownFields.push_back(i);
                allFields.push_back(field);
            }
        }
        if (all.IsOpen() && !ownFields.empty() && int(ownFields.size()) == m_recordset->FieldCount()) {
            QHash<QString, std::vector<int>> placesOf;
            for (int position = 1; position <= all.RecordCount(); ++position)
                placesOf[RowKey(all, position, allFields)].push_back(position);
            QHash<QString, size_t> taken;
            matched = true;
            for (const auto& [bookmark, position] : rows) {
                const QString key = RowKey(*m_recordset, position, ownFields);
                const auto it = placesOf.constFind(key);
                size_t& next = taken[key];
                if (it == placesOf.constEnd() || next >= it->size()) {
                    matched = false;
                    break;
                }
                places.byBookmark[size_t(bookmark)] = (*it)[next++];
            }
            places.sourceCount = all.RecordCount();
        }
        all.Close();
    }
    if (!matched) {
        // The open records are the source's own, or cannot be found among
        // them (a record not written yet): their order is the source's.
        for (size_t k = 0; k < rows.size(); ++k)
            places.byBookmark[size_t(rows[k].first)] = int(k) + 1;
        places.sourceCount = int(rows.size());
    }
    m_places = std::move(places);
    return m_places;
}

int CDatabaseLink::PlaceOfBookmark(int bookmark)
{
    const std::vector<int>& places = Places().byBookmark;
    return bookmark >= 0 && size_t(bookmark) < places.size() ? places[size_t(bookmark)] : 0;
}

int CDatabaseLink::GetSourcePlace()
{
    if (!m_recordset || m_recordset->IsBOF() || m_recordset->IsEOF())
        return 0;
    return PlaceOfBookmark(m_recordset->Bookmark());
}

int CDatabaseLink::GetSourcePlaceAt(int position)
{
    return m_recordset ? PlaceOfBookmark(m_recordset->BookmarkAt(position)) : 0;
}

int CDatabaseLink::GetSourceRecordCount()
{
    return m_recordset ? Places().sourceCount : 0;
}

bool CDatabaseLink::MoveToSourcePlace(int place)
{
    if (!m_recordset || place <= 0)
        return false;
    for (int position = 1; position <= m_recordset->RecordCount(); ++position)
        if (GetSourcePlaceAt(position) == place)
            return MoveTo(position);
    return false;
}

QString CDatabaseLink::NamingField()
{
    if (!m_recordset)
        return QString();
    // The copies say nothing of which record it is.
    QString copies;
    if (m_mode == 1 && m_storeCopyQty)
        copies = QStringLiteral("CopyQty");
    else if (m_mode == 0 && m_firstFieldCopies && m_recordset->FieldCount() > 0)
        copies = m_recordset->FieldName(0);
    const auto isCopies
        = [&](const QString& name) { return !copies.isEmpty() && name.compare(copies, Qt::CaseInsensitive) == 0; };
    const int key = m_recordset->FieldIndex(GetKeyFieldName());
    if (key >= 0 && !isCopies(m_recordset->FieldName(key)))
        return m_recordset->FieldName(key);
    for (int i = 0; i < m_recordset->FieldCount(); ++i)
        if (!isCopies(m_recordset->FieldName(i)))
            return m_recordset->FieldName(i);
    return QString();
}

QString CDatabaseLink::GetRecordName()
{
    const int place = GetSourcePlace();
    if (place <= 0)
        return QString();
    // The field's name and text are the source's: one line each, and not so
    // long that the message loses the rest.
    constexpr int kLength = 40;
    const auto shortened = [](QString text) {
        text = text.simplified();
        if (text.size() > kLength)
            text = text.left(kLength) + QStringLiteral("\u2026");
        return text;
    };
    const QString field = NamingField();
    const QString value = field.isEmpty() ? QString() : shortened(FieldText(field));
    if (value.isEmpty())
        return FormatResString(65304, { QString::number(place) });
    return FormatResString(64212, { QString::number(place), shortened(field), value });
}

QStringList CDatabaseLink::MissingFields(const QStringList& fields)
{
    QStringList missing;
    bool opened = false;
    bool empty = false;
    // A source without records still names its fields.
    if (!EnsureRecordset(opened, empty) && !m_recordset)
        return missing;
    for (const QString& field : fields)
        if (m_recordset->FieldIndex(field) < 0 && !missing.contains(field, Qt::CaseInsensitive))
            missing << field;
    if (opened || empty)
        CloseRecordset();
    return missing;
}

QString CDatabaseLink::GetSourceName() const
{
    const QString loaded = m_catalog ? m_catalog->LoadedFile() : QString();
    if (!loaded.isEmpty())
        return QDir::toNativeSeparators(loaded);
    if (m_sourceKind == kSourceKindOleDb)
        return StripConnectionPassword(m_fileName);
    return QDir::toNativeSeparators(m_fileName);
}

// --- Fillers ---------------------------------------------------------------

tagLISTFILL CDatabaseLink::FillFieldListBox()
{
    tagLISTFILL fill;
    CWaitCursor wait;
    bool opened = false;
    bool empty = false;
    if (!EnsureRecordset(opened, empty))
        return fill;
    for (int i = 0; i < m_recordset->FieldCount(); ++i)
        fill.Add(m_recordset->FieldName(i));
    if (opened)
        CloseRecordset();
    return fill;
}

tagLISTFILL CDatabaseLink::FillFieldCombo(const QString& select)
{
    tagLISTFILL fill = FillFieldListBox();
    if (fill.entries.isEmpty())
        return fill;
    fill.selection = 0;
    for (qsizetype i = 0; i < fill.entries.size(); ++i)
        if (fill.entries[i].compare(select, Qt::CaseInsensitive) == 0) {
            fill.selection = int(i);
            break;
        }
    return fill;
}

tagLISTFILL CDatabaseLink::FillValueCombo(const QString& field)
{
    tagLISTFILL fill;
    if (!m_recordset || m_recordset->RecordCount() == 0)
        return fill;
    const int index = m_recordset->FieldIndex(field);
    if (index < 0) {
        Report({kDbErrNotFound, QStringLiteral("Item cannot be found in the collection corresponding to the "
                                               "requested name or ordinal: %1.").arg(field)});
        return fill;
    }
    m_recordset->MoveFirst();
    while (!m_recordset->IsEOF()) {
        QVariant v;
        m_recordset->Value(index, v);
        fill.Add(VariantToText(v, m_recordset->FieldType(index)));
        m_recordset->MoveNext();
    }
    m_recordset->MoveLast();
    return fill;
}

tagLISTFILL CDatabaseLink::FillRecordCombo(const QString& field, int window)
{
    tagLISTFILL fill;
    if (!m_recordset || m_recordset->RecordCount() == 0)
        return fill;
    const int index = m_recordset->FieldIndex(field);
    if (index < 0) {
        Report({kDbErrNotFound, QStringLiteral("Item cannot be found in the collection corresponding to the "
                                               "requested name or ordinal: %1.").arg(field)});
        return fill;
    }
    const int count = m_recordset->RecordCount();
    const int pos = std::max(1, m_recordset->AbsolutePosition());
    int start = std::max(1, pos - window / 2);
    if (start + window > count)
        start = std::max(1, count - window);
    if (!m_recordset->SetAbsolutePosition(start)) {
        Report(m_recordset->LastError());
        return fill;
    }
    for (int i = 0; i <= window && !m_recordset->IsEOF(); ++i) {
        QVariant v;
        m_recordset->Value(index, v);
        fill.Add(VariantToText(v, m_recordset->FieldType(index)), start + i);
        m_recordset->MoveNext();
    }
    if (count > window)
        fill.Add(QStringLiteral("Only %1 of %2 records listed, use Database View.").arg(window).arg(count));
    m_recordset->SetAbsolutePosition(pos);
    return fill;
}

tagLISTFILL CDatabaseLink::FillTableList()
{
    tagLISTFILL fill;
    QStringList names;
    if (!GetTableNames(names))
        return fill;
    for (const QString& n : names)
        fill.Add(n);
    if (fill.entries.isEmpty())
        return fill;
    fill.selection = m_table.isEmpty() ? 0 : -1;
    if (!m_table.isEmpty())
        for (qsizetype i = 0; i < fill.entries.size(); ++i)
            if (fill.entries[i].startsWith(m_table, Qt::CaseInsensitive)) {
                fill.selection = int(i);
                break;
            }
    return fill;
}

namespace
{
// A decimal written as text with all its digits, as a double's shortest
// decimal is: without the zeros that lead its whole part or end its
// decimals, with the locale's decimal separator.
QString DecimalText(const QString& decimal, const QLocale& locale)
{
    QString t = decimal.trimmed();
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t.remove(0, 1);
    }
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? t : t.left(point);
    QString fraction = point < 0 ? QString() : t.mid(point + 1);
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    return (negative ? QStringLiteral("-") : QString()) + whole
        + (fraction.isEmpty() ? QString() : locale.decimalPoint() + fraction);
}

// A number as a driver hands one over in text: a sign, digits, a point.
bool IsDecimalText(const QString& text)
{
    static const QRegularExpression decimal(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)\\s*$"));
    return decimal.match(text).hasMatch();
}
}

namespace
{
bool IsWholeNumber(const QVariant& value)
{
    const int id = value.typeId();
    return id == QMetaType::LongLong || id == QMetaType::ULongLong || id == QMetaType::Int || id == QMetaType::UInt
        || id == QMetaType::Short || id == QMetaType::UShort || id == QMetaType::UChar || id == QMetaType::SChar;
}

bool IsFloat(const QVariant& value)
{
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

// What a column's type holds, for both the number test and the text of a
// value: one list of types, so that the two never disagree.
enum class ColumnHolds { Whole, Float, Decimal, Date, Boolean, Guid, Binary, Other };

ColumnHolds HoldsOf(int type)
{
    switch (type) {
    case kDbSmallInt:
    case kDbInteger:
    case kDbUnsignedTinyInt:
    case kDbTinyInt:
    case kDbBigInt:
    case 21: // an unsigned big integer
        return ColumnHolds::Whole;
    case kDbSingle:
    case kDbDouble:
    case kDbCurrency:
        return ColumnHolds::Float;
    case kDbDecimal:
    case kDbNumeric:
        return ColumnHolds::Decimal;
    case kDbDate:
    case kDbDbDate:
    case kDbDbTime:
    case kDbDbTimeStamp:
        return ColumnHolds::Date;
    case kDbBoolean:
        return ColumnHolds::Boolean;
    case kDbGuid:
        return ColumnHolds::Guid;
    case kDbBinary:
    case kDbVarBinary:
    case kDbLongVarBinary:
        return ColumnHolds::Binary;
    default:
        return ColumnHolds::Other;
    }
}
}

bool VariantHoldsNumber(const QVariant& value, int type)
{
    if (!value.isValid() || value.isNull())
        return false;
    const ColumnHolds holds = HoldsOf(type);
    if (value.typeId() == QMetaType::QByteArray && holds != ColumnHolds::Binary)
        return false;
    const bool text = value.typeId() == QMetaType::QString;
    switch (holds) {
    case ColumnHolds::Whole:
        return !text;
    case ColumnHolds::Float:
    case ColumnHolds::Decimal:
        return !text || IsDecimalText(value.toString());
    case ColumnHolds::Boolean:
    case ColumnHolds::Guid:
    case ColumnHolds::Binary:
        return false;
    case ColumnHolds::Date:
    case ColumnHolds::Other:
        break;
    }
    // A column of dates or of texts may hold a number (SQLite keeps one
    // there), which shows as the number it is.
    return IsFloat(value) || IsWholeNumber(value);
}

// VariantHoldsNumber tells which of these texts write a number.
QString VariantToText(const QVariant& value, int type)
{
    if (!value.isValid() || value.isNull())
        return QString(QLatin1String(""));
    // Numbers as the C run time formats them: the user's decimal separator, no grouping.
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    const ColumnHolds holds = HoldsOf(type);
    // Bytes in a column of another type: a value that its column's type
    // cannot hold, kept as the source wrote it (IsValueRefused).
    if (value.typeId() == QMetaType::QByteArray && holds != ColumnHolds::Binary)
        return QString::fromUtf8(value.toByteArray());
    // A column's type does not bind every value: an SQLite column of numbers
    // or dates keeps a text that is none as that text, and one without a
    // type keeps numbers. Such a value shows as what it is, never as the 0 or
    // the date its text does not make.
    const bool text = value.typeId() == QMetaType::QString;
    switch (holds) {
    case ColumnHolds::Whole:
        if (text)
            return value.toString();
        if (IsFloat(value))
            return DbFloatText(value);
        return QString::number(value.toLongLong());
    case ColumnHolds::Float:
        if (text && !IsDecimalText(value.toString()))
            return value.toString();
        return DbFloatText(value);
    case ColumnHolds::Decimal:
        if (text && !IsDecimalText(value.toString()))
            return value.toString();
        if (text)
            return DecimalText(value.toString(), locale);
        if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
            return QString::number(value.toLongLong());
        return DbFloatText(value);
    case ColumnHolds::Date: {
        // A date in the session's short form with its four-digit year, a
        // time with its seconds; a time of a given offset at its own wall
        // time, never moved into this machine's zone nor named by it.
        const QString dateForm = DbDateFormat(locale);
        const QString timeForm = DbTimeFormat(locale);
        if (value.typeId() == QMetaType::QDate)
            return locale.toString(value.toDate(), dateForm);
        if (value.typeId() == QMetaType::QTime)
            return locale.toString(value.toTime(), timeForm);
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid() && text)
            return value.toString();
        if (!dt.isValid() && (IsFloat(value) || IsWholeNumber(value)))
            return IsFloat(value) ? DbFloatText(value) : value.toString();
        if (!dt.isValid()) {
            const QString invalid = LoadResString(55296);
            return invalid.isEmpty() ? QStringLiteral("Invalid DateTime") : invalid;
        }
        if (dt.time() == QTime(0, 0))
            return locale.toString(dt.date(), dateForm);
        if (dt.date() == QDate(1899, 12, 30))
            return locale.toString(dt.time(), timeForm);
        return locale.toString(dt.date(), dateForm) + QLatin1Char(' ') + locale.toString(dt.time(), timeForm);
    }
    case ColumnHolds::Boolean:
        return value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case ColumnHolds::Guid:
        return value.toString();
    case ColumnHolds::Binary:
        return QStringLiteral("VT_UNSUPPORTED");
    case ColumnHolds::Other:
        break;
    }
    if (IsFloat(value))
        return DbFloatText(value);
    return value.toString();
}

// --- The data-source part of the label file --------------------------------

namespace {
int MapOldKindCode(int code, unsigned version)
{
    if (version >= 110)
        return code;
    if (code >= 8 && code <= 11)
        return kSourceKindExcel;
    if (code >= 12)
        return code - 4;
    return code;
}
}

void CDatabaseLink::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteUInt32(IsConnected() ? 1 : 0);
        if (IsConnected()) {
            ar.WriteUInt32(quint32(m_mode));
            ar.WriteUInt32(quint32(m_sourceKind));
            QString path = m_fileName;
            if (m_sourceKind == kSourceKindOleDb) {
                // A password never reaches the label file; this session keeps it.
                QString password;
                path = StripConnectionPassword(m_fileName, &password);
                if (!password.isEmpty())
                    SessionPasswords().insert(path, password);
            } else if (g_ZipExportMode && !g_ZipDatabasePrefix.isEmpty()) {
                // The zip export's copy names the data file packed beside it.
                path = g_ZipDatabasePrefix + GetFileName(ToStoredPath(m_fileName), true);
            } else if (g_StoreRelativePaths) {
                const QString relative = MakeLabelRelativePath(m_fileName);
                if (!relative.isEmpty())
                    path = relative;
            }
            ar.WriteString(path);
            ar.WriteString(m_table);
            ar.WriteString(m_sql);
            ar.WriteString(m_sql.isEmpty() ? QString() : g_ViewList.FindName(m_sql));
            ar.WriteString(m_keyField);
            if (m_sourceKind == kSourceKindText) {
                ar.WriteByte(quint8(m_delimiter));
                ar.WriteUInt32(quint32(m_charSet));
                ar.WriteUInt32(m_header ? 1 : 0);
                ar.WriteUInt32(quint32(m_fieldSchema.size()));
                for (const auto& f : m_fieldSchema) {
                    ar.WriteString(f.name);
                    ar.WriteString(f.type);
                }
            }
            ar.WriteUInt32(m_firstFieldCopies ? 1 : 0);
            ar.WriteUInt32(m_excelHeader ? 1 : 0);
            ar.WriteUInt32(m_storeCopyQty ? 1 : 0);
            for (char c : m_syntax)
                ar.WriteByte(quint8(c));
        }
        if (g_ProgressDlg)
            g_ProgressDlg->StepIt();
        return;
    }

    if (ar.ReadUInt32() == 0) {
        if (g_ProgressDlg)
            g_ProgressDlg->StepIt();
        return;
    }
    const int mode = ar.ReadInt32();
    const int storedKind = ar.ReadInt32();
    QString path = ResolveLabelRelativePath(ar.ReadString());
    const QString table = ar.ReadString();
    QString sql;
    QString viewName;
    if (g_FileVersion >= 110) {
        sql = ar.ReadString();
        viewName = ar.ReadString();
    }
    const QString keyField = ar.ReadString();
    const int kind = MapOldKindCode(storedKind, g_FileVersion);
    if (kind < 0 || kind >= kDataSourceKindCount)
        CArchive::Fail(CArchiveException::BadValue, QStringLiteral("data-source kind %1").arg(storedKind));
    QList<tagFIELDSCHEMA> schema;
    char delimiter = m_delimiter;
    int charSet = m_charSet;
    bool header = m_header;
    if (kind == kSourceKindText) {
        delimiter = char(ar.ReadByte());
        charSet = ar.ReadInt32();
        header = ar.ReadUInt32() != 0;
        const quint32 n = ar.ReadUInt32();
        if (qint64(n) * 2 > ar.BytesLeft())
            CArchive::Fail(CArchiveException::BadValue, QStringLiteral("text-source column count %1").arg(n));
        for (quint32 i = 0; i < n; ++i) {
            tagFIELDSCHEMA f;
            f.name = ar.ReadString();
            f.type = ar.ReadString();
            schema.append(f);
        }
    }
    const bool firstFieldCopies = ar.ReadUInt32() != 0;
    bool excelHeader = m_excelHeader;
    bool storeCopyQty = m_storeCopyQty;
    if (g_FileVersion >= 110) {
        excelHeader = ar.ReadUInt32() != 0;
        storeCopyQty = ar.ReadUInt32() != 0;
    }
    char syntax[7];
    for (char& c : syntax)
        c = char(ar.ReadByte());

    // The whole part is read: the label's view joins the shared list.
    bool viewCancelled = false;
    if (!sql.isEmpty() && !viewName.isEmpty()) {
        QString listed;
        if (!g_ViewList.Lookup(viewName, listed)) {
            g_ViewList.SetAt(viewName, sql);
        } else if (listed.compare(sql, Qt::CaseInsensitive) != 0) {
            const QString message = LoadResString(63303).replace(QLatin1String("%1"), viewName);
            switch (ShowMessage({63303, message, MB_YESNOCANCEL | MB_ICONQUESTION, 63303})) {
            case IDYES:
                g_ViewList.SetAt(viewName, sql);
                break;
            case IDNO:
                sql = listed;
                break;
            default:
                // The label is not opened: nothing more is asked, located or
                // connected for it.
                viewCancelled = true;
                g_LoadState.Abandon(FormatResString(63995, { viewName }));
                break;
            }
        }
    }

    // Only now does the link take the part over.
    Close();
    m_mode = mode;
    m_sourceKind = kind;
    m_fileName = path;
    m_sql = sql;
    m_keyField = keyField;
    m_delimiter = delimiter;
    m_charSet = charSet;
    m_header = header;
    m_fieldSchema = schema;
    m_firstFieldCopies = firstFieldCopies;
    m_excelHeader = excelHeader;
    m_storeCopyQty = storeCopyQty;
    std::copy(std::begin(syntax), std::end(syntax), std::begin(m_syntax));
    if (viewCancelled) {
        Close();
        if (g_ProgressDlg)
            g_ProgressDlg->StepIt();
        return;
    }

    if (kind != kSourceKindOleDb && !FileExists(m_fileName)) {
        QString located = m_fileName;
        int answer = kGaveUp;
        if (FileSearch()) {
            const CPromptScope prompt;
            answer = FileSearch()(located);
        } else {
            located = LocateMissingFile(m_fileName, GivingUp::kOpenFails);
            answer = located.isEmpty() ? kGaveUp : IDOK;
        }
        if (answer != IDOK) {
            const QString missing = ShownFilePath(m_fileName);
            Close();
            g_LoadState.Abandon(FormatResString(63992, { missing }));
            return;
        }
        m_fileName = located;
        g_LoadState = 3;
    }
    // A label's text source is read with the label's own settings, laid over
    // its SCHEMA.INI section in memory: opening a label writes nothing
    // beside the file it names.
    bool ok = false;
    const QString target = m_fileName;
    if (kind == kSourceKindText)
        DescribeTextSourceInMemory();
    const bool connected = Connect(target, !IsWritableStore());
    if (connected) {
        m_mode = mode;
        if (m_sql.isEmpty())
            ok = OpenTable(table);
        else {
            m_table = m_catalog->FindTable(table);
            ok = OpenRecordset() > 0;
        }
    }
    if (!ok) {
        const int id = mode == 0 ? 63063 : 63064;
        // A file is shown by its local path, as the operator's system writes
        // it; a connection string with its passwords masked, and no longer
        // than any real one.
        const QString cut = target.left(kMaxConnectionString);
        const QString shown = kind != kSourceKindOleDb ? ShownFilePath(target)
                              : MaskConnectionPasswords(cut, cut) + (cut.size() < target.size() ? QStringLiteral("...") : QString());
        const QString message = LoadResString(id).replace(QLatin1String("%1"), shown);
        Close();
        const int answer = ShowMessage({id, message, MB_YESNO | MB_ICONWARNING, id});
        if (answer == IDNO) {
            g_LoadState.Abandon(FormatResString(mode == 0 ? 63993 : 63994, { shown }));
            return;
        }
        g_LoadState = mode == 0 ? 1 : 2;
        g_LoadState.SourceDropped(FormatResString(mode == 0 ? 63946 : 63947, { shown }));
    }
    if (g_ProgressDlg)
        g_ProgressDlg->StepIt();
}

// --- Dialogs over the link and its saved state -------------------------------

namespace {
CDatabaseLink::WizardDialog& WizardHook()
{
    static CDatabaseLink::WizardDialog dialog;
    return dialog;
}
CDatabaseLink::PropertiesDialog& LinkPropertiesHook()
{
    static CDatabaseLink::PropertiesDialog dialog;
    return dialog;
}
}

void CDatabaseLink::SetDataSourceDialogs(WizardDialog wizard, PropertiesDialog properties)
{
    WizardHook() = std::move(wizard);
    LinkPropertiesHook() = std::move(properties);
}

bool CDatabaseLink::RunDataSourceWizard(QWidget* parent, bool askField, QString* field)
{
    return WizardHook() && WizardHook()(parent, *this, askField, field);
}

bool CDatabaseLink::ShowProperties(QWidget* parent)
{
    return LinkPropertiesHook() && LinkPropertiesHook()(parent, *this);
}

CDatabaseLinkState::~CDatabaseLinkState()
{
    if (recordset)
        recordset->Close();
    recordset.reset();
    if (catalog)
        catalog->Close();
}

std::unique_ptr<CDatabaseLinkState> CDatabaseLink::TakeState()
{
    auto state = std::make_unique<CDatabaseLinkState>();
    state->mode = m_mode;
    state->sourceKind = m_sourceKind;
    state->sql = m_sql;
    state->fileName = m_fileName;
    state->keyField = m_keyField;
    state->delimiter = m_delimiter;
    state->charSet = m_charSet;
    state->header = m_header;
    state->fieldSchema = m_fieldSchema;
    state->firstFieldCopies = m_firstFieldCopies;
    state->excelHeader = m_excelHeader;
    state->storeCopyQty = m_storeCopyQty;
    state->activeFilter = m_activeFilter;
    state->table = m_table;
    state->catalog = std::move(m_catalog);
    state->recordset = std::move(m_recordset);
    state->sourceStamp = m_sourceStamp;
    state->sourceStale = m_sourceStale;
    m_table.clear();
    m_sourceStamp.clear();
    m_sourceStale = false;
    ++m_readings;
    return state;
}

void CDatabaseLink::RestoreState(std::unique_ptr<CDatabaseLinkState> state)
{
    if (!state)
        return;
    ReleaseConnection();
    m_mode = state->mode;
    m_sourceKind = state->sourceKind;
    m_sql = state->sql;
    m_fileName = state->fileName;
    m_keyField = state->keyField;
    m_delimiter = state->delimiter;
    m_charSet = state->charSet;
    m_header = state->header;
    m_fieldSchema = state->fieldSchema;
    m_firstFieldCopies = state->firstFieldCopies;
    m_excelHeader = state->excelHeader;
    m_storeCopyQty = state->storeCopyQty;
    m_activeFilter = state->activeFilter;
    m_table = state->table;
    m_catalog = std::move(state->catalog);
    m_recordset = std::move(state->recordset);
    m_sourceStamp = state->sourceStamp;
    m_sourceStale = state->sourceStale;
    ++m_readings;
}
