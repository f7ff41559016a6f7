/*
 * Checks the vCard export from single lines up to whole cards. The export tests save clients into
 * MASTER through the fixture, hand the exporter a copy of the screen tables and search the
 * returned text for property lines with their line ends. The identity tests need no store: they
 * work on fixed bytes and on an identity file in a temporary directory.
 */
#include "batch/vcard_export.h"

#include <gtest/gtest.h>

#include <string>

#include "batch/card_identity.h"
#include "support/temp_directory.h"
#include "transfer_fixture.h"

namespace clientdb {
namespace {

TEST(VCardTest, EscapingAndFolding) {
  EXPECT_EQ(VCardText("a,b;c\\d\ne"), "a\\,b\\;c\\\\d\\ne");
  // NOTE: is 5 octets, so 70 more fill the first line exactly. Each é takes two octets and moves
  // to the continuation line, after its leading space.
  const std::string line = "NOTE:" + std::string(70, 'x') + "ééé";
  const std::string folded = FoldVCardLine(line);
  // 75 octets, then a fold; é is never split.
  EXPECT_EQ(folded, "NOTE:" + std::string(70, 'x') + "\r\n éé" + "é\r\n");
  EXPECT_EQ(FoldVCardLine("SHORT"), "SHORT\r\n");
}

class VCardExportTest : public TransferTest {};

TEST_F(VCardExportTest, NamesAddressesTelephonesAndBirthdayWithTheFullYear) {
  // In code page 437 the bytes 0x89 and 0x81 are ë and ü, which the card must give in UTF-8.
  AddClient(master_, "Zo\x89 M\x81ller");  // born 061587 (the fixture's client)
  AddClient(master_, "Smith, John Q.", false);
  // AddClient left the second client's values in tables_, so only the differences are set. Its
  // area code 916 joins the two telephone parts below as (916) 555-0101.
  tables_.field_values[4][4] = "010120";  // born in 2020
  tables_.field_values[4][26] = "555";
  tables_.field_values[4][27] = "0101";
  SaveRequest replace;
  replace.replace_existing = true;  // the client saved just before, changed
  int number = 0;
  ASSERT_EQ(SaveClient(*env_, master_, tables_, replace, number), SaveResult::kSaved);
  int count = 0;
  ScreenTables work = tables_;
  const CardIdentity identity{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const std::string cards = VCardExport(master_, work, false, 2026, identity, count);
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(cards.starts_with("BEGIN:VCARD\r\nVERSION:4.0\r\nUID:urn:uuid:")) << cards;
  // The client's update stamp (the fixture's clock) as the card's revision.
  EXPECT_NE(cards.find("\r\nREV:" + StampTimestamp(StampFromDateTime(h_.clock.Now()), 2026) +
                       "\r\nEND:VCARD\r\n"),
            std::string::npos)
      << cards;
  EXPECT_TRUE(cards.ends_with("END:VCARD\r\n")) << cards;
  // The stored year has two digits: 87 is past the 26 of 2026 and reads as 1987, while the other
  // client's 20 reads as 2020.
  EXPECT_NE(cards.find("FN:Zoë Müller\r\nN:Müller;Zoë;;;\r\nBDAY:19870615\r\n"), std::string::npos)
      << cards;
  EXPECT_NE(cards.find("ADR;TYPE=home:;;;Sacramento;CA;;\r\n"), std::string::npos) << cards;
  EXPECT_NE(cards.find("ORG:Acme\\, Inc.\r\n"), std::string::npos) << cards;
  EXPECT_EQ(cards.find("ADR;TYPE=work"), std::string::npos) << cards;  // no office address

  const std::string all = VCardExport(master_, work, true, 2026, identity, count);
  EXPECT_EQ(count, 2);
  // The same client keeps its UID from one export to the next.
  const std::string uid = cards.substr(cards.find("UID:"), 50);
  // The 50 characters are UID: (4), urn:uuid: (9), the identifier (36) and the carriage return, so
  // the whole value is compared.
  EXPECT_NE(all.find(uid), std::string::npos) << uid;
  // Equal first and last positions prove that the UID occurs once, so the second client has
  // another.
  EXPECT_EQ(all.find(uid), all.rfind(uid));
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
  const std::string card = ClientVCard(work, 2026);
  EXPECT_NE(card.find("ADR;TYPE=home:;;12 Oak St\\nApt 3;Sacramento;CA;;\r\n"), std::string::npos)
      << card;
}

TEST(CardIdentityTest, UidsAreStableValidAndDistinct) {
  const CardIdentity identity{0xde, 0xad, 0xbe, 0xef, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  // The identity's bytes reappear in order with three changes: 02 becomes 82 for UUID version 8,
  // 04 becomes 84 for the variant bits, and the last byte 0b becomes 0a for client 1.
  EXPECT_EQ(ClientCardUid(identity, 1), "urn:uuid:deadbeef-0001-8203-8405-060708090a0a");
  EXPECT_EQ(ClientCardUid(identity, 1), ClientCardUid(identity, 1));
  EXPECT_NE(ClientCardUid(identity, 1), ClientCardUid(identity, 2));
  // 70000 does not fit in 16 bits; two such numbers that differ in the lowest bit, 70000 and
  // 70001, must still give different UIDs.
  EXPECT_NE(ClientCardUid(identity, 70000), ClientCardUid(identity, 70000 ^ 1));
  EXPECT_EQ(StampTimestamp(Stamp{3, 14, 26, 9, 30, 5}, 2026), "20260314T093005");
  EXPECT_EQ(StampTimestamp(Stamp{3, 14, 87, 9, 30, 5}, 2026), "19870314T093005");
  EXPECT_EQ(StampTimestamp(Stamp{}, 2026), "");  // never stamped
}

TEST(CardIdentityTest, MadeOnceKeptAndADamagedFileIsNamedNotReplaced) {
  TempDirectory dir;
  const std::string path = dir.Path("CLIENTDB.UID");
  std::string error;
  const std::optional<CardIdentity> first = LoadCardIdentity(path, error);
  ASSERT_TRUE(first) << error;
  EXPECT_EQ(dir.Read("CLIENTDB.UID").size(), 34u);  // 32 digits, CR LF
  EXPECT_EQ(LoadCardIdentity(path, error), first);
  EXPECT_FALSE(dir.Exists("CLIENTDB.UID.new"));
  TempDirectory other;
  EXPECT_NE(LoadCardIdentity(other.Path("CLIENTDB.UID"), error), first);  // random per home

  // A damaged file gives no identity and keeps its content, since a new identity would change the
  // UIDs of cards already exported.
  dir.Write("CLIENTDB.UID", "not an identity\r\n");
  EXPECT_FALSE(LoadCardIdentity(path, error));
  EXPECT_NE(error.find("is damaged"), std::string::npos) << error;
  EXPECT_EQ(dir.Read("CLIENTDB.UID"), "not an identity\r\n");
}

}  // namespace
}  // namespace clientdb
