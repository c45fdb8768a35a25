#pragma once

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "app/core/Preferences.h"
#include "model/LogFont.h"
#include "model/Text.h"
#include "printing/Printer.h"
#include "tests/common/TestSupport.h"
#include "variables/ScriptLocale.h"

// New texts in Liberation Sans (a Windows face that is really installed), with
// a printer model that offers every built-in font.
class TextFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLabelState();
        ResetFontPreferences();
        ResetTextPreferences();
        m_model.resolution = 203;
        for (int& flag : m_model.fontFlags)
            flag = 1;
        g_Printer.SetModel(&m_model);
        g_TextLogFont = Face(QStringLiteral("Liberation Sans"), 47);
        // Numbers are written with '.' whatever the session's locale.
        CScriptLocale::Set(QLocale::c());
    }
    void TearDown() override
    {
        CScriptLocale::Reset();
        g_Printer.SetModel(nullptr);
        ResetTextPreferences();
        ResetFontPreferences();
        ResetLabelState();
    }

    static LOGFONT Face(const QString& face, int height)
    {
        LOGFONT lf;
        lf.lfFaceName = face;
        lf.lfHeight = height;
        lf.lfWeight = 400;
        lf.lfOutPrecision = 4;
        lf.lfPitchAndFamily = 34;
        return lf;
    }

    static int Cell(const CText& t) { return t.m_font.m_textMetric.tmHeight + t.m_font.m_textMetric.tmExternalLeading; }

    static QStringList Lines(const CText& t)
    {
        QStringList out;
        for (const auto& line : t.m_lines)
            out << line->m_text;
        return out;
    }

    // A boxed text with the given value, laid out with fitting.
    static void MakeBoxed(CText& t, const CRect& box, const QString& value)
    {
        t.m_fixedBox = true;
        t.m_box = box;
        t.m_origin = box.TopLeft();
        t.m_designText = value;
        t.ApplyValue(value);
        t.Layout(nullptr, false);
    }

    // Draws the element as the printer's bitmap does, one pixel a label unit,
    // and answers the box of the dark pixels.
    static QRect Ink(CText& t, QImage* out = nullptr, bool printing = true)
    {
        QImage image(1000, 1000, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            CDC dc(&painter, printing);
            t.Draw(dc, CRect(0, 0, 1000, 1000));
        }
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    box |= QRect(x, y, 1, 1);
        if (out)
            *out = image;
        return box;
    }

    tagPRINTERDATA m_model;
};
