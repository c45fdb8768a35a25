#include "design/core/ClipboardBlock.h"

#include "model/Element.h"
#include "model/SignData.h"
#include "platform/Archive.h"

namespace
{
// The clipboard reads and writes at its own version without a progress
// window; the label's values come back afterwards, so that a label read from
// an older file still shows its own version.
class ClipboardVersionScope
{
public:
    ClipboardVersionScope()
        : m_version(g_FileVersion)
        , m_loadState(int(g_LoadState))
        , m_progress(g_ProgressDlg)
    {
        g_FileVersion = kClipboardFileVersion;
        g_LoadState.Reset();
        g_ProgressDlg = nullptr;
    }
    ~ClipboardVersionScope()
    {
        g_FileVersion = m_version;
        g_LoadState.Reset(m_loadState);
        g_ProgressDlg = m_progress;
    }
    ClipboardVersionScope(const ClipboardVersionScope&) = delete;
    ClipboardVersionScope& operator=(const ClipboardVersionScope&) = delete;

private:
    unsigned m_version;
    int m_loadState;
    CProgressDialog* m_progress;
};
}

QByteArray WriteElementBlock(const std::vector<const CElement*>& elements)
{
    ClipboardVersionScope scope;
    CArchive ar;
    ar.WriteCount(quint32(elements.size()));
    for (const CElement* element : elements)
        ar.WriteObject(element);
    return ar.Buffer();
}

bool ReadElementBlock(const QByteArray& block, std::vector<std::unique_ptr<CElement>>& elements, QString* error)
{
    elements.clear();
    ClipboardVersionScope scope;
    CArchive ar(block);
    try {
        elements = ar.ReadList<CElement>();
    } catch (const CArchiveException& e) {
        elements.clear();
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}
