/*
 * Checks the text a recent-files list shows for a path, given a working folder, from the bare file
 * name to a path with its middle folders elided.
 */
#include <gtest/gtest.h>

#include "app/core/RecentFileList.h"

TEST(RecentFileList, DisplayNamesShortenLongPaths)
{
    const struct {
        const char* path;
        const char* shown;
    } cases[] = {
        { "/work/labels/crate.labz", "crate.labz" }, // in the working folder
        { "/home/op/crate.labz", "/home/op/crate.labz" },
        { "/home/operator/labels/food/dairy/crate.labz", "/.../food/dairy/crate.labz" },
        { "/home/op/labels/an-extremely-long-label-name.labz", "an-extremely-long-label-name.labz" },
    };
    for (const auto& c : cases) {
        // A fresh list for each case keeps index 0 on the path just added.
        CRecentFileList list;
        list.Add(QString::fromLatin1(c.path));
        const QString shown = list.GetDisplayName(0, QStringLiteral("/work/labels"));
        EXPECT_EQ(shown, QString::fromLatin1(c.shown)) << c.path;
    }
    // Index 0 of an empty list has no entry and must give an empty string; the folder argument is
    // optional.
    EXPECT_TRUE(CRecentFileList {}.GetDisplayName(0).isEmpty());
}
