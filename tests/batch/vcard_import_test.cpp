/*
 * Checks the way from vCard text to client fields in its two stages. ReadVCards turns text into
 * cards of properties and names by line what it cannot read; MapVCard turns one card into values
 * for numbered screens and fields and reports problems of its own. Small helpers wrap these calls,
 * so many cases are table rows of input and expected result. No store is written, and the mapping
 * gets a fixed date, so ages and century checks do not change with the day of the run.
 */
#include "batch/vcard_import.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/vcard_reader.h"
#include "transfer_fixture.h"

namespace clientdb {
namespace {

// The problems replace the caller's list when one is given and are dropped otherwise, so a test
// that cares about them has to ask.
std::vector<VCard> Read(std::string_view text, std::vector<VCardProblem>* problems = nullptr) {
  std::vector<VCard> cards;
  std::vector<VCardProblem> found;
  ReadVCards(text, cards, found);
  if (problems != nullptr) *problems = found;
  return cards;
}

TEST(VCardReaderTest, FoldingEscapesParametersAndOldPhones) {
  const std::vector<VCard> cards = Read(
      "\xEF\xBB\xBF"
      "BEGIN:VCARD\r\n"
      "VERSION:3.0\r\n"
      "FN:Zo\xC3\xAB M\r\n"
      " \xC3\xBCller\r\n"  // folded inside the name
      "item1.ADR;TYPE=HOME;TYPE=pref:;;12 Oak St\\nApt 3;Davis;CA;95616;\r\n"
      "TEL;TYPE=\"work,voice\";X-LABEL=\"a;b:c\":+1 530 555 0101\r\n"
      "END:VCARD\n"
      "\n"
      "begin:vcard\n"
      "version:2.1\n"
      "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=\n"
      "=C3=BCrgen;;;\n"
      "TEL;HOME;VOICE:555-0101\n"
      "NOTE;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:caf=E9\n"
      "end:vcard\n");
  ASSERT_EQ(cards.size(), 2u);
  const VCard& modern = cards[0];
  EXPECT_EQ(modern.line, 1);
  EXPECT_EQ(modern.version, "3.0");
  // The version is kept in its own member, so the list has only FN, ADR and TEL.
  ASSERT_EQ(modern.properties.size(), 3u);
  EXPECT_EQ(modern.properties[0].value, "Zoë Müller");
  const VCardProperty& adr = modern.properties[1];
  EXPECT_EQ(adr.name, "ADR");  // the group taken off
  // Lines are counted as they stand before unfolding: BEGIN is 1, VERSION 2, FN 3 and its
  // continuation 4, so ADR is 5.
  EXPECT_EQ(adr.line, 5);
  EXPECT_EQ(adr.types, (std::vector<std::string>{"home", "pref"}));
  // Six semicolons make seven parts. The empty ones are kept because a part is known by its
  // position.
  EXPECT_EQ(VCardComponents(adr.value),
            (std::vector<std::string>{"", "", "12 Oak St\nApt 3", "Davis", "CA", "95616", ""}));
  const VCardProperty& tel = modern.properties[2];
  EXPECT_EQ(tel.types, (std::vector<std::string>{"work", "voice"}));
  // TYPE goes into types and not into parameters, which leaves X-LABEL. Its quotes keep the
  // semicolon and the colon from ending the parameter.
  ASSERT_EQ(tel.parameters.size(), 1u);
  EXPECT_EQ(tel.parameters[0].second, "a;b:c");
  EXPECT_EQ(tel.value, "+1 530 555 0101");

  const VCard& phone = cards[1];
  EXPECT_EQ(phone.version, "2.1");
  EXPECT_EQ(phone.properties[0].value, "Müller;Jürgen;;;");  // a soft line break joined
  EXPECT_EQ(phone.properties[1].types, (std::vector<std::string>{"home", "voice"}));
  EXPECT_EQ(phone.properties[2].value, "café");  // Latin-1 made UTF-8

  EXPECT_EQ(VCardTextValue("a\\,b\\;c\\\\d\\Ne"), "a,b;c\\d\ne");
  // A backslash at the very end stays as it is.
  EXPECT_EQ(VCardComponents("Doe\\;Jr;John\\"), (std::vector<std::string>{"Doe;Jr", "John\\"}));
}

// abook writes its cards without VERSION, in the bare types of 2.1.
TEST(VCardReaderTest, CardsWithoutVersion) {
  std::vector<VCardProblem> problems;
  const std::vector<VCard> cards =
      Read("BEGIN:VCARD\nFN:Carl Vega\nTEL;CELL:(775) 555-0199\nEND:VCARD\n", &problems);
  EXPECT_TRUE(problems.empty());
  ASSERT_EQ(cards.size(), 1u);
  // A missing version is no problem, and the bare CELL still counts as a type, in lower case.
  EXPECT_EQ(cards[0].version, "");
  EXPECT_EQ(cards[0].properties[1].types, std::vector<std::string>{"cell"});
}

TEST(VCardReaderTest, WhatCannotBeReadIsNamedWithItsLine) {
  const struct {
    const char* text;
    int line;
    const char* problem;
  } cases[] = {
      {"hello\r\n", 1, "outside BEGIN:VCARD"},
      {"BEGIN:VCARD\r\nVERSION:4.0\r\nFN:A\r\n", 1, "has no END:VCARD"},
      {"BEGIN:VCARD\r\nVERSION:5.0\r\nEND:VCARD\r\n", 2, "version 5.0 is not read"},
      {"BEGIN:VCARD\r\nVERSION:4.0\r\nFN no colon\r\nEND:VCARD\r\n", 3, "without a colon"},
      {"BEGIN:VCARD\r\nVERSION:3.0\r\nFN;CHARSET=KOI8-R:x\r\nEND:VCARD\r\n", 3, "KOI8-R"},
      {"BEGIN:VCARD\r\nVERSION:3.0\r\nBEGIN:VCARD\r\nEND:VCARD\r\n", 3, "a card inside a card"},
  };
  for (const auto& c : cases) {
    std::vector<VCardProblem> problems;
    EXPECT_TRUE(Read(c.text, &problems).empty()) << c.text;
    ASSERT_EQ(problems.size(), 1u) << c.text;
    EXPECT_EQ(problems[0].line, c.line) << c.text;
    EXPECT_NE(problems[0].text.find(c.problem), std::string::npos) << problems[0].text;
  }
}

// The value a card gives one field of the client record, or "" when none.
std::string Field(const MappedCard& mapped, int screen, int field) {
  // The first match counts. An empty result is also what the table below expects where a card must
  // leave a field alone, as with a work address and the home city.
  for (const ClientValue& value : mapped.values) {
    if (value.screen == screen && value.field == field) return value.utf8;
  }
  return "";
}

MappedCard Map(const std::string& properties) {
  const std::vector<VCard> cards =
      Read("BEGIN:VCARD\r\nVERSION:4.0\r\n" + properties + "END:VCARD\r\n");
  EXPECT_EQ(cards.size(), 1u) << properties;
  // EXPECT does not stop the function, so an empty list has to be caught before cards[0] is read.
  if (cards.empty()) return {};
  return MapVCard(cards[0], ScreenTables{}, DateTime{2026, 3, 1}, 0);
}

TEST(VCardMappingTest, PropertiesBecomeClientFields) {
  // For a birth on June 15, 1987 the age is 2026 - 1987 = 39, less one because the birthday is
  // still to come, so 38. A telephone number is split, +1 916 555 0101 into 916, 555 and 0101, but
  // a cell number goes whole into one field. Of two home numbers the first is kept.
  const struct {
    const char* properties;
    int screen;
    int field;
    const char* value;
  } cases[] = {
      {"FN:Mary Ann Roe\r\nN:Roe;Mary;Ann;;\r\n", 4, 1, "Mary Ann Roe"},
      {"FN:Mary Ann Roe\r\nN:Roe;Mary;Ann;;\r\n", 4, 2, "Mary"},
      {"N:Roe;Mary;Ann;Dr.;\r\n", 4, 1, "Mary Ann Roe"},  // no FN
      {"FN:Mary Roe\r\n", 4, 2, "Mary"},
      {"FN:Maximiliane-Josephine Roe\r\n", 4, 2, "Maximiliane-Josephine"},  // cut on import
      {"GENDER:F\r\n", 4, 3, "Female"},
      {"X-GENDER:male\r\n", 4, 3, "Male"},
      {"GENDER:O\r\n", 4, 3, ""},
      {"BDAY:19870615\r\n", 4, 4, "061587"},
      {"BDAY:1987-06-15\r\n", 4, 4, "061587"},
      {"BDAY;VALUE=date-and-or-time:1987-06-15T00:00:00Z\r\n", 4, 4, "061587"},
      {"BDAY:19870615\r\n", 4, 5, "38"},
      {"BDAY:1987-03-02\r\n", 4, 5, "38"},  // the birthday is tomorrow
      {"BDAY:2010-01-01\r\n", 4, 4, "010110"},
      {"ADR;TYPE=home:;;12 Oak St;Davis;California;95616;USA\r\n", 4, 23, "CA"},
      {"ADR:;Apt 3;12 Oak St;Davis;ca;95616;\r\n", 4, 21, "12 Oak St, Apt 3"},
      {"ADR:;;12 Oak St;Davis;ca;95616;\r\n", 4, 23, "CA"},
      {"ADR;TYPE=work:;;1 Main St;Reno;NV;89501;\r\n", 5, 3, "Reno"},
      {"ADR;TYPE=work:;;1 Main St;Reno;NV;89501;\r\n", 4, 22, ""},
      {"TEL;TYPE=home:(916) 555-0101\r\n", 4, 25, "916"},
      {"TEL;TYPE=home:+1 916 555 0101\r\n", 4, 27, "0101"},
      {"TEL:555-0101\r\n", 4, 26, "555"},  // no type: home
      {"TEL:555-0101\r\n", 4, 25, ""},
      {"TEL;TYPE=work;VALUE=uri:tel:+1-530-555-0199;ext=42\r\n", 5, 8, "0199"},
      {"TEL;TYPE=work;VALUE=uri:tel:+1-530-555-0199;ext=42\r\n", 5, 9, "42"},
      {"TEL;TYPE=work,voice:(530) 555-0199 ext. 7\r\n", 5, 9, "7"},
      {"TEL;TYPE=cell:+44 7700 900123\r\n", 5, 31, "+44 7700 900123"},
      {"TEL;TYPE=cell:+1 916 555 0199\r\n", 5, 31, "(916) 555-0199"},
      {"TEL;TYPE=fax:555-0102\r\n", 4, 26, ""},
      {"TEL;TYPE=home:555-0101\r\nTEL;TYPE=home:555-0202\r\n", 4, 26, "555"},
      {"EMAIL;TYPE=work:m@example.com\r\n", 5, 30, "m@example.com"},
      {"ORG:Acme\\, Inc.;Sales\r\n", 5, 1, "Acme, Inc."},
      {"TITLE:Owner\r\n", 5, 10, "Owner"},
  };
  for (const auto& c : cases) {
    const MappedCard mapped = Map(c.properties);
    // The message reads problems[0], which is evaluated only when the check fails, and then the
    // list is not empty.
    EXPECT_TRUE(mapped.problems.empty()) << c.properties << mapped.problems[0].text;
    EXPECT_EQ(Field(mapped, c.screen, c.field), c.value)
        << c.properties << " field " << c.screen << "." << c.field;
  }
}

TEST(VCardMappingTest, ValuesTheFieldsCannotTakeAreNamed) {
  // The birth date field has two digits for the year, so old dates would be ambiguous: 2026 - 1920
  // is 106, over the limit of 99.
  const struct {
    const char* properties;
    const char* problem;
  } cases[] = {
      {"BDAY;VALUE=text:circa 1950\r\n", "not a date"},
      {"BDAY:19870231\r\n", "not a valid date"},
      {"BDAY:19200101\r\n", "more than 99 years ago"},  // 20 would read as 2020
      {"BDAY:20300101\r\n", "in the future"},
      {"TEL;TYPE=home:+44 20 7946 0958\r\n", "not a North American number"},
  };
  for (const auto& c : cases) {
    const MappedCard mapped = Map(c.properties);
    ASSERT_EQ(mapped.problems.size(), 1u) << c.properties;
    EXPECT_EQ(mapped.problems[0].line, 3);
    EXPECT_NE(mapped.problems[0].text.find(c.problem), std::string::npos)
        << mapped.problems[0].text;
  }
}

// A birthday of month and day only (a phone's contact) leaves the date of
// birth blank: the client is saved without it.
TEST(VCardMappingTest, BirthdaysWithoutAYear) {
  // The first two forms have no year at all. The third writes 1604 and says by its parameter that
  // this year does not count.
  for (const char* bday : {"BDAY:--0615\r\n", "BDAY:--06-15\r\n",
                           "BDAY;X-APPLE-OMIT-YEAR=1604:1604-06-15\r\n"}) {
    const MappedCard mapped = Map(bday);
    EXPECT_TRUE(mapped.problems.empty()) << bday;
    // A missing year is reported by this flag and not as a problem, so the caller can tell it from
    // a date that was refused.
    EXPECT_TRUE(mapped.birthday_without_year) << bday;
    EXPECT_EQ(Field(mapped, 4, 4), "") << bday;
  }
  // A full date must leave the flag down.
  EXPECT_FALSE(Map("BDAY:19870615\r\n").birthday_without_year);
}

}  // namespace
}  // namespace clientdb
