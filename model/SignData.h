#pragma once

#include <QString>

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
        return *this;
    }
    operator int() const { return m_state; }
    // A new read starts from the given state, whatever came before.
    void Reset(int state = 0) { m_state = state; }

private:
    int m_state = 0;
};

// Process-wide values of the label being read or written.
extern unsigned g_FileVersion; // version of the label file being read or written
extern CLoadState g_LoadState; // outcome code of the read in progress
extern bool g_SaveOldFormat; // the next saves write the older version number
extern QString g_LabelFolder; // folder of the label file, stored form with a trailing backslash
extern CProgressDialog* g_ProgressDlg; // progress of the read or write, or none
extern QString g_LastTemplatePath; // folder last used for label files, with a trailing separator
// Set only while a zip export writes its copy of the label: pictures and the
// stock's background are then stored as this prefix (".\\" or ".\\folder\\")
// and the file's name.
extern bool g_ZipExportMode;
extern QString g_ZipPicturePrefix;
// The data source's file is then stored as this prefix and its name.
extern QString g_ZipDatabasePrefix;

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
    // Saves under the path, or asks for one when it is empty.
    bool DoSave(const QString& path, bool replace = true);
    bool Save() { return DoSave(m_path, true); }

    // The label properties dialog; OK marks the document modified when a
    // property text changed. Answers whether it ended with OK.
    bool EditProperties();

    // The ".cmp" picture of the label as printed, beside the label file.
    static void WriteThumbnail(const QString& labelPath);
    // Removes the automatic regions and, when "OptimiseOnSave" is on, builds
    // new ones around the variable elements.
    void BuildVariableRegions();

    const QString& GetPathName() const { return m_path; }
    const QString& GetTitle() const { return m_title; }
    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified = true) { m_modified = modified; }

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
    bool WriteFile(const QString& path);

    QString m_path;
    QString m_title;
    bool m_modified = false;
};
