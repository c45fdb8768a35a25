#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "platform/Object.h"

class CArchive;

// The widest module and space adjustment (inches) and the largest
// wide-to-narrow ratio (x 100) a style holds.
inline constexpr float kMaxStyleInches = 1.0f;
inline constexpr int kMaxStyleRatio = 1000;

// The physical size of a linear symbol: X dimension, wide-to-narrow ratio and
// space adjustment, shared by name among the symbologies of one style kind.
struct tagBARCODESTYLE {
    QString name;
    QString description;
    int kind = 0;
    float xDimension = 0.0f; // inches
    int ratio = 0;           // wide-to-narrow ratio x 100
    float adjustment = 0.0f; // inches added to every space
    int userDefined = 0;     // made by the operator: written to the style file
};

// The program's one list of barcode styles: the built-in styles, then the
// operator's own from the style file and those that labels bring along.
// Records are never removed while the program runs, so elements may keep
// pointers to them.
class CBarcodeStyleList : public CObject {
public:
    CBarcodeStyleList();

    // Appends a copy; none for an empty name (message 63000 when memory runs out).
    tagBARCODESTYLE* Add(const tagBARCODESTYLE& style);
    // The record of that exact name and kind, else the first of that kind, else none.
    tagBARCODESTYLE* Find(const QString& name, int kind) const;
    // The names of every record of that kind in list order, for the style pickers.
    QStringList GetNames(int kind) const;

    void LoadUserStyles();
    void SaveUserStyles();
    // Stores the style record, or reads one and merges it into the list.
    void SerializeStyle(CArchive& ar, tagBARCODESTYLE* style);

    int GetCount() const { return int(m_styles.size()); }
    tagBARCODESTYLE* GetAt(int i) const { return m_styles[size_t(i)].get(); }
    // Whether the last load read the style file to its end (or found none).
    bool IsFileComplete() const { return m_fileComplete; }
    // Back to the built-in styles alone, as at program start.
    void Reset();
    // Removes the records after the first count: those that a label read
    // which failed brought along (its elements, which pointed at them, are gone).
    void RemoveAfter(int count);

    static void SerializeRecord(CArchive& ar, tagBARCODESTYLE& style);

private:
    std::vector<std::unique_ptr<tagBARCODESTYLE>> m_styles;
    bool m_fileComplete = true;
};

extern CBarcodeStyleList g_BarcodeStyleList;
