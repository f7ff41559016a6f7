/*
 * Takes file images apart into table rows and builds images from the rows again. On the way in,
 * ParseDataFileImage checks the image and cuts it into views before StoreDataFileImage opens its
 * transaction, so a refused image never reaches the database. The old file's row is then deleted
 * and the new header, entries and records are inserted, the header first because its file_id links
 * the other two. On the way out the rows are read in key or record order, and gaps in the record
 * numbers become zero bytes. The notes pair works the same way around a single header row.
 */
#include "agency/agency_image.h"

#include <set>
#include <vector>

#include "dos/coding.h"
#include "dos/text.h"
#include "store/key_file.h"
#include "store/notes_file.h"

namespace clientdb {
namespace {

// Bytes 14 to 29 of the key file's header have no decoded field here; they are stored and put back
// as raw bytes.
constexpr size_t kReservedOffset = 14;
constexpr size_t kReservedLength = 16;
// The three counts at the start of the notes header; the other 62 of its 68 bytes are kept raw in
// the column rest.
constexpr size_t kNotesCountsLength = 6;

AgencyStatus Refused(std::string_view base_name, const std::string& fault) {
  return AgencyStatus::Failed(AgencyCode::kFailed, std::string(base_name) + ": " + fault);
}

// The text form of a bytea[] value (elements "\\x" + hex), one parameter.
std::string ByteaArrayValue(const std::vector<std::string>& items) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text = "{";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += ',';
    // Two backslashes reach the server: the array parser turns them into one, and the bytea parser
    // then reads \x and the hex digits. The items "A" and "BC" become {"\\x41","\\x4243"}; no
    // items give {}, an empty array.
    text += "\"\\\\x";
    // The unsigned type matters: with a signed char, a byte from 128 up would shift to a negative
    // index into kHex.
    for (unsigned char c : items[i]) {
      text += kHex[c >> 4];
      text += kHex[c & 15];
    }
    text += '"';
  }
  return text + "}";
}

// The sort keys of the image's entries, or the fault that keeps it out.
std::string CheckEntries(const DataFileImage& image, int count, KeyOrder order,
                         std::vector<std::string>& sort_keys) {
  // A record number may occur once per file, as the table's UNIQUE (file_id, record_number)
  // demands. Together with the range check this also limits a file to 32,767 entries, the most
  // that the entry_count column takes.
  std::set<int> records;
  for (int i = 0; i < count; ++i) {
    // The header fills the first 36-byte slot, so entry i starts at (i + 1) * 36: the first at
    // byte 36, the second at 72.
    const KeyEntry entry = DecodeKeyEntry(
        std::string_view(image.key_file)
            .substr((static_cast<size_t>(i) + 1) * kKeyRecordLength, kKeyRecordLength));
    if (entry.record_number < 1 || entry.record_number > kMaxRecordNumber) {
      return "entry " + std::to_string(i + 1) + " names record " +
             std::to_string(entry.record_number) + ", outside 1-32767";
    }
    if (!records.insert(entry.record_number).second) {
      return "two entries name record " + std::to_string(entry.record_number);
    }
    // sort_keys has to be empty when the loop starts, since the comparison below finds the
    // neighbours by the entry's own index.
    sort_keys.push_back(NormalizedKey(entry.key_text, order));
    // Strictly less, so equal keys are refused too; they would break the primary key (file_id,
    // sort_key). std::string compares bytes as unsigned, the same order that the server uses for
    // bytea, so ORDER BY sort_key later returns the entries in this sequence.
    if (i > 0 && !(sort_keys[i - 1] < sort_keys[i])) {
      return "entry " + std::to_string(i + 1) + " is not after entry " + std::to_string(i) +
             " in key order";
    }
  }
  return "";
}

// Reads of a transaction of our own all see one snapshot (a caller's
// transaction keeps its own isolation).
AgencyStatus OneSnapshot(SqlConnection& sql, bool own) {
  // PostgreSQL accepts this setting only before the transaction's first query, so the call has to
  // come first. Under the default level each SELECT would see its own snapshot, and a file
  // replaced between two reads would come out as a mixture.
  if (!own) return {};
  SqlResult isolation = sql.Execute("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ");
  return isolation.ok() ? AgencyStatus{} : AgencyStatus::FromSql(isolation.error());
}

}  // namespace

