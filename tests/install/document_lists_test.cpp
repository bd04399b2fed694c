// The chip and part lists of the manual pages and the README: drawn from the
// program's tables, complete, and kept in step with them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "adapter/chip_table.h"
#include "eeprom/part_table.h"
#include "table_lists.h"

namespace {

// Checks that the lists generated from the chip and part tables hold the right rows, and that they
// reach the README and the manual pages unchanged. Markdown lists go through MarkdownRows and are
// compared with the tables; the man lists are checked against the Markdown row count.
// SpliceManLists and RewriteMarkdownLists, which insert the lists, are tried on small texts, some
// of which they must refuse and leave untouched. The last tests read the real README and the built
// pages, found through TXPROM_README and TXPROM_MAN_DIR.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // EXPECT, because ASSERT works only in functions that return void. After a failed open the
  // function goes on and returns an empty text.
  EXPECT_TRUE(in) << "cannot open " << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A final newline does not add an empty line: "a\nb\n" gives two lines. The row counts below
// depend on that.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The data rows of a Markdown table: every line after the separator row.
std::vector<std::string> MarkdownRows(const std::string& table) {
  std::vector<std::string> lines = Lines(table);
  EXPECT_GE(lines.size(), 2u);
  // The expectation above records a failure but does not stop, and begin() + 2 would pass the end
  // of a shorter list.
  if (lines.size() < 2) return {};
  // rfind with position 0 tries only the start of the string, so a result of 0 means "begins
  // with". The same idiom is used further down.
  EXPECT_EQ(lines[1].rfind("|---", 0), 0u) << lines[1];
  return {lines.begin() + 2, lines.end()};
}

// Matches the whole row, so a difference in one column is enough to miss.
bool Contains(const std::vector<std::string>& rows, const std::string& row) {
  for (const std::string& r : rows)
    if (r == row) return true;
  return false;
}

// The bars around the cell keep a short name from matching inside a longer one: "| NV3 |" is not
// found in "| NV3x |".
bool MentionsCell(const std::vector<std::string>& rows, const std::string& cell) {
  for (const std::string& r : rows)
    if (r.find("| " + cell + " |") != std::string::npos) return true;
  return false;
}

TEST(ChipList, HoldsTheSupportedChipsInTableOrder) {
  std::vector<std::string> rows = MarkdownRows(ChipList(MarkdownFormat));
  std::vector<std::string> names;
  for (const ChipEntry& chip : SupportedChipTable) {
    // Collected in table order, so the comparison by index below checks the order as well as the
    // names.
    if (chip.supported) names.push_back(chip.name);
  }
  // Must stop the test on a mismatch, since the loop uses one index for both lists.
  ASSERT_EQ(rows.size(), names.size());
  for (std::size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(rows[i].rfind("| " + names[i] + " | ", 0), 0u) << rows[i];
  // The loop above checks names only; these rows pin the ID column too, padded to four hex digits,
  // as in 002Ch.
  EXPECT_TRUE(Contains(rows, "| TNT | 0020h |"));
  EXPECT_TRUE(Contains(rows, "| Vanta | 002Ch |"));
  EXPECT_TRUE(Contains(rows, "| NV20 (203h) | 0203h |"));
}

TEST(ChipList, LeavesOutTheRowsDetectionNeverFinds) {
  std::vector<std::string> rows = MarkdownRows(ChipList(MarkdownFormat));
  // Searches by name alone, since a row that should be absent has no expected ID to compare with.
  for (const char* name : {"Overridden", "NV0", "NV3", "TNT2(Unk)", "Vanta(unk)", "TNT2 Aladdin"})
    EXPECT_FALSE(MentionsCell(rows, name)) << name;
}

struct PartRowCase {
  // The complete row with its bars and spaces, since Contains compares it to the character.
  const char* row;  // as the README shows it
};

class PartListRows : public ::testing::TestWithParam<PartRowCase> {};

TEST_P(PartListRows, ShowsThePartAsTheTableDescribesIt) {
  EXPECT_TRUE(Contains(MarkdownRows(PartList(MarkdownFormat)), GetParam().row))
      << PartList(MarkdownFormat);
}

INSTANTIATE_TEST_SUITE_P(
    Parts, PartListRows,
    ::testing::Values(
        // page parts of SST and Atmel erase as they write
        PartRowCase{"| SST | 29EE512 | BF:5D | 5.0 | 64Kx8 | in 128-byte pages | no |"},
        PartRowCase{"| Atmel | 29LV/BV010A | 1F:35 | 3.0 | 128Kx8 | in 128-byte pages | no |"},
        // every byte part is erased first
        PartRowCase{"| SST | 39SF010 | BF:B5 | 5.0 | 128Kx8 | byte by byte | yes |"},
        PartRowCase{"| Atmel | 49F512 | 1F:03 | 5.0,3.0,2.7 | 64Kx8 | byte by byte | yes |"},
        // the supply column carries the unit, so "2.7v" loses its letter
        PartRowCase{"| AMD | 29LV010 | 01:6E | 2.7 | 128Kx8 | byte by byte | yes |"},
        // the one page part that is erased first
        PartRowCase{"| WBond | W29EE512 | DA:C8 | 5.0 | 64Kx8 | in 128-byte pages | yes |"}));

TEST(PartList, HoldsEverySupportedPartInTableOrderAndNoOtherRow) {
  std::vector<std::string> rows = MarkdownRows(PartList(MarkdownFormat));
  std::vector<std::string> names;
  for (const EepromPart& part : EepromPartTable) {
    if (part.kind == PartSupported) names.push_back(part.partName);
  }
  ASSERT_EQ(rows.size(), names.size());
  // The part name is the second column, after the maker, so the row is searched instead of matched
  // at its start.
  for (std::size_t i = 0; i < rows.size(); ++i)
    EXPECT_NE(rows[i].find("| " + names[i] + " |"), std::string::npos) << rows[i];
  EXPECT_FALSE(MentionsCell(rows, "Unknown"));
  EXPECT_FALSE(MentionsCell(rows, "Overridden"));
}

TEST(ManLists, AreTablesWithTheSameRowsAsTheReadme) {
  struct Case {
    std::string man;
    std::size_t markdownRows;
  };
  for (const Case& c : {Case{ChipList(ManFormat), MarkdownRows(ChipList(MarkdownFormat)).size()},
                        Case{PartList(ManFormat), MarkdownRows(PartList(MarkdownFormat)).size()}}) {
    std::vector<std::string> lines = Lines(c.man);
    // lines[5] and the first and last line are read below, so a shorter list must end the test
    // here.
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines.front(), ".TS");
    EXPECT_EQ(lines.back(), ".TE");
    // .TS, options, two format lines, heading, rule, the rows, .TE
    EXPECT_EQ(lines[5], "_");
    // Seven lines are not rows: the six before the first row and the closing .TE. A list of 10
    // rows has 17 lines.
    EXPECT_EQ(lines.size() - 7, c.markdownRows) << c.man;
  }
  EXPECT_NE(ChipList(ManFormat).find("GeForce2 MX\t0110h\n"), std::string::npos);
  // Tabs separate the cells of the man table, and its wording is shorter: "byte" where the
  // Markdown row has "byte by byte".
  EXPECT_NE(PartList(ManFormat).find("SST\t39SF010\tBF:B5\t5.0\t128Kx8\tbyte\tyes\n"),
            std::string::npos);
}

// A line that begins with a dot or an apostrophe is a request to roff, so a zero-width \& goes in
// front of it. A backslash begins an escape and becomes \e. A dot inside the text, as in x.y,
// needs nothing.
TEST(ManText, KeepsRoffFromReadingTextAsCommands) {
  struct Case {
    const char* text;
    const char* roff;
  };
  for (const Case& c :
       {Case{"29LE/VE512", "29LE/VE512"}, Case{"a\\b", "a\\eb"}, Case{".TE", "\\&.TE"},
        Case{"'br", "\\&'br"}, Case{"x.y", "x.y"}, Case{"", ""}})
    EXPECT_EQ(ManText(c.text), c.roff) << c.text;
}

TEST(SpliceManLists, ReplacesEachPlaceholderLineWithItsList) {
  std::string page =
      std::string(".SH A\n") + ManChipPlaceholder + "\n.SH B\n" + ManPartPlaceholder + "\n.SH C\n";
  std::string error;
  ASSERT_TRUE(SpliceManLists(page, error)) << error;
  // The list replaces the placeholder's line together with its newline and brings its own, so none
  // is added after it here.
  EXPECT_EQ(page, ".SH A\n" + ChipList(ManFormat) + ".SH B\n" + PartList(ManFormat) + ".SH C\n");
}

TEST(SpliceManLists, RefusesAPageThatLacksAPlaceholder) {
  struct Case {
    std::string page;
    const char* missing;
  };
  const std::string chip = ManChipPlaceholder;
  const std::string part = ManPartPlaceholder;
  for (const Case& c :
       {Case{chip + "\n", ManPartPlaceholder}, Case{part + "\n", ManChipPlaceholder},
        // a placeholder must stand alone on its line
        Case{chip + " here\n" + part + "\n", ManChipPlaceholder}}) {
    std::string page = c.page;
    std::string error;
    EXPECT_FALSE(SpliceManLists(page, error)) << c.page;
    // Each case holds one placeholder that is valid. Replacing it before noticing that the other
    // is missing would leave a half-filled page.
    EXPECT_EQ(page, c.page);
    EXPECT_NE(error.find(c.missing), std::string::npos) << error;
  }
}

// The body must be empty or end in a newline, because none is added before the end marker: "x\n"
// between b and e gives "b\nx\ne\n".
std::string Block(const char* begin, const std::string& body, const char* end) {
  return std::string(begin) + "\n" + body + end + "\n";
}

TEST(RewriteMarkdownLists, ReplacesStaleBlocksAndNothingElse) {
  // One block holds an outdated row and the other is empty; both must be filled, and the text
  // before, between and after them must survive.
  std::string text = "# Title\n\n" +
                     Block(MarkdownChipBegin, "| old | 0000h |\n", MarkdownChipEnd) +
                     "\nBetween.\n" + Block(MarkdownPartBegin, "", MarkdownPartEnd) + "After.\n";
  std::string error;
  ASSERT_TRUE(RewriteMarkdownLists(text, error)) << error;
  EXPECT_EQ(text,
            "# Title\n\n" + Block(MarkdownChipBegin, ChipList(MarkdownFormat), MarkdownChipEnd) +
                "\nBetween.\n" +
                Block(MarkdownPartBegin, PartList(MarkdownFormat), MarkdownPartEnd) + "After.\n");
  // A second rewrite finds nothing to change.
  std::string again = text;
  ASSERT_TRUE(RewriteMarkdownLists(again, error)) << error;
  // The README test below depends on this: it takes an unchanged text as the sign that the lists
  // are current.
  EXPECT_EQ(again, text);
}

TEST(RewriteMarkdownLists, RefusesMissingOrMisplacedMarkers) {
  const std::string chips = Block(MarkdownChipBegin, "", MarkdownChipEnd);
  const std::string parts = Block(MarkdownPartBegin, "", MarkdownPartEnd);
  struct Case {
    std::string text;
    // The marker the error must name. A begin marker with no end marker after it is reported by
    // the end marker.
    const char* named;
  };
  for (const Case& c : {
           Case{parts, MarkdownChipBegin},
           Case{chips, MarkdownPartBegin},
           Case{std::string(MarkdownChipBegin) + "\n" + parts, MarkdownChipEnd},
           // the end marker before the begin marker does not close the block
           Case{std::string(MarkdownChipEnd) + "\n" + MarkdownChipBegin + "\n" + parts,
                MarkdownChipEnd},
           // a marker quoted inside a line is not a marker
           Case{"see `" + std::string(MarkdownChipBegin) + "`\n" + MarkdownChipEnd + "\n" + parts,
                MarkdownChipBegin},
       }) {
    std::string text = c.text;
    std::string error;
    EXPECT_FALSE(RewriteMarkdownLists(text, error)) << c.text;
    EXPECT_EQ(text, c.text);
    EXPECT_NE(error.find(c.named), std::string::npos) << error;
  }
}

// The README cannot be generated at build time; this keeps its copy honest.
// `cmake --build <build> --target readme-lists` rewrites it.
TEST(Readme, ListsMatchTheProgramsTables) {
  const std::string readme = ReadText(TXPROM_README);
  // The rewrite works on a copy in memory, so the test reports a stale README without changing it.
  std::string rewritten = readme;
  std::string error;
  ASSERT_TRUE(RewriteMarkdownLists(rewritten, error)) << error;
  EXPECT_EQ(readme, rewritten) << "README.md's lists are stale: build the readme-lists target";
}

class BuiltManPage : public ::testing::TestWithParam<const char*> {};

TEST_P(BuiltManPage, HoldsBothListsAndNoPlaceholder) {
  const std::string page = ReadText(std::string(TXPROM_MAN_DIR) + "/" + GetParam() + ".1");
  // Searches the whole page, so a placeholder left in the middle of a line is noticed as well.
  EXPECT_EQ(page.find(ManChipPlaceholder), std::string::npos);
  EXPECT_EQ(page.find(ManPartPlaceholder), std::string::npos);
  EXPECT_NE(page.find(ChipList(ManFormat)), std::string::npos);
  EXPECT_NE(page.find(PartList(ManFormat)), std::string::npos);
  // tbl runs only when the page asks for it on its first line.
  EXPECT_EQ(page.rfind("'\\\" t\n", 0), 0u);
  EXPECT_EQ(page.find("@PROJECT_VERSION@"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Pages, BuiltManPage,
                         ::testing::Values("tx_prom", "tx_prom-sim", "tx_prom-info"),
                         [](const auto& test) {
                           // gtest accepts only letters, digits and underscores in a parameter
                           // name, so tx_prom-sim becomes tx_prom_sim.
                           std::string name = test.param;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
