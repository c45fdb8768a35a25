#pragma once

#include <QDialog>

#include <vector>

#include "app/ui/PreferencePages.h"

class CView;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;

// Grid page (template 137): show grid 1060, snap to grid 1061, the two
// intervals 1062 and 1063 with their unit captions 1019 and 1020. The
// intervals are in the display unit in force when the sheet opened; leaving
// the page checks them (1.0 to 1000.0 mm, 0.04 to 39.0 inches).
class CGridPage : public CPreferencePage
{
    Q_OBJECT
public:
    explicit CGridPage(QWidget* parent = nullptr);

    bool m_showGrid = false;
    bool m_snapToGrid = false;
    double m_intervalX = 1;
    double m_intervalY = 1;

protected:
    void OnInitDialog() override;
    bool ReadControls() override;

private:
    QCheckBox* m_show;
    QCheckBox* m_snap;
    QLineEdit* m_editX;
    QLineEdit* m_editY;
    QLabel* m_unitX;
    QLabel* m_unitY;
};

// Margins page (template 150): show margins 1081.
class CMarginPage : public CPreferencePage
{
    Q_OBJECT
public:
    explicit CMarginPage(QWidget* parent = nullptr);

    bool m_showMargins = true;

protected:
    void OnInitDialog() override;
    bool ReadControls() override;

private:
    QCheckBox* m_show;
};

// Ruler page (template 151): the unit list 1082 (0 millimetres, 1 inches) and
// show rulers 1083.
class CRulerPage : public CPreferencePage
{
    Q_OBJECT
public:
    explicit CRulerPage(QWidget* parent = nullptr);

    int m_units = 0;
    bool m_showRuler = true;

protected:
    void OnInitDialog() override;
    bool ReadControls() override;

private:
    QComboBox* m_unitList;
    QCheckBox* m_show;
};

// The modal sheet of grid, margins and rulers (caption string 63114, no Apply
// button), filled from g_GuideCtrl and opened at the page of the command:
// 32802 and 32817 the grid, 32812 the margins, 32803 the rulers. A page with a
// refused interval cannot be left, nor the sheet closed with OK.
class CGuideSheet : public QDialog
{
    Q_OBJECT
public:
    CGuideSheet(QWidget* parent, int command);

    static int StartPage(int command);
    // g_GuideCtrl takes the pages' values (after OK).
    void Apply(CView* view);

    void accept() override;
    int CurrentPage() const { return m_current; }
    void SetCurrentPage(int index);
    QTabWidget* Tabs() const { return m_tabs; }

    CGridPage* m_grid;
    CMarginPage* m_margins;
    CRulerPage* m_ruler;

private:
    void OnPageChanged(int index);

    QTabWidget* m_tabs;
    std::vector<CPreferencePage*> m_pages;
    int m_current = 0;
    bool m_switching = false;
    bool m_inches = false; // the unit in force when the sheet opened
};

// Installs the sheet as g_GuideCtrl's settings sheet.
void InstallGuideSheet();
