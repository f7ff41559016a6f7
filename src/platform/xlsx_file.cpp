/*
 * Writes a one-sheet workbook through libxlsxwriter and reads one back as a stream of rows. On the
 * writing side Open must succeed before the cell calls, and Close, or else the destructor,
 * completes the file. On the reading side Open first parses the small parts of the zip: the
 * workbook and its relations to find the sheet, then the styles and shared strings that its cells
 * refer to by index. It leaves the sheet's own entry open but unparsed. NextRow then feeds that
 * entry to expat in chunks; the callbacks build cells, gather them into rows and queue the
 * finished rows in Impl, from which NextRow takes them one at a time.
 */
#include "platform/xlsx_file.h"

#include <expat.h>
#include <minizip/unzip.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <map>

namespace clientdb {

// ---------------------------------------------------------------- writing

struct XlsxWriter::Impl {
  lxw_workbook* workbook = nullptr;
  lxw_worksheet* sheet = nullptr;
  lxw_format* header = nullptr;
  lxw_format* text = nullptr;
  lxw_format* date = nullptr;
  std::map<int, lxw_format*> numbers;  // by decimals
  std::string buffer;                  // a NUL-terminated copy of a text

  // Formats are made on first use and kept, so a column of many numbers adds one format to the
  // workbook and not one per cell. Decimals outside 0 to 15 are brought into range: -1 counts as
  // 0.
  lxw_format* NumberFormat(int decimals) {
    decimals = std::clamp(decimals, 0, 15);
    auto [it, added] = numbers.try_emplace(decimals, nullptr);
    if (added) {
      it->second = workbook_add_format(workbook);
      // 0 decimals give the pattern "0", 2 give "0.00".
      const std::string pattern = decimals == 0 ? "0" : "0." + std::string(decimals, '0');
      format_set_num_format(it->second, pattern.c_str());
    }
    return it->second;
  }
  // libxlsxwriter takes C strings, while a string_view need not end in a NUL. The pointer lasts
  // only until the next call, which overwrites the same buffer.
  const char* Terminated(std::string_view text) {
    buffer.assign(text);
    return buffer.c_str();
  }
};

XlsxWriter::XlsxWriter() : impl_(std::make_unique<Impl>()) {}

XlsxWriter::~XlsxWriter() {
  std::string ignored;
  // Completes a file the caller did not close. After an earlier Close the workbook is null and
  // this does nothing; a caller that needs to know whether the file was written must call Close
  // itself, as the error is dropped here.
  Close(ignored);
}

bool XlsxWriter::Open(const std::string& path, const std::string& sheet_name,
                      std::string& error) {
  lxw_workbook_options options{};
  // Rows are flushed as writing moves on, which is why the rows must come in order.
  options.constant_memory = LXW_TRUE;
  impl_->workbook = workbook_new_opt(path.c_str(), &options);
  if (impl_->workbook == nullptr) {
    error = "the spreadsheet cannot be created";
    return false;
  }
  impl_->sheet = workbook_add_worksheet(impl_->workbook, sheet_name.c_str());
  impl_->header = workbook_add_format(impl_->workbook);
  format_set_bold(impl_->header);
  impl_->text = workbook_add_format(impl_->workbook);
  format_set_num_format(impl_->text, "@");
  impl_->date = workbook_add_format(impl_->workbook);
  format_set_num_format(impl_->date, "mm/dd/yyyy");
  return impl_->sheet != nullptr;
}

void XlsxWriter::SetColumn(int col, double width, bool text) {
  const auto c = static_cast<lxw_col_t>(col);
  // The column format applies to cells that have none of their own; a null format leaves the
  // column at the default.
  worksheet_set_column(impl_->sheet, c, c, width, text ? impl_->text : nullptr);
}

void XlsxWriter::FreezeHeaderRow() { worksheet_freeze_panes(impl_->sheet, 1, 0); }

void XlsxWriter::Header(int row, int col, std::string_view utf8) {
  worksheet_write_string(impl_->sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col),
                         impl_->Terminated(utf8), impl_->header);
}

void XlsxWriter::Text(int row, int col, std::string_view utf8) {
  worksheet_write_string(impl_->sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col),
                         impl_->Terminated(utf8), impl_->text);
}

