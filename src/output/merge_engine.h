// The merge engine: one document merged with one client's values and
// written to the output port, paragraph by paragraph.
//
// A document is lines of code page 437 text ended by CR LF; each line is one
// paragraph. Inside a line:
//   byte 16 label:Align:left:right byte 17   a format mark (► ◄); Align is
//       Left, Full, Right or Center, the margins are columns; it holds for
//       the rest of the document
//   byte 174 name byte 175                   a code (« »): a merge field of
//       the table, "Date", "Time", "Page" (a page break), "TAB:n", or a
//       formatting code (Bold+ Bold- Under+ Under- Italic+ Italic- LQ+ LQ-
//       10Pitch 17Pitch Expand+ Expand-), compared exactly
// A byte 16 without a byte 17 after it, or a byte 174 without a byte 175,
// is printed as it stands.
//
// A paragraph whose format mark is labelled "Heading" (►Heading:Left:1:79◄)
// is a heading line: it is not printed in its place but at the top of every
// page (of a printer or disk file: each page of page_length lines; of the
// screen: each cleared screen), before the first paragraph written there,
// with its own alignment and margins; the paragraphs after it keep theirs.
#ifndef CLIENTDB_OUTPUT_MERGE_ENGINE_H_
#define CLIENTDB_OUTPUT_MERGE_ENGINE_H_

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dos/dos.h"
#include "output/merge_fields.h"
#include "output/output_port.h"
#include "output/paragraph_wrap.h"
#include "ui/shared_state.h"

namespace clientdb {

inline constexpr int kMaxNotesLines = 30;

// "9:5 A.M.": the hour of 12 and the minute without leading zeros.
std::string MergeTimeText(int hour, int minute);

// A document as prepared for a run's merges (merge_engine.cpp).
struct MergePlan;

// What stays the same for every client of a print run.
struct MergeRun {
  const MergeFieldTable& fields;
  const PrinterCodes& codes;
  std::string today_text;  // "December 25, 2026" (TodayText)
  int hour = 0;            // the time of «Time»
  int minute = 0;
  // Run after every paragraph (the pause check); sets abort to stop.
  std::function<void(OutputPort& port, int& abort)> check_pause;
  // The field each code name was found as (FindText in fields.names, 0 for
  // none), kept for the run: every client's merge asks for the same names.
  mutable std::unordered_map<std::string, int> found_names{};
  // Room the merge of one paragraph works in, kept from client to client.
  mutable std::string paragraph{};
  mutable std::vector<std::string> wrapped{};
  mutable std::string output{};
  // The document prepared once for the run: its format marks read, its
  // codes split into text and fields, and the bytes of each paragraph that
  // names no field kept as first written (the same for every client).
  mutable std::shared_ptr<MergePlan> plan{};
  // The lines every merge of the run takes, when the caller holds them
  // unchanged for the run (the print run): they are not compared again.
  // Other lines are compared with those prepared, and prepared anew when
  // they differ.
  const std::vector<std::string>* document = nullptr;
};

// One client: the print values and the notes lines (without soft breaks).
// read_notes, when given, fills the notes the first time a paragraph of
// the merge inserts them: a document that prints no notes reads none.
struct MergeClient {
  const MergeValues& values;
  const std::vector<std::string>& notes;
  const std::function<void()>* read_notes = nullptr;
};

enum class MergeStatus {
  kDone,             // merged to the end, or stopped by the user (abort set)
  kDocumentMissing,  // the document could not be read; nothing was written
  kDeviceFailed,     // the port refused output; abort is set
};

// Merges the document (a DOS name) for the client onto the open port,
// updating its line on the page. abort comes back 1 when the user stopped
// the printing or the device failed.
MergeStatus MergeDocument(Dos& dos, std::string_view document, OutputPort& port,
                          const MergeRun& run, const MergeClient& client, int& abort);

// The same over the lines of a document already read.
MergeStatus MergeLines(const std::vector<std::string>& document, OutputPort& port,
                       const MergeRun& run, const MergeClient& client, int& abort);

}  // namespace clientdb

#endif  // CLIENTDB_OUTPUT_MERGE_ENGINE_H_
