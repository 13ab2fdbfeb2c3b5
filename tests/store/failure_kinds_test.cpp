// The kinds of failure text as the store defines them (failureHeadings): each
// text is sorted back to its kind by its first line, whatever follows, and
// nothing else is taken for a failure. A new kind is checked here with no
// edit of this file.
#include "store_fixture.h"

#include "store/failure_texts.h"

#include <functional>

namespace store_test {
namespace {

using store_test::operator<<;

TEST(FailureKinds, EachFirstLineIsOneLineAndNoneStartsAnother) {
    for (const FailureHeading& heading : failureHeadings) {
        SCOPED_TRACE(heading.firstLine);
        ASSERT_FALSE(heading.firstLine.empty());
        EXPECT_EQ(heading.firstLine.find('\n'), heading.firstLine.size() - 1);
        for (const FailureHeading& other : failureHeadings) {
            if (&other != &heading) {
                EXPECT_NE(other.firstLine.substr(0, heading.firstLine.size()), heading.firstLine);
                EXPECT_NE(other.kind, heading.kind);
            }
        }
    }
}

TEST(FailureKinds, ATextIsSortedByItsFirstLineWhateverFollows) {
    const FsStatus status = fsFailureText(FsStep::write, "Access is denied.");
    for (const FailureHeading& heading : failureHeadings) {
        SCOPED_TRACE(heading.firstLine);
        for (const std::string& rest : {std::string(), describeFailure(status, "C:\\n.md"),
                                        std::string("Could not save file:\n")}) {
            EXPECT_EQ(failureKindOf(std::string(heading.firstLine) + rest), heading.kind);
        }
    }
}

struct ShownText {
    const char* label;
    std::function<std::string()> text;
    std::optional<FailureKind> kind;
};

const FsStatus denied = fsFailureText(FsStep::open, "Access is denied.");

// The store's own texts sort to the kind they are; the program's other texts
// and a first line cut short are no failure at all.
const ShownText shownTexts[] = {
    {"Read", [] { return readFailureText(denied, "C:\\a.md"); }, FailureKind::open},
    {"Write", [] { return writeFailureText(denied, "C:\\a.md"); }, FailureKind::save},
    {"Delete", [] { return deleteFailureText(denied, "C:\\a.md"); }, FailureKind::remove},
    {"ReadOutOfMemory", [] { return outOfMemoryReadText("C:\\a.md"); }, FailureKind::open},
    {"WriteOutOfMemory", [] { return outOfMemoryWriteText("C:\\a.md"); }, FailureKind::save},
    {"OpenPathTooLong", [] { return pathTooLongText(DialogPurpose::open); }, FailureKind::open},
    {"SavePathTooLong", [] { return pathTooLongText(DialogPurpose::save); }, FailureKind::save},
    {"SavePrompt", [] { return std::string("Save changes to \"a.md\"?"); }, std::nullopt},
    {"FirstLineWithoutItsBreak", [] { return std::string("Could not save file:"); }, std::nullopt},
    {"Empty", [] { return std::string(); }, std::nullopt},
};

class ShownTextTest : public ::testing::TestWithParam<ShownText> {};

TEST_P(ShownTextTest, IsSortedToItsKind) {
    EXPECT_EQ(failureKindOf(GetParam().text()), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(Texts, ShownTextTest, ::testing::ValuesIn(shownTexts), LabelName());

} // namespace
} // namespace store_test
