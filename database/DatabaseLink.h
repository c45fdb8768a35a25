#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "platform/DbSql.h"
#include "platform/DbTextReader.h"
#include "platform/DbTypes.h"
#include "platform/IniFile.h"
#include "platform/Object.h"

class CDbConnection;
class CDbRecordset;
class CElement;
class CSignData;
class QWidget;
class CDatabaseLinkState;

// One row of the constant table of data-source kinds.
struct tagDATASOURCEKIND {
    int code;
    const char* description;
    bool folderBased;
    const char* pattern;
    const char* isamName;
    QString FileDialogFilter() const; // description and pattern as one filter entry
};
inline constexpr int kDataSourceKindCount = 14;
extern const tagDATASOURCEKIND g_DataSourceKinds[kDataSourceKindCount];
inline constexpr int kSourceKindAccess = 0;
inline constexpr int kSourceKindExcel = 7;
inline constexpr int kSourceKindText = 12;
inline constexpr int kSourceKindOleDb = 13;

// What a filler puts into a list or combo box: its entries, each entry's item
// data, and the entry to select (-1 none). The widgets take it in database/ui.
struct tagLISTFILL {
    QStringList entries;
    QList<qint64> itemData;
    int selection = -1;
    void Add(const QString& text, qint64 data = 0)
    {
        entries << text;
        itemData << data;
    }
};

// One column of a delimited text source: its name and type word.
struct tagFIELDSCHEMA {
    QString name;
    QString type;
    bool operator==(const tagFIELDSCHEMA&) const = default;
};

// The label's link to its data: an outside data source or the element store
// beside the label. It is connected exactly while its catalog (the open
// connection) exists.
class CDatabaseLink : public CObject {
    QV_DECLARE_SERIAL(CDatabaseLink)
public:
    CDatabaseLink();
    ~CDatabaseLink() override;
    CDatabaseLink(const CDatabaseLink&) = delete;
    CDatabaseLink& operator=(const CDatabaseLink& other);

    void Serialize(CArchive& ar) override;

    // Connection.
    void SetKind(int code);
    // The row of the current kind; a code set out of range reads as Access.
    const tagDATASOURCEKIND& GetKind() const
    {
        return g_DataSourceKinds[m_sourceKind >= 0 && m_sourceKind < kDataSourceKindCount ? m_sourceKind : 0];
    }
    QStringList GetKindDescriptions() const;
    bool Connect(const QString& path, bool readOnly);
    bool OpenTable(const QString& name);
    void Close();
    bool Reconnect();
    bool IsConnected() const { return m_catalog != nullptr; }
    // The connection string that a kind other than OLE DB gives for a path,
    // and the provider it names.
    QString BuildConnectionString(const QString& path, QString* provider) const;
    bool WarnProviderMissing(const QString& provider);
    QString GetCurrentTable() const { return m_table; }
    CDbConnection* GetCatalog() const { return m_catalog.get(); }
    bool GetTableNames(QStringList& names);
    bool GetColumns(QList<DbColumn>& columns);

