#pragma once

#include <QDialog>
#include <QFont>
#include <QImage>
#include <QRect>

#include <vector>

#include "model/Paper.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

// One page of the new-label wizard: a modal 660 x 480 page on the header
// picture with its title, its pictures and (on the stock pages) the stock
// preview. Back (1702) and next (1703) take the page's values with their
// checks and end the page only when they pass; Cancel takes nothing. Enter
// acts as next, with the same checks.
class CWizardBase : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kBack = 1702;
    static constexpr int kNext = 1703;

    CWizardBase(int templateId, int titleId, tagPAPERINFO* data, QWidget* parent = nullptr);

    int TemplateId() const { return m_templateId; }
    QPushButton* BackButton() const { return m_back; }
    QPushButton* NextButton() const { return m_next; }
    QPushButton* CancelButton() const { return m_cancel; }
    const QRect& PreviewRect() const { return m_previewRect; }
    // Fills the controls from the values before the page is shown again.
    virtual void OnOpen() {}
    // The stock preview of the wizard's record.
    void DrawLayoutPreview(QPainter& painter) const;

    // Ends the page with back or next when its values pass.
    void OnBack();
    void OnNext();
    void reject() override;

protected:
    // The page's values exchanged with their checks; false keeps the page.
    virtual bool TakeValues() { return true; }
    // Next only: the page's own checks after the values were taken.
    virtual bool CanGoOn() { return true; }
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    virtual void OnPictureClicked(int) {}

    void HideBack();
    void ShowPreview() { m_hasPreview = true; }
    void AddPicture(int id, const QRect& rect);
    QLabel* AddText(const QString& text, const QRect& rect, int id = 0);
    QLineEdit* AddEdit(int id, const QString& caption, int y, int unitId = 0);
    // Radio buttons numbered from firstId, in a group whose ids are 0, 1, ...
    QButtonGroup* AddRadios(int firstId, const QStringList& texts, const QPoint& at, int step);
    // A length of the record as the page shows it, and the unit statics.
    static bool Inches();
    static QString LengthText(int tenths);
    // A typed length in tenths (a text that is no number counts as 0).
    static int TypedLength(const QString& text);
    static double MaxLength() { return Inches() ? 60 : 1500; }
    bool ExchangeLength(QLineEdit* edit, int& tenths, double minimum = 0);

    tagPAPERINFO* m_data = nullptr;

private:
    int m_templateId;
    QString m_title;
    QFont m_titleFont;
    QImage m_header;
    QRect m_previewRect { QPoint(381, 135), QPoint(630, 384) };
    bool m_hasPreview = false;
    std::vector<std::pair<QImage, QRect>> m_pictures;
    QPushButton* m_back;
    QPushButton* m_next;
    QPushButton* m_cancel;
};

// Opening page.
class CWizardPage1 : public CWizardBase
{
    Q_OBJECT
public:
    explicit CWizardPage1(QWidget* parent = nullptr);
};

// Media kind: gaps, black marks or continuous.
class CWizardPage2 : public CWizardBase
{
    Q_OBJECT
public:
    CWizardPage2(tagPAPERINFO* data, QWidget* parent = nullptr);
    void OnOpen() override;
protected:
    bool TakeValues() override;
    void OnPictureClicked(int index) override;

private:
    QButtonGroup* m_kind;
};

// Shape and size.
class CWizardPage4 : public CWizardBase
{
    Q_OBJECT
public:
    CWizardPage4(tagPAPERINFO* data, QWidget* parent = nullptr);
    void OnOpen() override;
protected:
    bool TakeValues() override;
private:
    void Enable();
    QButtonGroup* m_shape;
    QLineEdit* m_radius;
    QLineEdit* m_width;
    QLineEdit* m_columns;
    QLineEdit* m_height;
};

// One length of the record on a page of its own: left margin (5), gap (6A),
// mark height and offset (6B), space between columns (7).
class CWizardLengthPage : public CWizardBase
{
    Q_OBJECT
public:
    void OnOpen() override;
protected:
    CWizardLengthPage(int templateId, int titleId, tagPAPERINFO* data, QWidget* parent);
    bool TakeValues() override;
    struct Field {
        QLineEdit* edit;
        int kind; // 0 left margin, 1 gap size, 2 gap offset, 3 space between columns
    };
    int& Target(int kind) const;
    void AddLength(int id, const QString& caption, int y, int unitId, int kind);
    std::vector<Field> m_fields;
};