std::string ParseDataFileImage(std::string_view base_name, const DataFileImage& image,
                               ParsedDataFile& parsed) {
  // Clears what an earlier call left, above all sort_keys. After a fault parsed is only partly
  // filled.
  parsed = ParsedDataFile{};
  parsed.base_name = std::string(base_name);
  UpperCase(parsed.base_name);
  const std::string_view key = image.key_file;
  if (key.size() < static_cast<size_t>(kKeyRecordLength)) return "the key file has no header";
  parsed.header = std::string(key.substr(0, kKeyRecordLength));
  const KeyHeader header = DecodeKeyHeader(parsed.header);
  // One slot more than the entries, for the header: with 3 entries this is 4 * 36 = 144, so the
  // entries are bytes 36 to 143 and key_tail starts at 144.
  const size_t entries_end = (static_cast<size_t>(header.entry_count) + 1) * kKeyRecordLength;
  if (key.size() < entries_end) return "the key file holds fewer entries than its header counts";
  // Has to come before the division by the record length further down.
  if (header.record_length <= 0) return "the header's record length is 0";
  const KeyOrder order = KeyOrderFor(parsed.base_name);
  parsed.name_order = order == KeyOrder::kName;
  if (std::string fault = CheckEntries(image, header.entry_count, order, parsed.sort_keys);
      !fault.empty()) {
    return fault;
  }
  parsed.entry_count = header.entry_count;
  parsed.record_length = header.record_length;
  // This and the other views point into image, which must outlive parsed and stay unchanged
  // meanwhile; header and base_name are copies.
  parsed.entries = key.substr(kKeyRecordLength, entries_end - kKeyRecordLength);
  parsed.key_tail = key.substr(entries_end);
  const size_t length = static_cast<size_t>(header.record_length);
  // The division drops a partial record at the end: 1,050 bytes at length 100 give 10 records, and
  // the last 50 bytes go to record_tail.
  parsed.record_count = image.record_file.size() / length;
  // The records table numbers its rows from 1 to 65535, a wider range than an entry can name.
  if (parsed.record_count > 65535) return "the record file holds more than 65,535 records";
  const std::string_view records = image.record_file;
  parsed.records = records.substr(0, parsed.record_count * length);
  parsed.record_tail = records.substr(parsed.record_count * length);
  return "";
}

AgencyStatus StoreDataFileImage(SqlConnection& sql, std::string_view base_name,
                                const DataFileImage& image) {
  ParsedDataFile parsed;
  if (std::string fault = ParseDataFileImage(base_name, image, parsed); !fault.empty()) {
    std::string name(base_name);
    UpperCase(name);
    return Refused(name, fault);
  }
  const KeyHeader header = DecodeKeyHeader(parsed.header);
  const std::string& name = parsed.base_name;
  // The deletion and the three insertions share one transaction, so other connections see either
  // the whole old file or the whole new one.
  return InTransaction(sql, [&]() -> AgencyStatus {
    // The foreign keys cascade from here to the old entries, records and marks. A name not yet
    // stored deletes nothing, which is no error.
    SqlResult gone =
        sql.Execute("DELETE FROM clientdb.data_files WHERE base_name = $1", {SqlParam::Text(name)});
    if (!gone.ok()) return AgencyStatus::FromSql(gone.error());
    const std::string_view key = parsed.header;
    // The version (bytes 6 to 9), the reserved bytes and the creation stamp (from byte 30) go in
    // as raw slices of the header; the numbers come from its decoded form.
    SqlResult file = sql.Execute(
        "INSERT INTO clientdb.data_files (base_name, key_order, record_length, file_version, "
        "free_count, next_record, current_client, reserved, created, key_tail, record_tail, "
        "entry_count) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12) "
        "RETURNING file_id",
        {SqlParam::Text(name), SqlParam::Text(parsed.name_order ? "name" : "client_record"),
         SqlParam::Int(header.record_length), SqlParam::Bytes(key.substr(6, 4)),
         SqlParam::Int(header.free_count), SqlParam::Int(header.next_record),
         SqlParam::Int(header.current_client),
         SqlParam::Bytes(key.substr(kReservedOffset, kReservedLength)),
         SqlParam::Bytes(key.substr(30, kStampLength)), SqlParam::Bytes(parsed.key_tail),
         SqlParam::Bytes(parsed.record_tail), SqlParam::Int(parsed.entry_count)});
    if (!file.ok()) return AgencyStatus::FromSql(file.error());
    const SqlParam file_id = SqlParam::Int(file.Int(0, 0));
    // All entries in one statement: the entry bytes as one value, cut apart
    // on the server, with the sort keys beside them.
    SqlResult entries = sql.Execute(
        "INSERT INTO clientdb.entries (file_id, key_text, sort_key, record_number, batch_flag, "
        "updated) SELECT $1, substring($2::bytea FROM (n::integer - 1) * 36 + 1 FOR 26), k, "
        "get_byte($2::bytea, (n::integer - 1) * 36 + 26) + "
        "256 * get_byte($2::bytea, (n::integer - 1) * 36 + 27), "
        "get_byte($2::bytea, (n::integer - 1) * 36 + 28) + "
        "256 * get_byte($2::bytea, (n::integer - 1) * 36 + 29), "
        "substring($2::bytea FROM (n::integer - 1) * 36 + 31 FOR 6) "
        "FROM unnest($3::bytea[]) WITH ORDINALITY AS s (k, n)",
        {file_id, SqlParam::Bytes(parsed.entries),
         SqlParam::Text(ByteaArrayValue(parsed.sort_keys))});
    if (!entries.ok()) return AgencyStatus::FromSql(entries.error());
    // Record i + 1 starts at byte i * length: at length 100, record 3 is cut from position 201.
    // With no records the series runs from 0 to -1 and yields no rows.
    SqlResult records = sql.Execute(
        "INSERT INTO clientdb.records (file_id, record_number, data) "
        "SELECT $1, i + 1, substring($2::bytea FROM i * $3 + 1 FOR $3) "
        "FROM generate_series(0, $4 - 1) AS i",
        {file_id, SqlParam::Bytes(parsed.records), SqlParam::Int(parsed.record_length),
         SqlParam::Int(static_cast<int64_t>(parsed.record_count))});
    if (!records.ok()) return AgencyStatus::FromSql(records.error());
    return {};
  });
}

