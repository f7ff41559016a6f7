// Draws the pages of a print job (laid out by PrintJobReader) as a PDF with
// cairo's PDF surface, in DejaVu Sans Mono (found through fontconfig), a
// monospaced font with every glyph of code page 437, box characters included.
//
// The page is Letter or A4; the port's page length divides its height (at
// most 6 lines an inch) between margins of a quarter inch, and the 8-inch
// printing width is centred. Each byte takes exactly one advance of its
// pitch (10, 12 or 17 characters an inch, twice as wide when expanded), so
// columns line up as on the printer; bold and italic are the font's bold and
// oblique faces, underline a rule under the run.
#ifndef CLIENTDB_PLATFORM_PDF_WRITER_H_
#define CLIENTDB_PLATFORM_PDF_WRITER_H_

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/print_job_reader.h"

namespace clientdb {

// The four faces (regular, bold, oblique, bold oblique) and the glyph of
// every code page 437 byte in each.
class PdfFonts {
 public:
  // Looks the font up; nullptr with problem set when fontconfig finds no
  // monospaced font with the box characters.
  static std::shared_ptr<const PdfFonts> Find(std::string& problem);
  ~PdfFonts();

  struct Faces;
  const Faces& faces() const { return *faces_; }

 private:
  explicit PdfFonts(std::unique_ptr<Faces> faces);
  std::unique_ptr<Faces> faces_;
};

class PdfWriter {
 public:
  // Gets the PDF's bytes as they are made; false when they cannot be kept.
  using Sink = std::function<bool(std::string_view)>;

  PdfWriter(std::shared_ptr<const PdfFonts> fonts, Paper paper, int page_length, Sink sink);
  ~PdfWriter();
  PdfWriter(const PdfWriter&) = delete;
  PdfWriter& operator=(const PdfWriter&) = delete;

  // Draws one page. False once the PDF has failed.
  bool AddPage(const PrintedPage& page);
  // Completes the document (a document without pages gets one empty page).
  bool Finish();
  // Drops the document: the sink gets nothing more.
  void Discard();

  int pages() const { return pages_; }
  // Why the PDF failed; empty while it has not.
  std::string Problem() const;

 private:
  struct Surface;
  std::unique_ptr<Surface> surface_;
  int pages_ = 0;
};

}  // namespace clientdb

#endif  // CLIENTDB_PLATFORM_PDF_WRITER_H_