// The length pages by their number; each lays out its own fields.
enum class LengthPageKind { Page5, Page6A, Page6B, Page7 };
template <LengthPageKind Kind> class CWizardLengthPageOf : public CWizardLengthPage
{
public:
    CWizardLengthPageOf(tagPAPERINFO* data, QWidget* parent = nullptr);
};
using CWizardPage5 = CWizardLengthPageOf<LengthPageKind::Page5>;
using CWizardPage6A = CWizardLengthPageOf<LengthPageKind::Page6A>;
using CWizardPage6B = CWizardLengthPageOf<LengthPageKind::Page6B>;
using CWizardPage7 = CWizardLengthPageOf<LengthPageKind::Page7>;

// Orientation: 0 to 3 (0, 90, 180, 270 degrees), 0 each time the page opens.
class CWizardPage8 : public CWizardBase
{
    Q_OBJECT
public:
    CWizardPage8(tagPAPERINFO* data, QWidget* parent = nullptr);
    void OnOpen() override;
    int Orientation() const { return m_orientation; }
protected:
    bool TakeValues() override;
    void OnPictureClicked(int index) override;
private:
    void ShowChoice(int choice);
    QButtonGroup* m_choice;
    QLabel* m_picture;
    int m_orientation = 0;
};

// The stock's name: "User Stock n" proposed, a factory name refused, a user
// stock replaced only after Yes.
class CWizardPage9 : public CWizardBase
{
    Q_OBJECT
public:
    CWizardPage9(tagPAPERINFO* data, QWidget* parent = nullptr);
    void OnOpen() override;
    // The smallest n from 1 for which the catalogue holds no "User Stock n".
    static QString ProposedName();
protected:
    bool TakeValues() override;
    bool CanGoOn() override;
private:
    QLineEdit* m_name;
};

// The stock is done; next goes on to the printer.
class CWizardPage10 : public CWizardBase
{
    Q_OBJECT
public:
    CWizardPage10(tagPAPERINFO* data, QWidget* parent = nullptr);
};

// The values of the printer pages, taken from the printer when the wizard
// starts and given to it only after page 14.
struct PrinterWizardValues {
    QString printerName;
    int method = 0;
    int speed = 0;
    int darkness = 0;
    int mediaHandling = 0;
    int cutInterval = 0;
};

// The printer queue.
class CWizardPage12 : public CWizardBase
{
    Q_OBJECT
public:
    CWizardPage12(PrinterWizardValues* values, QWidget* parent = nullptr);
    void OnOpen() override;
protected:
    bool TakeValues() override;
private:
    PrinterWizardValues* m_values;
    QListWidget* m_list;
};

// Print method, speed and darkness.
class CWizardPage13 : public CWizardBase
{
    Q_OBJECT
public:
    CWizardPage13(PrinterWizardValues* values, QWidget* parent = nullptr);
    void OnOpen() override;
protected:
    bool TakeValues() override;
private:
    PrinterWizardValues* m_values;
    QButtonGroup* m_method;
    QComboBox* m_speed;
    QLineEdit* m_darkness;
    QSpinBox* m_spin;
};

// Media handling and the cut interval.
class CWizardPage14 : public CWizardBase
{
    Q_OBJECT
public:
    CWizardPage14(PrinterWizardValues* values, QWidget* parent = nullptr);
    void OnOpen() override;
    // The cut interval after a click on a media-handling choice.
    static int CutIntervalFor(int choice, int cutInterval);
protected:
    bool TakeValues() override;
private:
    PrinterWizardValues* m_values;
    QButtonGroup* m_handling;
    QLineEdit* m_cut;
};

// Closing page: only Cancel remains.
class CWizardPage15 : public CWizardBase
{
    Q_OBJECT
public:
    explicit CWizardPage15(QWidget* parent = nullptr);
};
