#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "database/DatabaseLink.h"
#include "tests/common/TestSupport.h"
#include "tests/common/WideSources.h"

// Each field of a data file reaches the elements as the file holds it: a
// memo's text that looks like a number, a dBASE number field's digits, a
// worksheet's number with the digits the worksheet shows, an SQLite double
// without digits beyond it; a number of the source's own in the session's
// form. A dBASE number field stays a number where each of its values comes
// back as written, so that it sorts as a number.
TEST(SourceDigits, EveryFieldGivesWhatItsFileHolds)
{
    QTemporaryDir dir;
    QV_WIDE_SOURCES_OR_SKIP(dir.path(), sources);
    for (const widesources::Source& source : sources) {
        SCOPED_TRACE(source.name);
        ResetLabelState();
        MessageRecorder messages;
        CDatabaseLink link;
        ASSERT_TRUE(widesources::Open(link, source));
        for (int record = 0; record < source.records.size(); ++record) {
            ASSERT_TRUE(link.MoveTo(record + 1));
            QStringList texts;
            for (const widesources::Field& field : source.fields)
                texts << link.GetFieldText(field.name);
            EXPECT_EQ(texts, source.Shown(record)) << record;
        }
        if (!source.typeWords.isEmpty()) {
            QStringList words;
            for (const widesources::Field& field : source.fields)
                words << link.GetTypeName(link.GetFieldType(field.name));
            EXPECT_EQ(words, source.typeWords);
        }
        if (source.table == QLatin1String("wide")) {
            ASSERT_TRUE(link.SortByField(QStringLiteral("QTY")));
            EXPECT_EQ(link.GetFieldText(QStringLiteral("QTY")), QStringLiteral("7")) << "7 sorts before 42";
        }
        EXPECT_TRUE(messages.Empty()) << messages.Messages()[0].text.toStdString();
    }
    ResetLabelState();
}
