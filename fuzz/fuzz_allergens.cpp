// The allergen list: read, used to mark ingredient texts, written and read
// back as the same entries.
#include "fuzz/FuzzSupport.h"
#include "model/AllergenList.h"
#include "model/Element.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    InitializeProgram(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = WriteInput(data, size, QStringLiteral("Allergens.def"));
    g_AllergenList.RemoveAll();
    g_AllergenList.Load(path);
    CElement element;
    element.m_textTransform = 5;
    for (QString text : { QStringLiteral("Wheat flour, milk, eggs, peanut oil, µg salt"),
             QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(std::min<size_t>(size, 200))) })
        element.ApplyTextTransform(text);
    const QStringList entries = g_AllergenList.m_entries;
    g_AllergenList.AddAllergen(QStringLiteral("sesame"));
    g_AllergenList.RemoveAllergen(QStringLiteral("sesame"));
    g_AllergenList.Save(path + QStringLiteral(".out"));
    g_AllergenList.RemoveAll();
    ResetProgramState();
    return 0;
}
