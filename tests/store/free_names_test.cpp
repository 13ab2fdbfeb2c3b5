// The free-name search and the creation that tries again, on a sequence of
// names other than the untitled notes' (those are note_files_test.cpp's): a
// short, finite one.
#include "store_fixture.h"

#include "store/free_names.h"

#include <algorithm>

namespace store_test {
namespace {

using store_test::operator<<;

// "Draft.txt", "Draft (2).txt", "Draft (3).txt", and no more.
std::optional<std::string> draftName(int place) {
    if (place == 0) {
        return "Draft.txt";
    }
    if (place <= 2) {
        return "Draft (" + std::to_string(place + 1) + ").txt";
    }
    return std::nullopt;
}

struct FreeNameCase {
    const char* label;
    std::vector<const char*> taken;          // files there before the search
    std::vector<const char*> takenMeanwhile; // files another program makes after it
    std::optional<std::string> found;        // what the search gives
    std::optional<std::string> created;      // what the creation gives
};

class FreeNameTest : public NotesTest, public ::testing::WithParamInterface<FreeNameCase> {};

TEST_P(FreeNameTest, TakesTheFirstFreeNameOfTheSequence) {
    const FreeNameCase& c = GetParam();
    for (const char* name : c.taken) {
        writeBytes(notes() / name, "there before");
    }
    const std::optional<std::string> found = firstFreeName(storePath("notes"), draftName);
    EXPECT_EQ(found, c.found);
    if (!found) {
        return;
    }
    for (const char* name : c.takenMeanwhile) {
        writeBytes(notes() / name, "made meanwhile");
    }

    EXPECT_EQ(createUnderFreeName(storePath("notes"), draftName, *found, "draft text"), c.created);

    std::vector<std::string> expected;
    for (const std::vector<const char*>* names : {&c.taken, &c.takenMeanwhile}) {
        expected.insert(expected.end(), names->begin(), names->end());
    }
    if (c.created) {
        EXPECT_EQ(readBytes(notes() / *c.created), "draft text");
        expected.push_back(*c.created);
    }
    for (const char* name : c.taken) {
        EXPECT_EQ(readBytes(notes() / name), "there before") << name;
    }
    for (const char* name : c.takenMeanwhile) {
        EXPECT_EQ(readBytes(notes() / name), "made meanwhile") << name;
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(notes()), expected);
}

const FreeNameCase freeNameCases[] = {
    {"EmptyFolder", {}, {}, "Draft.txt", "Draft.txt"},
    {"GapIsFilled", {"Draft.txt", "Draft (3).txt"}, {}, "Draft (2).txt", "Draft (2).txt"},
    // Windows matches names without regard to case.
    {"OtherCaseTakesTheName", {"DRAFT.TXT"}, {}, "Draft (2).txt", "Draft (2).txt"},
    {"SequenceEnds",
     {"Draft.txt", "Draft (2).txt", "Draft (3).txt"},
     {},
     std::nullopt,
     std::nullopt},
    {"TakenMeanwhileGoesToTheNext", {}, {"Draft.txt"}, "Draft.txt", "Draft (2).txt"},
    {"TakenMeanwhileSkipsEveryTakenName",
     {},
     {"Draft.txt", "Draft (2).txt"},
     "Draft.txt",
     "Draft (3).txt"},
    {"TakenMeanwhileToTheSequencesEnd",
     {"Draft (3).txt"},
     {"Draft.txt", "Draft (2).txt"},
     "Draft.txt",
     std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Folders, FreeNameTest, ::testing::ValuesIn(freeNameCases), LabelName());

} // namespace
} // namespace store_test
