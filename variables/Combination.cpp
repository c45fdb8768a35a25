#include "variables/Combination.h"

#include "model/Helpers.h"
#include "platform/Archive.h"
#include "platform/StringTable.h"
#include "variables/ArchiveArrays.h"
#include "variables/DataTree.h"
#include "variables/ScriptLocale.h"
#include "variables/ScriptStore.h"

QV_IMPLEMENT_SERIAL(CCombination, CMacroScript)

namespace {
CCombination::Dialog& CombinationDialogHook()
{
    static CCombination::Dialog dialog;
    return dialog;
}

QString CodeText(const QString& code) { return QStringLiteral("%d") + QString::asprintf("%03d", CScriptLocale::ToInt(code)); }
}

void CCombination::SetDialog(Dialog dialog)
{
    CombinationDialogHook() = std::move(dialog);
}

void CCombination::Serialize(CArchive& ar)
{
    CMacroScript::Serialize(ar);
    if (ar.IsStoring()) {
        WriteWordArray(ar, m_partKinds);
        WriteStringArray(ar, m_partTexts);
        return;
    }
    std::vector<quint16> kinds = ReadWordArray(ar);
    QStringList texts = ReadStringArray(ar);
    if (size_t(texts.size()) != kinds.size())
        CArchive::Fail(CArchiveException::BadValue, QStringLiteral("combination %1: part lists of unequal length").arg(m_name));
    for (quint16 kind : kinds)
        if (kind > kPartCode)
            CArchive::Fail(CArchiveException::BadValue, QStringLiteral("combination %1: part kind %2").arg(m_name).arg(kind));
    m_partKinds = std::move(kinds);
    m_partTexts = std::move(texts);
}

QString CCombination::EscapeText(const QString& typed)
{
    QString text = typed;
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return text;
}

QString CCombination::PartLine(int kind, const QString& text) { return kind == kPartCode ? CodeText(text) : text; }

QString CCombination::MakeScriptText() const
{
    QString script = QStringLiteral("RETURN ");
    for (size_t i = 0; i < m_partKinds.size(); ++i) {
        if (i > 0)
            script += QStringLiteral(" + ");
        const QString& text = m_partTexts[qsizetype(i)];
        switch (m_partKinds[i]) {
        case kPartElement:
            script += text + QLatin1Char('$');
            break;
        case kPartText:
            script += QLatin1Char('"') + text + QLatin1Char('"');
            break;
        default:
            script += QLatin1Char('"') + CodeText(text) + QLatin1Char('"');
            break;
        }
    }
    return script;
}

bool CCombination::BuildScript(int* messageId, QString* message)
{
    const auto fail = [&](int id, const QString& text) {
        if (messageId)
            *messageId = id;
        if (message)
            *message = text;
        return false;
    };
    const QString text = MakeScriptText();
    {
        // Checked apart first, so that a text that does not compile leaves the
        // variable's own script as it was.
        CScriptObject check;
        if (!check.Compile(text))
            return fail(64204, FormatResString(64204, {check.GetErrorText().trimmed()}));
    }
    QString name = m_scriptName;
    if (name.isEmpty()) {
        name = g_ScriptStore.FirstFreeName(QStringLiteral("COMB"), kLastScriptNumber);
        if (name.isEmpty())
            return fail(64205, LoadResString(64205));
    }
    g_ScriptStore.SetAt(name, text);
    m_scriptName = name;
    m_script.Compile(text);
    return true;
}

void CCombination::AddPart(int kind, const QString& text)
{
    m_partKinds.push_back(quint16(kind));
    m_partTexts << text;
}

void CCombination::RemovePart(int index)
{
    if (index < 0 || index >= GetPartCount())
        return;
    m_partKinds.erase(m_partKinds.begin() + index);
    m_partTexts.removeAt(index);
}

void CCombination::MovePart(int from, int to)
{
    const int n = GetPartCount();
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    const quint16 kind = m_partKinds[size_t(from)];
    m_partKinds.erase(m_partKinds.begin() + from);
    m_partKinds.insert(m_partKinds.begin() + to, kind);
    m_partTexts.move(from, to);
}

bool CCombination::RunWizard(QWidget* parent)
{
    if (!CombinationDialogHook())
        return false;
    CCombination fresh;
    fresh.m_name = m_name;
    if (!CombinationDialogHook()(parent, fresh))
        return false;
    *this = fresh;
    // The dialog built the script before it closed; a combination whose
    // script does not compile keeps the one it had.
    BuildScript();
    return true;
}

bool CCombination::EditProperties(QWidget* parent)
{
    if (!CombinationDialogHook())
        return false;
    CCombination copy(*this);
    if (!CombinationDialogHook()(parent, copy))
        return false;
    *this = copy;
    BuildScript();
    g_DataTree.UpdateVariable(this, GetName());
    return true;
}
