/*
 * Turns stored client records into vCard 4.0 text. VCardExport walks the key entries, splits each
 * chosen record into the shared screen tables and has ClientVCard build one card from them. Field
 * values pass through Value, which trims, converts to UTF-8 and escapes; finished lines pass
 * through Add, which folds and ends them. The tables must hold one client's screens 4 and 5 when
 * ClientVCard runs, and each record split overwrites the one before.
 */
#include "batch/vcard_export.h"

#include <cstdio>
#include <vector>

#include "dos/dates.h"
#include "dos/text.h"
#include "platform/cp437.h"
#include "screens/record_layout.h"
#include "store/client_save.h"

namespace clientdb {
namespace {

constexpr int kFoldOctets = 75;

// Fields of the client record (screen 4, then screen 5).
constexpr int kSex = 3, kBirth = 4;
constexpr int kHomeStreet = 21, kHomeCity = 22, kHomeState = 23, kHomeZip = 24;
constexpr int kHomeArea = 25, kHomeExchange = 26, kHomeNumber = 27;
// From here on the numbers count within screen 5, those above within screen 4: 3 is kSex on one
// and kOfficeCity on the other, so a constant must be passed with its own screen.
constexpr int kCompany = 1, kOfficeStreet = 2, kOfficeCity = 3, kOfficeState = 4, kOfficeZip = 5;
constexpr int kOfficeArea = 6, kOfficeExchange = 7, kOfficeNumber = 8, kOfficeExtension = 9;
constexpr int kPosition = 10, kEmail = 30, kMobile = 31;

// Code page 437 as UTF-8, keeping line breaks (a value can hold them after a
// CSV import) as themselves for VCardText to escape, not as the glyphs.
std::string ToUtf8(std::string_view cp437) {
  std::string out;
  size_t start = 0;
  // Runs one step past the end so that the last run is converted too; the size test comes first
  // and keeps the index in range. "A\r\nB" gives the runs "A", "" and "B".
  for (size_t i = 0; i <= cp437.size(); ++i) {
    if (i == cp437.size() || cp437[i] == '\n' || cp437[i] == '\r') {
      out += Cp437ToUtf8(cp437.substr(start, i - start));
      if (i < cp437.size()) out += cp437[i];
      start = i + 1;
    }
  }
  return out;
}

std::string Value(const ScreenTables& tables, int screen, int field) {
  std::string value = tables.field_values[screen][field];
  TrimBoth(value);
  return VCardText(ToUtf8(value));
}

// "(916) 555-0101" from the three parts; empty without a number.
std::string Telephone(const ScreenTables& tables, int screen, int area, int exchange, int number) {
  const std::string a = Value(tables, screen, area);
  const std::string e = Value(tables, screen, exchange);
  const std::string n = Value(tables, screen, number);
  // An area code alone is no telephone. With only one of the other two parts present, that part is
  // written without the hyphen.
  if (e.empty() && n.empty()) return {};
  std::string text = a.empty() ? "" : "(" + a + ") ";
  return text + e + (e.empty() || n.empty() ? "" : "-") + n;
}

void Add(std::string& card, std::string_view line) { card += FoldVCardLine(line); }

}  // namespace

// A CR LF pair becomes one \n escape because the CR is dropped. An escaped semicolon cannot be
// taken for a separator between the components of N or ADR.
std::string VCardText(std::string_view utf8) {
  std::string out;
  for (char c : utf8) {
    if (c == '\\' || c == ',' || c == ';') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c != '\r') {
      out += c;
    }
  }
  return out;
}

std::string FoldVCardLine(std::string_view line) {
  std::string out;
  int octets = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    // UTF-8 continuation octets have the form 10xxxxxx; a break is put only before an octet that
    // starts a character.
    const bool continuation = (static_cast<unsigned char>(line[i]) & 0xC0) == 0x80;
    if (octets >= kFoldOctets && !continuation) {
      out += "\r\n ";
      // The blank that opens a continuation line counts as its first octet. An ASCII line of 80
      // octets is split into 75 and 5, the 5 after that blank.
      octets = 1;
    }
    out += line[i];
    ++octets;
  }
  return out + "\r\n";
}

std::string StampTimestamp(const Stamp& stamp, int current_year) {
  // A stamp of zeros fails on the month and gives empty text, for which ClientVCard writes no REV
  // line.
  if (stamp.month < 1 || stamp.month > 12 || stamp.day < 1 || stamp.day > 31 || stamp.hour > 23 ||
      stamp.minute > 59 || stamp.second > 59 || stamp.year > 99) {
    return {};
  }
  char text[24];
  std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d", FullYear(stamp.year, current_year),
                stamp.month, stamp.day, stamp.hour, stamp.minute, stamp.second);
  return text;
}

