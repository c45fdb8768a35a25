#pragma once

#include <QDialog>

#include <memory>

#include "platform/Geometry.h"

class CBarcode;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The symbology picker: the symbologies the current printer model prints
// (every listed one without a model), each previewed with its sample data.
// After OK the caller reads the chosen id and makes the element itself.
class CBarcodeSelect : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 169, IDC_LIST = 1089, IDC_PREVIEW = 1178, IDC_NOTICE = 1632 };
    static constexpr int kHelpContext = 98378;

    explicit CBarcodeSelect(QWidget* parent = nullptr);
    ~CBarcodeSelect() override;

    // The chosen symbology id; 0 before any choice.
    int GetSelectedId() const { return m_selectedId; }
    const CBarcode* GetPreview() const { return m_preview.get(); }
    // Replaces the preview by a new element of the selected id's class.
    void CreatePreview();
    // The help request; the dialog's own context when the request has none.
    int OnHelpInfo(int contextId);
    // Draws the preview element into the preview frame.
    void PaintPreview(QPainter& painter);

    QListWidget* m_list;
    QWidget* m_previewFrame;
    QLabel* m_notice;
    QPushButton* m_ok;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnSelectionChanged();
    void OnDoubleClick(QListWidgetItem* item);

    int m_selectedId = 0;
    std::unique_ptr<CBarcode> m_preview;
};
