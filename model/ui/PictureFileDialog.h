#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

#include "platform/Geometry.h"

class CImage;
class QVBoxLayout;

// The open-file dialog of the picture choosers: the program's own file dialog
// (the same on every desktop, so that the preview sits beside the list) with
// the picture filters, a preview of the selected file, and an OK that only
// takes a file that loads. The last folder a picture came from is kept in
// g_LastImagePath.
class CPictureFileDialog : public QFileDialog
{
    Q_OBJECT
public:
    CPictureFileDialog(QWidget* parent, int titleId);

    // The filters of the picture choosers, each description padded to 44
    // characters, the first one all graphics files.
    static QStringList FileFilters();

    // The chosen file, once the dialog ended with OK.
    QString GetPathName() const;
    bool HasPreview() const;
    // The preview area, in the preview widget's pixels.
    CRect PreviewRect() const;
    QWidget* PreviewWidget() const { return m_previewWidget; }

    // The dialog's steps: the selection changed to a path, the folder changed.
    void OnFileNameChange(const QString& path);
    void OnFolderChange();
    void accept() override;
    void PaintPreview(QPainter& painter);

protected:
    // The picture that holds the preview.
    virtual CImage& Preview() = 0;
    // Loads the preview quietly; false when the file does not load.
    virtual bool LoadPreview(const QString& path) = 0;
    // The column beside the file list, under the preview, for further controls.
    QVBoxLayout* SidePanel() const { return m_side; }
    // The current selection's preview again (after a change of its settings).
    void ReloadPreview();

private:
    QWidget* m_previewWidget = nullptr;
    QVBoxLayout* m_side = nullptr;
    QString m_previewPath;
};
