// A merge print's letters merged in runs of a few hundred, apart from the
// output port, so that runs can be merged on other threads while the print
// run sends the finished ones on in order. Every letter of a merge print
// begins on a new page of the port (the page ends after each), so a run of
// letters merged onto a fresh page gives the bytes the port itself would
// have been given.
#ifndef CLIENTDB_PRINTING_LETTER_CHUNK_H_
#define CLIENTDB_PRINTING_LETTER_CHUNK_H_

#include <atomic>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "output/merge_fields.h"
#include "printing/sort_keys.h"
#include "screens/screen_tables.h"
#include "store/key_file.h"
#include "ui/shared_state.h"

namespace clientdb {

// What stays the same for every letter of the run.
struct LetterJob {
  const std::vector<std::string>& document;
  const MergeFieldTable& fields;
  const PrinterCodes& codes;
  const ScreenTables& tables;
  DateKeyRule rule;
  std::string today_text;
  int hour = 0;
  int minute = 0;
  int master_first = 0;  // the screens of the records (StoredPrintValues)
  int master_last = 0;
  int system_first = 0;
  int system_last = 0;
  int port_index = 0;  // the port's printer codes and page length
  int page_length = 66;
};

// One letter's records, as the print run found them.
struct LetterItem {
  std::string_view master;
  Stamp master_updated;
  std::string_view system;
  Stamp system_updated;
};

struct LetterChunk {
  int first = 0;  // the first item of the run (sort record number)
  int last = 0;   // the last item looked at
  std::vector<LetterItem> items;
  std::deque<std::string> copies;  // records whose views would not last
  std::string bytes;               // the letters as merged
  int letters = 0;
  // A letter printed the client's notes, which are read on the print run's
  // own thread only: the run is to be merged there instead.
  bool needs_notes = false;
};

// Merges the chunk's letters into chunk.bytes, stopping early (and leaving
// the chunk incomplete) when stop is set or a letter needs its notes.
void MergeLetterChunk(const LetterJob& job, LetterChunk& chunk, const std::atomic<bool>& stop);

}  // namespace clientdb

#endif  // CLIENTDB_PRINTING_LETTER_CHUNK_H_
