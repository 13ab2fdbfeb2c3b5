// The save's one rule (store/save.cpp) through the POSIX stand-in: a note a
// new file can be in everything but its text (one name; owner, group, mode
// and extended attributes that the new file reads back with) is renamed
// over; any other is written in place, after its old text is stored in a
// kept copy beside it that goes once the new text is stored. Either way the
// note keeps its names, owner, group, mode and extended attributes.
#include "save_observer_posix.h"

#include "store/note_files.h"
#include "store/notes_folder.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/xattr.h>
#include <utility>
#include <vector>

namespace store_test {
namespace {

using store_test::operator<<; // shows a case of a table by its label

// ---- A second name: in place, both names hold the new text ----------------------------

struct SecondNameCase {
    const char* label;
    bool outside;       // the second name is in a folder beside the notes folder
    bool throughSecond; // the save goes through the second name
    const char* before;
    const char* text;
};

class SaveOfANoteWithASecondName : public SaveRuleTest,
                                   public ::testing::WithParamInterface<SecondNameCase> {};

TEST_P(SaveOfANoteWithASecondName, WritesItInPlaceSoBothNamesHoldTheNewText) {
    const SecondNameCase& c = GetParam();
    const fs::path elsewhere = root / "elsewhere";
    fs::create_directories(elsewhere);
    const fs::path note = notes() / "note.md";
    const fs::path second = (c.outside ? elsewhere : notes()) / "other.md";
    writeBytes(note, c.before);
    fs::create_hard_link(note, second);
    const ino_t inode = factsOf(note).inode;
    const std::string savedPath = !c.throughSecond ? notePath("note.md")
                                  : c.outside      ? pathText(second)
                                                   : notePath("other.md");
    const std::string savedName = c.throughSecond ? "other.md" : "note.md";

    RemovalRecord removals;
    FolderWatch notesWatch(notes());
    FolderWatch elsewhereWatch(elsewhere);
    const WriteOutcome outcome = writeNote(savedPath, c.text);

    ASSERT_TRUE(outcome.ok) << outcome.failureText;
    EXPECT_EQ(readBytes(note), c.text);
    EXPECT_EQ(readBytes(second), c.text);
    EXPECT_EQ(factsOf(note).inode, inode);
    EXPECT_EQ(factsOf(second).inode, inode);
    EXPECT_EQ(factsOf(note).links, 2u);
    // The old text was kept beside the name saved through, and is gone.
    const bool keptElsewhere = c.throughSecond && c.outside;
    EXPECT_EQ(keptElsewhere ? elsewhereWatch.made() : notesWatch.made(), Names{savedName + ".bak"});
    EXPECT_EQ(keptElsewhere ? notesWatch.made() : elsewhereWatch.made(), Names{});
    const std::vector<RemovedFile> removed = removals.removed();
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].path, (keptElsewhere ? elsewhere : notes()) / (savedName + ".bak"));
    EXPECT_EQ(removed[0].bytes, c.before);
    const Names inNotes = c.outside ? Names{"note.md"} : Names{"note.md", "other.md"};
    EXPECT_EQ(namesIn(notes()), inNotes);
    EXPECT_EQ(namesIn(elsewhere), c.outside ? Names{"other.md"} : Names{});
}

