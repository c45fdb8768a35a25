#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

#include "platform/Object.h"

class CProgressDialog;
class CSignData;

// Outcome code of the label being read (0 normal, 1 database dropped, 2 element
// store dropped, 3 a missing file located, 4 abandoned, 6 missing font, 7 GS1
// DataBar). Parts raise it by assignment while they read; once the operator
// has abandoned the read, no later, milder state can undo that.
class CLoadState
{
public:
    static constexpr int kAbandoned = 4;
    CLoadState& operator=(int state)
    {
        if (m_state != kAbandoned)
            m_state = state;
        // A later state (a missing font, a source given up) takes the place
        // of this one, but the label has changed all the same.
        if (state == kChangedByRead)
            m_changedByRead = true;
        return *this;
    }
    operator int() const { return m_state; }
    // A new read starts from the given state, whatever came before.
    void Reset(int state = 0)
    {
        m_state = state;
        m_changedByRead = state == kChangedByRead;
        m_dataBarNotice = false;
        m_whyAbandoned.clear();
        m_missingFonts.clear();
        m_droppedSources.clear();
    }
    // A part changed the label as it read it (state 3: a file located
    // elsewhere, a circular source undone), whatever the state became after.
    static constexpr int kChangedByRead = 3;
    bool ChangedByRead() const { return m_changedByRead; }
    // A text element whose font is not installed (state 6): the face, and
    // the element's name, which the question names.
    void FontMissing(const QString& face, const QString& element)
    {
        m_missingFonts.append({ face, element });
    }
    struct MissingFont {
        QString face;
        QString element;
    };
    const QList<MissingFont>& MissingFonts() const { return m_missingFonts; }
    // A data source that the label opens without, in words that name it
    // ("its data source "parts.db""): a save would store the label without
    // it.
    void SourceDropped(const QString& which) { m_droppedSources.append(which); }
    const QStringList& DroppedSources() const { return m_droppedSources; }
    // The read is abandoned, and why, in words the failed open shows (a
    // picture given up, a source not taken): the first reason counts.
    void Abandon(const QString& why)
    {
        if (m_state == kAbandoned)
            return;
        m_state = kAbandoned;
        m_whyAbandoned = why;
    }
    const QString& WhyAbandoned() const { return m_whyAbandoned; }
    // The GS1 DataBar warning (7) rides beside the state, so that it never
    // replaces a pending missing-font question (6) nor anything graver; it
    // becomes the state only while nothing else is pending.
    void RaiseDataBarNotice()
    {
        m_dataBarNotice = true;
        if (m_state == 0)
            m_state = 7;
    }
    bool HasDataBarNotice() const { return m_dataBarNotice || m_state == 7; }

private:
    int m_state = 0;
    bool m_changedByRead = false;
    bool m_dataBarNotice = false;
    QString m_whyAbandoned;
    QList<MissingFont> m_missingFonts;
    QStringList m_droppedSources;
};

// Process-wide values of the label being read or written.
extern unsigned g_FileVersion; // version of the label file being read or written
extern CLoadState g_LoadState; // outcome code of the read in progress
extern bool g_SaveOldFormat; // the next saves write the older version number
extern QString g_LabelFolder; // folder of the label file, stored form with a trailing backslash
extern CProgressDialog* g_ProgressDlg; // progress of the read or write, or none
extern QString g_LastTemplatePath; // folder last used for label files, with a trailing separator
// Set only while a zip export writes its copy of the label: pictures and the
// stock's background are then stored as the picture prefix (".\\" or
// ".\\folder\\") and the file's name, the data source's file as the database
// prefix and its name. An empty prefix keeps the usual reference (the export
// does not pack those files). Only the pictures whose references (as the
// elements and the stock hold them) are in g_ZipPackedPictures take the
// picture prefix: one whose file is missing is not packed, and keeps its
// usual reference.
extern bool g_ZipExportMode;
extern QString g_ZipPicturePrefix;
extern QString g_ZipDatabasePrefix;
extern QSet<QString> g_ZipPackedPictures;

// The version a normal save writes, and the one of the older format.
inline constexpr unsigned kCurrentFileVersion = 602;
inline constexpr unsigned kOldFileVersion = 415;

