#include "printing/letter_chunk.h"

#include <functional>
#include <memory>

#include "output/merge_engine.h"
#include "output/output_port.h"
#include "printing/print_values.h"

namespace clientdb {
namespace {

// Room for a letter in a chunk's bytes, a one-page letter with some to spare.
constexpr size_t kLetterBytes = 1024;

// The port's channel for a chunk: what is sent on is kept in the chunk.
class ChunkChannel : public OutputChannel {
 public:
  explicit ChunkChannel(std::string& bytes) : bytes_(bytes) {}
  bool Write(std::string_view bytes) override {
    bytes_.append(bytes);
    return true;
  }
  bool Close() override { return true; }
  void Abort() override {}

 private:
  std::string& bytes_;
};

}  // namespace

void MergeLetterChunk(const LetterJob& job, LetterChunk& chunk, const std::atomic<bool>& stop) {
  OutputPort port;
  port.port_index = job.port_index;
  port.page_length = job.page_length;
  port.channel = std::make_unique<ChunkChannel>(chunk.bytes);
  port.pending.reserve(chunk.items.size() * kLetterBytes);
  bool needs_notes = false;
  MergeRun run{job.fields, job.codes, job.today_text, job.hour, job.minute,
               [&](OutputPort&, int& abort) {
                 if (needs_notes || stop.load(std::memory_order_relaxed)) abort = 1;
               }};
  run.document = &job.document;
  StoredPrintValues values(job.tables, job.rule, job.master_first, job.master_last,
                           job.system_first, job.system_last);
  const std::vector<std::string> notes;
  const std::function<void()> read_notes = [&] { needs_notes = true; };
  int abort = 0;
  for (const LetterItem& item : chunk.items) {
    values.Set(item.master, item.master_updated, item.system, item.system_updated);
    MergeLines(job.document, port, run, MergeClient{values, notes, &read_notes}, abort);
    if (abort != 0 || needs_notes) break;
    ++chunk.letters;
    EndPage(port, job.codes);
  }
  chunk.needs_notes = needs_notes;
  // The bytes are taken from the job buffer as they stand, unless a part
  // of them went on through the channel already.
  if (chunk.bytes.empty()) {
    chunk.bytes.swap(port.pending);
  } else {
    PortFlush(port);
  }
}

}  // namespace clientdb
