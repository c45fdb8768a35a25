/*
 * Packs labels, with their pictures, database file and the program's shared stores, into one zip
 * archive chosen in a modal dialog. The export borrows the open document: Export writes a backup
 * of it, reads the listed labels into it one after another, and reads the backup back at the end.
 * While a label is loaded, the global element list, paper and database link describe it, so its
 * temporary copy and its file list have to be made before the next label is read. The collected
 * entries are checked for clashing archive names before the writer opens the archive. The entry
 * list, the picture verdicts, the left-out names and the error flag are shared by these steps and
 * reset at the start of an export.
 */
#include "app/ui/ZipExportEx.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryFile>

#include <algorithm>
#include <climits>
#include <functional>

#include "app/MainFrame.h"
#include "app/core/Quorvane.h"
#include "app/core/StartupSteps.h"
#include "app/ui/ProgressWindow.h"
#include "app/ui/ZipExportOptions.h"
#include "barcode/BarcodeStyle.h"
#include "database/DatabaseLink.h"
#include "database/FilterList.h"
#include "design/DesignView.h"
#include "design/core/DesignWnd.h"
#include "model/ElementList.h"
#include "model/Helpers.h"
#include "model/Image.h"
#include "model/Paper.h"
#include "model/SignData.h"
#include "platform/Bitmap.h"
#include "platform/IniFile.h"
#include "platform/LocalPath.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "platform/ThumbnailReader.h"
#include "platform/View.h"
#include "platform/WaitCursor.h"
#include "platform/ZipWriter.h"
#include "variables/ScriptStore.h"
#include "variables/SerialNumStore.h"
#include "variables/VariableList.h"

