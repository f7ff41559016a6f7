/*
 * Compiles readable UTF-8 sources into the code page 437 files the merge works with, and adds
 * documents to an installed home or shows them. BuildDocuments compiles the whole source directory
 * in memory, checks the documents' codes against the field tables and EDIT.DIR against the
 * documents, and writes last, so a mistake in a source leaves the output untouched.
 * DocumentAddCommand puts one document through the same text compiler and code check, but against
 * the home's own tables. The compilers mostly report "LINE: reason", and their callers put the
 * file name in front.
 */
#include "document_compiler.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <map>
#include <set>
#include <system_error>

#include "dos/dos.h"
#include "output/document_text.h"
#include "output/edit_directory.h"
#include "output/merge_fields.h"
#include "output/paragraph_wrap.h"
#include "platform/cp437.h"
#include "platform/drives.h"
#include "platform/host_clock.h"
#include "platform/host_settings.h"
#include "tool_files.h"

namespace clientdb {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDocumentSuffix = ".MRG.txt";
constexpr std::string_view kEditDirectorySource = "EDIT.DIR.txt";
constexpr std::array<std::string_view, 3> kSpecialCodes = {"Date", "Time", "Page"};
constexpr std::array<std::string_view, 12> kFormattingCodes = {
    "Bold+", "Bold-", "Under+",  "Under-",  "Italic+", "Italic-",
    "LQ+",   "LQ-",   "10Pitch", "17Pitch", "Expand+", "Expand-"};
constexpr std::string_view kTabReason = "character U+0009 (a tab; use «TAB:n» for columns)";

// Applies to field tables and the EDIT.DIR source. Documents are not passed through it, so a line
// starting with # is ordinary text there.
bool IsCommentOrBlank(std::string_view line) {
  const size_t first = line.find_first_not_of(" \t");
  return first == std::string_view::npos || line[first] == '#';
}

// Callers trim before the conversion to code page 437, so a tab around an entry is dropped before
// the conversion sees it.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Holds a name to the DOS 8.3 form, in capitals: "LETTER01.MRG" has its point at position 8 with
// three characters after it and passes, while "LETTER012.MRG" has it at 9 and is refused. Lower
// case is refused too, not converted.
bool IsDocumentName(std::string_view name) {
  const size_t dot = name.find('.');
  if (dot == 0 || dot == std::string_view::npos || dot > 8 || name.size() - dot - 1 > 3 ||
      name.size() - dot - 1 == 0) {
    return false;
  }
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
  });
}

// The entries of a compiled field file.
std::vector<MergeField> FieldEntries(const std::string& compiled) {
  std::vector<MergeField> fields;
  ParseMergeFieldLines(SplitTextLines(compiled), fields);
  return fields;
}

// The codes of a compiled document that nothing understands, with their lines.
std::vector<std::string> UnknownCodes(const std::string& document,
                                      const std::set<std::string>& names) {
  std::vector<std::string> unknown;
  const std::vector<std::string> lines = SplitTextLines(document);
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    size_t pos = 0;
    // The text is already in code page 437, where each delimiter is one byte. In "Dear «Name»,"
    // pos is 5 and close is 10, so the name is the 4 bytes from position 6. The search goes on
    // after the closing delimiter, so several codes on a line are checked.
    while ((pos = line.find(kCodeOpen, pos)) != std::string::npos) {
      const size_t close = line.find(kCodeClose, pos + 1);
      if (close == std::string::npos) {
        unknown.push_back(std::to_string(n + 1) + ": a « without its »");
        // With no » left on the line, further « on it would only repeat the same message.
        break;
      }
      const std::string name = line.substr(pos + 1, close - pos - 1);
      // Names are compared exactly, including case, so «bold+» is unknown although «Bold+» is a
      // formatting code. A TAB code needs at least one digit: «TAB:20» is known and «TAB:» is not.
      const bool known =
          names.count(name) != 0 ||
          std::find(kSpecialCodes.begin(), kSpecialCodes.end(), name) != kSpecialCodes.end() ||
          std::find(kFormattingCodes.begin(), kFormattingCodes.end(), name) !=
              kFormattingCodes.end() ||
          (name.starts_with("TAB:") && name.size() > 4 &&
           std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; }));
      // Turned back into UTF-8, since the message is read on the host and not under code page 437.
      if (!known) unknown.push_back(std::to_string(n + 1) + ": «" + Cp437ToUtf8(name) + "»");
      pos = close + 1;
    }
    const size_t mark = line.find(kMarkOpen);
    if (mark != std::string::npos && line.find(kMarkClose, mark) == std::string::npos) {
      unknown.push_back(std::to_string(n + 1) + ": a ► without its ◄");
    }
  }
  return unknown;
}

