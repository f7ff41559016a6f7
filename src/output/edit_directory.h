// The document directory EDIT.DIR: the categories of documents and, in
// each, the documents with their descriptions.
//
// Text, lines ended by CR LF:
//   " N "                 the number of categories (blank, digits, blank)
//   per category:
//     NAME                the category's name
//     " K"                the number of its documents (blank, digits)
//     K lines             the description immediately followed by the
//                         12-character file name (blank-padded)
// The system adds at most 20 categories and 20 documents to a category.
#ifndef CLIENTDB_OUTPUT_EDIT_DIRECTORY_H_
#define CLIENTDB_OUTPUT_EDIT_DIRECTORY_H_

#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"

namespace clientdb {

inline constexpr std::string_view kEditDirectoryFile = "EDIT.DIR";
inline constexpr int kMaxCategories = 20;
inline constexpr int kMaxCategoryDocuments = 20;
inline constexpr size_t kDocumentNameWidth = 12;

struct EditDirEntry {
  std::string description;
  std::string file_name;  // without the padding blanks
  // The stored line: the description and the name padded to 12.
  std::string Text() const;
};

struct EditDirCategory {
  std::string name;
  std::vector<EditDirEntry> entries;
};

struct EditDirectory {
  std::vector<EditDirCategory> categories;
  // The 1-based position of the category of that name, or 0.
  int FindCategory(std::string_view name) const;
};

// Reads the lines of EDIT.DIR. Returns 0, or the 1-based line at fault (a
// count that is not a number, or the file ending early).
int ParseEditDirectory(const std::vector<std::string>& lines, EditDirectory& directory);
std::vector<std::string> FormatEditDirectory(const EditDirectory& directory);

// Reads EDIT.DIR of the current directory. Returns 0, 2 when it is missing,
// another DOS error, or 13 (invalid data) with bad_line set.
int ReadEditDirectory(Dos& dos, EditDirectory& directory, int& bad_line);
// Writes EDIT.DIR whole: a new file renamed over the old one.
int WriteEditDirectory(Dos& dos, const EditDirectory& directory);

// The data mode a document's file name belongs to: its characters 3 to 6
// read as a number as far as digits go (a name without digits there is 0).
int DocumentDataMode(std::string_view file_name);

// Sorts a category's documents by their stored lines in capitals.
void SortCategory(EditDirCategory& category);

}  // namespace clientdb

#endif  // CLIENTDB_OUTPUT_EDIT_DIRECTORY_H_
