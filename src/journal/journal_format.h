// The bytes of CLIENTDB.JNL: its header, its records and the steps they hold,
// each checksummed, and the replay of a step onto a file held in memory.
//
// Journal file, integers little-endian:
//   Header, offset 0:
//   OFFSET SIZE DESCRIPTION
//   0      8    "CDBJRNL1"
//   8      8    epoch: records of another epoch are left over and never read
//   16     12   zero bytes
//   28     4    CRC-32 of bytes 0-27
//   Records from offset 32, one per committed operation:
//   0      4    "CDBR"
//   4      4    payload length
//   8      8    epoch
//   16     8    sequence number, 1 for the first record of an epoch
//   24     4    CRC-32 of bytes 4-23 and the payload
//   28     ...  payload: steps, each
//                 1 kind (1 write, 2 whole-file image, 3 move), 1 name length,
//                 the file's name in its place ("MASTER.KEY"), 8 offset,
//                 8 length; a move: 8 target offset; a write or image: the
//                 bytes. An image replaces the file; a move copies length
//                 bytes from offset to the target offset.
// A record that names anything but a client file of its own place is not one
// of this program's and ends the walk like a torn one.
#ifndef CLIENTDB_JOURNAL_JOURNAL_FORMAT_H_
#define CLIENTDB_JOURNAL_JOURNAL_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace clientdb {

inline constexpr char kJournalFileName[] = "CLIENTDB.JNL";
inline constexpr size_t kJournalHeaderSize = 32;
inline constexpr size_t kJournalRecordHeaderSize = 28;
inline constexpr uint32_t kJournalMaxPayload = 256u << 20;
// A key file is mapped this far (32,768 records of 36 bytes fit); no step
// replayed onto a file in memory reaches past it.
inline constexpr uint64_t kJournalMapBytes = 4u << 20;
// The largest DOS file: a replayed write past it is left out.
inline constexpr uint64_t kMaxDosFileBytes = 0xFFFFFFFFu;

enum JournalStepKind : uint8_t { kStepWrite = 1, kStepImage = 2, kStepMove = 3 };

// One step of a record as read back.
struct ParsedStep {
  uint8_t kind = 0;
  std::string name;
  uint64_t offset = 0;
  uint64_t length = 0;
  uint64_t target = 0;
  std::string_view data;
};

std::string EncodeJournalHeader(uint64_t epoch);
// The epoch of a journal header, or 0 when there is none.
uint64_t DecodeJournalHeader(std::string_view bytes);

// Appends one step to a record's payload (data for a write or an image,
// target for a move).
void AppendStep(std::string& payload, uint8_t kind, std::string_view name, uint64_t offset,
                uint64_t length, uint64_t target, std::string_view data);
// The record of epoch and sequence that holds payload, checksummed.
std::string EncodeJournalRecord(uint64_t epoch, uint64_t sequence, std::string_view payload);
// The steps of a payload; false when it is not one of this program's.
bool ParsePayload(std::string_view payload, std::vector<ParsedStep>& steps);

// Walks the complete records of a journal's epoch in order and returns how
// many there were; stops at the first torn or stale one. end receives the
// offset after the last record.
int ForEachRecord(std::string_view bytes, uint64_t epoch, uint64_t& end,
                  const std::function<void(const std::vector<ParsedStep>&)>& visit);

// Applies a step to a file held in memory; steps that do not fit the image
// (a damaged journal) are left out.
void ApplyToImage(const ParsedStep& step, std::string& image);

}  // namespace clientdb

#endif  // CLIENTDB_JOURNAL_JOURNAL_FORMAT_H_
