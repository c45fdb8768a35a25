#pragma once

#include <QDialog>

#include <vector>

class QTabWidget;
class CPreferencePage;
class CPreferencePage1;
class CPreferencePage2;
class CPreferencePage3;
class CPreferencePage5;
class CPreferencePage6;
class CPreferencePage8;
class CPreferencePage9;
class PerformancePrefsPage;
class MiscPreferencesPage;

// The preference sheet: opens at the page of the command, with its pages
// filled from the preference variables; OK writes them back (the profile
// itself changes only at exit), Cancel changes nothing. True after OK. The
// design view calls it for commands 32834, 32835, 32836, 32838, 32849, 32841,
// 32943, 40012, 40011 and 32864 (the first page), then redraws the canvas.
bool ShowPreferences(QWidget* parent, int command);

// The modal sheet (caption string 63023, no Apply button) with its nine pages
// in this order: general, line, box, text, barcode, picture, symbol,
// performance, miscellaneous.
class CPreferenceSheet : public QDialog
{
    Q_OBJECT
public:
    CPreferenceSheet(QWidget* parent, int command);

    // The page a command opens at (0 for any other command).
    static int StartPage(int command);
    // The variables take the pages' values, in the order of the design.
    void Apply();

    void accept() override;
    int CurrentPage() const;
    void SetCurrentPage(int index);
    CPreferencePage* Page(int index) const { return m_pages[size_t(index)]; }
    QTabWidget* Tabs() const { return m_tabs; }

    CPreferencePage1* m_general;
    CPreferencePage2* m_line;
    CPreferencePage3* m_box;
    CPreferencePage5* m_text;
    CPreferencePage6* m_barcode;
    CPreferencePage8* m_picture;
    CPreferencePage9* m_symbol;
    PerformancePrefsPage* m_performance;
    MiscPreferencesPage* m_misc;

private:
    void OnPageChanged(int index);

    QTabWidget* m_tabs;
    std::vector<CPreferencePage*> m_pages;
    int m_current = 0;
    bool m_switching = false;
    bool m_inches = false; // the unit in force when the sheet opened
};