// What the label-file dialog answered for a save.
struct LabelSaveChoice {
    int fileType = 1; // 1-based: labz, lab, the older format, all files
    QString path; // full local path
};
// The label-file dialog for saving, given the proposed path; false when the
// operator cancelled. The program's window installs it; without it every save
// that needs a name is cancelled.
using LabelSaveDialog = std::function<bool(const QString& proposed, LabelSaveChoice& choice)>;
void SetLabelSaveDialog(LabelSaveDialog dialog);
// The label properties dialog on the document: true when it ended with OK,
// having written the document's three property texts. The program's window
// installs it; without it the properties cannot be edited.
using LabelPropertiesDialog = std::function<bool(CSignData& document)>;
void SetLabelPropertiesDialog(LabelPropertiesDialog dialog);

// The label document: nine small fields of its own; the label itself lives in
// the process-wide objects, which its serialisation writes and reads in the
// label file's order.
class CSignData : public CObject
{
    QV_DECLARE_SERIAL(CSignData)
public:
    CSignData();

    void Serialize(CArchive& ar) override;
    // Empties the label; the stock, the printer settings and the stores stay.
    void DeleteContents();
    bool OnNewDocument();
    bool OnOpenDocument(const QString& path);
    // Whether the last open reached the file's contents: the label was then
    // replaced, by the file's or, when the read failed, by an empty one, and
    // the windows must show it anew. A file that did not open left it alone.
    bool LastOpenReplacedLabel() const { return m_lastOpenReplaced; }
    // Saves under the path, or asks for one when it is empty.
    bool DoSave(const QString& path, bool replace = true);
    bool Save() { return DoSave(m_path, true); }
    // Writes the label to a copy at path; the document keeps its path and
    // modified mark, and no thumbnail is written. References that the label
    // stores relative to itself are made as the file at asIfAt would store
    // them (the copy's own folder when empty). A failure is reported.
    bool WriteCopy(const QString& path, const QString& asIfAt = QString());
    // Reads such a copy back: the document then stands as the label at path
    // (untitled when empty) with the modified mark, references resolved as
    // that label resolves them. A failure is reported, and the document is
    // then untitled.
    bool ReadCopy(const QString& copyPath, const QString& path, bool modified);

    // The label properties dialog; OK marks the document modified when a
    // property text changed. Answers whether it ended with OK.
    bool EditProperties();

    // The ".cmp" picture of the label as printed, beside the label file.
    static void WriteThumbnail(const QString& labelPath);
    // Waits until the thumbnails of earlier saves are written: a save draws
    // its thumbnail and leaves the smoothing, coding and writing of it to a
    // thread of its own. The exit calls it, and so must whatever reads the
    // thumbnail of a label it has just saved.
    static void WaitForThumbnails();
    // Removes the automatic regions and, when "OptimiseOnSave" is on, builds
    // new ones around the variable elements.
    void BuildVariableRegions();

    const QString& GetPathName() const { return m_path; }
    const QString& GetTitle() const { return m_title; }
    bool IsModified() const { return m_modified; }
    // The data sources that the label was opened without, each named in
    // words ("its data source "parts.db""), until the label is saved or
    // another one begins: saving it stores it without them.
    const QStringList& DroppedSources() const { return m_droppedSources; }
    void SetModifiedFlag(bool modified = true);
    // Told of every change of the modified mark (the window's title shows it).
    using ModifiedObserver = std::function<void(bool modified)>;
    void SetModifiedObserver(ModifiedObserver observer) { m_modifiedObserver = std::move(observer); }

    // The document's fields, in file order.
    QString m_propertyText1;
    QString m_propertyText2;
    QString m_propertyText3;
    int m_extraNumber1a = 0;
    int m_extraNumber1b = 1;
    QString m_extraText1;
    int m_extraNumber2a = 0;
    int m_extraNumber2b = 1;
    QString m_extraText2;

private:
    void SetPathName(const QString& path);
    bool WriteFile(const QString& path, const QString& asIfAt = QString());
    // Reads the file into the document; the references relative to the label
    // are resolved from asIfAt's folder (the file's own when empty). A file
    // that does not open, or is no regular file of a label's size, leaves the
    // document as it was; a read that fails leaves it empty.
    enum class ReadResult { NotOpened, Failed, Read };
    ReadResult ReadFile(const QString& path, const QString& asIfAt);

    QString m_path;
    QString m_title;
    bool m_modified = false;
    QStringList m_droppedSources;
    ModifiedObserver m_modifiedObserver;
    bool m_lastOpenReplaced = false;
};