    // Records, fields and queries.
    int OpenRecordset(const QString& query = QString());
    void CloseRecordset();
    bool HasRecordset() const { return m_recordset != nullptr; }
    // The open recordset, or null: the record grids read its rows and fields.
    CDbRecordset* GetRecordset() const { return m_recordset.get(); }
    void SplitQuery(const QString& text, QString& select, QString& sort);
    QString BuildSelect(const QString& table);
    QString GetKeyFieldName();
    QString GetQueryText(bool withSort);
    QString QuoteName(const QString& text) const;
    QString QuoteText(const QString& text) const;
    QString QuoteDate(const QString& text) const;
    bool SortByField(const QString& field);
    bool MoveFirst();
    bool MoveLast();
    bool MoveNext();
    bool MovePrevious();
    bool MoveTo(int position);
    int GetBookmark();
    bool GotoBookmark(int bookmark);
    // Record reads keep the signatures the model's callers use; the link
    // objects they reach are never const, so the reads may open a recordset.
    int GetRecordCount() const;
    int GetPosition();
    QString GetFieldText(const QString& field) const;
    QString GetFieldTextByIndex(int index);
    // How the value of that field in the current record writes its numbers,
    // the record and the field as GetFieldText reads them. A number the
    // source holds as one (a number column's value, an SQLite INTEGER or
    // REAL whatever its column, a worksheet's number cell) is handed over in
    // the session's form (DbFloatDecimal), and reads by it; the texts of a
    // dBASE number field by their decimal point. A text the source holds as
    // one reads as its column's texts show over all the records the label
    // reads (a text file's column as its section declares, else as its
    // values show), else as the table's other text columns show, else by the
    // session's; by neither separator where they show both. Worked out once
    // for each reading of the records, not for each value.
    NumberForms::NumberSource GetNumberSource(const QString& field) const;
    NumberForms::NumberSource GetNumberSourceByIndex(int index) const;
    // How the current record's copies write their numbers (the field the
    // link takes them from, GetCopyQuantity), for the quantity that shows
    // them; without such a field, how the source's texts write theirs taken
    // together: a text file's as its section declares or as all its numbers
    // show, any other source's as all its text columns show.
    NumberForms::NumberSource GetNumberSource() const;
    // Whether the field's value in the current record is one its column's
    // type cannot hold (a text file's "abc" among numbers): then *value is
    // the file's text and *type the column's type word. Only with an open
    // recordset; such a record prints nothing that uses the field.
    bool IsValueRefused(const QString& field, QString* value = nullptr, QString* type = nullptr) const;
    bool IsValueRefusedByIndex(int index) const;
    int GetFieldType(const QString& field);
    QString GetTypeName(int type) const;
    bool IsTextField(const QString& field) { return GetTypeName(GetFieldType(field)).compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0; }
    bool FindRecord(const QString& field, const QString& value);
    bool FindRecordByKey(const QString& value);
    bool TableHasColumn(const QString& name) const;
    // Opens the records through the filter of that name in the working list;
    // an empty name opens them without a filter.
    bool ApplyFilter(const QString& name = QString());
    bool AddNew();
    bool DeleteRecord();
    // The current record's copies as its source gives them: their text, and
    // how the field they come from writes numbers (a filter's counts, which
    // the operator set in its print list, as plain digits). FALSE when the
    // link has no rule that gives a record copies, or its filter lists none
    // for this record. Whoever takes them reads them as a count
    // (NumberForms::ReadCount), so that "77,777" of a field whose decimal is
    // the comma is no whole count wherever it is read. *refused tells a
    // value its column's type does not take (IsValueRefused): no count,
    // whatever digits it holds.
    bool GetCopies(QString& text, NumberForms::NumberSource& numbers, bool* refused = nullptr);

    // Records are numbered one way wherever the operator meets a number: by
    // their place in the data source, the records the label reads in the
    // source's own order (the third line of a text file is record 3),
    // whatever the records are sorted by and also under a filter, a print
    // list or a search, whose records keep the numbers they have in the
    // whole source. The current record's place; 0 without one.
    int GetSourcePlace();
    // The place of the record at that 1-based position of the open records;
    // 0 when the position holds none.
    int GetSourcePlaceAt(int position);
    // How many records the data source holds, filter or not.
    int GetSourceRecordCount();
    // Makes the record of that place current; FALSE (and no move) when none
    // of the open records has it.
    bool MoveToSourcePlace(int place);
    // The current record as messages name it: its place and the text of the
    // field that names it, the key field or else the first field that is not
    // its copies ("Record 3 (Name: Chain)"); empty without a current record.
    QString GetRecordName();
    // Which of the fields the open records do not have (opening them for this
    // when none are open); none when the records cannot be read, as then the
    // fields cannot be told.
    QStringList MissingFields(const QStringList& fields);
    // Reads of these fields that the records lack give an empty text without
    // a report: whoever sets them has told the operator once.
    void SetUnreportedFields(const QStringList& fields) { m_unreportedFields = fields; }
    // The data source as a message names it: the file's path, or for a
    // connection string the string without its password.
    QString GetSourceName() const;
    // The syntax characters as the layer takes them.
    DbSyntax GetSyntax() const { return DbSyntax::FromChars(m_syntax); }

    // The element store beside the label (store mode, mode 1).
    // The store's path: the label's folder and the store name, or without a
    // name the label's path with ".mdb" in place of its extension; without
    // full only the file name. A name that is a whole path stands as it is.
    static QString GetStorePath(const QString& labelPath, const QString& storeName, bool full);
    // The store's table: its file name without folder and extension, cut at the first '.'.
    static QString GetStoreTableName(const QString& storePath);
    // Opens or creates the label's store and gives every store object its
    // column; FALSE (and the link closed) when a source is linked already or
    // the store cannot be opened.
    bool OpenElementStore(const CSignData& document, const QString& storeName);
    bool AddStoreColumn(const QString& name);
    bool DeleteElementStore(const QString& name);
    // The column of the old name takes the new name, with its values and the key.
    bool RenameElementStore(const QString& oldName, const QString& newName);
    // After an element's name or source was edited.
    bool RenameElementStore(const CElement& element, const QString& previousName);
    // Writes the text into the current record; a text too long for its
    // column asks to widen the column, or is cut to 254 characters.
    bool SetStoreValue(const QString& column, const QString& text);
    bool MakeColumnLongText(const QString& column);
    // Called when the label is saved under a new path: offers to copy the
    // store beside it and moves the link to the copy. TRUE when it did.
    bool CopyElementStore(const QString& newLabelPath);

