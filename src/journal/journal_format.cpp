/*
 * Turns journal headers, records and steps into bytes and back, and replays a step onto a file
 * image. A writer gathers steps with AppendStep and wraps the payload with EncodeJournalRecord. A
 * reader takes the epoch from DecodeJournalHeader and gives it to ForEachRecord, which checks each
 * record, parses its payload and passes the steps to a visitor, which may hand them to
 * ApplyToImage. Nothing is kept between calls.
 */
#include "journal/journal_format.h"

#include <cstring>
#include <utility>

#include "journal/client_file_names.h"
#include "platform/checksum.h"

namespace clientdb {

namespace {

constexpr char kHeaderMagic[] = "CDBJRNL1";
constexpr char kRecordMagic[] = "CDBR";

void Put32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}
void Put64(std::string& out, uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}
// Works from the highest byte down: bytes 01 02 with size 2 give 2, then (2 << 8) | 1 = 0x0201.
// The caller must have checked that at + size lies within bytes.
uint64_t Get(std::string_view bytes, size_t at, int size) {
  uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) {
    value = (value << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
  }
  return value;
}

}  // namespace

std::string EncodeJournalHeader(uint64_t epoch) {
  std::string header(kHeaderMagic, 8);
  Put64(header, epoch);
  header.append(12, '\0');
  // The header is 8 + 8 + 12 = 28 bytes long here, so the checksum covers what precedes its own
  // field.
  Put32(header, Crc32(header));
  return header;
}

uint64_t DecodeJournalHeader(std::string_view bytes) {
  if (bytes.size() < kJournalHeaderSize ||
      bytes.substr(0, 8) != std::string_view(kHeaderMagic, 8)) {
    // 0 stands for "no header", so a real epoch must be at least 1.
    return 0;
  }
  if (Crc32(bytes.substr(0, 28)) != Get(bytes, 28, 4)) return 0;
  return Get(bytes, 8, 8);
}

void AppendStep(std::string& payload, uint8_t kind, std::string_view name, uint64_t offset,
                uint64_t length, uint64_t target, std::string_view data) {
  payload.push_back(static_cast<char>(kind));
  // The length takes one byte, so a name may have at most 255 bytes.
  payload.push_back(static_cast<char>(name.size()));
  payload += name;
  Put64(payload, offset);
  Put64(payload, length);
  // A move carries no data because its bytes are already in the file. For the other kinds length
  // must equal data.size(), since ParsePayload takes exactly length bytes.
  if (kind == kStepMove) Put64(payload, target);
  if (kind != kStepMove) payload += data;
}

std::string EncodeJournalRecord(uint64_t epoch, uint64_t sequence, std::string_view payload) {
  std::string record(kRecordMagic, 4);
  Put32(record, static_cast<uint32_t>(payload.size()));
  Put64(record, epoch);
  Put64(record, sequence);
  // Chains two checksums: that of bytes 4-23 is the starting value for the payload's.
  Put32(record, Crc32(payload, Crc32(std::string_view(record).substr(4, 20))));
  record += payload;
  return record;
}

bool ParsePayload(std::string_view payload, std::vector<ParsedStep>& steps) {
  steps.clear();
  size_t at = 0;
  while (at < payload.size()) {
    if (payload.size() - at < 2) return false;
    ParsedStep step;
    step.kind = static_cast<uint8_t>(payload[at]);
    const size_t name_length = static_cast<uint8_t>(payload[at + 1]);
    at += 2;
    if (payload.size() - at < name_length + 16) return false;
    step.name = std::string(payload.substr(at, name_length));
    // The journal holds only the client files of its own place: a record
    // that names anything else is not one of this program's.
    if (!IsClientFileName(step.name)) return false;
    at += name_length;
    step.offset = Get(payload, at, 8);
    step.length = Get(payload, at + 8, 8);
    at += 16;
    if (step.kind == kStepMove) {
      if (payload.size() - at < 8) return false;
      step.target = Get(payload, at, 8);
      at += 8;
    } else if (step.kind == kStepWrite || step.kind == kStepImage) {
      // Compared with what is left, not added to at, because a huge 64-bit length could wrap the
      // sum.
      if (payload.size() - at < step.length) return false;
      // A view, not a copy: the steps are valid only while the payload's bytes are.
      step.data = payload.substr(at, step.length);
      at += step.length;
    } else {
      return false;
    }
    steps.push_back(std::move(step));
  }
  return true;
}

int ForEachRecord(std::string_view bytes, uint64_t epoch, uint64_t& end,
                  const std::function<void(const std::vector<ParsedStep>&)>& visit) {
  end = kJournalHeaderSize;
  int count = 0;
  std::vector<ParsedStep> steps;
  for (uint64_t sequence = 1;; ++sequence) {
    const size_t at = end;
    if (bytes.size() < at + kJournalRecordHeaderSize) break;
    if (bytes.substr(at, 4) != std::string_view(kRecordMagic, 4)) break;
    const uint64_t length = Get(bytes, at + 4, 4);
    if (length > kJournalMaxPayload || bytes.size() - at - kJournalRecordHeaderSize < length) {
      break;
    }
    if (Get(bytes, at + 8, 8) != epoch || Get(bytes, at + 16, 8) != sequence) break;
    const uint32_t crc =
        Crc32(bytes.substr(at + kJournalRecordHeaderSize, length), Crc32(bytes.substr(at + 4, 20)));
    if (crc != Get(bytes, at + 24, 4)) break;
    if (!ParsePayload(bytes.substr(at + kJournalRecordHeaderSize, length), steps)) break;
    visit(steps);
    // Moves on only after the record was accepted, so a break leaves end after the last good one.
    // A first record with 100 payload bytes gives 32 + 28 + 100 = 160.
    end = at + kJournalRecordHeaderSize + length;
    ++count;
  }
  return count;
}

void ApplyToImage(const ParsedStep& step, std::string& image) {
  // Nothing of a key file lies past its mapping: a step that reaches there
  // (a hostile journal) would only make the image absurdly large.
  const auto fits = [](uint64_t offset, uint64_t length) {
    return offset <= kJournalMapBytes && length <= kJournalMapBytes - offset;
  };
  if (!fits(step.offset, step.length) ||
      (step.kind == kStepMove && !fits(step.target, step.length))) {
    return;
  }
  if (step.kind == kStepImage) {
    image.assign(step.data);
  } else if (step.kind == kStepWrite) {
    // A write past the end fills the gap with zeros: 4 bytes at offset 20 of a 10-byte image make
    // it 24 long, with 10-19 zero.
    if (image.size() < step.offset + step.length) image.resize(step.offset + step.length, '\0');
    std::memcpy(image.data() + step.offset, step.data.data(), step.length);
  } else if (step.kind == kStepMove) {
    if (step.offset + step.length > image.size()) return;
    if (image.size() < step.target + step.length) image.resize(step.target + step.length, '\0');
    // The ranges may overlap, hence memmove; the pointers are taken after the resize, which may
    // move the buffer.
    std::memmove(image.data() + step.target, image.data() + step.offset, step.length);
  }
}

}  // namespace clientdb
