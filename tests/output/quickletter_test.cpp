/*
 * Drives the choice of a letter document by scripted keys and checks both the name it returns and
 * what it leaves on disk. Each fixture test starts from a fresh directory with two templates;
 * Select feeds the keys to SelectQuickletter, which may add a client list document and its entry
 * to EDIT.DIR. The last test goes straight to the functions that parse and format EDIT.DIR and
 * read the data mode out of a file name.
 */
#include "output/quickletter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "output/document_text.h"
#include "support/headless_ui.h"
#include "support/temp_directory.h"

namespace clientdb {
namespace {

class QuickletterTest : public ::testing::Test {
 protected:
  QuickletterTest() : drives_(home_.path(), HostSettings{}), dos_(drives_, h_.clock) {
    home_.Write("CLIENT.MRG", "client list template\r\n");
    home_.Write("POLICY.MRG", "policy list template\r\n");
  }

  // Runs the selection over script; "<none>" when the script ran out.
  std::string Select(std::string_view script, const QuickletterMode& system = {}) {
    // The keys must be queued before the selection starts. A script that runs out ends in
    // EmergencyExit, which leaves the screen as it was for ScreenHas to examine.
    h_.Keys(script);
    try {
      const std::optional<std::string> chosen =
          SelectQuickletter(h_.ui, dos_, system, h_.keys, h_.colors);
      return chosen ? *chosen : "<cancelled>";
    } catch (const EmergencyExit&) {
      return "<none>";
    }
  }

  bool ScreenHas(std::string_view text) const { return h_.ScreenHas(text); }

