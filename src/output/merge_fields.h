// The merge field table of a print run and the client values it addresses.
//
// CLIENT.PC and NAME.PCX (text, CR LF):
//   line 1      two integers "a,n": a is not used, n is the number of entries
//   lines 2...  n entries "name,screen,field"; the name may be in double
//               quotes (then it may hold commas)
// Screen 0 with field 0 is the notes field. In NAME.PCX screen numbers count
// from the screen system's first screen.
#ifndef CLIENTDB_OUTPUT_MERGE_FIELDS_H_
#define CLIENTDB_OUTPUT_MERGE_FIELDS_H_

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/dos.h"
#include "screens/screen_tables.h"

namespace clientdb {

inline constexpr int kMaxMergeFields = 128;
inline constexpr std::string_view kClientFieldsFile = "CLIENT.PC";
inline constexpr std::string_view kSystemFieldsExtension = ".PCX";

struct MergeField {
  std::string name;
  int screen = 0;
  int field = 0;
  bool IsNotes() const { return screen == 0 && field == 0; }
};

struct MergeFieldTable {
  std::vector<MergeField> fields;
  std::vector<std::string> names;  // the names of fields in order, for FindText
};

// The print values of one client: the value of field f of screen s (screen
// 0 holds the values the print run derives). The print run fills them.
class MergeValues {
 public:
  virtual ~MergeValues() = default;
  virtual std::string Value(int screen, int field) const = 0;
  // Appends the value to out; a print run's values do it without a copy.
  virtual void AppendValue(int screen, int field, std::string& out) const {
    out += Value(screen, field);
  }
};

// Values set one by one; every other field is empty.
class MergeValueTable final : public MergeValues {
 public:
  void Set(int screen, int field, std::string value) {
    values_[{screen, field}] = std::move(value);
  }
  std::string Value(int screen, int field) const override;

 private:
  std::map<std::pair<int, int>, std::string> values_;
};

// The field values of the loaded screen tables, screen 0 included: the print
// run unpacks a client into them, puts the derived values on screen 0 and
// merges from them.
class ScreenTableValues final : public MergeValues {
 public:
  explicit ScreenTableValues(const ScreenTables& tables) : tables_(tables) {}
  std::string Value(int screen, int field) const override;

 private:
  const ScreenTables& tables_;
};

enum class MergeFieldsStatus {
  kLoaded,
  kMissing,    // a field file is missing or cannot be read
  kMalformed,  // a line that is not "name,screen,field" (or the count line)
  kTooMany,    // more than kMaxMergeFields entries in the two files
};

struct MergeFieldsResult {
  MergeFieldsStatus status = MergeFieldsStatus::kLoaded;
  std::string file;  // the file at fault
  int line = 0;      // its line, for kMalformed
};

// Fills table from CLIENT.PC and, when system_base is not empty (a screen
// system data mode), from system_base + ".PCX", whose nonzero screen
// numbers are moved by first_screen - 1. Each file is read from the client
// storage path (storage_path, "B:" or empty for the current drive), or from
// the current directory when it is not there. On failure the table is empty.
MergeFieldsResult LoadMergeFields(Dos& dos, std::string_view storage_path,
                                  std::string_view system_base, int first_screen,
                                  MergeFieldTable& table);

// Reads the entries of one field file's lines (for the tools as well).
// Returns 0, or the 1-based line number at fault.
int ParseMergeFieldLines(const std::vector<std::string>& lines, std::vector<MergeField>& fields);

}  // namespace clientdb

#endif  // CLIENTDB_OUTPUT_MERGE_FIELDS_H_
