// The actions behind the function keys of the client record screen: the
// agent pick, the client letter, the transfer of a follow-up into the
// notes, the saved defaults, dialing, the modem settings, the notes and the
// location map. Each runs for field of screen and leaves editing to resume
// on the same field.
#ifndef CLIENTDB_SCREENS_RECORD_SCREEN_KEYS_H_
#define CLIENTDB_SCREENS_RECORD_SCREEN_KEYS_H_

#include <string>
#include <string_view>
#include <vector>

#include "screens/record_screen_context.h"

namespace clientdb {

// Runs the action of exit code 102-107 or 109 ([F2]-[F7], [F9]); [F2] by
// the field's F2 mode (rs.f2_mode). Other codes do nothing.
void RunKeyAction(RecordScreen& rs, int screen, int field, int exit_code);

// An agent key text ("Doe, John") as the agent field holds it ("John
// Doe"): rebuilt from its last comma as the text after the comma (less the
// blank that follows the comma), a blank, and the text before the comma;
// blanks removed at both ends. A text without a comma is kept as it is.
std::string AgentNameFromKey(std::string_view key_text);

// [F2] on the agent field.
void SelectAgent(RecordScreen& rs, int screen, int field);

// The letter's recipient and signature, as the record gives them.
struct LetterAddress {
  std::string name;
  std::string salutation;
  bool office = false;  // the office address: a company line follows the name
  std::string company;
  std::string street;
  std::string city;
  std::string state;  // the abbreviation
  std::string zip;
  std::string signature;
};

inline constexpr int kLetterCapacity = 67;
inline constexpr std::string_view kSendLetterHeader = "Send the letter to:";

// The letter table (kLetterCapacity lines, line 1 first) of a new letter:
// the date on line 11, the address from line 14, the salutation on line 19,
// "Sincerely," on line 24 and the signature on line 28, each one line lower
// for an office address.
std::vector<std::string> LetterLines(const LetterAddress& address, std::string_view today_text);

// [F2] on a name or salutation field: the letter in the text editor.
void ComposeLetter(RecordScreen& rs, int screen, int field);

// [F2] on a follow-up date field: the appointment appended to the notes
// and the follow-up fields cleared.
void TransferFollowUp(RecordScreen& rs, int screen, int field);

}  // namespace clientdb

#endif  // CLIENTDB_SCREENS_RECORD_SCREEN_KEYS_H_
