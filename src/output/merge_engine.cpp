#include "output/merge_engine.h"

#include <algorithm>
#include <array>
#include <optional>

#include "output/document_text.h"

namespace clientdb {
namespace {

constexpr int kMaxMargin = 255;
// A value that holds its own code would be expanded without end; after this
// many replacements in one paragraph, or once it is this long, values are no
// longer scanned again.
constexpr int kMaxRescans = 1000;
constexpr size_t kMaxRescanBytes = 16 * 1024;
// The first byte is the code sign itself, so a match at pos is also the start of the whole code.
// The hex escape ends before T, which is not a hex digit.
constexpr std::string_view kTabCode = "\xAETAB:";

struct AlignmentWord {
  std::string_view word;
  Alignment alignment;
};
constexpr std::array<AlignmentWord, 4> kAlignmentWords = {{
    {"Left", Alignment::kLeft},
    {"Full", Alignment::kFull},
    {"Right", Alignment::kRight},
    {"Center", Alignment::kCenter},
}};

struct FormatCode {
  std::string_view name;
  PrinterCode code;
};
// The names are compared whole and with case, unlike the alignment words, which need only begin
// the text after the label.
constexpr std::array<FormatCode, 12> kFormatCodes = {{
    {"Bold+", kCodeBoldOn},
    {"Bold-", kCodeBoldOff},
    {"Under+", kCodeUnderlineOn},
    {"Under-", kCodeUnderlineOff},
    {"Italic+", kCodeItalicOn},
    {"Italic-", kCodeItalicOff},
    {"LQ+", kCodeLetterQualityOn},
    {"LQ-", kCodeLetterQualityOff},
    {"10Pitch", kCodePitch10},
    {"17Pitch", kCodePitch17},
    {"Expand+", kCodeExpandedOn},
    {"Expand-", kCodeExpandedOff},
}};

// The digits at the start of text, read as far as they go; nullopt for none.
std::optional<int> LeadingNumber(std::string_view text) {
  int value = 0;
  size_t i = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    // The cap keeps a long run of digits from overflowing: the largest step is 99999 * 10 + 9,
    // which is then cut back to 99999.
    value = std::min(value * 10 + (text[i] - '0'), 99999);
    ++i;
  }
  if (i == 0) return std::nullopt;
  return value;
}

constexpr std::string_view kHeadingLabel = "Heading";

// A heading line: its first format mark is labelled "Heading".
bool IsHeading(std::string_view line) {
  const size_t open = line.find(kMarkOpen);
  if (open == std::string_view::npos) return false;
  const size_t close = line.find(kMarkClose, open + 1);
  if (close == std::string_view::npos) return false;
  const std::string_view mark = line.substr(open + 1, close - open - 1);
  return mark.substr(0, mark.find(':')) == kHeadingLabel;
}

// What the format marks of a line set: the alignment and margins of the
// last mark that gives each.
struct MarkEffects {
  bool had_mark = false;
  std::optional<Alignment> alignment;
  std::optional<int> left_margin;
  std::optional<int> right_margin;
};

// Takes the format marks (byte 16 to byte 17) out of line.
MarkEffects TakeFormatMarks(std::string& line) {
  MarkEffects effects;
  size_t open;
  while ((open = line.find(kMarkOpen)) != std::string::npos) {
    const size_t close = line.find(kMarkClose, open + 1);
    if (close == std::string::npos) break;  // no end: printed as text
    effects.had_mark = true;
    const std::string_view mark = std::string_view(line).substr(open + 1, close - open - 1);
    const size_t colon = mark.find(':');
    if (colon != std::string_view::npos) {
      const std::string_view rest = mark.substr(colon + 1);
      for (const AlignmentWord& word : kAlignmentWords) {
        if (rest.starts_with(word.word)) {
          effects.alignment = word.alignment;
          break;
        }
      }
      const size_t left = rest.find(':');
      if (left != std::string_view::npos) {
        if (auto value = LeadingNumber(rest.substr(left + 1))) {
          effects.left_margin = std::clamp(*value, 1, kMaxMargin);
        }
        const size_t right = rest.find(':', left + 1);
        if (right != std::string_view::npos) {
          if (auto value = LeadingNumber(rest.substr(right + 1))) {
            effects.right_margin = std::clamp(*value, 1, kMaxMargin);
          }
        }
      }
    }
    line.erase(open, close - open + 1);
  }
  return effects;
}

}  // namespace

