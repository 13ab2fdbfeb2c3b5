/*
 * Checks by literal examples how path parts are joined, how the last element is taken and how the
 * extended form is made readable, for Windows and slash-separated paths.
 */
#include "text/paths.h"

#include <gtest/gtest.h>

namespace {

TEST(JoinPath, JoinsWithBackslashAndCleans) {
    EXPECT_EQ(joinPath({"C:\\Users\\ann", "Documents", "Vintrel Notes"}),
              "C:\\Users\\ann\\Documents\\Vintrel Notes");
    EXPECT_EQ(joinPath({"C:\\Users\\ann\\", "Documents"}), "C:\\Users\\ann\\Documents");
    // An empty part adds no separator, so the result stays relative.
    EXPECT_EQ(joinPath({"", "Documents", "Vintrel Notes"}), "Documents\\Vintrel Notes");
    // A root already ends in its backslash, and no second one is added.
    EXPECT_EQ(joinPath({"C:\\", "x.md"}), "C:\\x.md");
    EXPECT_EQ(joinPath({"C:\\"}), "C:\\");
    EXPECT_EQ(joinPath({"\\\\server\\share\\", "x.md"}), "\\\\server\\share\\x.md");
    EXPECT_EQ(joinPath({"/tmp//home/", "Documents"}), "/tmp/home/Documents");
}

TEST(BaseName, IsTheLastElement) {
    EXPECT_EQ(baseName("C:\\Users\\ann\\Welcome.md"), "Welcome.md");
    EXPECT_EQ(baseName("/tmp/x/plan.txt"), "plan.txt");
    EXPECT_EQ(baseName("Welcome.md"), "Welcome.md");
    EXPECT_EQ(baseName("C:\\dir\\"), "");
}

TEST(ReadablePath, DropsTheExtendedLengthPrefixOnly) {
    EXPECT_EQ(readablePath("\\\\?\\C:\\Users\\ann\\plan.md.bak"), "C:\\Users\\ann\\plan.md.bak");
    EXPECT_EQ(readablePath("\\\\?\\UNC\\server\\share\\plan.md"), "\\\\server\\share\\plan.md");
    EXPECT_EQ(readablePath("C:\\plan.md"), "C:\\plan.md");
    EXPECT_EQ(readablePath("\\\\server\\share\\plan.md"), "\\\\server\\share\\plan.md");
    EXPECT_EQ(readablePath("/tmp/plan.md"), "/tmp/plan.md");
}

} // namespace
