#pragma once

#include <QFont>
#include <QRect>
#include <QString>

#include <memory>
#include <vector>

#include "printing/ui/PrintPanel.h"

class CElement;
class CObject;
class CVariable;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTimer;
class QWidget;

// One line of the data-entry panel: a caption and the input bound to one
// element or variable of the label. The controls are owned by the panel's
// content widget; the line only points at them.
class CCtrlLine
{
public:
    CCtrlLine(CElement* element);
    CCtrlLine(CVariable* variable, const QString& part);

    // Sets the edit's text and scrolls to its end.
    void SetText(const QString& text);
    // The edit's text, line breaks normalised.
    QString GetText() const;
    // Focus to the input (an edit gets all its text selected); false when it cannot take it.
    bool SetFocus();
    void Enable(bool enable);
    QWidget* Input() const;
    bool IsElement() const { return m_element != nullptr; }
    CObject* Object() const;
    // Every object the line delivers its value to: its element and the
    // elements of the same field, or its variable.
    std::vector<CObject*> Objects() const;
    // Its element and those of the same field; none for a variable's line.
    std::vector<CElement*> Elements() const;

    int m_kind = -1;
    CElement* m_element = nullptr;
    // Further elements of the label bound to the same field as m_element,
    // with the same input: one field is typed or shown on one line.
    std::vector<CElement*> m_sameField;
    CVariable* m_variable = nullptr;
    QString m_part;
    QRect m_rect;
    QLabel* m_caption = nullptr;
    QLineEdit* m_edit = nullptr;
    QPlainTextEdit* m_multiEdit = nullptr;
    QPushButton* m_button1 = nullptr;
    QPushButton* m_button2 = nullptr;
    QPushButton* m_longText = nullptr;
    QComboBox* m_combo = nullptr;
    std::unique_ptr<QFont> m_symbolFont;
    int m_order = 0;
    bool m_hidden = false;
    bool m_readOnly = false;
    QTimer* m_refreshTimer = nullptr;
};

// The data-entry panel (template 148), the lowest panel of the print pane:
// one line per keyboard or database element, the elements of one field
// sharing its line, and per variable the operator keys in (option list,
// counter start and limit, date offset). What is typed
// goes into the data graph at once; the dependants are refreshed 1000 ms after
// the last keystroke or when the input loses the focus.
class CDataCtrl : public CDataPanel
{
    Q_OBJECT
public:
    static constexpr int kRefreshDelay = 1000;

    explicit CDataCtrl(QWidget* parent);
    ~CDataCtrl() override;

    bool Create(CPrintView* pane) override;
    void LoadLines() override;
    void AdvanceLabel() override;
    bool FocusFirstLine() override;
    void ShowRecord(bool show) override;
    void SetPlacement(const QRect& rect) override;
    bool DestroyWindow() override;
    void CommitTyping() override;

    bool FocusFirst();
    // Focus to the first keyed start or limit of a decimal count that holds
    // a separator, which the print refuses; false when there is none.
    bool FocusRefusedCount();
    void ResetElementLines();
    // The key field's value of the lines for a record lookup: true and the
    // text unchanged when no line is bound to the key field.
    bool GetLookupValue(QString& text);
    // The lines' values into the current record of the element store: false
    // at the first value the store refuses (nothing of the record is kept).
    bool SaveToElementStore();

    int GetLineCount() const { return int(m_lines.size()); }
    CCtrlLine* GetLine(int index) const { return m_lines[size_t(index)].get(); }
    QScrollArea* ScrollArea() const { return m_scroll; }
    QSize ContentExtent() const override { return m_extent; }
    // The grid units of the input font.
    int UnitS() const { return m_s; }
    int UnitT() const { return m_t; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject();
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildLines();
    void LayoutLines();
    void CreateControls(CCtrlLine& line, int index, int y);
    void OnEdited(int index);
    void OnRefreshTimer(int index);
    void OnComboChanged(int index);
    void OnChoosePicture(int index);
    void OnClearPicture(int index);
    void OnLongText(int index);
    void SetLineValue(CCtrlLine& line, const QString& value);
    // The value of the line into the data graph for every object of the line.
    static void SetLineInput(const CCtrlLine& line, const QString& value, int refresh);
    // A line whose value its element will refuse at print (a price that is no
    // number) is marked, the reason in its tool tip; the others are not.
    static void MarkRefusedValue(CCtrlLine& line);
    void MarkRefusedValues();
    void SelectOption(CCtrlLine& line, const QString& key);
    int LineOfWidget(QObject* widget) const;
    void UpdateScrollBars();

    std::vector<std::unique_ptr<CCtrlLine>> m_lines;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QFont m_captionFont;
    QFont m_inputFont;
    QSize m_extent;
    int m_s = 0;
    int m_t = 0;
};

// Installs CDataCtrl as the print pane's data-entry panel.
void InstallDataEntryPanel();