// A piece of a prepared paragraph: text, or the value of a merge field.
struct MergePlanPiece {
  std::string text;
  int field = -1;  // index into the field table; -1 for text
};

// One line of the document as prepared: its marks read and taken out, its
// field, date, time, notes and page codes found. The pieces joined with
// the client's values are the line as the codes' replacement leaves it, as
// long as no value holds a code of its own (then the line is merged the
// general way, scanning the values too).
struct MergePlanLine {
  bool heading = false;
  MarkEffects marks;
  bool code_mark = false;  // a notes or page code: the line holds a mark
  bool insert_notes = false;
  bool page_break = false;
  bool names_fields = false;
  std::vector<MergePlanPiece> pieces;
  // A line without fields prints the same for every client in the same
  // format: its bytes and lines as first printed, and that format.
  bool kept = false;
  Alignment kept_alignment = Alignment::kLeft;
  int kept_left = 0;
  int kept_right = 0;
  std::string kept_bytes;
  int kept_lines = 0;
  bool kept_counted = false;  // the lines count (a mark alone prints nothing)
};

struct MergePlan {
  std::vector<std::string> document;  // the lines prepared
  std::vector<MergePlanLine> lines;
  std::vector<size_t> headings;  // the heading lines, in order
  // The port the kept bytes were printed for (its printer codes).
  bool is_screen = false;
  int port_index = 0;
};

namespace {

// The codes of a line (its marks taken out) as pieces, scanned as the
// replacement of the field and special codes scans them.
void PlanCodes(std::string_view text, const MergeRun& run, MergePlanLine& line) {
  std::string literal;
  auto end_text = [&] {
    if (!literal.empty()) line.pieces.push_back(MergePlanPiece{std::move(literal)});
    literal.clear();
  };
  size_t from = 0;  // the text not yet taken
  size_t pos = 0;
  while ((pos = text.find(kCodeOpen, pos)) != std::string_view::npos) {
    const size_t close = text.find(kCodeClose, pos + 1);
    if (close == std::string_view::npos) break;  // no end: printed as text
    const std::string_view name = text.substr(pos + 1, close - pos - 1);
    const int k = FindText(run.fields.names, name);
    std::optional<std::string> replacement;
    if (k != 0) {
      const MergeField& field = run.fields.fields[static_cast<size_t>(k - 1)];
      if (field.IsNotes()) {
        line.code_mark = true;
        line.insert_notes = true;
        replacement = "";
      } else {
        literal.append(text.substr(from, pos - from));
        end_text();
        line.pieces.push_back(MergePlanPiece{{}, k - 1});
        line.names_fields = true;
        from = close + 1;
      }
    } else if (name == "Date") {
      replacement = run.today_text;
    } else if (name == "Time") {
      replacement = MergeTimeText(run.hour, run.minute);
    } else if (name == "Page") {
      line.code_mark = true;
      line.page_break = true;
      replacement = "";
    }  // else a tab or formatting code, handled after wrapping
    if (replacement) {
      literal.append(text.substr(from, pos - from));
      literal += *replacement;
      from = close + 1;
    }
    pos = close + 1;
  }
  literal.append(text.substr(from));
  end_text();
}

std::shared_ptr<MergePlan> MakePlan(const std::vector<std::string>& document, const MergeRun& run,
                                    const OutputPort& port) {
  auto plan = std::make_shared<MergePlan>();
  plan->document = document;
  plan->is_screen = port.is_screen;
  plan->port_index = port.port_index;
  plan->lines.resize(document.size());
  std::string text;
  for (size_t i = 0; i < document.size(); ++i) {
    MergePlanLine& line = plan->lines[i];
    line.heading = IsHeading(document[i]);
    if (line.heading) plan->headings.push_back(i);
    text = document[i];
    line.marks = TakeFormatMarks(text);
    PlanCodes(text, run, line);
  }
  return plan;
}

// The engine state of one merge.
class Merger {
 public:
  Merger(OutputPort& port, const MergeRun& run, MergePlan& plan, const MergeClient& client)
      : port_(port), run_(run), plan_(plan), client_(client) {}