  // The order of these members matters: drives_ is built from home_, and dos_ from drives_ and the
  // clock in h_, so each must be declared after what it uses.
  TempDirectory home_;
  HeadlessUi h_;
  DriveMap drives_;
  Dos dos_;
};

const QuickletterMode kPolicyMode{1, "Policy", "POLICY"};

TEST_F(QuickletterTest, EditDirIsCreatedWithTheClientListOnceAndFoundTheSecondTime) {
  EXPECT_EQ(Select("{Enter}{Enter}"), "ED0000AA.MRG");
  const std::string created = home_.Read("EDIT.DIR");
  // A line with the number of categories comes first, then for each category its name, its number
  // of entries and the entries. An entry is the description followed directly by the file name in
  // the last twelve columns.
  EXPECT_EQ(created, " 1 \r\nClient database list forms\r\n 1\r\nClient dataED0000AA.MRG\r\n");
  EXPECT_EQ(home_.Read("ED0000AA.MRG"), "client list template\r\n");

  // Changed contents show whether a second run copies the template again; it must not.
  home_.Write("ED0000AA.MRG", "the agent's own changes");
  EXPECT_EQ(Select("{Enter}{PgDn}"), "ED0000AA.MRG");
  EXPECT_EQ(home_.Read("EDIT.DIR"), created);
  EXPECT_EQ(home_.Read("ED0000AA.MRG"), "the agent's own changes");

  // A screen-system mode gets its own entry from its own template, sorted in.
  EXPECT_EQ(Select("{Enter}{Enter}", kPolicyMode), "ED0001AB.MRG");
  EXPECT_EQ(home_.Read("EDIT.DIR"),
            " 1 \r\nClient database list forms\r\n 2\r\nClient and Policy dataED0001AB.MRG\r\n"
            "Client dataED0000AA.MRG\r\n");
  EXPECT_EQ(home_.Read("ED0001AB.MRG"), "policy list template\r\n");
}

TEST_F(QuickletterTest, ListsAtTheirPlacesAndTheFilterByDataMode) {
  home_.Write("EDIT.DIR",
              JoinTextLines({" 2 ", "Letters", " 3", "Birthday greetingBIRTHDAY.MRG",
                             "Renewal reminderRN0001AA.MRG", "Thank you for a referralTHANKS.MRG  ",
                             "Policy letters", " 1", "Renewal reminderRN0001AB.MRG"}));
  EXPECT_EQ(Select(""), "<none>");
  EXPECT_EQ(h_.Char(9, 18), 0xDA);
  EXPECT_TRUE(ScreenHas("Quickletter Category List:"));
  EXPECT_TRUE(ScreenHas("Client database list forms"));  // appended third

  EXPECT_EQ(Select("{Enter}"), "<none>");
  EXPECT_EQ(h_.Char(10, 18), 0xDA);
  EXPECT_TRUE(ScreenHas("[Letters]"));
  EXPECT_TRUE(ScreenHas("Birthday greeting"));
  EXPECT_TRUE(ScreenHas("Thank you for a referral"));
  EXPECT_FALSE(ScreenHas("Renewal reminder"));  // data mode 1

  // The hidden renewal entry is skipped by the cursor too, so one Down reaches the third entry.
  // Its name comes back without the padding blanks.
  EXPECT_EQ(Select("{Enter}{Down}{Enter}"), "THANKS.MRG");
  EXPECT_EQ(Select("{Enter}{F1}{PgUp}{Down}{Enter}{Enter}", kPolicyMode), "RN0001AB.MRG");

  // No document of the data mode: the box, then the category list again.
  EXPECT_EQ(Select("{Down}{Enter}", QuickletterMode{}), "<none>");
  EXPECT_TRUE(ScreenHas("No valid files in this category."));
  // Enter closes the box, and PgUp in the category list cancels the selection.
  EXPECT_EQ(Select("{Down}{Enter}{Enter}{PgUp}", QuickletterMode{}), "<cancelled>");
}

TEST_F(QuickletterTest, AFullCategoryGetsNoClientList) {
  std::vector<std::string> lines = {" 1 ", "Client database list forms", " 20"};
  for (int n = 1; n <= 20; ++n) {
    // '@' comes just before 'A', so n from 1 to 20 gives names ending in A to T.
    lines.push_back("Form " + std::to_string(100 + n) + "ED0000A" + static_cast<char>('@' + n) +
                    ".MRG");
  }
  home_.Write("EDIT.DIR", JoinTextLines(lines));
  EXPECT_EQ(Select("{Enter}{End}{Enter}"), "ED0000AT.MRG");
  EXPECT_EQ(home_.Read("EDIT.DIR"), JoinTextLines(lines));

  EditDirectory directory;
  directory.categories.push_back({"Letters", {{"a", "BIRTHDAY.MRG"}, {"b", "ED0000AA.MRG"}}});
  EXPECT_EQ(ClientListDocumentName(directory, 1, 0), "ED0000AB.MRG");  // Y and A are taken
  // A stays taken although its document has data mode 0 and this one has 12.
  EXPECT_EQ(ClientListDocumentName(directory, 1, 12), "ED0012AB.MRG");
}

TEST(EditDirectoryTest, ReadsWhatItWritesAndNamesTheBadLine) {
  const std::vector<std::string> lines = {" 2 ",   "Letters", " 1", "Birthday greetingBIRTHDAY.MRG",
                                          "Empty", " 0"};
  EditDirectory directory;
  ASSERT_EQ(ParseEditDirectory(lines, directory), 0);
  ASSERT_EQ(directory.categories.size(), 2u);
  EXPECT_EQ(directory.categories[0].entries[0].description, "Birthday greeting");
  EXPECT_EQ(directory.categories[0].entries[0].file_name, "BIRTHDAY.MRG");
  EXPECT_EQ(FormatEditDirectory(directory), lines);

  EXPECT_EQ(ParseEditDirectory({" 1 ", "Letters", " x"}, directory), 3);
  EXPECT_EQ(ParseEditDirectory({" 1 ", "Letters", " 2", "only oneA.MRG"}, directory), 5);
  EXPECT_EQ(ParseEditDirectory({}, directory), 1);

  EXPECT_EQ(DocumentDataMode("ED0003AB.MRG"), 3);
  EXPECT_EQ(DocumentDataMode("BIRTHDAY.MRG"), 0);
  // The digits after the first two characters count up to the first other character.
  EXPECT_EQ(DocumentDataMode("RN12XYZ.MRG"), 12);
}

}  // namespace
}  // namespace clientdb
