/*
 * Checks how upsert_ini_section rewrites an options file so that one named section holds a given
 * list of key/value pairs. Each check compares the whole file text afterwards. A table of
 * before/after texts drives one parameterised test. The case name serves both as the gtest name
 * suffix and, through PrintTo, as the printed parameter. Further tests cover a missing file and
 * paths that cannot be read as files. They also call the helpers append_missing_ini_keys,
 * split_option_lines and join_option_lines directly.
 */
#include "launch/ini_section.h"

#include <gtest/gtest.h>

#include "launch/option_file.h"
#include "support/scratch.h"

namespace quorvin {
namespace {

namespace fs = std::filesystem;
using namespace quorvin::testing;

// The six pairs written into [main] in every case. The expected texts show that keys absent from a
// section are appended in this order and with this spelling.
const IniEntries kMain = {{"windowed", "1"},       {"screen_width", "1280"},
                          {"screen_height", "720"}, {"bits_per_pixel", "32"},
                          {"sound", "1"},          {"music", "1"}};

// One file text before the call and the exact text expected after it; name labels the case.
struct UpsertCase {
  const char* name;
  std::string before;
  std::string after;
};

// gtest finds this overload by argument-dependent lookup, so a failure prints only the case name
// instead of a byte dump of both strings.
void PrintTo(const UpsertCase& c, std::ostream* os) { *os << c.name; }

class UpsertMainSection : public ::testing::TestWithParam<UpsertCase> {};

// Writes the before text, upserts kMain into section "main" and requires an exact match with the
// after text, so line endings and untouched lines are checked as well as the keys.
TEST_P(UpsertMainSection, RewritesTheFileByteForByte) {
  TempDir dir;
  write_file(dir / "user.dat", GetParam().before);
  ASSERT_TRUE(upsert_ini_section(dir / "user.dat", "main", kMain).ok());
  EXPECT_EQ(read_file(dir / "user.dat"), GetParam().after);
}

// The expected body of a section that had none of the keys: kMain in order, one key=value per
// line, each ending in a line feed.
const std::string kAllMain =
    "windowed=1\nscreen_width=1280\nscreen_height=720\nbits_per_pixel=32\nsound=1\nmusic=1\n";

// The cases fix the matching rules. A header matches when its bracketed text equals the name
// ignoring case, with blanks outside the brackets allowed but not inside. A key is the text before
// the first '=', matched ignoring case and blanks, and every match is rewritten. Missing keys go
// after a section's last line, or before the next header. For [main] twice, windowed seen in the
// first is not added to the second, but keys appended to the first, like screen_width, still go to
// both. A file lacking the section gets a blank line then the section, unless the file is empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpsertMainSection,
    ::testing::Values(
        UpsertCase{"EmptyFile", "", "[main]\n" + kAllMain},
        UpsertCase{"CarriageReturnsDroppedAndFinalLineFeedAdded",
                   "[main]\r\nwindowed=0\r\nfoo=bar",
                   "[main]\nwindowed=1\nfoo=bar\nscreen_width=1280\nscreen_height=720\n"
                   "bits_per_pixel=32\nsound=1\nmusic=1\n"},
        UpsertCase{"HeaderAndKeyMatchIgnoringCaseAndIndentationIsDropped",
                   "[Main]\n  Screen_Width = 1024\n",
                   "[Main]\nscreen_width=1280\nwindowed=1\nscreen_height=720\nbits_per_pixel=32\n"
                   "sound=1\nmusic=1\n"},
        UpsertCase{"KeyOfAnotherSectionIsLeftAlone", "[other]\nwindowed=0\n[main]\nsound=0\n",
                   "[other]\nwindowed=0\n[main]\nsound=1\nwindowed=1\nscreen_width=1280\n"
                   "screen_height=720\nbits_per_pixel=32\nmusic=1\n"},
        UpsertCase{"MissingKeysGoRightBeforeTheNextHeaderAfterBlankLines",
                   "[main]\nwindowed=0\n\n; next\n[next]\nx=1\n",
                   "[main]\nwindowed=1\n\n; next\nscreen_width=1280\nscreen_height=720\n"
                   "bits_per_pixel=32\nsound=1\nmusic=1\n[next]\nx=1\n"},
        UpsertCase{"HeaderWithBlanksInsideNamesAnotherSection", "[ main ]\nwindowed=0\n",
                   "[ main ]\nwindowed=0\n\n[main]\n" + kAllMain},
        UpsertCase{"HeaderWithBlanksAroundIsTheSectionAndStaysAsItWas", "  [MAIN]\t\nsound=0\n",
                   "  [MAIN]\t\nsound=1\nwindowed=1\nscreen_width=1280\nscreen_height=720\n"
                   "bits_per_pixel=32\nmusic=1\n"},
        UpsertCase{"SectionTwiceGetsKeysMissingFromBothAfterEach",
                   "[main]\nwindowed=0\n[x]\n[main]\nsound=0\n",
                   "[main]\nwindowed=1\nscreen_width=1280\nscreen_height=720\nbits_per_pixel=32\n"
                   "sound=1\nmusic=1\n[x]\n[main]\nsound=1\nscreen_width=1280\nscreen_height=720\n"
                   "bits_per_pixel=32\nmusic=1\n"},
        UpsertCase{"KeyTwiceIsRewrittenTwice", "[main]\nsound=0\nSOUND = 0\n",
                   "[main]\nsound=1\nsound=1\nwindowed=1\nscreen_width=1280\nscreen_height=720\n"
                   "bits_per_pixel=32\nmusic=1\n"},
        UpsertCase{"KeyIsWhatComesBeforeTheFirstEquals", "[main]\nwindowed = 0 = x\n=1\nx\n",
                   "[main]\nwindowed=1\n=1\nx\nscreen_width=1280\nscreen_height=720\n"
                   "bits_per_pixel=32\nsound=1\nmusic=1\n"},
        UpsertCase{"OtherLinesAndBytesThatAreNotUtf8StayAsTheyWere",
                   "; gamma\xff\r\n[main]\nname=\xe9l\xe9\n",
                   "; gamma\xff\n[main]\nname=\xe9l\xe9\n" + kAllMain},
        UpsertCase{"FileWithoutTheSectionGetsABlankLineAndTheSectionAtTheEnd", "a=1",
                   "a=1\n\n[main]\n" + kAllMain},
        UpsertCase{"BlankLastLineOfTheSectionStaysBeforeTheNewKeys", "[main]\n\n",
                   "[main]\n\n" + kAllMain}),
    [](const ::testing::TestParamInfo<UpsertCase>& info) { return std::string(info.param.name); });

// A missing file is treated as empty, so the section is created on its own. Where the path cannot
// be read as a file, the call returns an Io error carrying the system's message text.
TEST(UpsertIniSection, CreatesAMissingFileAndFailsWhereTheFileCannotBeRead) {
  TempDir dir;
  ASSERT_TRUE(upsert_ini_section(dir / "user.dat", "main", kMain).ok());
  EXPECT_EQ(read_file(dir / "user.dat"), "[main]\n" + kAllMain);

  // A folder stands where the file should be, so the call must fail rather than create anything.
  fs::create_directories(dir / "folder.dat");
  Status folder = upsert_ini_section(dir / "folder.dat", "main", kMain);
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error().kind(), LauncherError::Kind::Io);
  EXPECT_EQ(folder.error().message(), "Is a directory (os error 21)");