  MergeStatus Merge(int& abort) {
    Write(Code(kCodePitch10));
    Write(Code(kCodeLetterQualityOff));
    Write(Code(kCodeBoldOff));
    Write(Code(kCodeUnderlineOff));
    abort = 0;
    for (size_t i = 0; i < plan_.lines.size(); ++i) {
      if (abort != 0) break;
      if (plan_.lines[i].heading) continue;
      if (port_.page_started && !plan_.headings.empty()) Headings();
      Paragraph(i);
      if (run_.check_pause && !port_.failed) run_.check_pause(port_, abort);
      if (port_.aborted) abort = 1;
      if (port_.failed) {
        abort = 1;
        return MergeStatus::kDeviceFailed;
      }
    }
    if (port_.page_length - port_.line_on_page - lines_written_ < 0) {
      EndPage(port_, run_.codes, false);
    }
    if (port_.failed) {
      abort = 1;
      return MergeStatus::kDeviceFailed;
    }
    return MergeStatus::kDone;
  }

 private:
  const std::string& Code(PrinterCode code) const { return PortCode(port_, run_.codes, code); }

  // PortWrite, with the bytes put straight into the job buffer while it has
  // room (what PortWrite does before it sends a full buffer on).
  void Write(std::string_view bytes) {
    if (port_.console == nullptr && port_.channel != nullptr && !port_.failed && !port_.aborted &&
        port_.pending.size() + bytes.size() < kPortBufferBytes) {
      port_.pending.append(bytes);
      return;
    }
    PortWrite(port_, bytes);
  }

  void Count(int lines) {
    const int page_length = std::max(port_.page_length, 1);
    if (lines > 0) port_.page_started = false;
    // A page that fills up begins the next one (the screen pages itself).
    if (!port_.is_screen && lines > 0 && port_.line_on_page + lines >= page_length) {
      port_.page_started = true;
    }
    port_.line_on_page += lines;
    if (port_.line_on_page >= page_length) port_.line_on_page %= page_length;
    lines_written_ += lines;
  }

  // The heading lines at the top of a page, each with its own format; the
  // document's alignment and margins stay as they were, and the lines are
  // not the merge's own (the end rule does not count them).
  void Headings() {
    const Alignment alignment = alignment_;
    const int left = left_margin_;
    const int right = right_margin_;
    const int written = lines_written_;
    for (const size_t heading : plan_.headings) Paragraph(heading);
    alignment_ = alignment;
    left_margin_ = left;
    right_margin_ = right;
    lines_written_ = written;
    port_.page_started = false;
  }

  void Apply(const MarkEffects& marks) {
    had_mark_ = had_mark_ || marks.had_mark;
    if (marks.alignment) alignment_ = *marks.alignment;
    if (marks.left_margin) left_margin_ = *marks.left_margin;
    if (marks.right_margin) right_margin_ = *marks.right_margin;
  }

  void Paragraph(size_t index) {
    MergePlanLine& planned = plan_.lines[index];
    std::string& line = run_.paragraph;
    had_mark_ = false;
    insert_notes_ = false;
    page_break_ = false;
    bool general = false;
    if (planned.names_fields) {
      line.clear();
      for (const MergePlanPiece& piece : planned.pieces) {
        if (piece.field < 0) {
          line += piece.text;
          continue;
        }
        const MergeField& field = run_.fields.fields[static_cast<size_t>(piece.field)];
        const size_t from = line.size();
        client_.values.AppendValue(field.screen, field.field, line);
        general = general || line.find(kCodeOpen, from) != std::string::npos;
      }
    }
    if (general) {
      // A value holds a code: replaced and scanned again as it comes.
      line.assign(plan_.document[index]);
      Apply(TakeFormatMarks(line));
      ReplaceCodes(line);
    } else {
      Apply(planned.marks);
      had_mark_ = had_mark_ || planned.code_mark;
      insert_notes_ = planned.insert_notes;
      page_break_ = planned.page_break;
    }
    std::string& out = run_.output;
    int lines = 0;
    bool counted = true;
    if (!planned.names_fields && planned.kept && planned.kept_alignment == alignment_ &&
        planned.kept_left == left_margin_ && planned.kept_right == right_margin_) {
      Write(planned.kept_bytes);
      lines = planned.kept_lines;
      counted = planned.kept_counted;
    } else {
      if (!planned.names_fields) {
        line.clear();
        for (const MergePlanPiece& piece : planned.pieces) line += piece.text;
      }
      out.clear();
      counted = Printed(line, out, lines);
      Write(out);
      if (!planned.names_fields) {
        planned.kept = true;
        planned.kept_alignment = alignment_;
        planned.kept_left = left_margin_;
        planned.kept_right = right_margin_;
        planned.kept_bytes = out;
        planned.kept_lines = lines;
        planned.kept_counted = counted;
      }
    }
    if (counted) Count(lines);
    if (insert_notes_) {
      if (client_.read_notes != nullptr && !notes_read_) {
        (*client_.read_notes)();
        notes_read_ = true;
      }
      for (const std::string& note : client_.notes) PortWriteLine(port_, note);
      Count(static_cast<int>(client_.notes.size()));
    }
    if (page_break_) EndPage(port_, run_.codes, false);
  }