void XlsxWriter::Number(int row, int col, double value, int decimals) {
  worksheet_write_number(impl_->sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col),
                         value, impl_->NumberFormat(decimals));
}

void XlsxWriter::Date(int row, int col, int year, int month, int day) {
  lxw_datetime when{year, month, day, 0, 0, 0};
  worksheet_write_datetime(impl_->sheet, static_cast<lxw_row_t>(row),
                           static_cast<lxw_col_t>(col), &when, impl_->date);
}

bool XlsxWriter::Close(std::string& error) {
  // Closing twice, or without an open workbook, counts as success.
  if (impl_->workbook == nullptr) return true;
  const lxw_error result = workbook_close(impl_->workbook);
  // workbook_close frees the workbook even when it reports an error, so the pointer is cleared
  // before the result is looked at; otherwise the destructor would close it a second time.
  impl_->workbook = nullptr;
  if (result != LXW_NO_ERROR) {
    error = lxw_strerror(result);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- reading

namespace {

// The bytes unpacked and parsed in one step. NextRow reads no further than the chunk that
// completes a row, so this also bounds how far reading runs ahead of the caller.
constexpr size_t kChunk = 64 * 1024;

// The local name of an element ("x:c" -> "c").
std::string_view LocalName(const XML_Char* name) {
  std::string_view n(name);
  const size_t colon = n.find(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

const XML_Char* Attribute(const XML_Char** attributes, std::string_view wanted) {
  // Expat passes names and values in turn, ended by a null: name at i, value at i + 1. The
  // comparison is of the whole local name and heeds case, so "id" finds "r:id" but neither
  // "sheetId" nor "Id".
  for (int i = 0; attributes[i] != nullptr; i += 2) {
    if (LocalName(attributes[i]) == wanted) return attributes[i + 1];
  }
  return nullptr;
}

// "BC12" -> column 54 (from 0); -1 when the reference has no letters.
int ColumnOfReference(std::string_view reference) {
  int column = 0;
  size_t i = 0;
  for (; i < reference.size() && reference[i] >= 'A' && reference[i] <= 'Z' && i < 3; ++i) {
    // Letters are digits from 1 to 26 in base 26. For "BC12", B gives 2, then C gives 2 * 26 + 3 =
    // 55, and less 1 that is column 54. Three letters at most are taken, which keeps the sum
    // small; "XFD" gives 16383.
    column = column * 26 + (reference[i] - 'A' + 1);
  }
  return i == 0 ? -1 : column - 1;
}

// One zip entry read a chunk at a time into an expat parser.
class ZipEntryParser {
 public:
  explicit ZipEntryParser(void* user) : parser_(XML_ParserCreate(nullptr)) {
    XML_SetUserData(parser_, user);
  }
  ~ZipEntryParser() {
    if (open_) unzCloseCurrentFile(zip_);
    XML_ParserFree(parser_);
  }
  XML_Parser parser() { return parser_; }
  bool Open(unzFile zip, const std::string& name) {
    zip_ = zip;
    if (unzLocateFile(zip, name.c_str(), 0) != UNZ_OK) return false;
    open_ = unzOpenCurrentFile(zip) == UNZ_OK;
    return open_;
  }
  // Parses the next chunk; false at the end (done) or at a fault.
  bool Step(std::string& error, bool& done) {
    std::array<char, kChunk> buffer{};
    const int got = unzReadCurrentFile(zip_, buffer.data(), static_cast<unsigned>(buffer.size()));
    if (got < 0) {
      error = "the spreadsheet's zip container is damaged";
      return false;
    }
    // An empty read is still passed to expat, marked as final, so that a document cut off in the
    // middle is reported as damaged and not taken as complete.
    done = got == 0;
    if (XML_Parse(parser_, buffer.data(), got, done ? 1 : 0) != XML_STATUS_OK) {
      error = std::string("the spreadsheet's XML is damaged: ") +
              XML_ErrorString(XML_GetErrorCode(parser_)) + " at line " +
              std::to_string(XML_GetCurrentLineNumber(parser_));
      return false;
    }
    return !done;
  }

 private:
  XML_Parser parser_;
  unzFile zip_ = nullptr;
  bool open_ = false;
};

}  // namespace

// All that the expat callbacks share. Callbacks are static functions that get this object as user
// data, and since expat reports only single starts, ends and pieces of text, the flags and
// counters here remember where in the document the parser is.
struct XlsxReader::Impl {
  unzFile zip = nullptr;
  std::string error;
  std::vector<std::string> shared;
  size_t shared_bytes = 0;
  std::unique_ptr<ZipEntryParser> sheet;
  bool sheet_done = false;
  // Finished rows not yet handed out, with their row numbers; one chunk can complete many.
  std::deque<std::pair<int, std::vector<XlsxCell>>> rows;

  // Shared strings: the text of each <si>, its <t> parts joined (phonetic
  // runs <rPh> left out).
  bool in_si = false;
  // Depths of open <t> and <rPh> elements. The shared strings and the sheet's inline strings both
  // use them; in a completed shared-string parse each start has met its end, so the sheet begins
  // with both at 0.
  int in_t = 0;
  int in_phonetic = 0;
  std::string current;

  // Sheet state.
  int row_number = 0;
  std::vector<XlsxCell> row_cells;
  bool in_cell = false;
  std::string cell_type;
  XlsxCell cell;
  bool in_value = false;
  bool in_inline = false;
  std::string value;

  // Styles: which cell formats show numbers as dates.
  std::map<int, bool> date_formats;  // custom number formats by id
  std::vector<bool> date_styles;     // by cell format index
  bool in_cell_formats = false;

  // Workbook and relations: the first sheet's file.
  std::string first_sheet_id;
  std::string first_sheet_target;

  ~Impl() {
    // The sheet's parser closes its zip entry when destroyed, so it has to go while the zip is
    // still open. Left to the member destructors it would go after unzClose.
    sheet.reset();
    if (zip != nullptr) unzClose(zip);
  }

  // Parses an entry to its end with the given handlers. A missing entry that is not required
  // counts as success with nothing read, so its fields keep their defaults.
  bool ParseWhole(const std::string& name, XML_StartElementHandler start,
                  XML_EndElementHandler end, XML_CharacterDataHandler text, bool required) {
    ZipEntryParser entry(this);
    if (!entry.Open(zip, name)) {
      if (required) error = "the spreadsheet has no " + name;
      return !required;
    }
    XML_SetElementHandler(entry.parser(), start, end);
    if (text != nullptr) XML_SetCharacterDataHandler(entry.parser(), text);
    bool done = false;
    while (entry.Step(error, done)) {
      if (!error.empty()) return false;
    }
    return error.empty();
  }

  static void WorkbookStart(void* user, const XML_Char* name, const XML_Char** attributes) {
    auto* self = static_cast<Impl*>(user);
    // Only the first <sheet> with an id is kept, in the order of the workbook. RelationStart
    // compares against this id, so the workbook must be parsed before its relations.
    if (LocalName(name) == "sheet" && self->first_sheet_id.empty()) {
      if (const XML_Char* id = Attribute(attributes, "id")) self->first_sheet_id = id;
    }
  }
  static void RelationStart(void* user, const XML_Char* name, const XML_Char** attributes) {
    auto* self = static_cast<Impl*>(user);
    if (LocalName(name) != "Relationship") return;
    const XML_Char* id = Attribute(attributes, "Id");
    const XML_Char* target = Attribute(attributes, "Target");
    if (id != nullptr && target != nullptr && self->first_sheet_id == id) {
      self->first_sheet_target = target;
    }
  }
  static void NoEnd(void*, const XML_Char*) {}

  // A number format that shows a date or a time: the built-in ones and any
  // whose code has d, m, y, h or s outside quotes and brackets.
  static bool IsDateFormatCode(std::string_view code) {
    bool quoted = false;
    int bracket = 0;
    for (char c : code) {
      if (c == '"') quoted = !quoted;
      if (quoted) continue;
      if (c == '[') ++bracket;
      if (c == ']' && bracket > 0) --bracket;
      if (bracket > 0) continue;
      const char lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      if (lower == 'd' || lower == 'm' || lower == 'y' || lower == 'h' || lower == 's') return true;
    }
    return false;
  }
  // Built-in formats are used by id without a <numFmt> in the file, so they can be told only by
  // number.
  static bool IsBuiltInDateFormat(int id) {
    return (id >= 14 && id <= 22) || (id >= 45 && id <= 47) || (id >= 27 && id <= 36) ||
           (id >= 50 && id <= 58);
  }
  static void StylesStart(void* user, const XML_Char* name, const XML_Char** attributes) {
    auto* self = static_cast<Impl*>(user);
    const std::string_view n = LocalName(name);
    if (n == "numFmt") {
      const XML_Char* id = Attribute(attributes, "numFmtId");
      const XML_Char* code = Attribute(attributes, "formatCode");
      if (id != nullptr && code != nullptr) {
        self->date_formats[std::atoi(id)] = IsDateFormatCode(code);
      }
    } else if (n == "cellXfs") {
      // The styles part holds <xf> elements in other lists too. Only those within <cellXfs> are
      // what a cell's "s" attribute counts, and taking in others would shift the indexes.
      self->in_cell_formats = true;
    } else if (n == "xf" && self->in_cell_formats) {
      const XML_Char* id = Attribute(attributes, "numFmtId");
      const int format = id == nullptr ? 0 : std::atoi(id);
      const auto custom = self->date_formats.find(format);
      // One entry is added for each <xf>, even without a format id, so that position and index
      // stay equal. A format defined in the file goes before the built-in meaning of its id.
      self->date_styles.push_back(custom != self->date_formats.end() ? custom->second
                                                                      : IsBuiltInDateFormat(format));
    }
  }
  static void StylesEnd(void* user, const XML_Char* name) {
    if (LocalName(name) == "cellXfs") static_cast<Impl*>(user)->in_cell_formats = false;
  }

  static void SharedStart(void* user, const XML_Char* name, const XML_Char**) {
    auto* self = static_cast<Impl*>(user);
    const std::string_view n = LocalName(name);
    if (n == "si") {
      self->in_si = true;
      self->current.clear();
    } else if (n == "rPh") {
      ++self->in_phonetic;
    } else if (n == "t") {
      ++self->in_t;
    }
  }
  static void SharedEnd(void* user, const XML_Char* name) {
    auto* self = static_cast<Impl*>(user);
    const std::string_view n = LocalName(name);
    if (n == "si" && self->in_si) {
      self->in_si = false;
      // The size of the string object is counted along with its text, so that a great many empty
      // strings reach the limit too.
      self->shared_bytes += self->current.size() + sizeof(std::string);
      if (self->shared_bytes > kMaxSharedStringBytes) {
        // Makes the running XML_Parse fail, which ends the loop in Open. Open tells this from
        // damaged XML by shared_bytes being over the limit.
        XML_StopParser(static_cast<Impl*>(user)->shared_parser, XML_FALSE);
        return;
      }
      // Empty strings are kept as well, since cells refer to the table by position.
      self->shared.push_back(std::move(self->current));
      self->current.clear();
    } else if (n == "rPh") {
      --self->in_phonetic;
    } else if (n == "t") {
      --self->in_t;
    }
  }
  static void SharedText(void* user, const XML_Char* text, int length) {
    auto* self = static_cast<Impl*>(user);
    if (self->in_si && self->in_t > 0 && self->in_phonetic == 0) {
      // Expat may deliver one text in several pieces, so pieces are appended; the text of a string
      // with several formatted runs comes together the same way.
      self->current.append(text, static_cast<size_t>(length));
    }
  }
  // The parser at work on the shared strings, set by Open for that parse only, so that SharedEnd
  // can stop it.
  XML_Parser shared_parser = nullptr;

  static void SheetStart(void* user, const XML_Char* name, const XML_Char** attributes) {
    auto* self = static_cast<Impl*>(user);
    const std::string_view n = LocalName(name);
    if (n == "row") {
      const XML_Char* r = Attribute(attributes, "r");
      // A row without a number follows the one before it. from_chars leaves number as it is when
      // nothing can be read, so an unreadable number falls back to the same value.
      int number = self->row_number + 1;
      if (r != nullptr) {
        const std::string_view text(r);
        std::from_chars(text.data(), text.data() + text.size(), number);
      }
      self->row_number = number;
      self->row_cells.clear();
    } else if (n == "c") {
      self->in_cell = true;
      self->cell = XlsxCell{};
      const XML_Char* r = Attribute(attributes, "r");
      const int column = r == nullptr ? -1 : ColumnOfReference(r);
      self->cell.column =
          column >= 0 ? column
                      : (self->row_cells.empty() ? 0 : self->row_cells.back().column + 1);
      const XML_Char* t = Attribute(attributes, "t");
      // A cell without a type is a number.
      self->cell_type = t == nullptr ? "n" : t;
      const XML_Char* style = Attribute(attributes, "s");
      const int index = style == nullptr ? 0 : std::atoi(style);
      // Without a styles part the list is empty and no cell is a date. The flag comes from the
      // format alone, before the kind of cell is known, so a text in a date-formatted cell carries
      // it too; it has meaning only together with kNumber.
      self->cell.date = index >= 0 && static_cast<size_t>(index) < self->date_styles.size() &&
                        self->date_styles[static_cast<size_t>(index)];
      self->value.clear();
    } else if (self->in_cell && n == "v") {
      self->in_value = true;
    } else if (self->in_cell && n == "is") {
      self->in_inline = true;
    } else if (self->in_inline && n == "rPh") {
      ++self->in_phonetic;
    } else if (self->in_inline && n == "t") {
      ++self->in_t;
    }
  }
  static void SheetEnd(void* user, const XML_Char* name) {
    auto* self = static_cast<Impl*>(user);
    const std::string_view n = LocalName(name);
    if (n == "v") {
      self->in_value = false;
    } else if (n == "is") {
      // The counters for <t> and <rPh> are raised only inside an inline string, but their ends are
      // seen anywhere, hence the tests for more than 0 below.
      self->in_inline = false;
    } else if (n == "rPh" && self->in_phonetic > 0) {
      --self->in_phonetic;
    } else if (n == "t" && self->in_t > 0) {
      --self->in_t;
    } else if (n == "c" && self->in_cell) {
      self->in_cell = false;
      self->FinishCell();
    } else if (n == "row") {
      // A row whose cells were all left out as empty is not queued, so the row numbers handed out
      // can have gaps.
      if (!self->row_cells.empty()) {
        // The file's cell order is not relied on. Two cells with the same column stay in file
        // order.
        std::stable_sort(self->row_cells.begin(), self->row_cells.end(),
                         [](const XlsxCell& a, const XlsxCell& b) { return a.column < b.column; });
        self->rows.emplace_back(self->row_number, std::move(self->row_cells));
      }
      self->row_cells.clear();
    }
  }
  static void SheetText(void* user, const XML_Char* text, int length) {
    auto* self = static_cast<Impl*>(user);
    // Both ways of giving a value end up in the same string: <v> directly, an inline string
    // through its <t> parts. The text of a formula is in neither and is passed over.
    if (self->in_value || (self->in_inline && self->in_t > 0 && self->in_phonetic == 0)) {
      self->value.append(text, static_cast<size_t>(length));
    }
  }

  // Turns the gathered value into a cell once its end is reached, as type, format and text are all
  // known only then. The cell starts as kText, so the text branches leave the kind alone.
  void FinishCell() {
    XlsxCell& c = cell;
    if (cell_type == "s") {
      size_t index = 0;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), index);
      // The value is an index into the shared strings, "0" being the first. One that is unreadable
      // or past the table, as when the file has no table, becomes an error cell and does not stop
      // the reading.
      if (ec != std::errc() || index >= shared.size()) {
        c.kind = XlsxCell::Kind::kError;
        c.text = "#REF!";
      } else {
        // Copied, not moved, as many cells can refer to the same string.
        c.text = shared[index];
      }
    } else if (cell_type == "str" || cell_type == "inlineStr" || cell_type == "d") {
      c.text = value;
    } else if (cell_type == "b") {
      c.kind = XlsxCell::Kind::kBoolean;
      c.text = value == "1" ? "TRUE" : "FALSE";
    } else if (cell_type == "e") {
      c.kind = XlsxCell::Kind::kError;
      c.text = value;
    } else {
      if (value.empty()) return;  // a formatted empty cell
      c.kind = XlsxCell::Kind::kNumber;
      c.text = value;
      // from_chars ignores the locale, so the decimal point is always a dot. The whole value must
      // be used up: "1.5" is a number, while "12abc" or an overflowing "1e999" becomes an error
      // cell with its text kept.
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), c.number);
      if (ec != std::errc() || end != value.data() + value.size()) {
        c.kind = XlsxCell::Kind::kError;
      }
    }
    if (c.kind == XlsxCell::Kind::kText && c.text.empty()) return;
    row_cells.push_back(std::move(c));
  }
};

