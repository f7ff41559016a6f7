// Reading vCard files as address books and phones write them: vCard 4.0
// (RFC 6350), 3.0 (RFC 2426) and 2.1.
//
// - Lines end with CR LF or LF; a line that begins with a blank or a tab
//   continues the one before (folding). In a quoted-printable value a line
//   ending in "=" continues on the next line (2.1 soft line breaks).
// - A content line is [group.]NAME *(;PARAM) : VALUE. Parameters are
//   NAME=VALUE[,VALUE] (a value may be in double quotes, with ^n ^^ ^' of
//   RFC 6868) or, as in 2.1, a bare value (TEL;HOME;VOICE), which is a TYPE.
// - ENCODING=QUOTED-PRINTABLE values are decoded, and CHARSET=ISO-8859-1 or
//   WINDOWS-1252 values made UTF-8; ENCODING=B/BASE64 values (photos, keys)
//   are kept as they are, since no field takes them.
// - Text values keep their backslash escapes here; VCardTextValue and
//   VCardComponents take them off.
#ifndef CLIENTDB_BATCH_VCARD_READER_H_
#define CLIENTDB_BATCH_VCARD_READER_H_

#include <string>
#include <string_view>
#include <vector>

namespace clientdb {

struct VCardProperty {
  int line = 0;      // the line the property begins on, from 1
  std::string name;  // in capitals, without its group
  // TYPE values in small letters (TYPE=home,voice; TYPE=HOME;TYPE=CELL;
  // the bare HOME;VOICE of 2.1).
  std::vector<std::string> types;
  // Every other parameter: NAME in capitals, its value as written.
  std::vector<std::pair<std::string, std::string>> parameters;
  std::string value;  // UTF-8 after the decoding above; escapes kept
};

struct VCard {
  int line = 0;         // the BEGIN:VCARD line
  std::string version;  // "2.1", "3.0", "4.0" (empty when missing)
  std::vector<VCardProperty> properties;
};

struct VCardProblem {
  int line = 0;
  std::string text;
};

// Reads every card of text (a UTF-8 byte order mark at the start is
// skipped). Lines outside a card that are not blank, a card without END, a
// line without a colon, an unknown version or character set are problems; a
// card with a problem is left out of cards. A card without VERSION (abook
// writes them so) is read by the same rules as the others.
void ReadVCards(std::string_view text, std::vector<VCard>& cards,
                std::vector<VCardProblem>& problems);

// A text value without its escapes (\n \N as a line break, \, \; \\ \: as
// the character).
std::string VCardTextValue(std::string_view value);
// A structured value (N, ADR, ORG) split at its unescaped semicolons, each
// component without its escapes.
std::vector<std::string> VCardComponents(std::string_view value);

}  // namespace clientdb

#endif  // CLIENTDB_BATCH_VCARD_READER_H_