  // The printed bytes of a paragraph whose codes are replaced: its wrapped
  // lines, or one empty line, appended to out. False when the paragraph
  // prints nothing (only blanks, and a mark).
  bool Printed(std::string_view line, std::string& out, int& lines) {
    lines = 0;
    if (line.find_first_not_of(' ') == std::string_view::npos) {
      if (had_mark_) return false;
      out += kPrintLineEnd;
      lines = 1;
      return true;
    }
    const size_t count = WrapParagraphInto(line, left_margin_, right_margin_, Indent(line),
                                           alignment_, run_.wrapped);
    for (size_t i = 0; i < count; ++i) {
      std::string& wrapped = run_.wrapped[i];
      const size_t open = wrapped.find(kCodeOpen);
      if (open == std::string::npos) {
        out += wrapped;
      } else if (!RenderPairedCodes(wrapped, open, out)) {  // tabs and formatting codes
        PlaceTabs(wrapped);
        RenderFormatCodes(wrapped);
        out += wrapped;
      }
      out += kPrintLineEnd;
    }
    lines = static_cast<int>(count);
    return true;
  }

  // Field and special codes, scanned again from each replacement.
  void ReplaceCodes(std::string& line) {
    size_t pos = 0;
    int rescans = 0;
    while ((pos = line.find(kCodeOpen, pos)) != std::string::npos) {
      const size_t close = line.find(kCodeClose, pos + 1);
      if (close == std::string::npos) return;  // no end: printed as text
      const std::string name = line.substr(pos + 1, close - pos - 1);
      std::string replacement;
      auto found = run_.found_names.find(name);
      if (found == run_.found_names.end()) {
        found = run_.found_names.emplace(name, FindText(run_.fields.names, name)).first;
      }
      if (const int k = found->second; k != 0) {
        const MergeField& field = run_.fields.fields[static_cast<size_t>(k - 1)];
        if (field.IsNotes()) {
          had_mark_ = true;
          insert_notes_ = true;
        } else {
          replacement = client_.values.Value(field.screen, field.field);
        }
      } else if (name == "Date") {
        replacement = run_.today_text;
      } else if (name == "Time") {
        replacement = MergeTimeText(run_.hour, run_.minute);
      } else if (name == "Page") {
        had_mark_ = true;
        page_break_ = true;
      } else {
        pos = close + 1;  // a tab or formatting code, handled after wrapping
        continue;
      }
      line.replace(pos, close - pos + 1, replacement);
      if (++rescans > kMaxRescans || line.size() > kMaxRescanBytes) pos += replacement.size();
    }
  }

  // The blanks at the start of the line, codes among them not counted.
  static int Indent(std::string_view line) {
    // Two blanks, a Bold+ code, one more blank and then text give an indent of 3.
    int indent = 0;
    size_t i = 0;
    while (i < line.size()) {
      if (line[i] == ' ') {
        ++indent;
        ++i;
      } else if (line[i] == kCodeOpen) {
        const size_t close = line.find(kCodeClose, i + 1);
        if (close == std::string_view::npos) break;
        i = close + 1;
      } else {
        break;
      }
    }
    return indent;
  }

  // «TAB:n»: the text after it starts in column n, when that is further right.
  static void PlaceTabs(std::string& line) {
    size_t pos = 0;
    while ((pos = line.find(kTabCode, pos)) != std::string::npos) {
      const size_t close = line.find(kCodeClose, pos + 1);
      if (close == std::string::npos) return;
      const int target =
          LeadingNumber(std::string_view(line).substr(pos + kTabCode.size())).value_or(0);
      const int column =
          static_cast<int>(pos) + 1 - CodeCharacters(std::string_view(line).substr(0, pos));
      line.erase(pos, close - pos + 1);
      // In "Name:" followed by a tab code for 20, the code starts at pos 5, which is column 6, so
      // 14 blanks go in and the text starts in column 20. A target already passed, or one without
      // digits, only removes the code.
      if (target > column) line.insert(pos, static_cast<size_t>(target - column), ' ');
    }
  }