XlsxReader::XlsxReader() : impl_(std::make_unique<Impl>()) {}
XlsxReader::~XlsxReader() = default;

const std::string& XlsxReader::error() const { return impl_->error; }

bool XlsxReader::Open(const std::string& path) {
  Impl& m = *impl_;
  m.zip = unzOpen64(path.c_str());
  if (m.zip == nullptr) {
    m.error = "the file is not a spreadsheet (.xlsx): no zip container";
    return false;
  }
  // The relations are optional: without them the target stays empty and the usual name of the
  // first sheet is tried below.
  if (!m.ParseWhole("xl/workbook.xml", &Impl::WorkbookStart, &Impl::NoEnd, nullptr, true) ||
      !m.ParseWhole("xl/_rels/workbook.xml.rels", &Impl::RelationStart, &Impl::NoEnd, nullptr,
                    false)) {
    return false;
  }
  if (!m.ParseWhole("xl/styles.xml", &Impl::StylesStart, &Impl::StylesEnd, nullptr, false)) {
    return false;
  }
  std::string target = m.first_sheet_target.empty() ? "worksheets/sheet1.xml"
                                                     : m.first_sheet_target;
  // A target with a leading slash counts from the root of the zip, any other from the workbook's
  // folder: "/xl/worksheets/sheet2.xml" and "worksheets/sheet2.xml" both give
  // "xl/worksheets/sheet2.xml".
  if (target.starts_with("/")) {
    target.erase(0, 1);
  } else {
    target = "xl/" + target;
  }
  {
    // Lives in its own block so that the entry is closed before the sheet's is opened.
    ZipEntryParser entry(&m);
    if (entry.Open(m.zip, "xl/sharedStrings.xml")) {
      m.shared_parser = entry.parser();
      XML_SetElementHandler(entry.parser(), &Impl::SharedStart, &Impl::SharedEnd);
      XML_SetCharacterDataHandler(entry.parser(), &Impl::SharedText);
      bool done = false;
      while (entry.Step(m.error, done)) {
      }
      m.shared_parser = nullptr;
      // Tested before the general error, because stopping the parser has also set a less telling
      // message about damaged XML.
      if (m.shared_bytes > kMaxSharedStringBytes) {
        m.error = "the spreadsheet's shared strings are too large";
        return false;
      }
      if (!m.error.empty()) return false;
    }
  }
  // From here on the entry stays open for NextRow. Styles and shared strings are complete by now,
  // which the sheet's callbacks depend on.
  m.sheet = std::make_unique<ZipEntryParser>(&m);
  if (!m.sheet->Open(m.zip, target)) {
    m.error = "the spreadsheet has no worksheet " + target;
    return false;
  }
  XML_SetElementHandler(m.sheet->parser(), &Impl::SheetStart, &Impl::SheetEnd);
  XML_SetCharacterDataHandler(m.sheet->parser(), &Impl::SheetText);
  return true;
}

bool XlsxReader::NextRow(int& row, std::vector<XlsxCell>& cells) {
  Impl& m = *impl_;
  // One chunk may end no row, so chunks are read until a row is queued, the sheet ends or a fault
  // occurs. After a failed Open the error or the missing sheet keeps the loop from running.
  while (m.rows.empty() && !m.sheet_done && m.error.empty() && m.sheet) {
    bool done = false;
    if (!m.sheet->Step(m.error, done)) m.sheet_done = true;
  }
  // Rows completed before a fault are still handed out first; only then does false come back, and
  // error() tells a fault from the end of the sheet.
  if (m.rows.empty()) return false;
  row = m.rows.front().first;
  cells = std::move(m.rows.front().second);
  m.rows.pop_front();
  return true;
}

}  // namespace clientdb
