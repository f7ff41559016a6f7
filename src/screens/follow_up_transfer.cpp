// [F2] on a follow-up date: the appointment becomes two lines of the
// client's notes and the follow-up fields are cleared for the next one.
#include <string>

#include "dos/dates.h"
#include "screens/record_screen_keys.h"
#include "ui/message_numbers.h"

namespace clientdb {

namespace {

constexpr int kTransferLines = 3;  // at most: an empty line and two lines of text

int Digits(std::string_view text) {
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  return value;
}

// "March 5, 2026" for MMDDYY.
std::string DateText(std::string date, int current_year) {
  date.resize(6, '0');
  const int month = Digits(date.substr(0, 2));
  const int day = Digits(date.substr(2, 2));
  const int year = FullYear(Digits(date.substr(4, 2)), current_year);
  return std::string(MonthName(month)) + " " + std::to_string(day) + ", " + std::to_string(year);
}

// "9:05 AM"; empty without an hour.
std::string TimeText(const std::string& hour, const std::string& minutes, const std::string& ampm) {
  if (hour.empty()) return {};
  std::string mm = minutes.empty() ? "00" : minutes;
  if (mm.size() < 2) mm.insert(0, 2 - mm.size(), '0');
  return hour + ":" + mm + " " + ampm;
}

}  // namespace

void TransferFollowUp(RecordScreen& rs, int screen, int f) {
  const std::string& date = rs.Value(screen, f);
  if (date.empty()) return;
  // The lines in use: trailing empty lines do not count.
  size_t n = rs.notes.size();
  while (n > 0 && rs.notes[n - 1].empty()) --n;
  if (static_cast<int>(n) + kTransferLines > kNotesCapacity) {
    rs.Message(kMsgNotesFull);
    return;
  }
  rs.notes.resize(n);
  if (n > 0) rs.notes.emplace_back();
  rs.notes.push_back(
      "Date: " + DateText(date, rs.year()) + "  Time: " +
      TimeText(rs.Value(screen, f + 1), rs.Value(screen, f + 2), rs.Value(screen, f + 3)) +
      "  Day of Week: " + rs.Value(screen, f + 4));
  rs.notes.push_back("Reason: " + rs.Value(screen, f + 5));
  rs.notes_changed = 1;
  for (int i = 0; i <= 5; ++i) {
    rs.Value(screen, f + i) = i == 3 ? "AM" : "";
    rs.Redraw(screen, f + i);
  }
}

}  // namespace clientdb