AgencyStatus LoadDataFileImage(SqlConnection& sql, std::string_view base_name,
                               DataFileImage& image) {
  std::string name(base_name);
  UpperCase(name);
  // Asked before InTransaction, because inside it a transaction is open in either case.
  const bool own = !sql.in_transaction();
  return InTransaction(sql, [&]() -> AgencyStatus {
    if (AgencyStatus snapshot = OneSnapshot(sql, own); !snapshot.ok()) return snapshot;
    SqlResult file = sql.Execute(
        "SELECT file_id, record_length, file_version, free_count, next_record, current_client, "
        "reserved, created, key_tail, record_tail FROM clientdb.data_files WHERE base_name = $1",
        {SqlParam::Text(name)});
    if (!file.ok()) return AgencyStatus::FromSql(file.error());
    if (file.rows() == 0)
      return AgencyStatus::Failed(AgencyCode::kNotFound, "no data file " + name);
    const SqlParam file_id = SqlParam::Int(file.Int(0, 0));
    SqlResult entries = sql.Execute(
        "SELECT key_text, record_number, batch_flag, updated FROM clientdb.entries "
        "WHERE file_id = $1 ORDER BY sort_key",
        {file_id});
    if (!entries.ok()) return AgencyStatus::FromSql(entries.error());
    KeyHeader header;
    // Counted from the rows just read, not from the entry_count column, so the header agrees with
    // the entries written after it.
    header.entry_count = entries.rows();
    header.record_length = static_cast<int>(file.Int(0, 1));
    const std::string_view version = file.Bytes(0, 2);
    for (size_t i = 0; i < header.file_version.size() && i < version.size(); ++i) {
      header.file_version[i] = static_cast<uint8_t>(version[i]);
    }
    header.free_count = static_cast<int>(file.Int(0, 3));
    header.next_record = static_cast<int>(file.Int(0, 4));
    header.current_client = static_cast<int>(file.Int(0, 5));
    header.created = DecodeStamp(file.Bytes(0, 7));
    image.key_file = EncodeKeyHeader(header);
    // The stored value has exactly 16 bytes by the table's check, so the replacement shifts
    // nothing in the header.
    image.key_file.replace(kReservedOffset, kReservedLength, file.Bytes(0, 6));
    image.key_file.reserve(static_cast<size_t>(entries.rows() + 1) * kKeyRecordLength);
    for (int r = 0; r < entries.rows(); ++r) {
      KeyEntry entry;
      entry.key_text = entries.Bytes(r, 0);
      entry.record_number = static_cast<int>(entries.Int(r, 1));
      // The flag as the file stored it; the agents' own marks in clientdb.marks do not enter the
      // image.
      entry.batch_flag = static_cast<int>(entries.Int(r, 2));
      entry.updated = DecodeStamp(entries.Bytes(r, 3));
      image.key_file += EncodeKeyEntry(entry);
    }
    image.key_file += file.Bytes(0, 8);
    SqlResult records = sql.Execute(
        "SELECT record_number, data FROM clientdb.records WHERE file_id = $1 "
        "ORDER BY record_number",
        {file_id});
    if (!records.ok()) return AgencyStatus::FromSql(records.error());
    const size_t length = static_cast<size_t>(header.record_length);
    image.record_file.clear();
    for (int r = 0; r < records.rows(); ++r) {
      // A record never written reads as zero bytes, as in a record file.
      const size_t at = static_cast<size_t>(records.Int(r, 0) - 1) * length;
      // Fills skipped numbers: at length 100, record 3 after record 1 grows the file from 100 to
      // 200 bytes first. This needs the ascending order of the query, as a lower number would cut
      // off what is already written.
      image.record_file.resize(at, '\0');
      std::string data(records.Bytes(r, 1));
      // Brings every row to the full length, so that the next record starts on its boundary.
      data.resize(length, '\0');
      image.record_file += data;
    }
    image.record_file += file.Bytes(0, 9);
    return {};
  });
}

