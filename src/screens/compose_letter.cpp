// The client letter: the recipient chosen from the record, a letter table
// with the date, address, salutation and signature, and the text editor.
#include <vector>

#include "dos/text.h"
#include "screens/record_screen_keys.h"
#include "screens/state_table.h"
#include "ui/menu.h"

namespace clientdb {

namespace {

constexpr int kMenuRow = 8;
constexpr int kMenuColumn = 25;
constexpr int kMenuRestore = 103;
constexpr int kMenuPopup = 100;

enum class Recipient { kHome, kOffice, kCancelled };

// The two-screen letter to the client asks for the address; PgUp cancels.
Recipient AskAddress(RecordScreen& rs, int first_screen) {
  // The client record's field 29 picks the item the bar starts on: "Home" gives item 1, and other
  // text, an empty field included, gives item 2.
  const std::vector<std::string> items = {"Home address", "Office address"};
  int current = rs.Value(first_screen, 29) == "Home" ? 1 : 2;
  int window_row = current;
  int result = kMenuHelp;
  // A help result only goes round again. current and window_row live outside the loop, so the bar
  // comes back where the user left it.
  while (result == kMenuHelp) {
    rs.ui().video.Locate(kMenuRow, kMenuColumn);
    Menu(rs.ui(), items, std::string(kSendLetterHeader), rs.services.edit.keys, rs.colors(), 0,
         static_cast<int>(items.size()), 0, kMenuPopup, result, current, window_row);
  }
  // This second call takes the pop-up away again. It writes to ignored so that the user's answer
  // in result survives for the test below.
  rs.ui().video.Locate(kMenuRow, kMenuColumn);
  int ignored = 0;
  Menu(rs.ui(), items, std::string(kSendLetterHeader), rs.services.edit.keys, rs.colors(), 0,
       static_cast<int>(items.size()), 0, kMenuRestore, ignored, current, window_row);
  if (result == kMenuCancelled) return Recipient::kCancelled;
  return current == 1 ? Recipient::kHome : Recipient::kOffice;
}

// Relies on street, city, state and zip being four consecutive fields of the screen, starting at
// street_field.
void Address(const RecordScreen& rs, int screen, int street_field, LetterAddress& a) {
  a.street = rs.Value(screen, street_field);
  a.city = rs.Value(screen, street_field + 1);
  a.state = rs.Value(screen, street_field + 2);
  a.zip = rs.Value(screen, street_field + 3);
}

}  // namespace

std::vector<std::string> LetterLines(const LetterAddress& a, std::string_view today_text) {
  std::vector<std::string> lines(kLetterCapacity);
  const int o = a.office ? 1 : 0;
  auto line = [&](int number) -> std::string& { return lines[static_cast<size_t>(number - 1)]; };
  line(11) = today_text;
  line(14) = a.name;
  if (a.office) line(15) = a.company;
  line(15 + o) = a.street;
  line(16 + o) = a.city + ", " + std::string(StateName(a.state)) + "  " + a.zip;
  line(19 + o) = "Dear " + a.salutation + ",";
  line(24 + o) = "Sincerely,";
  line(28 + o) = a.signature;
  for (int n = 11; n <= 28 + o; ++n) TrimRight(line(n));
  return lines;
}

void ComposeLetter(RecordScreen& rs, int screen, int field) {
  const int s1 = rs.settings.first_screen;
  LetterAddress a;
  if (rs.layout == RecordLayout::kMasterTwoScreen) {
    // Fields 1 and 2 write to the name in field 1, later fields to the name in field 11. Only the
    // first is asked for an address; the second keeps the home address set below.
    const int name_field = field <= 2 ? 1 : 11;
    Recipient recipient = Recipient::kHome;
    if (name_field == 1) recipient = AskAddress(rs, s1);
    if (recipient == Recipient::kCancelled) return;
    a.name = rs.Value(s1, name_field);
    a.salutation = rs.Value(s1, name_field + 1);
    a.office = recipient == Recipient::kOffice;
    if (a.office) {
      a.company = rs.Value(s1 + 1, 1);
      Address(rs, s1 + 1, 2, a);
    } else {
      Address(rs, s1, 21, a);
    }
    a.signature = rs.Value(s1 + 1, 35);
  } else if (rs.layout == RecordLayout::kMasterOneScreen) {
    const int name_field = field <= 2 ? 1 : 6;
    a.name = rs.Value(screen, name_field);
    a.salutation = rs.Value(screen, name_field + 1);
    Address(rs, screen, 11, a);
    a.signature = rs.Value(screen, 32);
  } else {
    // Other layouts have no known name and address fields, so no letter is started.
    return;
  }
  std::vector<std::string> lines = LetterLines(a, rs.settings.today_text);
  const int o = a.office ? 1 : 0;
  // The numbers follow LetterLines: 28 + o is the signature's line, and 21 + o lies two lines
  // below the salutation.
  rs.services.actions.EditLetter(lines, 28 + o, 21 + o);
}

}  // namespace clientdb