namespace
{
// Both label formats under one filter: the default format is ".labz".
const char kLabelFilter[] = "Quorvane Files (*.labz *.lab)|*.labz;*.lab|All Files (*.*)|*.*||";

// The path by which two listings of one file are recognised: the file's
// canonical path, exactly (two paths that differ in case are two files here).
QString FileKey(const QString& path)
{
    // canonicalFilePath resolves links but is empty for a file that does not exist, so a missing
    // file is compared by its absolute path instead.
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

QString Native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// The open label's pictures and the stock's background: each reference as the
// label holds it, with the file it names here.
std::vector<std::pair<QString, QString>> LabelPictureFiles()
{
    // A CImage adds two pairs, one for its value and one for its design path. References may be
    // empty or repeated here; the callers test for empty ones, and AddZipFile drops repeated
    // files.
    std::vector<std::pair<QString, QString>> files;
    for (const auto& e : g_ElementList) {
        if (e->GetKind() != kKindPicture)
            continue;
        files.emplace_back(e->GetValue(), MapStoredPath(e->GetValue()));
        if (const auto* picture = DynamicDowncast<CImage>(e.get()))
            files.emplace_back(picture->m_designPath, MapStoredPath(picture->m_designPath));
    }
    const QString& background = g_Paper.m_current.backgroundImage;
    if (!background.isEmpty())
        files.emplace_back(background, MapStoredPath(background, CQuorvane::GetDataFolder(0)));
    return files;
}

// A numbered message with its inserts, through the message seam.
int NumberedMessage(int id, const QStringList& inserts, unsigned type)
{
    return ShowMessage({ id, FormatResString(id, inserts), type, -1 });
}

// A shared store the export may add, saved first by its owner under the name
// of the exit's step.
struct StoreFile {
    // Pointer to the option's flag, so that ListStores can test the choice of a row without
    // knowing which store it is. The two functions are plain pointers, so the lambdas in the table
    // cannot capture anything.
    bool CZipExportOptions::*chosen;
    const char* step;
    bool (*save)();
    QString (*path)();
};

// ListStores walks this table from top to bottom, so the order of the rows is the order in which
// stores are saved and packed.
const StoreFile kStores[] = {
    { &CZipExportOptions::m_userStock, "CPaper::SaveUserStock", [] { return g_Paper.SaveUserStock(); },
        [] { return CPaper::UserStockFilePath(); } },
    { &CZipExportOptions::m_scripts, "CScriptStore::Save",
        [] {
            // The open label's generated scripts are its own and stay out of the store, as at exit.
            g_VariableList.RemoveCombinationScripts();
            return g_ScriptStore.Save();
        },
        [] { return CQuorvane::GetDataFilePath(QStringLiteral(".mss")); } },
    { &CZipExportOptions::m_barcodeStyles, "CBarcodeStyleList::SaveUserStyles",
        [] {
            g_BarcodeStyleList.SaveUserStyles();
            return true;
        },
        [] { return CQuorvane::GetDataFilePath(QStringLiteral(".cbs")); } },
    { &CZipExportOptions::m_filters, "CFilterList::Save",
        [] {
            g_FilterList.Save();
            return true;
        },
        [] { return CQuorvane::GetDataFilePath(QStringLiteral(".flf")); } },
    { &CZipExportOptions::m_serialNumbers, "CSerialNumStore::Save", [] { return g_SerialNumStore.Save(); },
        [] { return CQuorvane::GetDataFilePath(QStringLiteral(".sns")); } },
};
}

// The object names are control numbers written as digits, and Button finds its button by them, so
// a changed name breaks that lookup. The file name list mirrors m_labels row for row.
CZipExportEx::CZipExportEx(QWidget* parent, CSignData* document)
    : QDialog(parent)
    , m_document(document)
{
    setWindowTitle(tr("Export to Zip Archive"));
    m_filter = LoadResString(63179);
    m_options = new CZipExportOptions(this);

    m_labelsCheck = new QCheckBox(tr("&Labels"), this);
    m_labelsCheck->setObjectName(QStringLiteral("1167"));
    m_pictures = new QCheckBox(tr("&Pictures"), this);
    m_pictures->setObjectName(QStringLiteral("1168"));
    m_database = new QCheckBox(tr("&Database"), this);
    m_database->setObjectName(QStringLiteral("1169"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("1171"));
    m_zipEdit = new QLineEdit(this);
    m_zipEdit->setObjectName(QStringLiteral("1166"));
    // A path typed here counts as one chosen in the save dialog.
    connect(m_zipEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        // textEdited fires for the user's typing but not for setText, so SetZipPath can fill the
        // edit without the path being marked as typed.
        m_zipPath = TypedZipPath(text);
        m_zipTyped = true;
    });
    m_current = new QLabel(this);
    m_current->setObjectName(QStringLiteral("1086"));
    m_current->setMinimumWidth(360);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("1177"));
    m_progress->setTextVisible(false);
    m_progress->setValue(0);

    auto makeButton = [this](const QString& text, int id, std::function<void()> handler) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(QString::number(id));
        // Without this, Enter in the archive edit would press one of the dialog's buttons, since
        // buttons in a QDialog are auto-default.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, std::move(handler));
        return button;
    };
    QPushButton* add = makeButton(tr("&Add..."), 1172, [this] { OnAddLabels(); });
    QPushButton* remove = makeButton(tr("&Remove"), 1173, [this] { OnRemoveLabel(); });
    QPushButton* options = makeButton(tr("&Options..."), 1174, [this] { OnOptions(); });
    QPushButton* choose = makeButton(tr("..."), 1170, [this] { ChooseZipFile(); });
    QPushButton* exportButton = makeButton(tr("&Export"), 1175, [this] { OnExport(); });
    auto* close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("2"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &CZipExportEx::reject);

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_labelsCheck, 0, 0);
    layout->addWidget(m_pictures, 0, 1);
    layout->addWidget(m_database, 0, 2);
    layout->addWidget(m_list, 1, 0, 3, 3);
    layout->addWidget(add, 1, 3);
    layout->addWidget(remove, 2, 3);
    layout->addWidget(options, 3, 3, Qt::AlignTop);
    layout->addWidget(new QLabel(tr("&Archive:"), this), 4, 0);
    layout->addWidget(m_zipEdit, 4, 1, 1, 2);
    layout->addWidget(choose, 4, 3);
    layout->addWidget(m_current, 5, 0, 1, 4);
    layout->addWidget(m_progress, 6, 0, 1, 4);
    layout->addWidget(exportButton, 7, 2);
    layout->addWidget(close, 7, 3);
}