// The systems of CLIENT.SUB in order ("title,name" lines).
std::vector<std::string> ListedSystemNames(const fs::path& source_dir) {
  // The position in this list, counted from 1, is the data mode of the system, so the order of the
  // lines must be kept. A line without a comma takes no position. A file that cannot be read gives
  // an empty list, which callers treat as no systems at all.
  std::vector<std::string> names;
  std::string ignored;
  const std::optional<std::string> text = ReadHostFile(source_dir / "CLIENT.SUB", ignored);
  if (!text) return names;
  for (const std::string& line : SplitLines(*text)) {
    const size_t comma = line.find(',');
    if (comma == std::string::npos) continue;
    std::string name(Trim(std::string_view(line).substr(comma + 1)));
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
      name = name.substr(1, name.size() - 2);
    // Capitals, because the names are compared with document names and joined with an extension to
    // make file names.
    names.push_back(UpperAscii(name));
  }
  return names;
}

}  // namespace

std::optional<std::string> CompileDocumentText(std::string_view utf8, std::string& error) {
  std::vector<std::string> lines;
  int number = 0;
  // The first line that has no form in code page 437 ends the compilation, and its number, counted
  // from 1, opens the error.
  for (const std::string& line : SplitLines(utf8)) {
    ++number;
    std::string reason;
    std::optional<std::string> cp437 = SourceLineToCp437(line, reason, kTabReason);
    if (!cp437) {
      error = std::to_string(number) + ": " + reason;
      return std::nullopt;
    }
    lines.push_back(std::move(*cp437));
  }
  return JoinTextLines(lines);
}

// The way back from CompileDocumentText, line by line. Each line gets a line feed, the last one
// included.
std::string DocumentAsUtf8(std::string_view cp437) {
  std::string text;
  for (const std::string& line : SplitTextLines(cp437)) {
    text += Cp437ToUtf8(line);
    text += '\n';
  }
  return text;
}

std::optional<std::string> CompileFieldTable(std::string_view utf8, std::string& error) {
  std::vector<std::string> entries;
  int number = 0;
  for (const std::string& line : SplitLines(utf8)) {
    ++number;
    if (IsCommentOrBlank(line)) continue;
    std::string reason;
    std::optional<std::string> cp437 = SourceLineToCp437(Trim(line), reason, kTabReason);
    std::vector<MergeField> parsed;
    // Each entry is parsed alone behind a made-up header "1,1", so the program's own parser
    // decides what is valid and an error can name the source line. The test of cp437 must come
    // first, as the parse dereferences it.
    if (!cp437 || ParseMergeFieldLines({"1,1", *cp437}, parsed) != 0) {
      error =
          std::to_string(number) + ": " + (cp437 ? "not a \"Name\", screen, field entry" : reason);
      return std::nullopt;
    }
    const MergeField& field = parsed.front();
    // The entry is written with its name in quotes, and a quote inside would end the name too
    // early.
    if (field.name.find('"') != std::string::npos) {
      error = std::to_string(number) + ": a name cannot hold a double quote";
      return std::nullopt;
    }
    entries.push_back("\"" + field.name + "\"," + std::to_string(field.screen) + "," +
                      std::to_string(field.field));
  }
  if (static_cast<int>(entries.size()) > kMaxMergeFields) {
    error = "more than " + std::to_string(kMaxMergeFields) + " fields";
    return std::nullopt;
  }
  // The header carries the number of entries, known only now that comments and blank lines are
  // gone: a table of two fields starts with "1,2".
  entries.insert(entries.begin(), "1," + std::to_string(entries.size()));
  return JoinTextLines(entries);
}

