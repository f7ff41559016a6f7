/*
 * Turns the outcome of loading the merge fields, or of merging a document, into a box on the
 * screen and stays silent when there is nothing to tell. The load status selects either a text put
 * together here, which ShowLines completes, or a numbered message from the message file. Nothing
 * is returned, so the caller has to act on the status itself.
 */
#include "output/merge_problems.h"

#include <vector>

#include "ui/message_box.h"
#include "ui/message_numbers.h"

namespace clientdb {
namespace {

// Takes the lines by value and appends the common ending to its own copy, so a caller passes just
// the sentences that differ.
void ShowLines(Ui& ui, const ColorTable& colors, std::vector<std::string> lines) {
  lines.push_back("Nothing is printed.");
  lines.push_back("");
  lines.push_back("Press the [Enter] key to continue.");
  int column = 0;
  int row = 0;
  MessageBox(ui, column, row, lines, colors);
}

}  // namespace

void ShowMergeFieldsProblem(Ui& ui, const ColorTable& colors, const MessageFile& messages,
                            const MergeFieldsResult& result) {
  switch (result.status) {
    case MergeFieldsStatus::kLoaded:
      return;
    case MergeFieldsStatus::kMissing:
      ShowLines(ui, colors, {"The merge field file " + result.file + " cannot be read."});
      return;
    case MergeFieldsStatus::kMalformed:
      ShowLines(ui, colors,
                {"The merge field file " + result.file + " cannot be read:",
                 "line " + std::to_string(result.line) +
                     " is not a count or a \"name\",screen,field entry."});
      return;
    case MergeFieldsStatus::kTooMany: {
      int column = 0;
      int row = 0;
      int key = 0;
      messages.ShowMessage(ui, colors, kMsgTooManyMergeFields, kMsgTypeBox, column, row, key);
      return;
    }
  }
}

void ShowMergeProblem(Ui& ui, const ColorTable& colors, MergeStatus status,
                      const std::string& document) {
  if (status != MergeStatus::kDocumentMissing) return;
  ShowLines(ui, colors, {"The document " + document + " cannot be read."});
}

}  // namespace clientdb
