#include <gtest/gtest.h>

#include "tests/common/TestSupport.h"

// The data sources in a German session, as the program meets it: a server's
// and a file's numbers read as they are, and show in the session's form.
TEST(SessionLocaleTest, SourcesKeepTheirNumbersInAGermanSession)
{
    EXPECT_TRUE(PassInSession(QStringLiteral("de_DE.UTF-8"),
        QStringLiteral("PostgresSource.CatalogTypesAndValues:Backends/RecordCases.NumbersReadExactly/*:"
                       "Backends/RecordCases.EighteenDigitCodesReadWhole/*:VariantToText.*:DatabaseRecordsTest.*:TextSourceTest.*:"
                       "LotusSourceTest.Wk*:LongCodes.*:SourceRereadTest.AChangedSchemaIni*:SourceDigits.*:ColumnStorage.*:SourceNumbers.*:"
                       "PostgresSource.EachColumnReadsAsItHoldsItsValues")));
}
