#include "barcode/Code93.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CCode93, CBarcode)

namespace {

const QString kCode93Set = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+");

// Nine modules per character, most significant first, a set bit dark.
// Values 43-46 are the shift characters, which only check values reach.
constexpr unsigned kCode93Patterns[47] = {
    0x114, 0x148, 0x144, 0x142, 0x128, 0x124, 0x122, 0x150, 0x112, 0x10A, // 0-9
    0x1A8, 0x1A4, 0x1A2, 0x194, 0x192, 0x18A, 0x168, 0x164, 0x162, 0x134, // A-J
    0x11A, 0x158, 0x14C, 0x146, 0x12C, 0x116, 0x1B4, 0x1B2, 0x1AC, 0x1A6, // K-T
    0x196, 0x19A, 0x16C, 0x166, 0x136, 0x13A,                             // U-Z
    0x12E, 0x1D4, 0x1D2, 0x1CA, 0x16E, 0x176, 0x1AE,                      // - . space $ / + %
    0x126, 0x1DA, 0x1D6, 0x132,                                           // the four shifts
};
constexpr unsigned kCode93StartStop = 0x15E;

int WeightedCheck(const std::vector<int>& values, int maxWeight)
{
    int sum = 0, weight = 1;
    for (auto it = values.rbegin(); it != values.rend(); ++it) {
        sum += *it * weight;
        weight = weight == maxWeight ? 1 : weight + 1;
    }
    return sum % 47;
}

} // namespace

CCode93::CCode93()
{
    InitSymbology(kSymCode93, QStringLiteral("CODE93"));
    CalcAndDeferBuild();
}

void CCode93::Serialize(CArchive& ar) { CBarcode::Serialize(ar); }

bool CCode93::ValidateAndFormat()
{
    const QString d = m_data.toUpper();
    std::vector<int> values;
    QString shown;
    for (int i = d.startsWith(QLatin1Char('*')) ? 1 : 0; i < d.size(); ++i) {
        if (d[i] == QLatin1Char('*'))
            break;
        const int value = int(kCode93Set.indexOf(d[i]));
        if (value < 0)
            return false;
        values.push_back(value);
        shown += d[i];
    }
    const int c = WeightedCheck(values, 20);
    values.push_back(c);
    const int k = WeightedCheck(values, 15);
    values.push_back(k);

    m_encoded.clear();
    for (int v : values)
        m_encoded += QChar(v);
    m_dataPart = shown;
    m_checkChars = QString(QChar(c)) + QChar(k);
    m_humanReadable = QLatin1Char('*') + shown + QLatin1Char('*');
    return true;
}

void CCode93::EncodePattern()
{
    m_pattern.clear();
    // Runs of equal modules become bars and spaces of one to four modules.
    auto appendModules = [this](unsigned bits) {
        int run = 0;
        bool dark = true;
        for (int i = 8; i >= 0; --i) {
            const bool bit = (bits >> i) & 1;
            if (bit != dark) {
                AppendPattern(quint8((dark ? 0 : 4) + run - 1));
                dark = bit;
                run = 0;
            }
            ++run;
        }
        AppendPattern(quint8((dark ? 0 : 4) + run - 1));
    };
    appendModules(kCode93StartStop);
    for (const QChar v : m_encoded)
        appendModules(kCode93Patterns[v.unicode()]);
    appendModules(kCode93StartStop);
    AppendPattern(quint8(0));
}