  // The parent folder does not exist, which also fails instead of creating folders.
  Status no_folder = upsert_ini_section(dir / "absent/user.dat", "main", kMain);
  ASSERT_FALSE(no_folder.ok());
  EXPECT_EQ(no_folder.error().message(), "No such file or directory (os error 2)");
}

// Pair keys are lowercased before being looked up in the lowercase set. "B" is skipped because "b"
// is present, while "A" and "c" are appended in list order with their own spelling. An empty value
// still yields "c=". The final check shows nothing was added to the set.
TEST(AppendMissingIniKeys, AppendsInListOrderWhatTheLowerCaseSetLacksAndAddsNothingToIt) {
  std::vector<std::string> lines{"[s]"};
  const std::set<std::string> written{"b"};
  append_missing_ini_keys(lines, {{"A", "1"}, {"B", "2"}, {"c", ""}}, written);
  EXPECT_EQ(lines, (std::vector<std::string>{"[s]", "A=1", "c="}));
  EXPECT_EQ(written, std::set<std::string>{"b"});
}

// Lines split only at "\n", and one "\r" right before it is dropped; a "\r" elsewhere stays. A
// trailing "\n" ends the last line rather than opening an empty one, so "" gives no lines and "\n"
// one empty line. Joining puts "\n" after every line, the last included.
TEST(OptionFileLines, SplitAtLineFeedsWithTheCarriageReturnBeforeThem) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(split_option_lines(""), Lines{});
  EXPECT_EQ(split_option_lines("\n"), Lines{""});
  EXPECT_EQ(split_option_lines("a\r\nb\n"), (Lines{"a", "b"}));
  EXPECT_EQ(split_option_lines("a\r\r\nb\rc"), (Lines{"a\r", "b\rc"}));
  EXPECT_EQ(split_option_lines("\n\nx"), (Lines{"", "", "x"}));
  EXPECT_EQ(join_option_lines({"a", "", "b"}), "a\n\nb\n");
}

}  // namespace
}  // namespace quorvin
