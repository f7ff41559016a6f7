/*
 * Converts module records between their 96 bytes and ModuleRecord, and moves them between the
 * table in memory and the module file. The table holds plain record bytes, and Scramble is applied
 * to a copy just before a write and to each record just after a read. Callers change a record by
 * decoding it, editing the fields and encoding them over the old bytes. Table index i is file
 * record i + 1, because RecordFile is addressed here from 1.
 */
#include "batch/module_table.h"

#include <algorithm>

#include "dos/record_file.h"
#include "dos/text.h"
#include "store/key_file.h"

namespace clientdb {
namespace {

constexpr size_t kCodeOffset = 3;
constexpr size_t kLabelOffset = 9;
constexpr size_t kLabelSize = 32;
constexpr size_t kNameOffset = 41;
constexpr size_t kNameSize = 32;
constexpr size_t kDirOffset = 73;
constexpr size_t kDirSize = 8;
constexpr size_t kProgramOffset = 81;
constexpr size_t kProgramSize = 8;
constexpr size_t kMethodOffset = 89;
constexpr size_t kMarkOffset = 94;

// The offset test is needed because substr throws when the offset lies past the end. A field cut
// short is filled up with blanks: from a 50-byte input the name at 41 yields 9 characters and 23
// blanks.
std::string TextAt(std::string_view bytes, size_t offset, size_t size) {
  std::string text(size, ' ');
  if (offset < bytes.size()) {
    std::string_view part = bytes.substr(offset, size);
    text.replace(0, part.size(), part);
  }
  return text;
}

std::string Trimmed(std::string text) {
  TrimBoth(text);
  return text;
}

// Longer text is cut to the field. The replacement is exactly size characters, so the fields
// behind it keep their offsets.
void PutText(std::string& bytes, size_t offset, size_t size, std::string_view text) {
  std::string field(size, ' ');
  field.replace(0, std::min(size, text.size()), text.substr(0, size));
  bytes.replace(offset, size, field);
}

// The upper half of the range is negative: 0xFFFF reads as -1, while 0x7FFF stays 32767.
int SignedWord(std::string_view bytes, size_t offset) {
  const int word = GetWord(bytes, offset);
  return word >= 0x8000 ? word - 0x10000 : word;
}

}  // namespace

ModuleRecord DecodeModuleRecord(std::string_view bytes) {
  ModuleRecord record;
  record.module_code = SignedWord(bytes, kCodeOffset);
  record.disk_label = Trimmed(TextAt(bytes, kLabelOffset, kLabelSize));
  record.module_name = TextAt(bytes, kNameOffset, kNameSize);
  record.module_dir = Trimmed(TextAt(bytes, kDirOffset, kDirSize));
  record.program_name = Trimmed(TextAt(bytes, kProgramOffset, kProgramSize));
  record.launch_method =
      kMethodOffset < bytes.size() ? static_cast<unsigned char>(bytes[kMethodOffset]) : 0;
  record.mark_word = SignedWord(bytes, kMarkOffset);
  return record;
}

// Bytes 0 to 2, 5 to 8 and 90 to 93 belong to no field and come through from base, so pass the old
// record when changing one.
std::string EncodeModuleRecord(const ModuleRecord& record, std::string_view base) {
  std::string bytes(base.substr(0, kModuleRecordSize));
  bytes.resize(kModuleRecordSize, '\0');
  // The mask gives a negative code its two-byte form: -1 is written as 65535, which SignedWord
  // turns back into -1.
  PutWord(bytes, kCodeOffset, record.module_code & 0xFFFF);
  PutText(bytes, kLabelOffset, kLabelSize, record.disk_label);
  PutText(bytes, kNameOffset, kNameSize, record.module_name);
  PutText(bytes, kDirOffset, kDirSize, record.module_dir);
  PutText(bytes, kProgramOffset, kProgramSize, record.program_name);
  bytes[kMethodOffset] = static_cast<char>(record.launch_method & 0xFF);
  PutWord(bytes, kMarkOffset, record.mark_word & 0xFFFF);
  return bytes;
}

std::string ModulesFilePath(std::string_view base_directory) {
  if (base_directory.empty() || base_directory == ".") return kModulesFileName;
  return std::string(base_directory) + "\\" + kModulesFileName;
}

// On an open error the code alone tells what happened and error is left untouched. After any
// failure the table is empty.
int ReadModulesFile(Dos& dos, std::string_view base_directory, std::vector<std::string>& table,
                    std::string& error) {
  table.clear();
  RecordFile file;
  const int code =
      file.Open(dos, ModulesFilePath(base_directory), kModuleRecordSize, RecordFile::Mode::kRead);
  if (code != 0) return code;
  const uint64_t size = file.SizeBytes();
  // A file of 200 bytes is refused here, being two records and 8 bytes over.
  if (size % kModuleRecordSize != 0) {
    error = std::string(kModulesFileName) + " is damaged: its size is not a whole number of " +
            std::to_string(kModuleRecordSize) + "-byte records.";
    return kDosGeneralFailure;
  }
  if (size / kModuleRecordSize > kMaxModules) {
    error = std::string(kModulesFileName) + " holds more than " + std::to_string(kMaxModules) +
            " modules.";
    return kDosGeneralFailure;
  }
  const uint32_t count = static_cast<uint32_t>(size / kModuleRecordSize);
  for (uint32_t n = 1; n <= count; ++n) {
    std::string record;
    if (!file.Get(n, record)) {
      table.clear();
      error = std::string(kModulesFileName) + " cannot be read.";
      return kDosGeneralFailure;
    }
    // Reading and writing make the same call, so Scramble must undo itself.
    Scramble(record);
    table.push_back(std::move(record));
  }
  return 0;
}

bool WriteModuleRecord(Dos& dos, std::string_view base_directory, int index,
                       std::string_view record) {
  if (index < 0) return false;
  RecordFile file;
  if (file.Open(dos, ModulesFilePath(base_directory), kModuleRecordSize,
                RecordFile::Mode::kReadWrite) != 0) {
    return false;
  }
  // Works on a copy, so the caller's record stays unscrambled; the resize makes it exactly one
  // record long.
  std::string stored(record.substr(0, kModuleRecordSize));
  stored.resize(kModuleRecordSize, '\0');
  Scramble(stored);
  return file.Put(static_cast<uint32_t>(index) + 1, stored);
}

bool WriteModulesFile(Dos& dos, std::string_view base_directory,
                      const std::vector<std::string>& table) {
  RecordFile file;
  if (file.Open(dos, ModulesFilePath(base_directory), kModuleRecordSize,
                RecordFile::Mode::kOpenOrCreate) != 0) {
    return false;
  }
  // Without this, a shorter table would leave old records standing behind the new ones.
  if (!file.Truncate(0)) return false;
  for (size_t i = 0; i < table.size(); ++i) {
    std::string stored = table[i].substr(0, kModuleRecordSize);
    stored.resize(kModuleRecordSize, '\0');
    Scramble(stored);
    if (!file.Put(static_cast<uint32_t>(i) + 1, stored)) return false;
  }
  return true;
}

}  // namespace clientdb