    // Fillers of the dialogs' lists and combo boxes.
    tagLISTFILL FillFieldCombo(const QString& select);
    tagLISTFILL FillFieldListBox();
    tagLISTFILL FillValueCombo(const QString& field);
    // The field's values of a window of records around the current one, each
    // with its position as item data, and a note when the window is not all.
    tagLISTFILL FillRecordCombo(const QString& field, int window);
    tagLISTFILL FillTableList();

    // Text sources. The table a folder-based kind reads its file as (FALSE
    // for other kinds, the name left alone).
    bool GetFileTableName(QString& name) const;
    // Takes delimiter, character set and header from the file's SCHEMA.INI
    // section when all three are written exactly as WriteSchemaIni writes
    // them, and then empties the field schema (true); otherwise changes
    // nothing (false).
    bool ReadSchemaIni();
    // Writes the text settings and the field schema to the file's section of
    // SCHEMA.INI, keeping everything else in that file; only into a folder
    // the operator may write. Called when the operator links or edits a text
    // source, never when a label is opened or printed. On failure the
    // operator is told once per file, and until a later write succeeds the
    // file is read with these settings instead of its SCHEMA.INI.
    bool WriteSchemaIni();
    // The wizard's SCHEMA.INI: from BeginSchemaDraft on, WriteSchemaIni
    // writes into a copy of the file in memory, which ReadSchemaIni and the
    // link's reads of the text file take instead of the file. Only Finish
    // writes the link's section (SaveSchemaDraft, with WriteSchemaIni's
    // answer); a cancelled wizard drops the draft and leaves every
    // SCHEMA.INI as it was.
    void BeginSchemaDraft();
    bool SaveSchemaDraft();
    void DropSchemaDraft();
    // One row per field of the open recordset (or of the default one, opened
    // for this and closed again): its name and type word; selection is the
    // key field's row, else 0 (-1 without rows).
    void FillFieldList(QList<tagFIELDSCHEMA>& rows, int& selection);
    // The link's own text settings as the text reader takes them.
    DbTextFormat GetTextFormat() const;
    // An outside source of a kind that is read whole into memory when the
    // link connects (an Access file, also one a connection string names,
    // dBASE, Paradox, Excel, Lotus and delimited text) is read again when its
    // file differs from what was read: through the same load, with the same
    // checks, its table and records opened again as they were (their query,
    // order and filter, the record shown by its key, else its number). A file
    // that no longer reads or no longer has the table is reported, and the
    // last reading is kept only to open the records as they were once the
    // file reads: it is stale (IsSourceStale), and nothing may print from it.
    // Every later call tries the file again; a file put back as it was read
    // makes the last reading current again.
    // With held, the reports go there instead of being shown. Answers
    // whether the file was read again; *recordKept (when given) whether the
    // record shown before is current again by its key (true when none was
    // shown). The print pane asks when it opens, when the navigator
    // refreshes and before every print, so that a record added or fixed
    // meanwhile prints and a file replaced meanwhile is never printed from
    // its last reading.
    bool RereadChangedSource(QStringList* held = nullptr, bool* recordKept = nullptr);
    // The file read whole changed since it was read and does not read now:
    // the records open are its last reading, which no longer is the file's.
    bool IsSourceStale() const { return m_sourceStale; }

    // A kind-13 connection string without its password: every "PWD" or
    // "Password" item keeps its name with an empty value, so that connecting
    // knows to ask. The password found, if any, goes to *password.
    static QString StripConnectionPassword(const QString& connection, QString* password = nullptr);
    // Forgets the passwords given during this session.
    static void ForgetPasswords();