const SecondNameCase secondNameCases[] = {
    {"InTheNotesFolder", false, false, "old text\n", "new text\n"},
    {"OutsideTheNotesFolder", true, false, "old text\n", "new text\n"},
    {"SavedThroughTheSecondName", false, true, "old text\n", "new text\n"},
    {"SavedThroughTheNameOutside", true, true, "old text\n", "new text\n"},
    {"LongerText", true, false, "old\n", "a new text a good deal longer than the old one\n"},
    {"ShorterText", false, false, "an old text a good deal longer than the new one\n", "new\n"},
    {"Emptied", true, false, "old text\n", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, SaveOfANoteWithASecondName, ::testing::ValuesIn(secondNameCases),
                         LabelName());

TEST_F(SaveRuleTest, SaveThroughASymbolicLinkToANoteWithASecondNameWritesTheTargetInPlace) {
    const fs::path elsewhere = root / "elsewhere";
    fs::create_directories(elsewhere);
    writeBytes(elsewhere / "real.md", "old text\n");
    fs::create_hard_link(elsewhere / "real.md", elsewhere / "other.md");
    fs::create_symlink("../elsewhere/real.md", notes() / "link.md");
    const ino_t inode = factsOf(elsewhere / "real.md").inode;

    FolderWatch elsewhereWatch(elsewhere);
    const WriteOutcome outcome = writeNote(notePath("link.md"), "new text\n");

    ASSERT_TRUE(outcome.ok) << outcome.failureText;
    EXPECT_TRUE(fs::is_symlink(notes() / "link.md"));
    EXPECT_EQ(readBytes(elsewhere / "real.md"), "new text\n");
    EXPECT_EQ(readBytes(elsewhere / "other.md"), "new text\n");
    EXPECT_EQ(factsOf(elsewhere / "real.md").inode, inode);
    EXPECT_EQ(factsOf(elsewhere / "real.md").links, 2u);
    EXPECT_EQ(elsewhereWatch.made(), Names{"real.md.bak"});
    EXPECT_EQ(namesIn(elsewhere), (Names{"other.md", "real.md"}));
    EXPECT_EQ(namesIn(notes()), Names{"link.md"});
}

// ---- Owner, group and mode: kept either way --------------------------------------------

struct NatureCase {
    const char* label;
    mode_t mode;
    uid_t uid;
    gid_t gid;
    bool secondName;
    Way way;
};

class SaveKeepsTheNotesOwnerAndMode : public SaveRuleTest,
                                      public ::testing::WithParamInterface<NatureCase> {};

TEST_P(SaveKeepsTheNotesOwnerAndMode, RenamesALoneNoteAndWritesALinkedOneInPlace) {
    const NatureCase& c = GetParam();
    const fs::path note = notes() / "note.md";
    writeBytes(note, "old text\n");
    if (c.secondName) {
        fs::create_directories(root / "elsewhere");
        fs::create_hard_link(note, root / "elsewhere" / "other.md");
    }
    ASSERT_TRUE(chowned(note, c.uid, c.gid));
    ASSERT_TRUE(chmodded(note, c.mode)); // after chown, which clears the set-group-id bit
    const Facts before = factsOf(note);
    ASSERT_EQ(before.mode, c.mode);

    RemovalRecord removals;
    FolderWatch watch(notes());
    const WriteOutcome outcome = writeNote(notePath("note.md"), "new text\n");

    ASSERT_TRUE(outcome.ok) << outcome.failureText;
    const Facts after = factsOf(note);
    EXPECT_EQ(readBytes(note), "new text\n");
    EXPECT_EQ(after.uid, c.uid);
    EXPECT_EQ(after.gid, c.gid);
    EXPECT_EQ(after.mode, c.mode) << std::oct << after.mode;
    EXPECT_EQ(after.links, c.secondName ? 2u : 1u);
    expectWay(c.way, before.inode, note);
    const std::vector<RemovedFile> removed = removals.removed();
    if (c.way == Way::renamed) {
        EXPECT_EQ(watch.made(), Names{".~vn<hex>.tmp"});
        EXPECT_TRUE(removed.empty());
    } else {
        EXPECT_EQ(watch.made(), Names{"note.md.bak"});
        // The kept copy held the old text whole, as privately as the note.
        ASSERT_EQ(removed.size(), 1u);
        EXPECT_EQ(removed[0].path, notes() / "note.md.bak");
        EXPECT_EQ(removed[0].bytes, "old text\n");
        EXPECT_EQ(removed[0].mode, c.mode) << std::oct << removed[0].mode;
    }
    EXPECT_EQ(namesIn(notes()), Names{"note.md"});
}

const NatureCase natureCases[] = {
    {"PlainRenamed", 0644, 0, 0, false, Way::renamed},
    {"PrivateRenamed", 0600, 0, 0, false, Way::renamed},
    {"GroupReadableRenamed", 0640, 0, 0, false, Way::renamed},
    {"AnotherOwnerRenamed", 0640, someUser, someGroup, false, Way::renamed},
    {"AnotherOwnerAndGroupRenamed", 0600, someUser, 5678, false, Way::renamed},
    {"SetGroupIdOfAnotherGroupRenamed", 02750, someUser, someGroup, false, Way::renamed},
    {"PrivateInPlace", 0600, 0, 0, true, Way::inPlace},
    {"AnotherOwnerInPlace", 0640, someUser, someGroup, true, Way::inPlace},
};

INSTANTIATE_TEST_SUITE_P(Cases, SaveKeepsTheNotesOwnerAndMode, ::testing::ValuesIn(natureCases),
                         LabelName());

// A user who is not root cannot give a new file a group they are not in: a
// note of such a group cannot be renamed over, and is written in place.
struct OtherUserCase {
    const char* label;
    gid_t noteGroup;
    mode_t mode;
    const char* attribute; // an extended attribute root gives the note, or nullptr
    Way way;
    Names made;
};

class SaveByAUserWhoIsNotRoot : public SaveRuleTest,
                                public ::testing::WithParamInterface<OtherUserCase> {};

TEST_P(SaveByAUserWhoIsNotRoot, RenamesOnlyWhatTheNewFileCanBeGiven) {
    const OtherUserCase& c = GetParam();
    const fs::path note = notes() / "note.md";
    writeBytes(note, "old text\n");
    ASSERT_TRUE(chowned(notes(), someUser, someGroup));
    ASSERT_TRUE(chowned(temporary(), someUser, someGroup));
    ASSERT_TRUE(chowned(note, someUser, c.noteGroup));
    ASSERT_TRUE(chmodded(note, c.mode));
    if (c.attribute != nullptr && setxattr(note.c_str(), c.attribute, "root's", 6, 0) != 0) {
        GTEST_SKIP() << "the test folder's file system refuses " << c.attribute << ": "
                     << std::strerror(errno);
    }
    const Attributes attributes = attributesOf(note);
    const Facts before = factsOf(note);

    RemovalRecord removals;
    ASSERT_NE(removals.shared(), nullptr);
    FolderWatch watch(notes());
    const int exitCode = saveAsSomeUser(notePath("note.md"), "new text\n", *removals.shared());
    if (exitCode == couldNotBecomeTheUser) {
        GTEST_SKIP() << "the test could not become user " << someUser;
    }

    EXPECT_EQ(exitCode, 0) << removals.shared()->childFailureText;
    const Facts after = factsOf(note);
    EXPECT_EQ(readBytes(note), "new text\n");
    EXPECT_EQ(after.uid, someUser);
    EXPECT_EQ(after.gid, c.noteGroup);
    EXPECT_EQ(after.mode, c.mode) << std::oct << after.mode;
    EXPECT_EQ(attributesOf(note), attributes);
    expectWay(c.way, before.inode, note);
    EXPECT_EQ(namesIn(notes()), Names{"note.md"});
    EXPECT_EQ(namesIn(temporary()), Names{});
    EXPECT_EQ(watch.made(), c.made);
    const std::vector<RemovedFile> removed = removals.removed();
    if (c.way == Way::inPlace) {
        // The temporary file went before a byte of text was in it; then the
        // kept copy held the old text.
        ASSERT_EQ(removed.size(), 2u);
        EXPECT_EQ(shapeOf(removed[0].path.filename().string()), ".~vn<hex>.tmp");
        EXPECT_EQ(removed[0].bytes, "");
        EXPECT_EQ(removed[1].path, notes() / "note.md.bak");
        EXPECT_EQ(removed[1].bytes, "old text\n");
        // The copy has the note's mode, less what the note's group may do
        // when the copy could not be given that group.
        const mode_t copyMode = removed[1].gid == c.noteGroup ? c.mode : c.mode & ~mode_t{070};
        EXPECT_EQ(removed[1].mode, copyMode) << std::oct << removed[1].mode;
    } else {
        EXPECT_TRUE(removed.empty());
    }
}

const OtherUserCase otherUserCases[] = {
    {"OwnGroupRenamed", someGroup, 0640, nullptr, Way::renamed, {".~vn<hex>.tmp"}},
    {"ForeignGroupInPlace", 0, 0600, nullptr, Way::inPlace, {".~vn<hex>.tmp", "note.md.bak"}},
    {"ForeignGroupReadableInPlace",
     0,
     0640,
     nullptr,
     Way::inPlace,
     {".~vn<hex>.tmp", "note.md.bak"}},
    // Only root may set a security.* attribute: the user can read it, but
    // cannot give it to a new file.
    {"SecurityAttributeInPlace",
     someGroup,
     0640,
     "security.vn",
     Way::inPlace,
     {".~vn<hex>.tmp", "note.md.bak"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, SaveByAUserWhoIsNotRoot, ::testing::ValuesIn(otherUserCases),
                         LabelName());

// The kept copy is "as private as the note": the saver's group, which the
// copy is made in, may read it only where the note lets others read.
TEST_F(SaveRuleTest, KeptCopyOfANoteOfAnotherGroupIsNotOpenToTheSaversGroup) {
    const fs::path note = notes() / "note.md";
    writeBytes(note, "old text only group 0 may read\n");
    ASSERT_TRUE(chowned(notes(), someUser, someGroup));
    ASSERT_TRUE(chowned(temporary(), someUser, someGroup));
    ASSERT_TRUE(chowned(note, someUser, 0));
    ASSERT_TRUE(chmodded(note, 0640));

    RemovalRecord removals;
    ASSERT_NE(removals.shared(), nullptr);
    const int exitCode = saveAsSomeUser(notePath("note.md"), "new text\n", *removals.shared());
    if (exitCode == couldNotBecomeTheUser) {
        GTEST_SKIP() << "the test could not become user " << someUser;
    }

    EXPECT_EQ(exitCode, 0) << removals.shared()->childFailureText;
    const std::vector<RemovedFile> removed = removals.removed();
    ASSERT_FALSE(removed.empty());
    const RemovedFile& copy = removed.back();
    ASSERT_EQ(copy.path, notes() / "note.md.bak");
    EXPECT_TRUE(copy.gid == 0 || (copy.mode & 070) == 0)
        << "the kept copy (group " << copy.gid << ", mode " << std::oct << copy.mode
        << ") let group " << std::dec << copy.gid
        << " read the old text, which the note (group 0, mode 640) does not";
}

// ---- Extended attributes --------------------------------------------------------------

// A POSIX ACL (system.posix_acl_access) that lets one more user or group
// (`tag` 0x02 or 0x08, `id`) read and write.
std::string accessControlList(std::uint32_t tag, std::uint32_t id) {
    std::string value;
    const auto put = [&value](std::uint32_t number, int bytes) {
        for (int i = 0; i < bytes; ++i, number >>= 8) {
            value.push_back(static_cast<char>(number & 0xFF));
        }
    };
    constexpr std::uint32_t undefinedId = 0xFFFFFFFF;
    put(2, 4); // version
    const std::uint32_t userId = tag == 0x02 ? id : 0;
    const std::uint32_t groupId = tag == 0x08 ? id : 0;
    const std::uint32_t entries[][3] = {{0x01, 6, undefinedId}, // the owner
                                        {0x02, 6, userId},      // a named user
                                        {0x04, 4, undefinedId}, // the group
                                        {0x08, 6, groupId},     // a named group
                                        {0x10, 6, undefinedId}, // the mask
                                        {0x20, 0, undefinedId}};
    for (const auto& [entryTag, permissions, entryId] : entries) {
        if ((entryTag == 0x02 || entryTag == 0x08) && entryTag != tag) {
            continue;
        }
        put(entryTag, 2);
        put(permissions, 2);
        put(entryId, 4);
    }
    return value;
}

struct AttributeCase {
    const char* label;
    std::vector<std::pair<std::string, std::string>> attributes;
    bool secondName;
    Way way;
};

class SaveKeepsExtendedAttributes : public SaveRuleTest,
                                    public ::testing::WithParamInterface<AttributeCase> {};

TEST_P(SaveKeepsExtendedAttributes, EveryAttributeIsThereWithItsValueAfterASave) {
    const AttributeCase& c = GetParam();
    const fs::path note = notes() / "note.md";
    writeBytes(note, "old text\n");
    if (setxattr(note.c_str(), "user.vn.probe", "1", 1, 0) != 0) {
        GTEST_SKIP() << "the test folder's file system takes no user.* attributes: "
                     << std::strerror(errno);
    }
    ASSERT_EQ(removexattr(note.c_str(), "user.vn.probe"), 0);
    if (c.secondName) {
        fs::create_directories(root / "elsewhere");
        fs::create_hard_link(note, root / "elsewhere" / "other.md");
    }
    for (const auto& [name, value] : c.attributes) {
        if (setxattr(note.c_str(), name.c_str(), value.data(), value.size(), 0) != 0) {
            GTEST_SKIP() << "the test folder's file system refuses " << name << ": "
                         << std::strerror(errno);
        }
    }
    const Attributes attributes = attributesOf(note);
    for (const auto& [name, value] : c.attributes) {
        ASSERT_TRUE(attributes.contains(name)) << name;
    }
    const Facts before = factsOf(note);

    const WriteOutcome outcome = writeNote(notePath("note.md"), "new text\n");

    ASSERT_TRUE(outcome.ok) << outcome.failureText;
    EXPECT_EQ(readBytes(note), "new text\n");
    EXPECT_EQ(attributesOf(note), attributes);
    EXPECT_EQ(factsOf(note).mode, before.mode) << std::oct << factsOf(note).mode;
    expectWay(c.way, before.inode, note);
    EXPECT_EQ(namesIn(notes()), Names{"note.md"});
    EXPECT_EQ(namesIn(temporary()), Names{});
}

const AttributeCase attributeCases[] = {
    {"OneRenamed", {{"user.vn.colour", "blue"}}, false, Way::renamed},
    {"SeveralRenamed",
     {{"user.vn.colour", "blue"}, {"user.vn.empty", ""}, {"user.vn.tag", "draft"}},
     false,
     Way::renamed},
    {"SeveralInPlace", {{"user.vn.colour", "blue"}, {"user.vn.tag", "draft"}}, true, Way::inPlace},
    {"BinaryValueRenamed", {{"user.vn.blob", std::string("\0\1\xfe\xff", 4)}}, false, Way::renamed},
    {"AccessControlListRenamed",
     {{"system.posix_acl_access", accessControlList(0x02, someUser)}},
     false,
     Way::renamed},
    // Group 10 is "wheel" on many systems; its id is a line break's byte.
    {"AccessControlListForGroup10",
     {{"system.posix_acl_access", accessControlList(0x08, 10)}},
     false,
     Way::either},
    // Values and names with the characters the stand-in's comparison
    // separates attributes by.
    {"ValueWithALineBreak", {{"user.vn.lines", "one\ntwo"}}, false, Way::either},
    {"ValueThatReadsAsTwoAttributes", {{"user.vn.a", "1\nuser.vn.b=2"}}, false, Way::either},
    {"NameWithAnEqualsSign", {{"user.vn.a=b", "c"}}, false, Way::either},
};

INSTANTIATE_TEST_SUITE_P(Cases, SaveKeepsExtendedAttributes, ::testing::ValuesIn(attributeCases),
                         LabelName());

} // namespace
} // namespace store_test