// Builds the directory in memory from "@category" lines and the document lines under them, then
// formats it. A document goes to the latest category, so one that comes before the first category
// is an error.
std::optional<std::string> CompileEditDirectorySource(std::string_view utf8, std::string& error) {
  EditDirectory directory;
  int number = 0;
  for (const std::string& line : SplitLines(utf8)) {
    ++number;
    if (IsCommentOrBlank(line)) continue;
    std::string reason;
    std::optional<std::string> cp437 = SourceLineToCp437(Trim(line), reason, kTabReason);
    if (!cp437) {
      error = std::to_string(number) + ": " + reason;
      return std::nullopt;
    }
    // The prefix with its blank is 10 characters long. A bare "@category" has lost its blank to
    // Trim, so it falls through to the document branch, where IsDocumentName refuses it for want
    // of a point.
    if (cp437->starts_with("@category ")) {
      const std::string name(Trim(std::string_view(*cp437).substr(10)));
      // FindCategory counts from 1 and gives 0 for an unknown name, so another result means a
      // duplicate.
      if (name.empty() || directory.FindCategory(name) != 0) {
        error = std::to_string(number) + ": a category needs a name of its own";
        return std::nullopt;
      }
      if (static_cast<int>(directory.categories.size()) == kMaxCategories) {
        error = std::to_string(number) + ": more than 20 categories";
        return std::nullopt;
      }
      directory.categories.push_back({name, {}});
      continue;
    }
    // The file name ends at the first blank and the rest is the description. With no blank the
    // whole line is the name and the description stays empty, which is refused below.
    const size_t blank = cp437->find(' ');
    const std::string file = cp437->substr(0, blank);
    const std::string description(
        Trim(blank == std::string::npos ? "" : std::string_view(*cp437).substr(blank)));
    if (directory.categories.empty() || !IsDocumentName(file) || description.empty()) {
      error = std::to_string(number) +
              ": expected \"@category NAME\" or \"FILE.MRG  Description\" after a category";
      return std::nullopt;
    }
    EditDirCategory& category = directory.categories.back();
    if (static_cast<int>(category.entries.size()) == kMaxCategoryDocuments) {
      error = std::to_string(number) + ": more than 20 documents in the category";
      return std::nullopt;
    }
    category.entries.push_back({description, file});
  }
  return JoinTextLines(FormatEditDirectory(directory));
}

bool BuildDocuments(const fs::path& source_dir, const fs::path& out_dir, std::string& error) {
  const fs::path documents = source_dir / "documents";
  std::error_code code;
  std::vector<fs::path> sources;
  for (const auto& entry : fs::directory_iterator(documents, code)) {
    if (entry.is_regular_file() && entry.path().extension() == ".txt")
      sources.push_back(entry.path());
  }
  // A directory that cannot be opened yields an empty loop and sets code, so the test stands after
  // the loop.
  if (code) {
    error = documents.string() + ": " + code.message();
    return false;
  }
  // The order of a directory listing is not defined. Sorting makes the first error reported the
  // same from one host to another.
  std::sort(sources.begin(), sources.end());
  std::map<std::string, std::string> compiled;  // installed name -> bytes
  for (const fs::path& source : sources) {
    const std::string leaf = source.filename().string();
    // Removes the 4 characters of ".txt": "CLIENT.PC.txt" is installed as "CLIENT.PC".
    const std::string name = leaf.substr(0, leaf.size() - 4);  // without .txt
    const std::optional<std::string> text = ReadHostFile(source, error);
    if (!text) return false;
    std::optional<std::string> bytes;
    std::string reason;
    if (leaf == kEditDirectorySource) {
      bytes = CompileEditDirectorySource(*text, reason);
    } else if (leaf.ends_with(kDocumentSuffix)) {
      bytes = CompileDocumentText(*text, reason);
    } else if (leaf.ends_with(".PC.txt") || leaf.ends_with(".PCX.txt")) {
      bytes = CompileFieldTable(*text, reason);
    } else {
      continue;  // notes beside the sources
    }
    if (!bytes) {
      error = leaf + ":" + reason;
      return false;
    }
    compiled[name] = *bytes;
  }

  // Every code of a document must mean something in its data mode.
  const std::vector<std::string> systems = ListedSystemNames(source_dir);
  // The client's field table is required because its names are valid in a document of whatever
  // data mode.
  const auto client_fields = compiled.find(std::string(kClientFieldsFile));
  if (client_fields == compiled.end()) {
    error = "documents: CLIENT.PC.txt is missing";
    return false;
  }
  for (const auto& [name, bytes] : compiled) {
    if (!name.ends_with(".MRG")) continue;
    const std::string base = name.substr(0, name.size() - 4);
    // The mode comes from the document's name, but a document named after a listed system belongs
    // to that system: if POLICY is the second entry of CLIENT.SUB, POLICY.MRG gets mode 2.
    int mode = DocumentDataMode(name);
    const auto listed = std::find(systems.begin(), systems.end(), base);
    if (listed != systems.end()) mode = static_cast<int>(listed - systems.begin()) + 1;
    std::set<std::string> names;
    for (const MergeField& field : FieldEntries(client_fields->second)) names.insert(field.name);
    if (mode > 0) {
      // Modes count from 1 and the list from 0. A mode beyond the end of the list is treated like
      // a missing table, so the index is never taken out of range.
      const auto system_fields = mode <= static_cast<int>(systems.size())
                                     ? compiled.find(systems[static_cast<size_t>(mode - 1)] +
                                                     std::string(kSystemFieldsExtension))
                                     : compiled.end();
      if (system_fields == compiled.end()) {
        error = name + ".txt: data mode " + std::to_string(mode) + " has no field table";
        return false;
      }
      for (const MergeField& field : FieldEntries(system_fields->second)) names.insert(field.name);
    }
    const std::vector<std::string> unknown = UnknownCodes(bytes, names);
    if (!unknown.empty()) {
      error = name + ".txt:" + unknown.front() + " is not a field, special or formatting code";
      return false;
    }
  }
  // EDIT.DIR may be absent from the sources. When it is there, the compiled form is parsed again
  // and each document it lists must have been compiled in this run.
  if (const auto directory = compiled.find("EDIT.DIR"); directory != compiled.end()) {
    EditDirectory parsed;
    ParseEditDirectory(SplitTextLines(directory->second), parsed);
    for (const EditDirCategory& category : parsed.categories) {
      for (const EditDirEntry& entry : category.entries) {
        if (compiled.count(entry.file_name) == 0) {
          error = std::string(kEditDirectorySource) + ": " + entry.file_name + " has no source";
          return false;
        }
      }
    }
  }
  // Writing starts when the checks are done. A failed write stops here, and the files written
  // before it stay.
  for (const auto& [name, bytes] : compiled) {
    if (!WriteHostFile(out_dir / name, bytes, error)) return false;
  }
  return true;
}

