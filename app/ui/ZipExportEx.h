#pragma once

#include <QDialog>
#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

class CSignData;
class CZipExportOptions;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

// One file of the archive.
struct tagZIPEXPORTFILE {
    qint64 size = 0; // length in bytes when it was listed
    QString name; // stored name of a temporary file: the label's file name, or its ".cmp"
    QString path; // local path
    QString folder; // sub-folder inside the archive without backslashes; empty for the root
    bool temporary = false; // made for the export and deleted after it
    QString source; // the label a temporary file was made from
};

// The zip export (template 563): packs labels with the files they need into
// one ZIP archive that the zip import unpacks elsewhere. Each label goes in as
// a fresh copy whose picture and database references point into the archive.
// During an export the open document holds each listed label in turn; it is
// read back from a backup at the end with its path and modified mark.
class CZipExportEx : public QDialog
{
    Q_OBJECT
public:
    // The document is the open label's (the application's when none is given).
    explicit CZipExportEx(QWidget* parent = nullptr, CSignData* document = nullptr);
    ~CZipExportEx() override;

    int DoModal();
    void OnInitDialog();

    // Button handlers: 1172 add labels, 1173 remove, 1174 options, 1170
    // choose archive, 1175 export.
    void OnAddLabels();
    void OnRemoveLabel();
    void OnOptions();
    bool ChooseZipFile();
    void OnExport();

    // Builds and writes the archive; the final message tells how it went.
    void Export();
    // Writes the open document to a new temporary file in the data folder;
    // with the relative flag the copy refers to packed files inside the
    // archive and gets its thumbnail. A failure is reported.
    bool SaveTempCopy(QString& outPath, bool relative);
    // Appends the entry unless a file of that path is listed already.
    bool AddZipFile(const tagZIPEXPORTFILE& entry);
    // The stored name of the next file: proposed is the file's path as the
    // archive would store it.
    void OnZipNameRequest(QString& name, const QString& file);
    void OnZipProgress(qint64 bytes);
    void OnZipError(int code, const QString& text);

    // Appends a label unless it is listed (its file name shown in list box 1171).
    void AddLabel(const QString& path);
    const QStringList& GetLabels() const { return m_labels; }
    void SetZipPath(const QString& path);
    const QString& GetZipPath() const { return m_zipPath; }
    const std::vector<tagZIPEXPORTFILE>& GetFiles() const { return m_files; }
    bool HasError() const { return m_error; }
    CZipExportOptions& Options() const { return *m_options; }

    QCheckBox* PicturesCheck() const { return m_pictures; }
    QCheckBox* DatabaseCheck() const { return m_database; }
    QCheckBox* LabelsCheck() const { return m_labelsCheck; }
    QListWidget* LabelList() const { return m_list; }
    QLineEdit* ZipPathEdit() const { return m_zipEdit; }
    QLabel* CurrentFileLabel() const { return m_current; }
    QProgressBar* ProgressBar() const { return m_progress; }
    QPushButton* Button(int id) const;

    // The archive filter of message 63179 ("text|pattern|...||") as the file
    // dialog takes it.
    static QStringList DialogFilters(const QString& filter);

protected:
    void showEvent(QShowEvent* event) override;

private:
    CSignData* Document() const;
    // A path typed into the archive field, as the save dialog makes it: made
    // absolute from the last-template folder, with the default extension
    // when it has none.
    QString TypedZipPath(const QString& text) const;
    // A typed archive path whose folder is missing is refused; one that
    // names an existing file is replaced only when the operator says so.
    bool TypedPathConfirmed();
    // The local files of the open label that the export packs.
    void ListLabelFiles();
    void AddPackedFile(const QString& stored, const QString& folder);
    // The local file that the open label's source names; empty for none or a connection string.
    QString DatabaseFileNamed() const;
    // That file when the link read it as the label's data and a disk holds
    // it; empty otherwise.
    QString DatabaseFileToPack() const;
    // Whether a picture file of the label goes into the archive: one that is
    // here, a disk holds and reads as a picture. Each file is judged once an
    // export; one that is here and refused is named in the export's report.
    bool PicturePacked(const QString& file);
    void LeaveOut(const QString& file);
    void ListStores();
    // Two different files under one stored name, ignoring case: reported, and true.
    bool RefuseDuplicateNames();
    void WriteArchive();
    QString StoredName(const tagZIPEXPORTFILE& entry, const QString& proposed) const;
    void ShowCurrentFile(const QString& path);
    // Lets the canvas and the right pane go of the elements the export replaces.
    void ReleaseViews();
    void RestoreViews();

    CSignData* m_document = nullptr;
    QStringList m_labels;
    QString m_zipPath;
    bool m_zipTyped = false;
    QString m_filter;
    QString m_extension = QStringLiteral("zip");
    std::vector<tagZIPEXPORTFILE> m_files;
    QHash<QString, bool> m_pictureVerdicts;
    // Files the labels name that are here and that the export refused, as shown.
    QStringList m_leftOut;
    int m_nameIndex = 0;
    qint64 m_progressDone = 0;
    qint64 m_progressScale = 1;
    bool m_error = false;
    bool m_initialised = false;
    CZipExportOptions* m_options = nullptr;

    QCheckBox* m_labelsCheck = nullptr;
    QCheckBox* m_pictures = nullptr;
    QCheckBox* m_database = nullptr;
    QListWidget* m_list = nullptr;
    QLineEdit* m_zipEdit = nullptr;
    QLabel* m_current = nullptr;
    QProgressBar* m_progress = nullptr;
};