  // PlaceTabs and RenderFormatCodes in one pass, for a line whose codes
  // (the first at open) each end before the next begins: the line as they
  // leave it is appended to out. False, with out as it was, for any other.
  bool RenderPairedCodes(std::string_view line, size_t open, std::string& out) const {
    for (size_t pos = open; pos != std::string_view::npos;) {
      const size_t close = line.find(kCodeClose, pos + 1);
      if (close == std::string_view::npos) return false;
      pos = line.find(kCodeOpen, pos + 1);
      if (pos < close) return false;  // a code inside a code
    }
    int visible = 0;  // the columns of the line so far (codes take none)
    size_t from = 0;
    for (size_t pos = open; pos != std::string_view::npos; pos = line.find(kCodeOpen, from)) {
      out.append(line.substr(from, pos - from));
      visible += static_cast<int>(pos - from);
      const size_t close = line.find(kCodeClose, pos + 1);
      const std::string_view name = line.substr(pos + 1, close - pos - 1);
      from = close + 1;
      if (name.starts_with(kTabCode.substr(1))) {
        const int target = LeadingNumber(name.substr(kTabCode.size() - 1)).value_or(0);
        if (target > visible + 1) {
          out.append(static_cast<size_t>(target - visible - 1), ' ');
          visible = target - 1;
        }
        continue;
      }
      for (const FormatCode& code : kFormatCodes) {
        if (name == code.name) {
          out += Code(code.code);
          break;
        }
      }
    }
    out.append(line.substr(from));
    return true;
  }

  // Formatting codes become the port's control strings; other codes vanish.
  void RenderFormatCodes(std::string& line) const {
    size_t pos = 0;
    while ((pos = line.find(kCodeOpen, pos)) != std::string::npos) {
      const size_t close = line.find(kCodeClose, pos + 1);
      if (close == std::string::npos) return;
      const std::string_view name = std::string_view(line).substr(pos + 1, close - pos - 1);
      std::string_view control;
      for (const FormatCode& code : kFormatCodes) {
        if (name == code.name) {
          control = Code(code.code);
          break;
        }
      }
      line.replace(pos, close - pos + 1, control);
      pos += control.size();
    }
  }

  OutputPort& port_;
  const MergeRun& run_;
  MergePlan& plan_;
  const MergeClient& client_;
  Alignment alignment_ = Alignment::kLeft;
  int left_margin_ = 1;
  int right_margin_ = 79;
  int lines_written_ = 0;
  bool had_mark_ = false;
  bool insert_notes_ = false;
  bool page_break_ = false;
  bool notes_read_ = false;
};

}  // namespace

std::string MergeTimeText(int hour, int minute) {
  const char* suffix = hour < 12 ? "A.M." : "P.M.";
  // Hours 0 and 12 both give a remainder of 0 and are shown as 12: 0:30 is "12:30 A.M." and 13:05
  // is "1:5 P.M.".
  int h = hour % 12;
  if (h == 0) h = 12;
  return std::to_string(h) + ":" + std::to_string(minute) + " " + suffix;
}

MergeStatus MergeLines(const std::vector<std::string>& document, OutputPort& port,
                       const MergeRun& run, const MergeClient& client, int& abort) {
  if (run.plan == nullptr || run.plan->is_screen != port.is_screen ||
      run.plan->port_index != port.port_index ||
      (&document != run.document && run.plan->document != document)) {
    run.plan = MakePlan(document, run, port);
  }
  Merger merger(port, run, *run.plan, client);
  return merger.Merge(abort);
}

MergeStatus MergeDocument(Dos& dos, std::string_view document, OutputPort& port,
                          const MergeRun& run, const MergeClient& client, int& abort) {
  std::vector<std::string> lines;
  if (ReadTextLines(dos, document, lines) != kDosOk) {
    // The caller sees abort set here too, although nothing has been sent to the port.
    abort = 1;
    return MergeStatus::kDocumentMissing;
  }
  return MergeLines(lines, port, run, client, abort);
}

}  // namespace clientdb