namespace {

// A name for a new document of the data mode that neither the home nor
// EDIT.DIR holds: QL + the mode in 4 digits + two letters + .MRG.
std::string FreeDocumentName(const fs::path& home, const EditDirectory& directory, int mode) {
  // Names are gathered from both places: a document listed in EDIT.DIR keeps its name even when
  // its file is gone, and a file in the home is not overwritten even when it is not listed. Both
  // are put in capitals for the comparison.
  std::set<std::string> taken;
  for (const EditDirCategory& category : directory.categories) {
    for (const EditDirEntry& entry : category.entries) taken.insert(UpperAscii(entry.file_name));
  }
  std::error_code code;
  for (const auto& entry : fs::directory_iterator(home, code))
    taken.insert(UpperAscii(entry.path().filename().string()));
  std::string digits = std::to_string(mode);
  // Pads the mode to 4 digits: 12 becomes "0012" and the first name tried is QL0012AA.MRG, with 8
  // characters before the point. The min keeps the unsigned subtraction from wrapping; the caller
  // limits the mode to 9999.
  digits = std::string(4 - std::min<size_t>(4, digits.size()), '0') + digits;
  for (char first = 'A'; first <= 'Z'; ++first) {
    for (char second = 'A'; second <= 'Z'; ++second) {
      const std::string name = "QL" + digits + first + second + ".MRG";
      if (taken.count(name) == 0) return name;
    }
  }
  // The 676 letter pairs from AA to ZZ are used up; the caller takes the empty name as an error.
  return {};
}

// The field names that a document of the data mode may use in home: those of
// its CLIENT.PC and, for a screen system's mode, of that system's .PCX.
bool HomeFieldNames(const fs::path& home, int mode, std::set<std::string>& names,
                    std::string& error) {
  std::vector<fs::path> tables = {home / kClientFieldsFile};
  if (mode > 0) {
    const std::vector<std::string> systems = ListedSystemNames(home);
    // Lists the systems with their numbers so that the user can pick a valid mode. The check also
    // guards the index mode - 1 below.
    if (mode > static_cast<int>(systems.size())) {
      error = "data mode " + std::to_string(mode) + ": CLIENT.SUB of " + home.string() + " lists " +
              std::to_string(systems.size()) + " screen systems";
      for (size_t i = 0; i < systems.size(); ++i)
        error += (i == 0 ? " (" : ", ") + std::to_string(i + 1) + " " + systems[i];
      if (!systems.empty()) error += ")";
      return false;
    }
    tables.push_back(
        home / (systems[static_cast<size_t>(mode - 1)] + std::string(kSystemFieldsExtension)));
  }
  for (const fs::path& table : tables) {
    const std::optional<std::string> bytes = ReadHostFile(table, error);
    if (!bytes) return false;
    for (const MergeField& field : FieldEntries(*bytes)) names.insert(field.name);
  }
  return true;
}

}  // namespace

