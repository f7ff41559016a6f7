// The saved defaults of a field: which fields have them (the defaults
// directory) and the defaults file that holds them.
//
// Defaults file (NAME.DEF), fixed records of iw + lw bytes, where iw is the
// field's input width and lw the label width ("PLAN[20]" in the directory:
// file PLAN.DEF, labels of 20 characters; no brackets: lw = 0):
//   RECORD          BYTES           CONTENT
//   1               1-2             count of defaults, 2-byte little-endian signed
//   1               3 to iw + lw    NUL bytes
//   2 to count + 1  1 to iw         value, NUL-padded (read up to its first NUL)
//   2 to count + 1  iw + 1 to end   label, NUL-padded
// Defaults are kept in ascending order of their values in capitals (a-z
// taken as A-Z, then byte order). A missing or empty file holds no defaults
// and gets its record 1 when first opened.
//
// A damaged file never stops the list: a file shorter than its count says,
// or one written with another record length, is read as far as its records
// are whole, and the next save or delete writes it back consistent (count
// and length).
#ifndef CLIENTDB_SCREENS_DEFAULTS_FILE_H_
#define CLIENTDB_SCREENS_DEFAULTS_FILE_H_

#include <span>
#include <string>
#include <string_view>

#include "dos/record_file.h"
#include "screens/option_entry.h"

namespace clientdb {

class Dos;

inline constexpr int kMaxLabelWidth = 66;  // "Label:" and the field fit a window line
inline constexpr int kMaxDefaultsCount = 32767;

// A defaults file name: a DOS base name of one to eight letters, digits or
// _-$~!#&@ and the extension .DEF (any case); nothing else.
bool IsDefaultsFileName(std::string_view name);

// The first directory entry for field of screen: 0 and its name with ".DEF"
// appended when it has no "." ("CITY" -> "CITY.DEF", "PLAN[20]" ->
// "PLAN[20].DEF"); -1 when the field has no defaults, or when the entry's
// name, without its "[n]", is not a defaults file name (IsDefaultsFileName:
// "MASTER.KEY", "C:CITY.DEF", "..\\X.DEF" name no defaults).
int FindDefaultFile(int screen, int field, std::span<const OptionEntry> directory,
                    std::string& file_name);

// A directory name split into the file name without its "[n]" part and the
// label width n (0 without brackets; at most kMaxLabelWidth).
struct DefaultsFileName {
  std::string file_name;  // "PLAN.DEF"
  int label_width = 0;    // 20
};
DefaultsFileName SplitLabelWidth(std::string_view name);

// The capital form under which defaults are compared and sorted: blanks
// removed at both ends, a-z turned into A-Z.
std::string DefaultsKey(std::string_view value);

class DefaultsFile {
 public:
  // Opens (creating when missing) name with records of value_width +
  // label_width bytes and gives an empty file its record 1. A file that
  // cannot be written is opened for reading. Returns 0 or the DOS error.
  int Open(Dos& dos, std::string_view name, int value_width, int label_width);
  void Close() { file_.Close(); }
  bool is_open() const { return file_.is_open(); }

  // Defaults held: the stored count, limited to the whole records present.
  int count() const { return count_; }
  // Default i (1 to count); false outside.
  bool Read(int i, std::string& value, std::string& label) const;

  // Removes default i and moves those after it one place up.
  bool Delete(int i);
  // Stores value (exactly as given, cut to the value width) with label in
  // its sorted place. A value already held (same DefaultsKey) is not added
  // again; only its label is replaced when the file has labels.
  bool Save(std::string_view value, std::string_view label);

 private:
  void ReadCount();
  bool WriteCount(int count);
  bool Move(int from, int to);
  std::string Record(std::string_view value, std::string_view label) const;

  RecordFile file_;
  int value_width_ = 0;
  int label_width_ = 0;
  int count_ = 0;
};

}  // namespace clientdb

#endif  // CLIENTDB_SCREENS_DEFAULTS_FILE_H_
