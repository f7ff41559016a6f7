// A print job's bytes as a PDF printer reads them: laid out into pages with
// the printer codes of the input and drawn into a PDF that is thrown away.
// The reader must take any bytes and any codes (empty, repeated, one the
// beginning of another, cut between writes) without reading past its input,
// and every page it lays out must keep inside the page.
//
// Input: byte 0 the page length, byte 1 where the job is cut in two writes
// (as a share of its length), then the 14 printer codes, each a length
// byte (0 to 3 used) and its bytes; the rest is the job.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/pdf_writer.h"
#include "platform/print_job_reader.h"

namespace {

std::shared_ptr<const clientdb::PdfFonts> Fonts() {
  // Found once: fontconfig's look-up is the same for every input.
  static const std::shared_ptr<const clientdb::PdfFonts> fonts = [] {
    std::string problem;
    return clientdb::PdfFonts::Find(problem);
  }();
  return fonts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.size() < 2) return 0;
  clientdb::PrintJobFormat format;
  format.page_length = static_cast<unsigned char>(input[0]) % 90;
  const size_t cut_share = static_cast<unsigned char>(input[1]);
  input.remove_prefix(2);
  for (std::string& code : format.codes) {
    if (input.empty()) break;
    const size_t length = std::min<size_t>(static_cast<unsigned char>(input[0]) % 4,
                                           input.size() - 1);
    code = std::string(input.substr(1, length));
    input.remove_prefix(1 + length);
  }
  std::unique_ptr<clientdb::PdfWriter> writer;
  if (auto fonts = Fonts()) {
    writer = std::make_unique<clientdb::PdfWriter>(fonts, clientdb::Paper::kLetter,
                                                   format.page_length,
                                                   [](std::string_view) { return true; });
  }
  const int page_length = std::max(1, std::min(format.page_length, 84));
  clientdb::PrintJobReader reader(format, [&](const clientdb::PrintedPage& page) {
    for (const clientdb::PrintedRun& run : page.runs) {
      const double width = static_cast<double>(run.text.size()) * run.style.Advance();
      if (run.line < 0 || run.line >= page_length || run.x < 0 ||
          run.x + width > clientdb::kPrintingWidth + 0.1) {
        std::abort();
      }
    }
    return writer == nullptr || writer->AddPage(page);
  });
  const size_t cut = input.size() * cut_share / 255;
  reader.Read(input.substr(0, cut));
  reader.Read(input.substr(cut));
  reader.Finish();
  if (writer != nullptr) writer->Finish();
  return 0;
}
