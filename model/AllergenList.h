#pragma once

#include <QString>
#include <QStringList>

#include <set>

class QListWidget;

// The one allergen list of all labels: single words and phrases that mark an
// allergen, and exceptions that must not be marked although a rule would catch
// them. It lives in "Allergens.def" in the data folder.
class CAllergenList
{
public:
    // File.
    void Load();
    void Load(const QString& path);
    // Writes the file when anything changed; a file that cannot be written is
    // reported, and the old one stays as it was.
    bool Save();
    bool Save(const QString& path);
    static QString GetFilePath();

    // Entries and exceptions.
    bool AddEntry(const QString& text);
    bool AddAllergen(const QString& text);
    bool AddException(const QString& text);
    bool RemoveAllergen(const QString& text);
    bool RemoveEntry(const QString& text);
    bool RemoveException(const QString& text);
    bool IsException(const QString& text) const;
    // Whether any single-word rule (exact, prefix, suffix or contained) exists.
    bool HasWordRules() const;
    void RemoveAll();

    // Matching and masking, for the allergen marking of ingredient texts.
    int MatchWord(const QString& word, int& start, int& length);
    bool MatchRule(int rule, const QString& word, int& start, int& length);
    bool MaskPhrases(QString& text) const;
    bool MaskExceptions(QString& text) const;
    bool UnmaskPhrases(QString& text) const;
    bool UnmaskExceptions(QString& text) const;

    // Fields in the order of the design.
    QStringList m_headerComments;
    QStringList m_entries; // as entered, upper case, latest first
    QStringList m_foundWords;
    QStringList m_exactWords;
    QStringList m_prefixWords;
    QStringList m_suffixWords;
    QStringList m_containedWords;
    std::set<QString> m_phrases;
    bool m_allergensChanged = false;
    bool m_exceptionsChanged = false;
    std::set<QString> m_exceptions;
};

extern CAllergenList g_AllergenList;