bool DocumentAddCommand(const std::vector<std::string>& arguments, std::string& error) {
  if (arguments.size() < 4 || arguments.size() > 5) {
    error =
        "usage: clientdb-install document-add HOME \"CATEGORY\" \"DESCRIPTION\" SOURCE.txt "
        "[DATA-MODE]";
    return false;
  }
  const fs::path home = arguments[0];
  int mode = 0;
  if (arguments.size() == 5) {
    const std::string& text = arguments[4];
    // The number must take up the whole argument: "12a" stops at the a and is refused, and an
    // empty argument gives an error code. A minus sign is read as part of the number, hence the
    // test for values below 0.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), mode);
    if (ec != std::errc() || end != text.data() + text.size() || mode < 0 || mode > 9999) {
      error = "the data mode is a number from 0 (client data) to 9999 (a CLIENT.SUB position)";
      return false;
    }
  }
  std::string reason;
  const std::optional<std::string> category =
      SourceLineToCp437(Trim(arguments[1]), reason, kTabReason);
  const std::optional<std::string> description =
      SourceLineToCp437(Trim(arguments[2]), reason, kTabReason);
  if (!category || !description || category->empty() || description->empty()) {
    error = "the category and the description need text in code page 437";
    return false;
  }
  const std::optional<std::string> source = ReadHostFile(arguments[3], error);
  if (!source) return false;
  const std::optional<std::string> document = CompileDocumentText(*source, reason);
  if (!document) {
    error = arguments[3] + ":" + reason;
    return false;
  }
  // A code the merge would not understand is refused here, where its line can
  // be named, rather than printed as nothing in every letter.
  std::set<std::string> field_names;
  if (!HomeFieldNames(home, mode, field_names, error)) return false;
  if (const std::vector<std::string> unknown = UnknownCodes(*document, field_names);
      !unknown.empty()) {
    error = arguments[3] + ":" + unknown.front() +
            " is not a field, special or formatting code (the field names: clientdb-install "
            "document-show " +
            (home / kClientFieldsFile).string() + ")";
    return false;
  }

  HostSettings settings;
  DriveMap drives(home.string(), settings);
  SystemClock clock;
  Dos dos(drives, clock);
  EditDirectory directory;
  int bad_line = 0;
  const int read = ReadEditDirectory(dos, directory, bad_line);
  // A home without EDIT.DIR is accepted and starts from an empty directory; other read errors stop
  // the command before anything is changed.
  if (read != kDosOk && read != kDosFileNotFound) {
    error = (home / "EDIT.DIR").string() + ": cannot be read" +
            (bad_line > 0 ? " (line " + std::to_string(bad_line) + ")" : "");
    return false;
  }
  // Positions count from 1, and 0 means that the category is new. After the push_back the new
  // category is the last, so its position equals the size.
  int position = directory.FindCategory(*category);
  if (position == 0) {
    if (static_cast<int>(directory.categories.size()) >= kMaxCategories) {
      error = "EDIT.DIR already holds 20 categories";
      return false;
    }
    directory.categories.push_back({*category, {}});
    position = static_cast<int>(directory.categories.size());
  }
  // This reference is taken after a new category has been added, because push_back may move the
  // categories in memory. No category is added later in the function, so it stays valid.
  EditDirCategory& entries = directory.categories[static_cast<size_t>(position - 1)];
  if (static_cast<int>(entries.entries.size()) >= kMaxCategoryDocuments) {
    error = "the category \"" + arguments[1] + "\" already holds 20 documents";
    return false;
  }
  const std::string name = FreeDocumentName(home, directory, mode);
  if (name.empty()) {
    error = "no free document name is left for data mode " + std::to_string(mode);
    return false;
  }
  // The document is written before the directory that lists it, so EDIT.DIR does not come to name
  // a file that was never written. If the directory cannot be written, the new document is removed
  // again.
  if (!WriteHostFile(home / name, *document, error)) return false;
  entries.entries.push_back({*description, name});
  if (const int write = WriteEditDirectory(dos, directory)) {
    error = (home / "EDIT.DIR").string() + ": " + DosErrorMessage(write);
    std::error_code ignored;
    fs::remove(home / name, ignored);
    return false;
  }
  // Prints the chosen name, which the user did not supply, with the arguments as typed and not
  // their code page 437 forms.
  std::printf("%s: \"%s\" in \"%s\"\n", name.c_str(), arguments[2].c_str(), arguments[1].c_str());
  return true;
}

bool DocumentShowCommand(const std::vector<std::string>& arguments, std::string& error) {
  if (arguments.size() != 1) {
    error = "usage: clientdb-install document-show FILE";
    return false;
  }
  const std::optional<std::string> bytes = ReadHostFile(arguments[0], error);
  if (!bytes) return false;
  const std::string text = DocumentAsUtf8(*bytes);
  // Written by length and not as a C string, so a zero byte in the text would not cut the output
  // short.
  std::fwrite(text.data(), 1, text.size(), stdout);
  return true;
}

}  // namespace clientdb
