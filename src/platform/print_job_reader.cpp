/*
 * Splits a byte stream into printer codes and single bytes and builds up one page of text runs at
 * a time. Read tries MatchCode first and passes a found code to Apply, otherwise one byte to
 * ReadByte, which moves the print position or calls Print. NewLine and EndPage close a page and
 * hand it to the sink. Style lasts across pages, while position and runs start afresh. Read may be
 * called many times; Finish has to come last, since it alone flushes the held bytes and a partly
 * filled page.
 */
#include "platform/print_job_reader.h"

#include <algorithm>
#include <cmath>

namespace clientdb {
namespace {

constexpr unsigned char kBackspace = 8;
constexpr unsigned char kTab = 9;
constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kFormFeed = 12;
constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kDelete = 127;
constexpr int kTabColumns = 8;
constexpr int kMaxPageLength = 84;
// Room for rounding when a column is compared with the printing width.
constexpr double kSlack = 0.01;

}  // namespace

PrintJobReader::PrintJobReader(PrintJobFormat format, PageSink sink)
    : format_(std::move(format)), sink_(std::move(sink)) {
  // Brings a length outside 1 to 84 to the nearer limit: 0 becomes 1, 100 becomes 84.
  format_.page_length = std::clamp(format_.page_length, 1, kMaxPageLength);
  for (int kind = 0; kind < kPrintCodeKinds; ++kind) {
    const std::string& bytes = format_.codes[kind];
    if (bytes.empty()) continue;
    codes_.push_back({bytes, static_cast<PrintCodeKind>(kind)});
    // The cast keeps the index within 0 to 255 where char is signed.
    starts_code_[static_cast<unsigned char>(bytes[0])] = true;
  }
  // The longest code first, so that one code that begins another never
  // hides it; of equal codes the first in CONTROL.FIL's order counts.
  std::stable_sort(codes_.begin(), codes_.end(), [](const Code& a, const Code& b) {
    return a.bytes.size() > b.bytes.size();
  });
}

bool PrintJobReader::Read(std::string_view bytes) {
  // Declared outside the if because bytes may view it until the loop ends.
  std::string joined;
  if (!held_.empty()) {
    joined = held_ + std::string(bytes);
    held_.clear();
    bytes = joined;
  }
  size_t i = 0;
  while (i < bytes.size() && !failed_) {
    const unsigned char byte = static_cast<unsigned char>(bytes[i]);
    if (starts_code_[byte]) {
      const Code* code = nullptr;
      const int length = MatchCode(bytes.substr(i), false, code);
      if (code != nullptr) {
        Apply(code->kind);
        i += static_cast<size_t>(length);
        continue;
      }
      if (length > 0) {  // the bytes end inside a code: wait for the rest
        // The partial match reaches to the end of bytes, so holding everything from i on loses
        // nothing.
        held_ = std::string(bytes.substr(i));
        return true;
      }
    }
    ReadByte(byte);
    ++i;
  }
  return !failed_;
}

bool PrintJobReader::Finish() {
  const std::string rest = std::move(held_);
  held_.clear();
  size_t i = 0;
  while (i < rest.size() && !failed_) {
    const Code* code = nullptr;
    // With at_end set, a partial match no longer counts: a shorter complete code can win, or one
    // byte is read as text and the search resumes at the next.
    const int length = MatchCode(std::string_view(rest).substr(i), true, code);
    if (code != nullptr) {
      Apply(code->kind);
      i += static_cast<size_t>(length);
    } else {
      ReadByte(static_cast<unsigned char>(rest[i]));
      ++i;
    }
  }
  if (page_used_) EndPage(false);
  return !failed_;
}

// Needs at least one byte. Because longer codes are tried first, the beginning of a long code
// outranks a complete shorter one: with codes AB and ABC, input ending in AB waits until the next
// byte decides. The code pointer refers into codes_, which stays unchanged after construction.
int PrintJobReader::MatchCode(std::string_view bytes, bool at_end, const Code*& code) const {
  code = nullptr;
  for (const Code& candidate : codes_) {
    if (candidate.bytes[0] != bytes[0]) continue;
    if (bytes.size() >= candidate.bytes.size()) {
      if (bytes.substr(0, candidate.bytes.size()) == candidate.bytes) {
        code = &candidate;
        return static_cast<int>(candidate.bytes.size());
      }
    } else if (!at_end && std::string_view(candidate.bytes).substr(0, bytes.size()) == bytes) {
      return static_cast<int>(bytes.size());
    }
  }
  return 0;
}

void PrintJobReader::Apply(PrintCodeKind kind) {
  switch (kind) {
    case kPrintInitialise:
      // Resets the style only; the position and the text already on the page stay.
      style_ = PrintStyle{};
      break;
    case kPrintPitch10:
      style_.pitch = 10;
      break;
    case kPrintPitch17:
      style_.pitch = 17;
      break;
    case kPrintPageEject:
      EndPage(true);
      break;
    case kPrintExpandedOn:
      style_.expanded = true;
      break;
    case kPrintExpandedOff:
      style_.expanded = false;
      break;
    case kPrintBoldOn:
      style_.bold = true;
      break;
    case kPrintBoldOff:
      style_.bold = false;
      break;
    case kPrintUnderlineOn:
      style_.underline = true;
      break;
    case kPrintUnderlineOff:
      style_.underline = false;
      break;
    case kPrintItalicOn:
      style_.italic = true;
      break;
    case kPrintItalicOff:
      style_.italic = false;
      break;
    // These codes are still consumed, so their bytes do not show up as text.
    case kPrintQualityOff:  // every page is letter quality
    case kPrintQualityOn:
    case kPrintCodeKinds:
      break;
  }
}

void PrintJobReader::ReadByte(unsigned char byte) {
  const double advance = style_.Advance();
  switch (byte) {
    case kCarriageReturn:
      x_ = 0;
      return;
    case kLineFeed:
      NewLine();
      return;
    case kFormFeed:
      EndPage(true);
      return;
    case kBackspace:
      x_ = std::max(0.0, x_ - advance);
      return;
    case kTab: {
      const double stop = kTabColumns * advance;
      // At 10 pitch a stop is 57.6 points, so column 3 (21.6) goes to 57.6 and column 8 to 115.2.
      // The slack, here a fraction of a stop, keeps a sum just below a stop from landing on that
      // same stop again.
      x_ = (std::floor(x_ / stop + kSlack) + 1) * stop;
      page_used_ = true;
      if (x_ > kPrintingWidth + kSlack) NewLine();
      return;
    }
    default:
      break;
  }
  if (byte < ' ' || byte == kDelete) return;
  Print(byte);
}

void PrintJobReader::Print(unsigned char byte) {
  const double advance = style_.Advance();
  // At 10 pitch the 80th character ends at 576 points and fits; the 81st would end at 583.2 and
  // wraps. This must precede the look at the runs, since NewLine may end the page and clear them.
  if (x_ + advance > kPrintingWidth + kSlack) NewLine();
  if (!page_.runs.empty()) {
    PrintedRun& last = page_.runs.back();
    // A run grows only if the byte falls exactly at its end. After a backspace the position lies
    // before that end, so the overprinting byte starts a run of its own. Equal styles mean one
    // advance holds for the whole run.
    if (last.line == line_ && last.style == style_ &&
        std::abs(last.x + static_cast<double>(last.text.size()) * advance - x_) < kSlack) {
      last.text.push_back(static_cast<char>(byte));
      x_ += advance;
      page_used_ = true;
      return;
    }
  }
  page_.runs.push_back({line_, x_, style_, std::string(1, static_cast<char>(byte))});
  x_ += advance;
  page_used_ = true;
}

void PrintJobReader::NewLine() {
  x_ = 0;
  // Set before EndPage, which clears it again; the other way round a fresh page would count as
  // used.
  page_used_ = true;
  if (++line_ >= format_.page_length) EndPage(false);
}

void PrintJobReader::EndPage(bool form_feed) {
  // A form feed right after the last line of a full page stops here, as NewLine has already ended
  // that page.
  if (form_feed && !page_used_) return;
  // Once the sink has refused a page it is not called again, even when Finish ends a page begun
  // after that.
  if (!failed_ && !sink_(page_)) failed_ = true;
  ++pages_;
  page_.runs.clear();
  line_ = 0;
  x_ = 0;
  page_used_ = false;
}

}  // namespace clientdb
