#pragma once

#include <QString>
#include <QStringList>

#include "platform/Object.h"

// The label's link to its data source: an outside database, the element store,
// or none.
class CDatabaseLink : public CObject {
    QV_DECLARE_SERIAL(CDatabaseLink)
public:
    void Serialize(CArchive& ar) override;

    int GetRecordCount() const { return 0; }
    QString GetFieldText(const QString& field) const;
    bool TableHasColumn(const QString& name) const { return m_fields.contains(name, Qt::CaseInsensitive); }
    void Close();

    int m_mode = -1;       // -1 no data source, 0 an outside data source, 1 the element store
    int m_sourceKind = 0;  // row of the data-source kind table
    QString m_fileName;
    QStringList m_fields;  // columns of the current table
    bool m_textDriverWarning = false;
    QString m_textDriverWarningText;
};

extern CDatabaseLink g_DatabaseLink;