std::string ClientVCard(const ScreenTables& tables, int current_year, std::string_view uid,
                        std::string_view rev) {
  const std::string name = Value(tables, 4, kClientNameField);
  // "Doe, John" -> family name "Doe", given names "John".
  std::string key = NameKeyText(tables.field_values[4][kClientNameField]);
  const size_t comma = key.find(", ");
  std::string family = comma == std::string::npos ? key : key.substr(0, comma);
  std::string given = comma == std::string::npos ? "" : key.substr(comma + 2);
  std::string card;
  Add(card, "BEGIN:VCARD");
  Add(card, "VERSION:4.0");
  if (!uid.empty()) Add(card, "UID:" + std::string(uid));
  Add(card, "FN:" + name);
  Add(card, "N:" + VCardText(ToUtf8(family)) + ";" + VCardText(ToUtf8(given)) + ";;;");
  const std::string birth = tables.field_values[4][kBirth];
  // Only six digits get through, so the stoi calls below cannot throw. With current_year 2026,
  // "061587" gives month 6, day 15 and year 87, read as 1987: BDAY:19870615.
  if (birth.size() == 6 && birth.find_first_not_of("0123456789") == std::string::npos) {
    const int month = std::stoi(birth.substr(0, 2));
    const int day = std::stoi(birth.substr(2, 2));
    const int year = BirthYear(std::stoi(birth.substr(4, 2)), current_year);
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", year, month, day);
    if (month >= 1 && month <= 12 && day >= 1) Add(card, std::string("BDAY:") + text);
  }
  // The sex as GENDER, so that the card comes back through import --vcard.
  if (const std::string sex = Value(tables, 4, kSex); sex == "Male" || sex == "Female") {
    Add(card, std::string("GENDER:") + sex[0]);
  }
  const std::string home = Value(tables, 4, kHomeStreet) + Value(tables, 4, kHomeCity) +
                           Value(tables, 4, kHomeState) + Value(tables, 4, kHomeZip);
  if (!home.empty()) {
    // The two empty components in front are the post office box and the extended address, the one
    // at the end is the country; the vCard standard fixes this order.
    Add(card, "ADR;TYPE=home:;;" + Value(tables, 4, kHomeStreet) + ";" +
                  Value(tables, 4, kHomeCity) + ";" + Value(tables, 4, kHomeState) + ";" +
                  Value(tables, 4, kHomeZip) + ";");
  }
  const std::string office = Value(tables, 5, kOfficeStreet) + Value(tables, 5, kOfficeCity) +
                             Value(tables, 5, kOfficeState) + Value(tables, 5, kOfficeZip);
  if (!office.empty()) {
    Add(card, "ADR;TYPE=work:;;" + Value(tables, 5, kOfficeStreet) + ";" +
                  Value(tables, 5, kOfficeCity) + ";" + Value(tables, 5, kOfficeState) + ";" +
                  Value(tables, 5, kOfficeZip) + ";");
  }
  if (const std::string tel = Telephone(tables, 4, kHomeArea, kHomeExchange, kHomeNumber);
      !tel.empty()) {
    Add(card, "TEL;TYPE=home,voice;VALUE=text:" + tel);
  }
  if (std::string tel = Telephone(tables, 5, kOfficeArea, kOfficeExchange, kOfficeNumber);
      !tel.empty()) {
    const std::string extension = Value(tables, 5, kOfficeExtension);
    // The extension goes out only with a telephone: without exchange and number this block is not
    // entered.
    if (!extension.empty()) tel += " ext. " + extension;
    Add(card, "TEL;TYPE=work,voice;VALUE=text:" + tel);
  }
  if (const std::string mobile = Value(tables, 5, kMobile); !mobile.empty()) {
    Add(card, "TEL;TYPE=cell;VALUE=text:" + mobile);
  }
  if (const std::string email = Value(tables, 5, kEmail); !email.empty()) {
    Add(card, "EMAIL:" + email);
  }
  if (const std::string company = Value(tables, 5, kCompany); !company.empty()) {
    Add(card, "ORG:" + company);
  }
  if (const std::string position = Value(tables, 5, kPosition); !position.empty()) {
    Add(card, "TITLE:" + position);
  }
  if (!rev.empty()) Add(card, "REV:" + std::string(rev));
  Add(card, "END:VCARD");
  return card;
}

std::string VCardExport(const DataFile& master, ScreenTables& tables, bool all, int current_year,
                        const CardIdentity& identity, int& count) {
  count = 0;
  std::string out;
  std::vector<KeyEntry> entries;
  master.ReadEntries(1, master.entry_count(), entries);
  for (const KeyEntry& entry : entries) {
    std::string record;
    // The mark is tested first, so unmarked records are not read at all. A record that cannot be
    // read is passed over and not counted.
    if ((!all && entry.batch_flag == 0) || !master.ReadRecord(entry.record_number, record)) {
      continue;
    }
    SplitRecord(kClientFirstScreen, kClientLastScreen, record, tables);
    out += ClientVCard(tables, current_year, ClientCardUid(identity, entry.record_number),
                       StampTimestamp(entry.updated, current_year));
    ++count;
  }
  return out;
}

}  // namespace clientdb
