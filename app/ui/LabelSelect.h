#pragma once

#include <QFileDialog>
#include <QFrame>
#include <QHash>
#include <QImage>
#include <QStringList>

#include <memory>

#include "platform/ThumbnailReader.h"

class CThumbListLoader;
struct LabelSaveChoice;
struct tagTHUMBPICTURE;

// The preview area beside the label file dialog (control 1178): the
// thumbnail of the label under the cursor, fitted and centred.
class CLabelPreview : public QFrame
{
    Q_OBJECT
public:
    explicit CLabelPreview(QWidget* parent = nullptr);

    // The area the picture is fitted into: the control less 10 pixels a side.
    QRect PreviewRect() const;
    // Where the picture is drawn; empty without one.
    QRect PictureRect() const;
    bool HasPicture() const { return !m_picture.isNull(); }
    const QImage& Picture() const { return m_picture; }
    void SetPicture(const QImage& picture);
    void Clear();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
};

// The open and save dialog of label files, with a preview of the label under
// the cursor. The caller reads the chosen path and, after a save, the chosen
// file type: 3 asks for the older label file format.
class CLabelSelect : public QFileDialog
{
    Q_OBJECT
public:
    // Open mode asks for existing files (several with multiSelect); save mode
    // takes a new name and asks before it replaces a file. The dialog starts
    // in the given file's folder when that file exists, else in the folder
    // last used for labels.
    CLabelSelect(QWidget* parent, bool open, const QString& fileName = QString(), bool multiSelect = false);
    // Waits for no read of a preview.
    ~CLabelSelect() override;

    // IDOK or IDCANCEL.
    int DoModal();
    QString GetPathName() const;
    // The chosen file's name with its extension.
    QString GetFileTitle() const;
    QStringList GetPathNames() const { return selectedFiles(); }
    // 1 to 4, in the order of the filters.
    int GetFilterIndex() const;

    CLabelPreview* Preview() const { return m_preview; }
    // Shows the thumbnail of the path once a thread beside the window's has
    // read it, the preview empty meanwhile: nothing for a missing name, a
    // folder, an empty name or a wildcard, nor for a picture older than its
    // label. A label whose read found no picture is not read again while it
    // and its thumbnail stay as they were.
    void UpdatePreview(const QString& path);
    // The preview's reads; tests give it a read of their own.
    CThumbListLoader& PreviewLoader() const { return *m_loader; }

public slots:
    void accept() override;

private:
    void OnPreviewRead(tagTHUMBPICTURE&& read);
    void ClearPreview();

    CLabelPreview* m_preview = nullptr;
    std::unique_ptr<CThumbListLoader> m_loader;
    // The label whose picture the preview shows or waits for.
    QString m_previewPath;
    // The labels whose reads found no picture, with the files they were made under.
    QHash<QString, ThumbnailStamp> m_failed;
};

// The four label file filters in their order, as the dialog offers them.
QStringList LabelFileFilters();

// The save dialog of the label document (installed as its hook): false when
// the operator cancelled.
bool AskLabelSavePath(const QString& proposed, LabelSaveChoice& choice);