    // Seams to the program's dialogs; without them the link asks through the
    // message seam, or not at all where no answer can be given headless.
    static void SetProviderWarning(std::function<void(const QString& provider)> dialog);
    static void SetPasswordPrompt(std::function<bool(const QString& connection, QString& password)> prompt);
    // The prompt told whether the data source refused the password given
    // before: a login it refuses is asked again, kPasswordTries times in
    // all; a Cancel ends the connection there.
    static void SetPasswordPrompt(
        std::function<bool(const QString& connection, bool refusedBefore, QString& password)> prompt);
    static void SetPasswordPrompt(std::nullptr_t) { SetPasswordPrompt(std::function<bool(const QString&, bool, QString&)>()); }
    static constexpr int kPasswordTries = 3;
    // Without a file search of its own the link asks the label model's
    // (LocateMissingFile), where giving up leaves the label unopened.
    static void SetFileSearch(std::function<int(QString& path)> dialog);
    // The most of a data file that a stamp reads when the file's reader sets
    // no size of its own; a larger file is told by its size, times and file
    // number instead. Tests make it smaller.
    static constexpr qint64 kMaxHashedSourceBytes = 64 * 1024 * 1024;
    static void SetHashedSourceBytes(qint64 bytes);

    // The data-source wizard on this link, over parent; with askField it also
    // asks for one field, which goes to *field. TRUE when it finished (the
    // link is then an outside source, mode 0); a cancelled wizard leaves the
    // link as it was. The properties dialog of the label's link: TRUE on OK.
    // database/ui installs both; headless they answer FALSE.
    bool RunDataSourceWizard(QWidget* parent, bool askField, QString* field);
    bool ShowProperties(QWidget* parent);
    using WizardDialog = std::function<bool(QWidget* parent, CDatabaseLink& link, bool askField, QString* field)>;
    using PropertiesDialog = std::function<bool(QWidget* parent, CDatabaseLink& link)>;
    static void SetDataSourceDialogs(WizardDialog wizard, PropertiesDialog properties);

    // Takes the link's state out (settings, connection, table, records and
    // filter) and leaves the link with the same settings but disconnected;
    // RestoreState drops whatever the link holds then and puts the state
    // back. The syntax characters are not part of it: the operator edits
    // them in a dialog of their own, whose OK stands.
    std::unique_ptr<CDatabaseLinkState> TakeState();
    void RestoreState(std::unique_ptr<CDatabaseLinkState> state);

    bool m_jet = false;      // the layer's back ends are present
    int m_mode = -1;         // -1 no data source, 0 an outside data source, 1 the element store
    int m_sourceKind = 0;    // code of the row of the kinds table
    QString m_sql;           // query; empty reads the current table
    QString m_fileName;      // data file path, or the connection string of kind 13
    QString m_keyField;
    char m_delimiter = ',';
    int m_charSet = 0;       // text sources: 0 ANSI, 1 OEM, 2 UTF-8
    bool m_header = false;
    QList<tagFIELDSCHEMA> m_fieldSchema;
    bool m_firstFieldCopies = false;
    bool m_excelHeader = true;
    bool m_storeCopyQty = false;
    char m_syntax[7] = {'[', ']', '"', '"', '#', '#', '%'};
    // The name of the filter of the working list under which the recordset
    // was opened; the filter itself is looked up when needed, because the
    // dialogs may replace it meanwhile.
    QString m_activeFilter;
    bool m_textDriverWarning = false;
    QString m_textDriverWarningText;

private:
    // Runs one move of the recordset; a missing recordset or a failed move is reported.
    bool MoveRecordset(const std::function<bool(CDbRecordset&)>& move);
    int RecordCount();
    QString FieldText(const QString& field);
    bool HasColumn(const QString& name);
    void Report(const DbError& error);
    void ReleaseConnection();
    // Opens a temporary recordset for a read when none is open; answers
    // whether it did (the caller closes it again).
    bool EnsureRecordset(bool& opened, bool& empty);
    // Loads the text file into the connection; a failure is reported.
    bool ConnectText(CDbConnection& connection);
    // Reads the file of a kind read whole into the connection as connecting
    // does (kind 13: the Access file its string named); only the text
    // reader reports its failure here.
    bool ReadSourceFile(CDbConnection& connection, const QString& localPath, bool readOnly);
    // What tells the file read whole from a changed one: its size and
    // content while it is within what its kind's reader reads (a text file
    // beyond that is tooLarge), a larger file its size, times and number.
    QByteArray StampSourceFile(const QString& localPath, bool& tooLarge) const;
    // RereadChangedSource on the file the connection loaded.
    bool ReadChangedSourceAgain(const QString& localPath, bool* recordKept);
    // From now on the text source is read with this link's settings laid
    // over its SCHEMA.INI section in memory, until the wizard writes them.
    void DescribeTextSourceInMemory() const;
    // The SCHEMA.INI of the text file's folder with this link's section set,
    // in memory; false, with the reason, when a setting cannot be written.
    bool EditSchemaIni(CIniFile& ini, QString& iniPath, QString& error) const;
    // The SCHEMA.INI at that path as the link reads it: the wizard's draft
    // of it, else the file.
    bool LoadSchemaIni(CIniFile& ini, const QString& iniPath, QString* error = nullptr) const;
    // Only the element store, a file of the store's own kind, is opened for
    // writing; a label that claims the store mode for another kind reads it.
    bool IsWritableStore() const { return m_mode == 1 && m_sourceKind == kSourceKindAccess; }
    // Where the store's recordset stood, so that it can be opened again on
    // the very record after the table changed.
    struct StorePlace {
        bool open = false;
        QString query;
        QString filter;
        qint64 rowId = 0;
        int position = -1;
    };
    bool LeaveStoreRecordset(StorePlace& place);
    void ReturnToStoreRecordset(const StorePlace& place);
    bool StoreTableExists();

