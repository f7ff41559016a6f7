/*
 * Checks the vCard 4.0 text made from client records. The helpers for escaping and folding are
 * tested on plain strings. The export tests seed MASTER through the transfer fixture and look for
 * whole property lines in the result, including the change from code page bytes to UTF-8 and from
 * two-digit to full birth years.
 */
#include "batch/vcard_export.h"

#include <gtest/gtest.h>

#include <string>

#include "transfer_fixture.h"

namespace clientdb {
namespace {

TEST(VCardTest, EscapingAndFolding) {
  EXPECT_EQ(VCardText("a,b;c\\d\ne"), "a\\,b\\;c\\\\d\\ne");
  // The name and 70 letters fill exactly 75 octets. Each é takes two octets in UTF-8, so the count
  // is of bytes, not letters.
  const std::string line = "NOTE:" + std::string(70, 'x') + "ééé";
  const std::string folded = FoldVCardLine(line);
  // 75 octets, then a fold; é is never split.
  EXPECT_EQ(folded, "NOTE:" + std::string(70, 'x') + "\r\n éé" + "é\r\n");
  EXPECT_EQ(FoldVCardLine("SHORT"), "SHORT\r\n");
}

class VCardExportTest : public TransferTest {};

TEST_F(VCardExportTest, NamesAddressesTelephonesAndBirthdayWithTheFullYear) {
  // The bytes 89 and 81 (hex) are ë and ü in code page 437.
  AddClient(master_, "Zo\x89 M\x81ller");  // born 061587 (the fixture's client)
  AddClient(master_, "Smith, John Q.", false);
  // AddClient left Smith's values in tables_, so these changes and the replacing save alter that
  // client.
  tables_.field_values[4][4] = "010120";  // born in 2020
  tables_.field_values[4][26] = "555";
  tables_.field_values[4][27] = "0101";
  SaveRequest replace;
  replace.replace_existing = true;  // the client saved just before, changed
  int number = 0;
  ASSERT_EQ(SaveClient(*env_, master_, tables_, replace, number), SaveResult::kSaved);
  int count = 0;
  ScreenTables work = tables_;
  // With false only the marked client is exported, hence one card.
  const std::string cards = VCardExport(master_, work, false, 2026, count);
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(cards.starts_with("BEGIN:VCARD\r\nVERSION:4.0\r\n")) << cards;
  EXPECT_TRUE(cards.ends_with("END:VCARD\r\n")) << cards;
  EXPECT_NE(cards.find("FN:Zoë Müller\r\nN:Müller;Zoë;;;\r\nBDAY:19870615\r\n"), std::string::npos)
      << cards;
  EXPECT_NE(cards.find("ADR;TYPE=home:;;;Sacramento;CA;;\r\n"), std::string::npos) << cards;
  EXPECT_NE(cards.find("ORG:Acme\\, Inc.\r\n"), std::string::npos) << cards;
  EXPECT_EQ(cards.find("ADR;TYPE=work"), std::string::npos) << cards;  // no office address

  // The count is set anew, not added to: 2, not 3.
  const std::string all = VCardExport(master_, work, true, 2026, count);
  EXPECT_EQ(count, 2);
  EXPECT_NE(all.find("FN:Smith\\, John Q.\r\nN:Smith;John Q.;;;\r\nBDAY:20200101\r\n"),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("TEL;TYPE=home,voice;VALUE=text:(916) 555-0101\r\n"), std::string::npos)
      << all;
}

// A line break that a CSV import brought into a value is escaped, not
// written as the code page's glyphs.
TEST_F(VCardExportTest, LineBreakInsideAValueIsEscaped) {
  AddClient(master_, "John Doe");
  ScreenTables work = tables_;
  work.field_values[4][21] = "12 Oak St\r\nApt 3";
  // Built from the tables alone, so the changed street need not be saved.
  const std::string card = ClientVCard(work, 2026);
  EXPECT_NE(card.find("ADR;TYPE=home:;;12 Oak St\\nApt 3;Sacramento;CA;;\r\n"), std::string::npos)
      << card;
}

}  // namespace
}  // namespace clientdb
