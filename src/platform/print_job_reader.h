// Reads the bytes of a print job the way a dot-matrix printer would and lays
// them out as pages of styled text, for a device that draws the pages itself
// (the PDF printers). The port's own printer codes, not any fixed printer
// language, say which byte sequences are formatting: each code found in the
// job switches bold, underline, italic, pitch or expanded print, or ends the
// page, and is never printed. The rest of the job is text and the usual
// control bytes:
//
//   CR  back to the start of the line     LF  the next line (and its start)
//   FF  the next page                     BS  one column back (overprint)
//   TAB the next column after a multiple of 8
//
// other control bytes (0-31 and 127) print nothing. A page ends at a form
// feed (or the page-eject code) and after page_length lines; a form feed at
// the top of a page that holds nothing yet makes no empty page. A line wider
// than the printing width (8 inches) goes on on the next line, as a printer's
// carriage would.
#ifndef CLIENTDB_PLATFORM_PRINT_JOB_READER_H_
#define CLIENTDB_PLATFORM_PRINT_JOB_READER_H_

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace clientdb {

// The printer codes of a port, in the order in which CONTROL.FIL keeps them.
enum PrintCodeKind {
  kPrintInitialise = 0,
  kPrintPitch10,
  kPrintPitch17,
  kPrintPageEject,
  kPrintExpandedOn,
  kPrintExpandedOff,
  kPrintQualityOff,
  kPrintQualityOn,
  kPrintBoldOn,
  kPrintBoldOff,
  kPrintUnderlineOn,
  kPrintUnderlineOff,
  kPrintItalicOn,
  kPrintItalicOff,
  kPrintCodeKinds
};

enum class Paper { kLetter, kA4 };

// What a device that lays out pages needs to know of a job.
struct PrintJobFormat {
  int page_length = 66;  // lines per page (1 to 84)
  Paper paper = Paper::kLetter;
  std::array<std::string, kPrintCodeKinds> codes;  // empty codes are never matched
};

inline constexpr double kPointsPerInch = 72.0;
// The width a line may take: 80 columns of 10 pitch.
inline constexpr double kPrintingWidth = 8.0 * kPointsPerInch;

struct PrintStyle {
  bool bold = false;
  bool underline = false;
  bool italic = false;
  bool expanded = false;  // double width
  int pitch = 10;         // characters per inch before expansion: 10, 12 or 17

  double Advance() const { return kPointsPerInch / pitch * (expanded ? 2 : 1); }
  bool operator==(const PrintStyle&) const = default;
};

// Text in one style at one place: each byte (code page 437) takes one
// advance of the style.
struct PrintedRun {
  int line = 0;    // 0 for the first line of the page
  double x = 0;    // points from the left edge of the printing width
  PrintStyle style;
  std::string text;
};

struct PrintedPage {
  std::vector<PrintedRun> runs;
};

class PrintJobReader {
 public:
  // Gets each finished page; false stops the reading (the device failed).
  using PageSink = std::function<bool(const PrintedPage&)>;

  PrintJobReader(PrintJobFormat format, PageSink sink);

  // Reads more of the job. A code cut off at the end of bytes is completed
  // by the next call. False once the sink has refused a page.
  bool Read(std::string_view bytes);
  // Ends the job: what is held back is read as text and the last page, when
  // anything is on it, goes to the sink.
  bool Finish();

  int pages() const { return pages_; }

 private:
  struct Code {
    std::string bytes;
    PrintCodeKind kind;
  };

  void ReadByte(unsigned char byte);
  // The code that starts the rest of the held and new bytes, the length of
  // a code's beginning when the bytes end inside it, or nothing.
  int MatchCode(std::string_view bytes, bool at_end, const Code*& code) const;
  void Apply(PrintCodeKind kind);
  void Print(unsigned char byte);
  void NewLine();
  void EndPage(bool form_feed);

  PrintJobFormat format_;
  PageSink sink_;
  std::vector<Code> codes_;            // longest first
  std::array<bool, 256> starts_code_{};  // bytes that begin some code
  std::string held_;                   // the beginning of a code cut off by the last Read
  PrintStyle style_;
  PrintedPage page_;
  int line_ = 0;
  double x_ = 0;
  bool page_used_ = false;  // a line feed or a printed byte since the page began
  bool failed_ = false;
  int pages_ = 0;
};

}  // namespace clientdb

#endif  // CLIENTDB_PLATFORM_PRINT_JOB_READER_H_