AgencyStatus StoreNotesImage(SqlConnection& sql, std::string_view bytes) {
  const bool whole_header = bytes.size() >= static_cast<size_t>(kNotesRecordLength);
  const NotesHeader header =
      whole_header ? DecodeNotesHeader(bytes.substr(0, kNotesRecordLength)) : NotesHeader{0, 0, 0};
  // A file shorter than its header is kept as it is, in rest.
  const std::string_view rest =
      whole_header ? bytes.substr(kNotesCountsLength, kNotesRecordLength - kNotesCountsLength)
                   : bytes;
  const std::string_view body = whole_header ? bytes.substr(kNotesRecordLength) : "";
  // Whole records after the header: a file of 200 bytes leaves 132, which is 1 record and a tail
  // of 64 bytes.
  const size_t whole = body.size() / kNotesRecordLength;
  return InTransaction(sql, [&]() -> AgencyStatus {
    SqlResult gone = sql.Execute("DELETE FROM clientdb.notes");
    if (!gone.ok()) return AgencyStatus::FromSql(gone.error());
    // No WHERE is needed: the table can hold one row only, and the schema script inserts it, so an
    // UPDATE is enough even for the first notes file.
    SqlResult file = sql.Execute(
        "UPDATE clientdb.notes_file SET used_count = $1, free_count = $2, next_record = $3, "
        "rest = $4, tail = $5, present = true",
        {SqlParam::Int(header.used_count), SqlParam::Int(header.free_count),
         SqlParam::Int(header.next_record), SqlParam::Bytes(rest),
         SqlParam::Bytes(body.substr(whole * kNotesRecordLength))});
    if (!file.ok()) return AgencyStatus::FromSql(file.error());
    SqlResult records = sql.Execute(
        "INSERT INTO clientdb.notes (record_number, data) "
        "SELECT i + 1, substring($1::bytea FROM i * 68 + 1 FOR 68) "
        "FROM generate_series(0, $2 - 1) AS i",
        {SqlParam::Bytes(body.substr(0, whole * kNotesRecordLength)),
         SqlParam::Int(static_cast<int64_t>(whole))});
    return records.ok() ? AgencyStatus{} : AgencyStatus::FromSql(records.error());
  });
}

AgencyStatus LoadNotesImage(SqlConnection& sql, std::string& bytes, bool& present) {
  const bool own = !sql.in_transaction();
  return InTransaction(sql, [&]() -> AgencyStatus {
    if (AgencyStatus snapshot = OneSnapshot(sql, own); !snapshot.ok()) return snapshot;
    SqlResult file = sql.Execute(
        "SELECT used_count, free_count, next_record, rest, tail, present FROM clientdb.notes_file");
    if (!file.ok()) return AgencyStatus::FromSql(file.error());
    present = file.rows() > 0 && file.Int(0, 5) != 0;
    bytes.clear();
    // A drive without a notes file is a success with empty bytes; the caller tells it from an
    // empty file by present.
    if (!present) return {};
    const std::string_view rest = file.Bytes(0, 3);
    if (rest.size() == static_cast<size_t>(kNotesRecordLength - kNotesCountsLength)) {
      NotesHeader header{static_cast<int>(file.Int(0, 0)), static_cast<int>(file.Int(0, 1)),
                         static_cast<int>(file.Int(0, 2))};
      // Only the counts are taken from the encoded header; the bytes behind them come from rest.
      bytes = EncodeNotesHeader(header).substr(0, kNotesCountsLength);
      bytes += rest;
    } else {
      bytes.assign(rest);
    }
    SqlResult records =
        sql.Execute("SELECT record_number, data FROM clientdb.notes ORDER BY record_number");
    if (!records.ok()) return AgencyStatus::FromSql(records.error());
    for (int r = 0; r < records.rows(); ++r) {
      // The header takes the first slot, so record 1 starts at 1 * 68, without the - 1 used for
      // data files. Missing numbers are filled with zero bytes here as well.
      bytes.resize(static_cast<size_t>(records.Int(r, 0)) * kNotesRecordLength, '\0');
      bytes += records.Bytes(r, 1);
    }
    bytes += file.Bytes(0, 4);
    return {};
  });
}

}  // namespace clientdb