CZipExportEx::~CZipExportEx() = default;

CSignData* CZipExportEx::Document() const
{
    return m_document ? m_document : theApp.m_document;
}

QPushButton* CZipExportEx::Button(int id) const
{
    return findChild<QPushButton*>(QString::number(id));
}

int CZipExportEx::DoModal()
{
    // Cleared for each run, so that the next show event sets up the controls again. Later show
    // events of the same run find it set and leave the user's choices alone.
    m_initialised = false;
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CZipExportEx::showEvent(QShowEvent* event)
{
    if (!m_initialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

void CZipExportEx::OnInitDialog()
{
    // Labels always go into the archive.
    m_labelsCheck->setChecked(true);
    m_labelsCheck->setEnabled(false);
    // A label with pictures needs them beside it wherever it is unpacked.
    const auto pictures = LabelPictureFiles();
    // Ticked as soon as one reference is not empty, whether or not its file exists here. This runs
    // at each DoModal and replaces the tick left from the run before.
    m_pictures->setChecked(
        std::any_of(pictures.begin(), pictures.end(), [](const auto& picture) { return !picture.first.isEmpty(); }));
    // The open label is proposed only when it has a path and the list is empty, so a list built in
    // an earlier run of the dialog is kept.
    if (const CSignData* doc = Document(); doc && !doc->GetPathName().isEmpty() && m_labels.isEmpty())
        AddLabel(doc->GetPathName());
    m_current->clear();
    m_initialised = true;
}

void CZipExportEx::AddLabel(const QString& path)
{
    // The same file reached by another path or through a link has the same key and is not listed
    // twice. Path and list item are appended together, which keeps row n of the list equal to
    // m_labels[n].
    const QString key = FileKey(path);
    for (const QString& listed : m_labels)
        if (FileKey(listed) == key)
            return;
    m_labels.append(path);
    m_list->addItem(QFileInfo(path).fileName());
}

void CZipExportEx::OnAddLabels()
{
    QFileDialog dialog(this);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(DialogFilters(QString::fromLatin1(kLabelFilter)));
    if (!g_LastTemplatePath.isEmpty())
        dialog.setDirectory(g_LastTemplatePath);
    if (dialog.exec() != QDialog::Accepted)
        return;
    for (const QString& path : dialog.selectedFiles())
        AddLabel(path);
}

void CZipExportEx::OnRemoveLabel()
{
    // currentRow is -1 when nothing is selected. The path and the item go together to keep both
    // lists in step, and takeItem hands over the item, so it is deleted here.
    const int row = m_list->currentRow();
    if (row < 0 || row >= m_labels.size())
        return;
    m_labels.removeAt(row);
    delete m_list->takeItem(row);
}

void CZipExportEx::OnOptions()
{
    // The options dialog gets the present state of the two check boxes each time it opens; the
    // boxes here stay the ones the export reads.
    m_options->m_picturesIncluded = m_pictures->isChecked();
    m_options->m_databaseIncluded = m_database->isChecked();
    m_options->DoModal();
}

QStringList CZipExportEx::DialogFilters(const QString& filter)
{
    // Turns a filter of description and pattern pairs into Qt name filters. kLabelFilter splits
    // into six parts, the last two empty: i = 0 and i = 2 give one filter each, and the empty part
    // at i = 4 ends the loop. A pair "Text" and "*.txt;*.csv" would become "Text (*.txt *.csv)".
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        // The description names its patterns already, or gets them in brackets.
        filters << (parts[i].contains(QLatin1Char('('))
                ? parts[i]
                : parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return filters;
}

bool CZipExportEx::ChooseZipFile()
{
    QFileDialog dialog(this, LoadResString(63177));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(m_extension);
    dialog.setNameFilters(DialogFilters(m_filter));
    if (!g_LastTemplatePath.isEmpty())
        dialog.setDirectory(g_LastTemplatePath);
    // On Cancel the path chosen before stays as it is; OnExport then finds it still empty if there
    // was none and does nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    SetZipPath(dialog.selectedFiles().first());
    return true;
}

void CZipExportEx::SetZipPath(const QString& path)
{
    m_zipPath = path;
    m_zipTyped = false;
    m_zipEdit->setText(Native(path));
}

QString CZipExportEx::TypedZipPath(const QString& text) const
{
    // A relative text is taken from the last template folder, or from the current folder if there
    // is none; an absolute one keeps its own folder. "/tmp/out" gets a dot and m_extension added,
    // while "/tmp/out.v2" already has the suffix "v2" and stays.
    const QString typed = QDir::fromNativeSeparators(text.trimmed());
    if (typed.isEmpty())
        return QString();
    const QDir base(g_LastTemplatePath.isEmpty() ? QDir::currentPath() : g_LastTemplatePath);
    QString path = QDir::cleanPath(base.absoluteFilePath(typed));
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + m_extension;
    return path;
}

bool CZipExportEx::TypedPathConfirmed()
{
    // What the save dialog asks of a chosen path, asked of a typed one.
    const QFileInfo archive(m_zipPath);
    if (!archive.dir().exists()) {
        NumberedMessage(63186, { Native(archive.absolutePath()) }, MB_OK | MB_ICONWARNING);
        return false;
    }
    if (archive.exists())
        return NumberedMessage(64825, { Native(m_zipPath) }, MB_YESNO | MB_ICONWARNING) == IDYES;
    return true;
}

void CZipExportEx::OnExport()
{
    // The save dialog opens only while there is no path. A typed path has not been through that
    // dialog, so its folder and an existing archive are asked about here first.
    if (m_zipPath.isEmpty())
        ChooseZipFile();
    else if (m_zipTyped && !TypedPathConfirmed())
        return;
    if (!m_zipPath.isEmpty())
        Export();
}

bool CZipExportEx::SaveTempCopy(QString& outPath, bool relative)
{
    // Writes the open document to a new temporary file, in one of two forms. With relative false
    // it is the backup that Export reads back; with relative true it is the copy that goes into
    // the archive, with its thumbnail. outPath stays empty on failure, and on success the caller
    // has to remove the file.
    outPath.clear();
    CSignData* doc = Document();
    if (!doc)
        return false;
    // Made exclusively, so no other file of that name can be taken over.
    QTemporaryFile file(CQuorvane::GetDataFolder(1) + QStringLiteral("OvXXXXXX"));
    // The file has to outlive this object, which would otherwise delete it at the end of the
    // method. It is closed below before WriteCopy writes to it by path.
    file.setAutoRemove(false);
    if (!file.open()) {
        NumberedMessage(63962, { Native(file.fileTemplate()), file.errorString() }, MB_OK | MB_ICONERROR);
        return false;
    }
    const QString path = file.fileName();
    file.close();
    if (relative) {
        g_ZipExportMode = true;
        // These globals hold for the one WriteCopy below and are cleared right after it, whether
        // it succeeds or not, so that a later ordinary save does not see them. An unticked box
        // gives an empty prefix.
        g_ZipPicturePrefix
            = m_pictures->isChecked() ? CZipExportOptions::ReferencePrefix(m_options->PictureFolder()) : QString();
        // The pictures the export packs: those whose files are here and are pictures.
        if (m_pictures->isChecked())
            for (const auto& [reference, file] : LabelPictureFiles())
                if (!reference.isEmpty() && PicturePacked(file))
                    g_ZipPackedPictures.insert(reference);
        // DatabaseFileToPack also decides in ListLabelFiles, so the copy gets a database prefix
        // only when there is a file to go with it.
        g_ZipDatabasePrefix = m_database->isChecked() && !DatabaseFileToPack().isEmpty()
            ? CZipExportOptions::ReferencePrefix(m_options->DatabaseFolder())
            : QString();
    }
    // References that stay as they are keep the form the label itself stores.
    const bool written = doc->WriteCopy(path, doc->GetPathName());
    g_ZipExportMode = false;
    g_ZipPicturePrefix.clear();
    g_ZipDatabasePrefix.clear();
    g_ZipPackedPictures.clear();
    // A failed write may leave a partial file, which is removed because the caller gets no path to
    // it.
    if (!written) {
        QFile::remove(path);
        return false;
    }
    if (relative)
        CSignData::WriteThumbnail(path);
    outPath = path;
    return true;
}

bool CZipExportEx::AddZipFile(const tagZIPEXPORTFILE& entry)
{
    // Two labels that use the same picture lead to one entry, the first. The result is false for a
    // file already listed, which is no error.
    const QString key = FileKey(entry.path);
    for (const tagZIPEXPORTFILE& listed : m_files)
        if (FileKey(listed.path) == key)
            return false;
    m_files.push_back(entry);
    return true;
}

QString CZipExportEx::DatabaseFileNamed() const
{
    // An OLE DB source has no file of its own to name, so it counts as empty, as does a link
    // without a file name.
    if (g_DatabaseLink.m_sourceKind == kSourceKindOleDb || g_DatabaseLink.m_fileName.isEmpty())
        return QString();
    return MapStoredPath(g_DatabaseLink.m_fileName);
}

QString CZipExportEx::DatabaseFileToPack() const
{
    // Connected, the link's reader took the file when the label was read.
    const QString named = DatabaseFileNamed();
    if (!g_DatabaseLink.IsConnected() || named.isEmpty() || !IsDiskFile(named))
        return QString();
    return QFileInfo(named).absoluteFilePath();
}

bool CZipExportEx::PicturePacked(const QString& file)
{
    // A picture whose file is missing is passed over without a word; one that exists but cannot be
    // packed is named to the user through LeaveOut.
    if (file.isEmpty() || !QFileInfo::exists(file))
        return false;
    const QString key = FileKey(file);
    // SaveTempCopy asks first and ListLabelFiles asks again for the same label. The kept verdict
    // makes both agree, so a reference is not changed for a picture that stays out, and the file
    // is tested once per export.
    const auto known = m_pictureVerdicts.constFind(key);
    if (known != m_pictureVerdicts.constEnd())
        return *known;
    const bool packed = IsDiskFile(file) && CBitmap::ReadsAsPicture(file);
    m_pictureVerdicts.insert(key, packed);
    if (!packed)
        LeaveOut(file);
    return packed;
}

void CZipExportEx::LeaveOut(const QString& file)
{
    const QString shown = Native(QFileInfo(file).absoluteFilePath());
    // A file used by several labels is named once in the closing message.
    if (!m_leftOut.contains(shown))
        m_leftOut.append(shown);
}

void CZipExportEx::AddPackedFile(const QString& local, const QString& folder)
{
    // The entry's name stays unset here, because StoredName builds it from the folder and the
    // file's own name. A path that is no regular file adds nothing.
    const QFileInfo info(local);
    if (!info.isFile())
        return;
    tagZIPEXPORTFILE entry;
    entry.size = info.size();
    entry.path = info.absoluteFilePath();
    entry.folder = folder;
    AddZipFile(entry);
}

void CZipExportEx::ListLabelFiles()
{
    // Reads the globals of the label now loaded, so Export calls it inside its loop, after the
    // label's copy was written and before the next label is read.
    if (m_pictures->isChecked()) {
        const QString folder = m_options->PictureFolder();
        for (const auto& [reference, file] : LabelPictureFiles())
            if (PicturePacked(file))
                AddPackedFile(file, folder);
    }
    if (m_database->isChecked()) {
        const QString data = DatabaseFileToPack();
        if (data.isEmpty()) {
            // The source's file is there, but no disk holds it.
            if (const QString named = DatabaseFileNamed(); !named.isEmpty() && QFileInfo::exists(named))
                LeaveOut(named);
            return;
        }
        const QString folder = m_options->DatabaseFolder();
        AddPackedFile(data, folder);
        if (m_options->m_schemaFile && g_DatabaseLink.m_sourceKind == kSourceKindText) {
            // Packed as it is: the label reads its source with its own settings
            // wherever it is unpacked, and an export writes nothing beside the source.
            const QStringList schema
                = QFileInfo(data).dir().entryList({ QStringLiteral("SCHEMA.INI") }, QDir::Files | QDir::Hidden);
            // QDir name filters ignore case unless told otherwise, so "schema.ini" is found too,
            // and the first match is taken under the name it has on disk.
            if (!schema.isEmpty()) {
                // Only a file that the text source's reader of its settings takes.
                const QString path = QFileInfo(data).dir().filePath(schema.first());
                if (CIniFile ini; IsDiskFile(path) && ini.Load(path))
                    AddPackedFile(path, folder);
                else
                    LeaveOut(path);
            }
        }
    }
}

void CZipExportEx::ListStores()
{
    for (const StoreFile& store : kStores) {
        if (!(m_options->*store.chosen))
            continue;
        // The store is saved before it is listed, so that the packed file and the size measured
        // for it include changes made since the program started.
        RunStartupStep(QString::fromLatin1(store.step), store.save);
        // A store's name in the data folder that leads to no file the program
        // keeps (another user's link there) is left out and named.
        const QString path = store.path();
        // The empty folder puts a store at the root of the archive. A store that has no file at
        // all is skipped without being named.
        if (IsDiskFile(path))
            AddPackedFile(path, QString());
        else if (QFileInfo(path).isSymLink() || QFileInfo::exists(path))
            LeaveOut(path);
    }
}

QString CZipExportEx::StoredName(const tagZIPEXPORTFILE& entry, const QString& proposed) const
{
    // A temporary file goes in under its label's name, not its own. For others the last part of
    // the path is put under the folder: "/a/b/logo.png" with the folder "Pics" becomes
    // "Pics/logo.png". Without a slash, lastIndexOf gives -1 and the whole text is the name.
    if (entry.temporary)
        return entry.name;
    const QString name = proposed.mid(proposed.lastIndexOf(QLatin1Char('/')) + 1);
    return entry.folder.isEmpty() ? name : entry.folder + QLatin1Char('/') + name;
}

void CZipExportEx::OnZipNameRequest(QString& name, const QString& file)
{
    Q_UNUSED(file);
    // The index stands for the entry being written, so this has to be called exactly once per
    // entry and in the order of m_files, as the loop in WriteArchive does.
    if (m_nameIndex < 0 || m_nameIndex >= int(m_files.size()))
        return;
    name = StoredName(m_files[size_t(m_nameIndex)], name);
    ++m_nameIndex;
}

bool CZipExportEx::RefuseDuplicateNames()
{
    // Looks for different files that would get the same name in the archive, such as "a/logo.png"
    // and "b/logo.png" in one folder. Names are compared without case, as "Logo.png" and
    // "logo.png" would overwrite each other where the file system ignores case. Only the first
    // clash is reported.
    QHash<QString, size_t> names;
    for (size_t i = 0; i < m_files.size(); ++i) {
        const tagZIPEXPORTFILE& entry = m_files[i];
        const QString name = StoredName(entry, entry.path);
        const QString key = name.toCaseFolded();
        const auto found = names.constFind(key);
        if (found == names.constEnd()) {
            names.insert(key, i);
            continue;
        }
        const tagZIPEXPORTFILE& first = m_files[*found];
        // For a temporary copy the message names the label it was made from, since the user does
        // not know the temporary path.
        const QString firstFile = first.temporary ? first.source : first.path;
        const QString secondFile = entry.temporary ? entry.source : entry.path;
        NumberedMessage(64851, { Native(firstFile), Native(secondFile), name }, MB_OK | MB_ICONWARNING);
        return true;
    }
    return false;
}

void CZipExportEx::ShowCurrentFile(const QString& path)
{
    m_current->setText(path.isEmpty() ? QString() : Native(path));
    // The export runs without returning to the event loop, so the label has to be painted at once
    // to show the new text.
    if (m_current->isVisible())
        m_current->repaint();
}

void CZipExportEx::OnZipProgress(qint64 bytes)
{
    // The handler's bytes are added up and divided by the scale. The cap at the maximum matters
    // when a file has grown since its size was taken.
    m_progressDone += bytes;
    m_progress->setValue(int(std::min<qint64>(m_progressDone / m_progressScale, m_progress->maximum())));
    if (m_progress->isVisible())
        m_progress->repaint();
}

void CZipExportEx::OnZipError(int code, const QString& text)
{
    AppMessageBoxText(QStringLiteral("ZIP error %1 - %2").arg(code).arg(text), MB_OK);
    m_error = true;
}

void CZipExportEx::WriteArchive()
{
    // Nothing to pack, for example when no listed label could be read and no store was chosen: the
    // archive path is not touched and Export reports the failure.
    if (m_files.empty()) {
        m_error = true;
        return;
    }
    qint64 total = 0;
    for (const tagZIPEXPORTFILE& entry : m_files)
        total += entry.size;
    // The bar counts bytes; beyond its integer range it counts larger steps.
    m_progressScale = total / INT_MAX + 1;
    m_progressDone = 0;
    // With 1000 bytes the scale is 1 and the range ends at 1000. With 5,000,000,000 bytes the
    // scale is 2 + 1 = 3 and the range ends at 1,666,666,666, which fits an int.
    m_progress->setRange(0, int(total / m_progressScale));
    m_progress->setValue(0);

    CZipWriter writer;
    writer.SetFileStartedHandler([this](int, const QString& path) { ShowCurrentFile(path); });
    writer.SetProgressHandler([this](qint64 bytes) { OnZipProgress(bytes); });
    writer.SetErrorHandler([this](const ZipError& error) { OnZipError(error.code, error.text); });
    m_nameIndex = 0;
    if (!writer.Open(m_zipPath))
        return;
    bool failed = false;
    for (const tagZIPEXPORTFILE& entry : m_files) {
        // The proposed name is the full path without its leading slashes; OnZipNameRequest then
        // replaces it with the name that RefuseDuplicateNames has checked.
        QString name = QDir::fromNativeSeparators(entry.path);
        while (name.startsWith(QLatin1Char('/')))
            name.remove(0, 1);
        OnZipNameRequest(name, entry.path);
        if (!writer.AddFile(entry.path, name)) {
            failed = true;
            break;
        }
    }
    // An archive short of a file does not replace the old one.
    if (failed)
        writer.Discard();
    else
        writer.Commit();
    ShowCurrentFile(QString());
}

void CZipExportEx::ReleaseViews()
{
    // Run before other labels are read into the shared element list, so that the element view and
    // the selection do not go on referring to elements of the label being replaced.
    auto* frame = qobject_cast<CMainFrame*>(MainWindowWidget());
    if (!frame)
        return;
    frame->ShowElementView(nullptr);
    if (CDesignView* view = frame->GetDesignView())
        view->GetSelection().Clear();
}

void CZipExportEx::RestoreViews()
{
    // The rectangles are worked out anew for the elements read back, and only then is the window
    // repainted. The huge rectangle covers the whole view, and its width of 0x7FFFFFFE still fits
    // a signed 32-bit integer.
    g_ElementList.RecalcRects(g_DesignWnd);
    if (g_DesignWnd)
        g_DesignWnd->InvalidateDeviceRect(CRect(-0x3FFFFFFF, -0x3FFFFFFF, 0x3FFFFFFF, 0x3FFFFFFF), true);
}

void CZipExportEx::Export()
{
    CSignData* doc = Document();
    if (!doc || m_zipPath.isEmpty())
        return;
    CWaitCursor wait;
    // The dialog can export several times while it is open, so the results of the last run are
    // cleared first.
    m_files.clear();
    m_pictureVerdicts.clear();
    m_leftOut.clear();
    m_error = false;
    m_nameIndex = 0;
    m_progress->setValue(0);
    ShowCurrentFile(QString());

    // Path, modified flag and label folder are noted before the loop, because reading the listed
    // labels into the same document changes them.
    const QString ownPath = doc->GetPathName();
    const bool ownModified = doc->IsModified();
    const QString labelFolder = g_LabelFolder;
    // The open label as it stands in memory, unsaved changes and all; without
    // it nothing of the label is touched.
    QString backup;
    if (!SaveTempCopy(backup, false))
        return;
    ReleaseViews();

    QStringList temporaries;
    for (const QString& label : std::as_const(m_labels)) {
        // The listed label is read from its file. If the open label is in the list, its saved
        // state is what gets packed, while the unsaved changes live on in the backup.
        if (!doc->OnOpenDocument(label)) {
            // Whatever the failed read left is not this label.
            m_error = true;
            NumberedMessage(64850, { Native(label) }, MB_OK | MB_ICONWARNING);
            continue;
        }
        QString copy;
        if (!SaveTempCopy(copy, true)) {
            m_error = true;
            continue;
        }
        const QString thumbnail = LabelThumbnailPath(copy);
        // The thumbnail is noted even if it was not written; removing a file that does not exist
        // does no harm.
        temporaries << copy << thumbnail;
        tagZIPEXPORTFILE entry;
        entry.size = QFileInfo(copy).size();
        entry.name = QFileInfo(label).fileName();
        entry.path = copy;
        entry.temporary = true;
        entry.source = label;
        AddZipFile(entry);
        // The entry is used again for the thumbnail, so it keeps the temporary mark and the source
        // label, and only size, name and path change.
        if (QFileInfo(thumbnail).isFile()) {
            entry.size = QFileInfo(thumbnail).size();
            entry.name = QFileInfo(LabelThumbnailPath(label)).fileName();
            entry.path = thumbnail;
            AddZipFile(entry);
        }
        ListLabelFiles();
    }
    // The stores belong to the program and not to one label, so they are added once, after the
    // loop.
    ListStores();
    // The link still belongs to the last label read; it is closed before the archive is written
    // and the open label is read back.
    if (g_DatabaseLink.IsConnected())
        g_DatabaseLink.Close();

    // Checked before WriteArchive opens the archive, so a refused export leaves an existing
    // archive as it was.
    const bool refused = RefuseDuplicateNames();
    if (refused)
        m_error = true;
    else
        WriteArchive();

    // The writer reads these copies, so they can go only after WriteArchive has returned.
    for (const QString& path : std::as_const(temporaries))
        QFile::remove(path);
    // The old path and modified flag are handed in with the backup, so that the document does not
    // take on the temporary file's name or lose its unsaved state.
    const bool restored = doc->ReadCopy(backup, ownPath, ownModified);
    g_LabelFolder = labelFolder;
    RestoreViews();
    if (restored)
        QFile::remove(backup);
    else
        // The open label's only copy stays where the operator can find it.
        NumberedMessage(64852, { Native(backup) }, MB_OK | MB_ICONERROR);
    // RefuseDuplicateNames has already told the user, and no archive was written, so the closing
    // messages are skipped.
    if (refused)
        return;
    if (!m_leftOut.isEmpty()) {
        NumberedMessage(64854, { m_leftOut.join(QLatin1Char('\n')) }, MB_OK | MB_ICONWARNING);
        // The archive was written but is not complete, so the closing message is the warning and
        // not the success.
        m_error = true;
    }
    if (m_error)
        NumberedMessage(63182, { Native(m_zipPath) }, MB_OK | MB_ICONWARNING);
    else
        NumberedMessage(63183, { Native(m_zipPath) }, MB_OK | MB_ICONINFORMATION);
}
