/*
 * Translates between data-source kinds and type codes, reads and writes the fields common to all
 * variables, and supplies neutral defaults for operations that a variable kind may override.
 */
#include "variables/Variable.h"

#include "model/Helpers.h"
#include "model/SignData.h"
#include "platform/Archive.h"
#include "platform/ProgressDialog.h"
#include "platform/StringTable.h"

QV_IMPLEMENT_SERIAL(CVariable, CObject)

int SourceKindToType(int sourceKind)
{
    // Kind 6 is left out because 6 + 5 gives 11, which is no type code; kind 3 gives 8,
    // kTypeOptionList.
    if (sourceKind >= 3 && sourceKind <= 10 && sourceKind != 6)
        return sourceKind + 5;
    if (sourceKind == 13)
        return kTypeInternal;
    return kTypeNone;
}

int TypeToSourceKind(int type)
{
    if (type >= kTypeOptionList && type <= kTypeCombination && type != 11)
        return type - 5;
    if (type == kTypeInternal)
        return 13;
    return -1;
}

void CVariable::Serialize(CArchive& ar)
{
    // Both branches must keep the same field order, since the archive is read back in sequence.
    if (ar.IsStoring()) {
        ar.WriteString(m_name);
        ar.WriteString(m_prompt);
        ar.WriteInt32(m_entryOrder);
        ar.WriteInt32(m_flag);
    } else {
        m_name = ar.ReadString();
        m_prompt = ar.ReadString();
        m_entryOrder = ar.ReadInt32();
        // Files before version 400 carry no flag; their variables keep the default.
        if (g_FileVersion >= 400)
            m_flag = ar.ReadInt32();
    }
    if (g_ProgressDlg)
        g_ProgressDlg->StepIt();
}

bool CVariable::RunWizard(QWidget*) { return false; }

int CVariable::GetInputSources(std::vector<int>& kinds, QStringList& names) const
{
    kinds.clear();
    names.clear();
    return 0;
}

bool CVariable::EditProperties(QWidget*) { return false; }

void CVariable::SetInputValue(const QString&, int, const QString&, int) {}

QString CVariable::GetSourceValue(int) const { return QString(); }

QString CVariable::TypeAgainCorrection(const QString& caption)
{
    // Line breaks and runs of blanks become single spaces, so a caption of blanks alone gets the
    // message that takes no caption.
    const QString line = caption.simplified();
    return line.isEmpty() ? LoadResString(64233) : FormatResString(65484, { line });
}