    std::unique_ptr<CDbConnection> m_catalog;
    QString m_table;
    std::unique_ptr<CDbRecordset> m_recordset;
    // The stamp of the file read whole as it was read; empty when the link
    // reads its source where it lies.
    QByteArray m_sourceStamp;
    bool m_sourceStale = false;
    // The wizard's drafts of SCHEMA.INI files by path, while it runs.
    bool m_draftingSchema = false;
    QMap<QString, CIniFile> m_schemaDrafts;
    // While a re-read hands its reports to its caller: where they go.
    QStringList* m_heldReports = nullptr;
    QStringList m_unreportedFields;
    // The place in the data source of each record of the open records, by
    // bookmark, worked out for the rows of that version.
    struct SourcePlaces {
        quint64 rowsVersion = 0;
        std::vector<int> byBookmark;
        int sourceCount = 0;
    };
    SourcePlaces m_places;
    const SourcePlaces& Places();
    // Grows with each reading of the source (a connection, a re-read, a
    // state put back), so that what was worked out of the last one goes.
    quint64 m_readings = 1;
    // How the texts of each field of the records the label reads write their
    // numbers, worked out over all those records for one reading of them.
    struct TextForms {
        quint64 reading = 0; // m_readings when worked out; 0 never
        QString sql; // the link's query, table and key field then
        QString table;
        QString keyField;
        QString select; // the statement of the records read
        quint64 rowsVersion = 0; // of the open records, where they were the ones read
        QHash<QString, NumberForms::NumberSource> byField; // by the field's name in lower case
        NumberForms::NumberSource all; // what the text columns show together
    };
    TextForms m_textForms;
    const TextForms& TextFormsOfRecords();
    // GetNumberSourceByIndex of the open records.
    NumberForms::NumberSource ValueNumbers(int index);
    // The place of the record with that bookmark; 0 for none.
    int PlaceOfBookmark(int bookmark);
    // The statement of the records the label reads, without their order:
    // what the records opened without a query run.
    QString DefaultSelect();
    // The field whose text names a record; empty without records.
    QString NamingField();
};

// A link's state as TakeState took it out; closing it releases the
// connection it holds.
class CDatabaseLinkState {
public:
    ~CDatabaseLinkState();

private:
    friend class CDatabaseLink;
    int mode = -1;
    int sourceKind = 0;
    QString sql;
    QString fileName;
    QString keyField;
    char delimiter = ',';
    int charSet = 0;
    bool header = false;
    QList<tagFIELDSCHEMA> fieldSchema;
    bool firstFieldCopies = false;
    bool excelHeader = true;
    bool storeCopyQty = false;
    QString activeFilter;
    QString table;
    std::unique_ptr<CDbConnection> catalog;
    std::unique_ptr<CDbRecordset> recordset;
    QByteArray sourceStamp;
    bool sourceStale = false;
};

extern CDatabaseLink g_DatabaseLink;

// The text of a value as the record operations show it, by its type code:
// a number the value holds in the session's form (DbFloatText, DbFloatDecimal),
// a date in the session's short form with a four-digit year and a time with
// its seconds (DbDateFormat, DbTimeFormat), a text as it is.
QString VariantToText(const QVariant& value, int type);
// Whether VariantToText writes the value as a number it holds (a number of a
// number column, a decimal given as its digits, an SQLite INTEGER or REAL in
// a column of any type), rather than as a text of the source.
bool VariantHoldsNumber(const QVariant& value, int type);

// A value as a connection string holds it: braced when it holds a separator,
// a brace or blanks at its ends.
QString BracedValue(const QString& value);
