#pragma once

#include <QWidget>

#include "design/TabbedElementView.h"
#include "model/Image.h"

class CDataSourcePanel;
class CFormFields;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The first page of the picture form ("Picture", template 449): name,
// no-print, the data-source panel, the picture file, origin, size with the
// keep-aspect rule, and rotation.
class CImageTab1 : public CFormPage
{
    Q_OBJECT
public:
    explicit CImageTab1(QWidget* parent = nullptr);

    // Fills the page from the element.
    void SetElement(CImage* image);
    // Origin, rotation, size and aspect ratio from the element.
    void UpdatePosition();
    // The page was shown again: the panel's state for the kind selected.
    void Refresh();

    CDataSourcePanel* Panel() const { return m_panel; }
    // Width divided by height of the picture's rectangle when last read.
    double AspectRatio() const { return m_ratio; }

    QLineEdit* m_nameEdit; // 1050
    QCheckBox* m_noPrintCheck; // 1133
    QLineEdit* m_fileEdit; // 1066, read-only
    QPushButton* m_browseButton; // 1134
    QLineEdit* m_xEdit; // 1002
    QLineEdit* m_yEdit; // 1005
    QLineEdit* m_widthEdit; // 1008
    QLineEdit* m_heightEdit; // 1007
    QCheckBox* m_keepAspectCheck; // 1067
    QComboBox* m_rotationCombo; // 1012

private:
    void ReadSize();
    void ShowFile();
    void ApplyName(const QString& text);
    // After a width or height typed: the other side by the aspect ratio.
    void KeepAspect(const QLineEdit* typed);
    void ApplyGeometry();
    void OnRotation(int index);
    void OnBrowse();

    CImage* m_image = nullptr;
    CFormFields* m_fields;
    CDataSourcePanel* m_panel;
    double m_x = 0;
    double m_y = 0;
    double m_width = 0;
    double m_height = 0;
    double m_ratio = 0;
};

// The second page of the picture form ("Formatting", template 450): how a
// picture named by data fits the element's rectangle, the folder and
// extension put around such a name, and the dithering.
class CImageTab2 : public CFormPage
{
    Q_OBJECT
public:
    explicit CImageTab2(QWidget* parent = nullptr);

    void SetElement(CImage* image);
    // The page was shown again: the controls the element's source kind allows.
    void Refresh();

    QComboBox* m_fitMode; // 1257
    QComboBox* m_horzAlign; // 1079
    QComboBox* m_vertAlign; // 1080
    QLineEdit* m_folderEdit; // 1214
    QComboBox* m_extension; // 1215, editable
    QRadioButton* m_noDither; // 1525
    QRadioButton* m_dither; // 1526
    QComboBox* m_methods; // 1524
    QCheckBox* m_transparentWhite; // 1444, disabled

private:
    void ApplyFitting();
    void OnExtensionChosen(int index);
    void OnDitherControls();
    // Sets the method; only a change reloads the picture.
    void ApplyDither(int method);
    void OnTransparentWhite(bool checked);
    // The picture again from its file with the element's method, turned and
    // inverted as the element is.
    void Reload();

    CImage* m_image = nullptr;
    bool m_filling = false;
};

// The picture form (template 337): the tab control 1092 with the pages
// "Picture" and "Formatting".
class CImageView : public CTwoPageForm<CImage, CImageTab1, CImageTab2>
{
    Q_OBJECT
public:
    explicit CImageView(QWidget* parent = nullptr);

    void UpdatePosition() override;

private:
    void RefreshPage(int index) override;
};
