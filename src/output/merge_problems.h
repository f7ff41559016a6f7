// The boxes that end a print run whose document or merge fields cannot be
// used, or whose device failed.
#ifndef CLIENTDB_OUTPUT_MERGE_PROBLEMS_H_
#define CLIENTDB_OUTPUT_MERGE_PROBLEMS_H_

#include <string>

#include "output/merge_engine.h"
#include "output/merge_fields.h"
#include "ui/message_file.h"
#include "ui/tables.h"
#include "ui/ui.h"

namespace clientdb {

// Names the field file that is missing or malformed (a box), or shows
// message kMsgTooManyMergeFields. Nothing for kLoaded.
void ShowMergeFieldsProblem(Ui& ui, const ColorTable& colors, const MessageFile& messages,
                            const MergeFieldsResult& result);

// Names the document that could not be read; nothing for the other statuses
// (a failed device is named when the port is closed).
void ShowMergeProblem(Ui& ui, const ColorTable& colors, MergeStatus status,
                      const std::string& document);

}  // namespace clientdb

#endif  // CLIENTDB_OUTPUT_MERGE_PROBLEMS_H_
