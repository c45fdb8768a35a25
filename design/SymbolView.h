#pragma once

#include "design/ElementView.h"

class CDataSourcePanel;
class CFormFields;
class CSymbol;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

// The symbol form (template 376): name, no-print, the position and rotation
// of the symbol's run, the size of its font, its character chosen from the
// codes 33 to 254 shown in its face, the symbol picker, and the data-source
// panel.
class CSymbolView : public CElementView
{
    Q_OBJECT
public:
    explicit CSymbolView(QWidget* parent = nullptr);

    void OnInitialUpdate() override;
    void UpdatePosition() override;

    CDataSourcePanel* Panel() const { return m_panel; }

    QComboBox* m_sizeBox; // 1040
    QListWidget* m_characterList; // 1219
    QLabel* m_characterCaption; // 1672
    QLabel* m_codeCaption; // 1673
    QPushButton* m_pickButton; // 1747

    // The first character code the list offers; entry i is code i + 33.
    static constexpr int kFirstCode = 33;
    static constexpr int kLastCode = 254;

protected:
    bool ApplyName(const QString& text) override;

private:
    CSymbol* Symbol() const;
    void ApplyPosition();
    // Sets the font's size from a size text; a text that reads as no size
    // (0, negative or no number at all) changes nothing.
    void ApplySize(const QString& text);
    void OnCharacter(int row);
    void OnPick();
    // The list's entries in this font, drawn at the list's height.
    void FillCharacters(const QFont& font);
    void ShowCharacter(int row);

    CFormFields* m_fields;
    CDataSourcePanel* m_panel;
    double m_x = 0;
    double m_y = 0;
    int m_rotation = 0;
    bool m_filling = false;
};
