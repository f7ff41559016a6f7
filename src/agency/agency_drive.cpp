/*
 * Keeps the program's data files in PostgreSQL tables shared by several agents: one header row for
 * each file, its key entries and fixed-length records, each agent's marks and current client, and
 * the chained notes. A file is opened or looked up by name first, and its file_id then selects its
 * rows in the other calls. Calls that add, remove or rename entries lock the header row first, so
 * agents take turns at its free chain and names. Record saves take no such lock but compare a
 * change count. Readers get a database snapshot with their rows and pass it back later to fetch
 * just what was written since.
 */
#include "agency/agency_drive.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>

#include "agency/agency_schema.h"
#include "dos/coding.h"
#include "dos/text.h"

namespace clientdb {
namespace {

// This name is joined unquoted into the LISTEN statement of Attach, and ChangedFiles compares it
// with the channel of each notification, so it has to stay a plain lower-case SQL identifier.
constexpr char kEntriesChannel[] = "clientdb_entries";

// These texts are stored in data_files.key_order. ReadFileRow compares with "name" and takes
// whatever else it finds as the client record order, so a new spelling here would change how files
// are sorted without an error.
const char* OrderName(KeyOrder order) {
  return order == KeyOrder::kName ? "name" : "client_record";
}

SqlParam Id(int file_id) { return SqlParam::Int(file_id); }

AgencyStatus NotFound(std::string what) {
  return AgencyStatus::Failed(AgencyCode::kNotFound, std::move(what));
}

// Base names are stored and looked up in upper case, so "master" and "MASTER" open the same row.
// ReadFileState also relies on this when it compares the name with "MASTER".
std::string Upper(std::string_view text) {
  std::string upper(text);
  UpperCase(upper);
  return upper;
}

// The header and identity of a data_files row selected with kFileColumns.
constexpr char kFileColumns[] =
    "file_id, base_name, key_order, record_length, file_version, free_count, next_record, "
    "current_client, reserved, created, entry_count";

// Reads the columns of row 0 by position, so the order in kFileColumns and the indexes here must
// change together, and the caller must have checked that there is a row. The version and reserved
// bytes are copied as far as both sides reach; a shorter stored value leaves the later array bytes
// as they were, which is why OpenDataFile clears the file first.
void ReadFileRow(const SqlResult& rows, AgencyFile& file) {
  file.file_id = static_cast<int>(rows.Int(0, 0));
  file.base_name = rows.Bytes(0, 1);
  file.order = rows.Bytes(0, 2) == "name" ? KeyOrder::kName : KeyOrder::kClientRecord;
  file.header.record_length = static_cast<int>(rows.Int(0, 3));
  const std::string_view version = rows.Bytes(0, 4);
  for (size_t i = 0; i < file.header.file_version.size() && i < version.size(); ++i) {
    file.header.file_version[i] = static_cast<uint8_t>(version[i]);
  }
  file.header.free_count = static_cast<int>(rows.Int(0, 5));
  file.header.next_record = static_cast<int>(rows.Int(0, 6));
  file.header.current_client = static_cast<int>(rows.Int(0, 7));
  const std::string_view reserved = rows.Bytes(0, 8);
  for (size_t i = 0; i < file.reserved.size() && i < reserved.size(); ++i) {
    file.reserved[i] = static_cast<uint8_t>(reserved[i]);
  }
  file.header.created = DecodeStamp(rows.Bytes(0, 9));
  file.header.entry_count = static_cast<int>(rows.Int(0, 10));
}

// Expects the key text, record number, flag and stamp in this column order. FindEntry puts this
// agent's mark in the third column, while kEntriesSql puts a constant false there to keep the same
// shape and leaves the marks to EntriesFromRows.
KeyEntry EntryFromRow(const SqlResult& rows, int row) {
  KeyEntry entry;
  entry.key_text = rows.Bytes(row, 0);
  entry.record_number = static_cast<int>(rows.Int(row, 1));
  entry.batch_flag = static_cast<int>(rows.Int(row, 2));
  entry.updated = DecodeStamp(rows.Bytes(row, 3));
  return entry;
}

// The entries of a file in key order (rows of kEntriesSql), each marked when
// marked holds its record number.
constexpr char kEntriesSql[] =
    "SELECT key_text, record_number, false, updated FROM clientdb.entries "
    "WHERE file_id = %s ORDER BY sort_key";

// Turns the marks into a table indexed by record number, so the entries need one pass with no
// search. Both range checks guard that index: a mark outside 1 to kMaxRecordNumber is ignored, and
// an entry outside it keeps the flag from its row. Slot 0 is never set.
void EntriesFromRows(const SqlResult& rows, const std::vector<int>& marked,
                     std::vector<KeyEntry>& entries) {
  std::vector<bool> is_marked(kMaxRecordNumber + 1, false);
  for (const int record : marked) {
    if (record >= 1 && record <= kMaxRecordNumber) is_marked[record] = true;
  }
  entries.clear();
  entries.reserve(rows.rows());
  for (int r = 0; r < rows.rows(); ++r) {
    entries.push_back(EntryFromRow(rows, r));
    KeyEntry& entry = entries.back();
    if (entry.record_number >= 1 && entry.record_number <= kMaxRecordNumber) {
      entry.batch_flag = is_marked[entry.record_number] ? 1 : 0;
    }
  }
}

// What transactions not seen by the snapshot $2 wrote and deleted in the file,
// and the snapshot now (the last row), in one statement, so one snapshot.
// Transactions below a snapshot's xmin had all ended when it was taken; of
// the others, those it lists as running or that began after it.
constexpr char kChangesSql[] =
    "SELECT 0, key_text, record_number, updated FROM clientdb.entries WHERE file_id = %s "
    "AND changed >= pg_snapshot_xmin($2::pg_snapshot) "
    "AND NOT pg_visible_in_snapshot(changed, $2::pg_snapshot) "
    "UNION ALL SELECT 1, NULL, record_number, NULL FROM clientdb.entry_deletions "
    "WHERE file_id = %s AND changed >= pg_snapshot_xmin($2::pg_snapshot) "
    "AND NOT pg_visible_in_snapshot(changed, $2::pg_snapshot) "
    "UNION ALL SELECT 2, convert_to(pg_current_snapshot()::text, 'UTF8'), 0, NULL";

// Sorts the rows by the kind in column 0: 0 is an entry written, 1 a record number deleted, and
// the remaining kind is the new snapshot. The row order does not matter. An empty snapshot is an
// error, because ReadFileState would take it on the next call as a request for the whole file.
AgencyStatus ChangesFromRows(const SqlResult& rows, std::vector<KeyEntry>& written,
                             std::vector<int>& deleted, std::string& now) {
  written.clear();
  deleted.clear();
  now.clear();
  for (int r = 0; r < rows.rows(); ++r) {
    switch (rows.Int(r, 0)) {
      case 0: {
        KeyEntry entry;
        entry.key_text = rows.Bytes(r, 1);
        entry.record_number = static_cast<int>(rows.Int(r, 2));
        entry.updated = DecodeStamp(rows.Bytes(r, 3));
        written.push_back(entry);
        break;
      }
      case 1:
        deleted.push_back(static_cast<int>(rows.Int(r, 2)));
        break;
      default:
        now = rows.Bytes(r, 1);
    }
  }
  if (now.empty()) return AgencyStatus::Failed(AgencyCode::kFailed, "no snapshot came back");
  return {};
}

// A statement text with each %s replaced by which (a fixed part of this
// file's own, never a value).
std::string WithFile(std::string_view text, std::string_view which) {
  // Both characters of a "%s" are skipped, one here and one by the loop, so "file_id = %s" with
  // "$1" gives "file_id = $1". A lone '%' is copied. At the last character compare sees a shorter
  // piece, which does not match, so nothing is read past the end.
  std::string sql;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text.compare(at, 2, "%s") == 0) {
      sql += which;
      ++at;
    } else {
      sql += text[at];
    }
  }
  return sql;
}

std::vector<int> RecordNumbers(const SqlResult& rows) {
  std::vector<int> numbers;
  numbers.reserve(rows.rows());
  for (int r = 0; r < rows.rows(); ++r) numbers.push_back(static_cast<int>(rows.Int(r, 0)));
  return numbers;
}

// The links of NOTES.DTA's chain records that a change of one client's notes
// walks, read in one statement, and the records it writes, kept until they
// are written in one statement.
class NotesLinks {
 public:
  // NOTES.DTA's header (whole: its rest is there, else the file starts
  // afresh), the number of records the notes hold, the old chain from
  // old_link (as far as the records go) and the free chain from the header's
  // next record when it has freed ones (as far as `taking` records).
  // present is false when the drive has no notes file.
  AgencyStatus Read(SqlConnection& sql, int old_link, int taking) {
    // The starts rows give the two chains their first record and their bound, and one recursion
    // walks both. A link is two bytes, low byte first: 44 and 1 mean 44 + 256 * 1 = 300. The depth
    // test ends a chain that runs in a circle; the old chain is bounded by the highest record
    // number, the free chain by the number of lines to store. A link to a record that is not there
    // ends the walk by itself.
    SqlResult rows = sql.Execute(
        "WITH RECURSIVE head AS (SELECT used_count, free_count, next_record, "
        "length(rest) = 62 AS whole FROM clientdb.notes_file), "
        "held AS (SELECT coalesce(max(record_number), 0) AS n FROM clientdb.notes), "
        "starts (start, bound) AS (SELECT $1::integer, (SELECT n FROM held) "
        " UNION ALL SELECT next_record, $2::integer FROM head WHERE whole AND free_count > 0), "
        "chain (record_number, link, depth, bound) AS ("
        " SELECT record_number, get_byte(data, 0) + 256 * get_byte(data, 1), 1, s.bound"
        " FROM clientdb.notes JOIN starts s ON record_number = s.start"
        " UNION ALL SELECT n.record_number, get_byte(n.data, 0) + 256 * get_byte(n.data, 1),"
        " c.depth + 1, c.bound FROM chain c JOIN clientdb.notes n ON n.record_number = c.link"
        " WHERE c.depth < c.bound) "
        "SELECT 0, record_number, link, 0, 0 FROM chain "
        "UNION ALL SELECT 1, n, 0, 0, 0 FROM held "
        "UNION ALL SELECT 2, used_count, free_count, next_record, whole::integer FROM head",
        {SqlParam::Int(old_link), SqlParam::Int(taking)});
    if (!rows.ok()) return AgencyStatus::FromSql(rows.error());
    for (int r = 0; r < rows.rows(); ++r) {
      const int kind = static_cast<int>(rows.Int(r, 0));
      const int a = static_cast<int>(rows.Int(r, 1));
      if (kind == 0) {
        // Both chains go into the same map. A circular chain can bring the same record several
        // times, but the statement sees one snapshot, so the repeated rows carry the same link and
        // do no harm.
        links_[a] = static_cast<int>(rows.Int(r, 2));
      } else if (kind == 1) {
        records_ = a;
      } else if (rows.Int(r, 4) != 0) {
        // The header's counts are taken only when its rest has the full 62 bytes. Otherwise the
        // defaults stay: nothing used, nothing free, and record 1 as the next to hand out.
        present_ = true;
        used_ = a;
        free_ = static_cast<int>(rows.Int(r, 2));
        next_ = static_cast<int>(rows.Int(r, 3));
      } else {
        present_ = true;  // a notes file not yet written (or shorter than its header)
      }
    }
    return {};
  }
  bool present() const { return present_; }
  int used() const { return used_; }
  int free() const { return free_; }
  int next() const { return next_; }
  int records() const { return records_; }
  // The link in chain record r as the change has left it: -1 when there is
  // no such record.
  int Link(int r) const {
    // Looks only at the links that Read fetched or Put set, so a record that exists but lies on
    // neither chain also gives -1. Zero is different: it is a real link that ends a chain.
    const auto found = links_.find(r);
    return found != links_.end() ? found->second : -1;
  }
  // Builds a record of 68 bytes: the link in the first 2, then up to 66 bytes of text with zeros
  // after it. Longer lines are cut. A second Put of the same record replaces the first, so a
  // record that is freed and then taken again is written once, in its final form. The insert needs
  // this, since ON CONFLICT DO UPDATE may not touch one row twice in a statement.
  void Put(int r, int link, std::string_view line) {
    std::string record(68, '\0');
    PutWord(record, 0, link);
    line = line.substr(0, 66);
    record.replace(2, line.size(), line);
    links_[r] = link;
    written_[r] = std::move(record);
  }
  // The records written: their numbers as an array, their bytes one after another.
  std::string written_numbers() const {
    // The result is a PostgreSQL array text such as "{4,9,12}". The map is walked in ascending
    // order here and in written_records, so the number at place i belongs to the i-th block of 68
    // bytes there.
    std::string numbers = "{";
    for (const auto& [r, record] : written_) {
      if (numbers.size() > 1) numbers += ',';
      numbers += std::to_string(r);
    }
    return numbers + "}";
  }
  std::string written_records() const {
    std::string bytes;
    for (const auto& [r, record] : written_) bytes += record;
    return bytes;
  }

 private:
  std::map<int, int> links_;
  std::map<int, std::string> written_;
  int records_ = 0;
  bool present_ = false;
  int used_ = 0;
  int free_ = 0;
  int next_ = 1;
};

}  // namespace

// Creates the file's row when a record length is given, then reads the row by name whether this
// call, an earlier one or another agent made it. The stored header therefore wins: for an existing
// file the version, record length and time passed in have no effect. The insert and the read share
// one transaction.
AgencyStatus AgencyDrive::OpenDataFile(std::string_view base_name, double new_version,
                                       int new_record_length, const DateTime& now,
                                       AgencyFile& file) {
  const std::string name = Upper(base_name);
  return InTransaction(sql_, [&]() -> AgencyStatus {
    const KeyHeader fresh = NewKeyHeader(new_version, new_record_length, now);
    const std::string version(fresh.file_version.begin(), fresh.file_version.end());
    // A file another agent creates at the same moment is taken as it is;
    // without a record length only an existing file opens.
    SqlResult created =
        new_record_length <= 0
            ? SqlResult()
            : sql_.Execute(
                  "INSERT INTO clientdb.data_files (base_name, key_order, record_length, "
                  "file_version, "
                  "created) VALUES ($1, $2, $3, $4, $5) ON CONFLICT (base_name) DO NOTHING",
                  {SqlParam::Text(name), SqlParam::Text(OrderName(KeyOrderFor(name))),
                   SqlParam::Int(new_record_length), SqlParam::Bytes(version),
                   SqlParam::Bytes(EncodeStamp(fresh.created))});
    // When the insert was skipped, the empty result stands in for it, and the select below decides
    // whether the file exists.
    if (!created.ok()) return AgencyStatus::FromSql(created.error());
    SqlResult rows = sql_.Execute(
        std::string("SELECT ") + kFileColumns + " FROM clientdb.data_files WHERE base_name = $1",
        {SqlParam::Text(name)});
    if (!rows.ok()) return AgencyStatus::FromSql(rows.error());
    if (rows.rows() != 1) return NotFound("no data file " + name);
    // Clears what an earlier file left in the structure, since ReadFileRow may fill the byte
    // arrays only in part.
    file = AgencyFile{};
    ReadFileRow(rows, file);
    return AgencyStatus{};
  });
}

AgencyStatus AgencyDrive::ReadHeader(AgencyFile& file) {
  // One statement: no transaction of its own needed.
  SqlResult rows = sql_.Execute(
      std::string("SELECT ") + kFileColumns + " FROM clientdb.data_files WHERE file_id = $1",
      {Id(file.file_id)});
  if (!rows.ok()) return AgencyStatus::FromSql(rows.error());
  if (rows.rows() != 1) return NotFound("no data file " + file.base_name);
  ReadFileRow(rows, file);
  return AgencyStatus{};
}

// The caller's list is cleared only after the read has succeeded, so a failure leaves the old
// names in place.
AgencyStatus AgencyDrive::ListDataFiles(std::vector<std::string>& base_names) {
  SqlResult rows = sql_.Execute("SELECT base_name FROM clientdb.data_files ORDER BY base_name");
  if (!rows.ok()) return AgencyStatus::FromSql(rows.error());
  base_names.clear();
  for (int r = 0; r < rows.rows(); ++r) base_names.emplace_back(rows.Bytes(r, 0));
  return {};
}

// Locks the file's row until the transaction ends, so it must be called inside one; the lock would
// otherwise be gone before the counts are used. InsertEntry, DeleteEntry and MoveEntry start with
// it and so take turns on a file. The four fields that matter for this are read afresh, because
// file.header may be older than another agent's last change; the other fields are the caller's
// copy.
AgencyStatus AgencyDrive::LockHeader(const AgencyFile& file, KeyHeader& header) {
  SqlResult rows = sql_.Execute(
      "SELECT free_count, next_record, record_length, entry_count FROM clientdb.data_files "
      "WHERE file_id = $1 FOR UPDATE",
      {Id(file.file_id)});
  if (!rows.ok()) return AgencyStatus::FromSql(rows.error());
  if (rows.rows() != 1) return NotFound("no data file " + file.base_name);
  header = file.header;
  header.free_count = static_cast<int>(rows.Int(0, 0));
  header.next_record = static_cast<int>(rows.Int(0, 1));
  header.record_length = static_cast<int>(rows.Int(0, 2));
  header.entry_count = static_cast<int>(rows.Int(0, 3));
  return {};
}

AgencyStatus AgencyDrive::ReadEntries(const AgencyFile& file, std::vector<KeyEntry>& entries) {
  // The entries in key order along their index, and this agent's marks (few)
  // apart: cheaper than joining them row by row.
  SqlResult rows = sql_.Execute(WithFile(kEntriesSql, "$1"), {Id(file.file_id)});
  if (!rows.ok()) return AgencyStatus::FromSql(rows.error());
  std::vector<int> marked;
  // The entries are filled only when both reads have succeeded, so an error leaves the caller's
  // list as it was.
  if (AgencyStatus marks = MarkedRecords(file, marked); !marks.ok()) return marks;
  EntriesFromRows(rows, marked, entries);
  return {};
}

// Reads the header, entries, marks and current client as one batch. A file_id of 0 or less means
// the file is not yet opened and is looked up by name. An empty since reads the whole file,
// otherwise only what changed after that snapshot is read. The statements differ from case to
// case, so each one's place is noted as it is added: a whole read of MASTER has the snapshot at 0,
// header at 1, entries at 2, marks at 3 and current client at 4.
AgencyStatus AgencyDrive::ReadFileState(AgencyFile& file, std::string_view since,
                                        bool with_marks, AgencyFileState& state) {
  const bool by_name = file.file_id <= 0;
  const bool whole = since.empty();
  const std::string name = Upper(file.base_name);
  // $1 is the file in every statement but the current client's.
  const SqlParam which = by_name ? SqlParam::Text(name) : Id(file.file_id);
  const char* id = by_name ? "(SELECT file_id FROM clientdb.data_files WHERE base_name = $1)" : "$1";
  std::vector<SqlStatement> batch;
  // The snapshot is taken before the entries are read. A change that commits between the two may
  // then be reported again by the next read of changes, which does no harm; in the other order it
  // could be missed for good.
  if (whole) batch.push_back({"SELECT pg_current_snapshot()::text", {}});
  const size_t header = batch.size();
  batch.push_back({std::string("SELECT ") + kFileColumns + " FROM clientdb.data_files WHERE " +
                       (by_name ? "base_name = $1" : "file_id = $1"),
                   {which}});
  const size_t entries = batch.size();
  if (whole) {
    batch.push_back({WithFile(kEntriesSql, id), {which}});
  } else {
    // The file stands for %s, but the snapshot is $2 in the text of kChangesSql, so it has to be
    // the second parameter here.
    batch.push_back({WithFile(kChangesSql, id), {which, SqlParam::Text(since)}});
  }
  const size_t marks = batch.size();
  if (whole || with_marks) {
    batch.push_back({WithFile("SELECT record_number FROM clientdb.marks WHERE file_id = %s "
                              "AND agent = $2",
                              id),
                     {which, SqlParam::Text(agent_)}});
  }
  const size_t current = batch.size();
  if (name == "MASTER") {
    batch.push_back({"SELECT current_client FROM clientdb.agent_state WHERE agent = $1",
                     {SqlParam::Text(agent_)}});
  }
  const std::vector<SqlResult> results = sql_.ExecuteBatch(batch);
  if (results.size() != batch.size()) {
    return AgencyStatus::Failed(AgencyCode::kFailed, "the read of " + name + " came back short");
  }
  // The header is checked before the other results, so a missing file is reported as not found.
  // For a file looked up by name, the others would just have come back with no rows, since the
  // inner select gives no file_id.
  if (!results[header].ok()) return AgencyStatus::FromSql(results[header].error());
  if (results[header].rows() != 1) return NotFound("no data file " + name);
  for (const SqlResult& result : results) {
    if (!result.ok()) return AgencyStatus::FromSql(result.error());
  }
  ReadFileRow(results[header], file);
  state = AgencyFileState{};
  // When the marks were not asked for, marks equals current. For a read of MASTER's changes
  // without marks both are 2, and place 2 holds the current client. The marked list then stays
  // empty, which means "not read" and not "no marks".
  if (marks < current) state.marked = RecordNumbers(results[marks]);
  if (current < results.size()) {
    const SqlResult& rows = results[current];
    state.current_client = rows.rows() > 0 ? static_cast<int>(rows.Int(0, 0)) : 0;
  }
  if (whole) {
    state.snapshot = results[0].Bytes(0, 0);
    // The marks have to be in state.marked by now, because the entries get their flags from it.
    EntriesFromRows(results[entries], state.marked, state.entries);
    return {};
  }
  // Entries from a read of changes carry no marks of their own; a caller that wants them asks with
  // with_marks and takes them from state.marked.
  return ChangesFromRows(results[entries], state.entries, state.deleted, state.snapshot);
}

// Compares the normalized form of the key, the same form that InsertEntry and MoveEntry store in
// sort_key, so different spellings that normalize alike find the same entry. The join looks only
// at this agent's marks, so the flag says nothing about those of others.
AgencyStatus AgencyDrive::FindEntry(const AgencyFile& file, std::string_view key_text,
                                    KeyEntry& entry) {
  SqlResult rows = sql_.Execute(
      "SELECT e.key_text, e.record_number, (m.agent IS NOT NULL), e.updated "
      "FROM clientdb.entries e LEFT JOIN clientdb.marks m ON m.agent = $3 "
      "AND m.file_id = e.file_id AND m.record_number = e.record_number "
      "WHERE e.file_id = $1 AND e.sort_key = $2",
      {Id(file.file_id), SqlParam::Bytes(NormalizedKey(key_text, file.order)),
       SqlParam::Text(agent_)});
  if (!rows.ok()) return AgencyStatus::FromSql(rows.error());
  if (rows.rows() == 0) return NotFound("no entry of that key in " + file.base_name);
  entry = EntryFromRow(rows, 0);
  return {};
}

// Takes the record at the head of the free chain, or the next unused one when nothing is free, and
// stores entry, mark, record and counts in one transaction. The header lock keeps two agents from
// taking the same record or the same name. On success entry.record_number holds the new number;
// after an error other than kNameTaken it means nothing, as the writes are undone.
AgencyStatus AgencyDrive::InsertEntry(const AgencyFile& file, KeyEntry& entry,
                                      std::string_view record, int64_t* change_count) {
  return InTransaction(sql_, [&]() -> AgencyStatus {
    KeyHeader header;
    if (AgencyStatus locked = LockHeader(file, header); !locked.ok()) return locked;
    const std::string sort_key = NormalizedKey(entry.key_text, file.order);
    SqlResult holder = sql_.Execute(
        "SELECT record_number FROM clientdb.entries WHERE file_id = $1 AND sort_key = $2",
        {Id(file.file_id), SqlParam::Bytes(sort_key)});
    if (!holder.ok()) return AgencyStatus::FromSql(holder.error());
    if (holder.rows() > 0) {
      // The caller gets the number of the entry that already has the name, so it can go on with
      // that one.
      entry.record_number = static_cast<int>(holder.Int(0, 0));
      return AgencyStatus::Failed(AgencyCode::kNameTaken, "another entry has that name");
    }
    const int count = header.entry_count;
    const int taken = header.next_record;
    if (count >= kMaxRecordNumber || taken < 1 || taken > kMaxRecordNumber) {
      return AgencyStatus::Failed(AgencyCode::kFull, file.base_name + " holds the most entries");
    }
    // With nothing free, the records from 1 to count are all in use. With 5 entries, record 6 is
    // taken now and 7 is the next, which is count + 2.
    int next = count + 2;  // entryCount + 1 after the insertion
    int free = header.free_count;
    if (free > 0) {
      // The record being taken holds the next link of the free chain.
      SqlResult link = sql_.Execute(
          "SELECT data FROM clientdb.records WHERE file_id = $1 AND record_number = $2",
          {Id(file.file_id), SqlParam::Int(taken)});
      if (!link.ok()) return AgencyStatus::FromSql(link.error());
      // If record 3 of 5 was deleted while next_record was 6, record 3 became the head and holds
      // the link 6. This insertion takes 3 and puts 6 back as the next record.
      next = link.rows() > 0 ? GetWord(link.Bytes(0, 0), 0) : 0;
      --free;
      // A broken chain falls back to the lowest record never used.
      if (next < 1 || next > kMaxRecordNumber) next = count + 1 + free + 1;
    }
    entry.record_number = taken;
    SqlResult added = sql_.Execute(
        "INSERT INTO clientdb.entries (file_id, key_text, sort_key, record_number, batch_flag, "
        "updated) VALUES ($1, $2, $3, $4, $5, $6)",
        {Id(file.file_id), SqlParam::Bytes(entry.key_text), SqlParam::Bytes(sort_key),
         SqlParam::Int(taken), SqlParam::Int(0), SqlParam::Bytes(EncodeStamp(entry.updated))});
    if (!added.ok()) return AgencyStatus::FromSql(added.error());
    // The mark goes in after the entry, because a foreign key refuses marks of entries that are
    // not there. The batch_flag column itself is written as 0, since marks belong to single agents
    // and live in their own table.
    if (entry.batch_flag != 0) {
      if (AgencyStatus marked = SetMark(file, taken, true); !marked.ok()) return marked;
    }
    std::string data(record);
    // Pads the record with zeros, or cuts it, to the length in the locked header.
    data.resize(static_cast<size_t>(header.record_length), '\0');
    SqlResult written = sql_.Execute(
        "INSERT INTO clientdb.records (file_id, record_number, data) VALUES ($1, $2, $3) "
        "ON CONFLICT (file_id, record_number) DO UPDATE SET data = EXCLUDED.data, "
        "change_count = clientdb.records.change_count + 1 RETURNING change_count",
        {Id(file.file_id), SqlParam::Int(taken), SqlParam::Bytes(data)});
    if (!written.ok()) return AgencyStatus::FromSql(written.error());
    // A reused record counts on from its old change count instead of starting again, so a count
    // that was read before the record was freed does not match the new contents.
    if (change_count != nullptr) *change_count = written.Int(0, 0);
    SqlResult counts = sql_.Execute(
        "UPDATE clientdb.data_files SET entry_count = entry_count + 1, free_count = $2, "
        "next_record = $3 WHERE file_id = $1",
        {Id(file.file_id), SqlParam::Int(free), SqlParam::Int(next)});
    if (!counts.ok()) return AgencyStatus::FromSql(counts.error());
    return {};
  });
}

// Removes the entry and puts its record at the head of the free chain, the reverse of what
// InsertEntry does. With next_record 6, deleting record 3 writes the link 6 into record 3, makes 3
// the next record and raises the free count by one.
AgencyStatus AgencyDrive::DeleteEntry(const AgencyFile& file, int record_number,
                                      bool clear_record) {
  return InTransaction(sql_, [&]() -> AgencyStatus {
    KeyHeader header;
    if (AgencyStatus locked = LockHeader(file, header); !locked.ok()) return locked;
    SqlResult gone =
        sql_.Execute("DELETE FROM clientdb.entries WHERE file_id = $1 AND record_number = $2",
                     {Id(file.file_id), SqlParam::Int(record_number)});
    if (!gone.ok()) return AgencyStatus::FromSql(gone.error());
    // Stops before the record is freed. A record put on the free chain a second time would link
    // the chain back into itself.
    if (gone.affected() == 0)
      return NotFound("no entry of record " + std::to_string(record_number));
    // The link fills the first two bytes of the freed record. SQL counts bytes from 1, so
    // "substring FROM 3" is the rest after the link, either the old bytes or zeros. The change
    // count goes up here too, so an agent that still has the record open cannot save over the link
    // with the count it read earlier.
    std::string link;
    PutWord(link, 0, header.next_record);
    // The freed record keeps the rest of its bytes unless it is cleared.
    SqlResult freed = sql_.Execute(
        "INSERT INTO clientdb.records AS r (file_id, record_number, data) "
        "VALUES ($1, $2, $3 || substring($5::bytea FROM 3)) "
        "ON CONFLICT (file_id, record_number) DO UPDATE SET data = CASE WHEN $4 "
        "THEN EXCLUDED.data ELSE $3 || substring(r.data FROM 3) END, "
        "change_count = r.change_count + 1",
        {Id(file.file_id), SqlParam::Int(record_number), SqlParam::Bytes(link),
         SqlParam::Text(clear_record ? "true" : "false"),
         SqlParam::Bytes(std::string(static_cast<size_t>(header.record_length), '\0'))});
    if (!freed.ok()) return AgencyStatus::FromSql(freed.error());
    SqlResult counts = sql_.Execute(
        "UPDATE clientdb.data_files SET entry_count = entry_count - 1, free_count = $2, "
        "next_record = $3 WHERE file_id = $1",
        {Id(file.file_id), SqlParam::Int(header.free_count + 1), SqlParam::Int(record_number)});
    if (!counts.ok()) return AgencyStatus::FromSql(counts.error());
    return {};
  });
}

// Gives an entry a new key while its record number, its data and its marks by number stay the
// same. The header lock is needed although no count changes: without it another agent could take
// the name between the check and the update.
AgencyStatus AgencyDrive::MoveEntry(const AgencyFile& file, int record_number,
                                    std::string_view key_text) {
  return InTransaction(sql_, [&]() -> AgencyStatus {
    KeyHeader header;
    if (AgencyStatus locked = LockHeader(file, header); !locked.ok()) return locked;
    const std::string sort_key = NormalizedKey(key_text, file.order);
    SqlResult holder = sql_.Execute(
        "SELECT record_number FROM clientdb.entries WHERE file_id = $1 AND sort_key = $2",
        {Id(file.file_id), SqlParam::Bytes(sort_key)});
    if (!holder.ok()) return AgencyStatus::FromSql(holder.error());
    // The entry itself may hold the name already, when the old and the new key normalize to the
    // same text. This is no conflict, and the new spelling is stored.
    if (holder.rows() > 0 && holder.Int(0, 0) != record_number) {
      return AgencyStatus::Failed(AgencyCode::kNameTaken, "another entry has that name");
    }
    SqlResult moved = sql_.Execute(
        "UPDATE clientdb.entries SET key_text = $3, sort_key = $4 "
        "WHERE file_id = $1 AND record_number = $2",
        {Id(file.file_id), SqlParam::Int(record_number), SqlParam::Bytes(PaddedKeyText(key_text)),
         SqlParam::Bytes(sort_key)});
    if (!moved.ok()) return AgencyStatus::FromSql(moved.error());
    if (moved.affected() == 0)
      return NotFound("no entry of record " + std::to_string(record_number));
    return {};
  });
}

// Changes neither keys nor counts, so it does without the header lock and does not wait for agents
// who insert or delete.
AgencyStatus AgencyDrive::WriteStamp(const AgencyFile& file, int record_number,
                                     const Stamp& stamp) {
  return InTransaction(sql_, [&]() -> AgencyStatus {
    SqlResult written = sql_.Execute(
        "UPDATE clientdb.entries SET updated = $3 WHERE file_id = $1 AND record_number = $2",
        {Id(file.file_id), SqlParam::Int(record_number), SqlParam::Bytes(EncodeStamp(stamp))});
    if (!written.ok()) return AgencyStatus::FromSql(written.error());
    if (written.affected() == 0) {
      return NotFound("no entry of record " + std::to_string(record_number));
    }
    return {};
  });
}

// The data and its change count come from one statement and so belong together. That count is what
// WriteRecord and SaveRecord expect back to tell whether someone else wrote in between.
AgencyStatus AgencyDrive::ReadRecord(const AgencyFile& file, int record_number,
                                     AgencyRecord& record) {
  SqlResult rows = sql_.Execute(
      "SELECT data, change_count FROM clientdb.records WHERE file_id = $1 AND record_number = $2",
      {Id(file.file_id), SqlParam::Int(record_number)});
  if (!rows.ok()) return AgencyStatus::FromSql(rows.error());
  if (rows.rows() == 0) return NotFound("no record " + std::to_string(record_number));
  record.data = rows.Bytes(0, 0);
  record.change_count = rows.Int(0, 1);
  return {};
}

// With kOverwrite the record is written whatever it holds, and created if missing. Otherwise the
// update applies only while the change count is still the expected one. If two agents both read
// count 7, the first write makes it 8, and the second finds no row with 7 and gets kChanged, with
// the first agent's data left intact.
AgencyStatus AgencyDrive::WriteRecord(const AgencyFile& file, int record_number,
                                      std::string_view data, int64_t expected_change,
                                      int64_t* new_change) {
  std::string bytes(data);
  // The length comes from the caller's header, so the file must have been opened or read before.
  bytes.resize(static_cast<size_t>(file.header.record_length), '\0');
  return InTransaction(sql_, [&]() -> AgencyStatus {
    SqlResult written =
        expected_change == kOverwrite
            ? sql_.Execute(
                  "INSERT INTO clientdb.records AS r (file_id, record_number, data) "
                  "VALUES ($1, $2, $3) ON CONFLICT (file_id, record_number) DO UPDATE "
                  "SET data = EXCLUDED.data, change_count = r.change_count + 1 "
                  "RETURNING change_count",
                  {Id(file.file_id), SqlParam::Int(record_number), SqlParam::Bytes(bytes)})
            : sql_.Execute(
                  "UPDATE clientdb.records SET data = $3, change_count = change_count + 1 "
                  "WHERE file_id = $1 AND record_number = $2 AND change_count = $4 "
                  "RETURNING change_count",
                  {Id(file.file_id), SqlParam::Int(record_number), SqlParam::Bytes(bytes),
                   SqlParam::Int(expected_change)});
    if (!written.ok()) return AgencyStatus::FromSql(written.error());
    // No row means the record is missing or its count has moved on. Reading it again tells the two
    // apart: ReadRecord answers kNotFound for the first.
    if (written.rows() == 0) {
      AgencyRecord stored;
      if (AgencyStatus read = ReadRecord(file, record_number, stored); !read.ok()) return read;
      return AgencyStatus::Failed(AgencyCode::kChanged, "record " + std::to_string(record_number) +
                                                            " was changed by another agent");
    }
    if (new_change != nullptr) *new_change = written.Int(0, 0);
    return {};
  });
}

// Writes the record and the entry's stamp together or not at all. Unlike WriteRecord it creates
// nothing: both the entry and the record must exist, so a save cannot bring back a client that
// another agent has deleted. A negative expected_change skips the comparison of counts.
AgencyStatus AgencyDrive::SaveRecord(const AgencyFile& file, int record_number,
                                     std::string_view data, int64_t expected_change,
                                     const Stamp& stamp, int64_t* new_change) {
  std::string bytes(data);
  bytes.resize(static_cast<size_t>(file.header.record_length), '\0');
  // One statement is one transaction of its own, or a step of the caller's.
  SqlResult saved = sql_.Execute(
      "WITH written AS (UPDATE clientdb.records SET data = $3, change_count = change_count + 1 "
      "WHERE file_id = $1 AND record_number = $2 AND ($4 < 0 OR change_count = $4) "
      "AND EXISTS (SELECT 1 FROM clientdb.entries WHERE file_id = $1 AND record_number = $2) "
      "RETURNING change_count), "
      "stamped AS (UPDATE clientdb.entries SET updated = $5 WHERE file_id = $1 "
      "AND record_number = $2 AND EXISTS (SELECT 1 FROM written) RETURNING 1) "
      "SELECT (SELECT change_count FROM written), (SELECT count(*) FROM stamped)",
      {Id(file.file_id), SqlParam::Int(record_number), SqlParam::Bytes(bytes),
       SqlParam::Int(expected_change), SqlParam::Bytes(EncodeStamp(stamp))});
  if (!saved.ok()) return AgencyStatus::FromSql(saved.error());
  // The inner select over "written" gives null when the update matched no row; the outer select
  // still returns its one row, so the number of rows would not show this.
  if (saved.IsNull(0, 0)) {
    // Neither written: no entry (or record) of that number, or another
    // agent's save since the count was read.
    SqlResult entry = sql_.Execute(
        "SELECT 1 FROM clientdb.entries WHERE file_id = $1 AND record_number = $2",
        {Id(file.file_id), SqlParam::Int(record_number)});
    if (!entry.ok()) return AgencyStatus::FromSql(entry.error());
    if (entry.rows() == 0) return NotFound("no entry of record " + std::to_string(record_number));
    AgencyRecord stored;
    if (AgencyStatus read = ReadRecord(file, record_number, stored); !read.ok()) return read;
    return AgencyStatus::Failed(AgencyCode::kChanged, "record " + std::to_string(record_number) +
                                                          " was changed by another agent");
  }
  if (new_change != nullptr) *new_change = saved.Int(0, 0);
  return {};
}

// Follows the chain from first_record for at most max_lines records. Link 0 means the client has
// no notes and gives an empty list, not an error. A link to a missing record ends the list there.
AgencyStatus AgencyDrive::ReadNotes(int first_record, int max_lines,
                                    std::vector<std::string>& lines) {
  lines.clear();
  if (first_record == 0 || max_lines <= 0) return {};
  // The chain in one statement, as far as max_lines records.
  SqlResult rows = sql_.Execute(
      "WITH RECURSIVE chain (record_number, data, depth) AS ("
      " SELECT record_number, data, 1 FROM clientdb.notes WHERE record_number = $1"
      " UNION ALL SELECT n.record_number, n.data, c.depth + 1 FROM chain c"
      " JOIN clientdb.notes n ON n.record_number = get_byte(c.data, 0) + 256 * get_byte(c.data, 1)"
      " WHERE c.depth < $2) "
      "SELECT record_number, data FROM chain ORDER BY depth",
      {SqlParam::Int(first_record), SqlParam::Int(max_lines)});
  if (!rows.ok()) return AgencyStatus::FromSql(rows.error());
  // The depth limit ends the recursion but does not notice a circle. Two records that link to each
  // other, read with a limit of 10, come back as 10 rows; the set stops at the third and leaves 2
  // lines.
  std::set<int64_t> seen;
  for (int r = 0; r < rows.rows(); ++r) {
    if (!seen.insert(rows.Int(r, 0)).second) break;  // back to a record of the chain
    std::string_view text = rows.Bytes(r, 1).substr(2);
    // The text ends at its first zero byte. A line that fills all 66 bytes has none, find then
    // gives npos, and min turns this into the full length.
    lines.emplace_back(text.substr(0, std::min(text.find('\0'), text.size())));
  }
  return {};
}

// Locks the notes header until the transaction ends, so the counts hold only as long as the
// caller's transaction is open.
AgencyStatus AgencyDrive::LockNotes(NotesCounts& counts) {
  SqlResult rows = sql_.Execute(
      "SELECT used_count, free_count, next_record, length(rest) = 62 "
      "FROM clientdb.notes_file FOR UPDATE");
  if (!rows.ok()) return AgencyStatus::FromSql(rows.error());
  if (rows.rows() != 1) return NotFound("no notes file");
  // Counted in a statement of its own, after the lock: a statement that
  // waited for another agent's lock still sees the records as they were
  // when it began, which would not match the header it then reads.
  SqlResult held = sql_.Execute("SELECT coalesce(max(record_number), 0) FROM clientdb.notes");
  if (!held.ok()) return AgencyStatus::FromSql(held.error());
  counts.records = static_cast<int>(held.Int(0, 0));
  if (rows.Int(0, 3) == 0) {
    // A notes file not yet written (or shorter than its header) starts afresh.
    counts = NotesCounts{0, 0, 1, counts.records};
    return {};
  }
  counts.used = static_cast<int>(rows.Int(0, 0));
  counts.free = static_cast<int>(rows.Int(0, 1));
  counts.next = static_cast<int>(rows.Int(0, 2));
  return {};
}

namespace {

// The rows of kind 0 (record number, bytes) of a read by ReadRecordRows or
// ReadNotesRows handed to put, unless there are more than most.
void PutRows(const SqlResult& rows, size_t most, const AgencyDrive::RowPut& put,
             AgencyDrive::RowRead& read) {
  // The rows are counted before the first one is handed over, so put receives all of them or none,
  // and the caller is never left with half a change.
  size_t written = 0;
  for (int r = 0; r < rows.rows(); ++r) written += rows.Int(r, 0) == 0 ? 1 : 0;
  read.too_many = written > most;
  if (read.too_many) return;
  for (int r = 0; r < rows.rows(); ++r) {
    if (rows.Int(r, 0) == 0) put(static_cast<int>(rows.Int(r, 1)), rows.Bytes(r, 2));
  }
}

// A row was written by a transaction that snapshot $N did not see.
std::string NotSeenBy(const char* snapshot) {
  // A transaction below the snapshot's xmin had already ended, so the plain comparison rules its
  // rows out, and the visibility test decides about the others. The argument is a parameter name
  // such as "$2" that becomes part of the SQL text, not the snapshot itself.
  return std::string(" changed >= pg_snapshot_xmin(") + snapshot +
         "::pg_snapshot) AND NOT pg_visible_in_snapshot(changed, " + snapshot + "::pg_snapshot)";
}

}  // namespace

// Hands the file's records to put: all when since is empty, otherwise those written after that
// snapshot. Removed rows are not listed. The row count therefore covers the whole file and not
// only the changes, so the caller can compare it with the number of rows it holds.
AgencyStatus AgencyDrive::ReadRecordRows(const AgencyFile& file, std::string_view since,
                                         size_t most, const RowPut& put, RowRead& read) {
  // One statement, so one snapshot: the rows, their count and the snapshot.
  static const std::string kWhole =
      "SELECT 0, record_number, data FROM clientdb.records WHERE file_id = $1 "
      "UNION ALL SELECT 1, count(*), convert_to(pg_current_snapshot()::text, 'UTF8') "
      "FROM clientdb.records WHERE file_id = $1";
  // The limit is one more than the caller accepts, which is enough to tell "too many" without
  // fetching the rest. With most = 100, up to 101 rows come, and the 101st sets too_many.
  static const std::string kSince =
      "(SELECT 0, record_number, data FROM clientdb.records WHERE file_id = $1 AND" +
      NotSeenBy("$2") +
      " LIMIT $3) UNION ALL SELECT 1, count(*), convert_to(pg_current_snapshot()::text, 'UTF8') "
      "FROM clientdb.records WHERE file_id = $1";
  SqlResult rows =
      since.empty() ? sql_.Execute(kWhole, {Id(file.file_id)})
                    : sql_.Execute(kSince, {Id(file.file_id), SqlParam::Text(since),
                                            SqlParam::Int(static_cast<int64_t>(most) + 1)});
  if (!rows.ok()) return AgencyStatus::FromSql(rows.error());
  const int last = rows.rows() - 1;
  // The count and snapshot row is expected last, after the records; its kind is checked, so a
  // record row is not taken for it.
  if (last < 0 || rows.Int(last, 0) != 1) {
    return AgencyStatus::Failed(AgencyCode::kFailed, "no snapshot came back");
  }
  read.row_count = rows.Int(last, 1);
  read.snapshot = rows.Bytes(last, 2);
  // A whole read has no limit. When a read of changes finds too many, the snapshot is already set
  // but no row was handed over, so the caller needs a whole read before it uses that snapshot as
  // its next since.
  PutRows(rows, since.empty() ? SIZE_MAX : most, put, read);
  return {};
}

// Works like ReadRecordRows for the notes, with the header as an extra row. Each row has six
// columns whose meaning depends on the kind in the first, and head.present stays false when no
// header row comes.
AgencyStatus AgencyDrive::ReadNotesRows(std::string_view since, size_t most, const RowPut& put,
                                        RowRead& read, NotesHead& head) {
  // The header row (kind 2, only when there is a notes file), the rows, their
  // count and the snapshot, in one statement.
  static const std::string kRest =
      " UNION ALL SELECT 1, count(*), convert_to(pg_current_snapshot()::text, 'UTF8'), 0, 0, "
      "NULL FROM clientdb.notes "
      "UNION ALL SELECT 2, used_count, rest, free_count, next_record, tail "
      "FROM clientdb.notes_file WHERE present";
  static const std::string kWhole =
      "SELECT 0, record_number::bigint, data, 0, 0, NULL::bytea FROM clientdb.notes" + kRest;
  static const std::string kSince =
      "(SELECT 0, record_number::bigint, data, 0, 0, NULL::bytea FROM clientdb.notes WHERE" +
      NotSeenBy("$1") + " LIMIT $2)" + kRest;
  SqlResult rows = since.empty() ? sql_.Execute(kWhole)
                                 : sql_.Execute(kSince, {SqlParam::Text(since),
                                                         SqlParam::Int(static_cast<int64_t>(most) + 1)});
  if (!rows.ok()) return AgencyStatus::FromSql(rows.error());
  head = NotesHead{};
  // The header row may follow the count, so the count is looked for by its kind here and not at
  // the last place.
  bool counted = false;
  for (int r = 0; r < rows.rows(); ++r) {
    if (rows.Int(r, 0) == 1) {
      counted = true;
      read.row_count = rows.Int(r, 1);
      read.snapshot = rows.Bytes(r, 2);
    } else if (rows.Int(r, 0) == 2) {
      head.present = true;
      head.used = static_cast<int>(rows.Int(r, 1));
      head.rest = rows.Bytes(r, 2);
      head.free = static_cast<int>(rows.Int(r, 3));
      head.next = static_cast<int>(rows.Int(r, 4));
      head.tail = rows.Bytes(r, 5);
    }
  }
  if (!counted) return AgencyStatus::Failed(AgencyCode::kFailed, "no snapshot came back");
  PutRows(rows, since.empty() ? SIZE_MAX : most, put, read);
  return {};
}

// The lock lasts only as long as the transaction. Unless the caller has one open around this call,
// another agent may use records before the caller does, and ReplaceNotes checks the room again for
// itself.
AgencyStatus AgencyDrive::NotesRecordsLeft(int& left) {
  NotesCounts counts;
  AgencyStatus status = InTransaction(sql_, [&]() { return LockNotes(counts); });
  if (status.code == AgencyCode::kNotFound) {
    left = kMaxRecordNumber;  // no notes written yet
    return {};
  }
  if (!status.ok()) return status;
  // Freed records can be used again, and so can the numbers above the highest one in use. With 3
  // free, 40 records and next at 12 inside the free chain, this gives 3 + kMaxRecordNumber - 40.
  // With nothing free and next at 41, next - 1 is 40 as well. A negative result counts as none
  // left.
  left = std::max(0, counts.free + kMaxRecordNumber - std::max(counts.records, counts.next - 1));
  return {};
}

// Frees the client's old chain and then takes records for the new lines, so the old records are
// used again first. With used 11, free 0, next 12 and the old chain 4, 9, freeing leaves used 9,
// free 2, next 4, with 4 linked to 9 and 9 to 12. Three lines then go to 4, 9 and 12, ending with
// used 12, free 0, next 13 and new_link 4.
AgencyStatus AgencyDrive::ReplaceNotes(int old_link, const std::vector<std::string>& lines,
                                       int& new_link) {
  // Until the change has gone through, the caller keeps the old link, which still leads to the old
  // notes after a failure.
  new_link = old_link;
  int first = 0;
  // Three statements whatever the number of lines, in two round trips
  // inside the caller's transaction: the header locked with the read of the
  // links that the change walks, then every record and the header written
  // with the caller's next statement. The walk itself is done here.
  AgencyStatus status = InTransaction(sql_, [&]() -> AgencyStatus {
    SqlError locked = sql_.Defer("SELECT 1 FROM clientdb.notes_file FOR UPDATE");
    if (!locked.empty()) return AgencyStatus::FromSql(locked);
    const int n = static_cast<int>(lines.size());
    NotesLinks links;
    // Read by a statement after the lock: a statement that waited for another
    // agent's lock still sees the records as they were when it began, which
    // would not match the header it then read.
    if (AgencyStatus read = links.Read(sql_, old_link, n); !read.ok()) return read;
    if (!links.present()) return NotFound("no notes file");
    NotesCounts c{links.used(), links.free(), links.next(), links.records()};
    // Records handed out from a header that does not match the records
    // would overwrite another client's notes.
    if (c.used + c.free > c.records || (c.free == 0 && c.next <= c.used) ||
        (c.free > 0 && (c.next < 1 || c.next > c.used + c.free))) {
      // With nothing free, the next record must lie above those used. With free records it must be
      // one already handed out: used 5 and free 2 allow 1 to 7.
      return AgencyStatus::Failed(AgencyCode::kFailed,
                                  "the notes header does not match its records");
    }
    // Free the old chain: each record links to the next freed one, the last
    // to the old head of the free chain, and the chain's first becomes the head.
    int freed = 0;
    for (int r = old_link; r != 0; ++freed) {
      const int link = links.Link(r);
      if (link < 0) break;  // past the records: nothing more to free
      --c.used;
      ++c.free;
      // The second condition ends a chain that runs in a circle: no more records can be freed than
      // the file holds.
      const bool last = link == 0 || freed + 1 >= c.records;
      links.Put(r, last ? c.next : link, "");
      if (last) {
        ++freed;
        break;
      }
      r = link;
    }
    // With no old notes nothing was freed, and the head of the free chain stays where it was.
    if (freed > 0) c.next = old_link;
    // Lines beyond the free records need new ones after the used + free already handed out. This
    // is checked before the write is queued, so notes that do not fit leave the stored ones as
    // they are.
    if (n > c.free && c.used + c.free + (n - c.free) > kMaxRecordNumber) {
      return AgencyStatus::Failed(AgencyCode::kFull, "the notes file holds the most records");
    }
    // With no lines the loop does nothing and first stays 0, the link that ReadNotes takes as no
    // notes.
    for (int i = 0; i < n; ++i) {
      const int r = c.next;
      if (c.free == 0) {
        c.next = r + 1;
      } else {
        // The link has to be read before Put below writes the new line over it, since a free
        // record's link is the way to the next free one.
        int link = links.Link(r);
        --c.free;
        // A broken free chain falls back to the lowest record never used.
        if (link < 1) link = c.used + 1 + c.free + 1;
        c.next = link;
      }
      ++c.used;
      // c.next has already moved on to the record that the next line will take, so it is the link
      // of this one. The last line gets 0 to end the chain.
      links.Put(r, i == n - 1 ? 0 : c.next, lines[i]);
      if (i == 0) first = r;
    }
    // Place i in the number array goes with bytes (i - 1) * 68 + 1 onwards, so the second record
    // starts at byte 69. PostgreSQL runs the insert in the WITH part although the update does not
    // refer to it. A header whose rest is not 62 bytes long gets zeros there and counts as whole
    // from then on.
    SqlError written = sql_.Defer(
        "WITH put AS (INSERT INTO clientdb.notes (record_number, data) "
        "SELECT u.r, substring($5::bytea FROM ((u.i - 1) * 68 + 1)::integer FOR 68) "
        "FROM unnest($4::integer[]) WITH ORDINALITY AS u(r, i) "
        "ON CONFLICT (record_number) DO UPDATE SET data = EXCLUDED.data) "
        "UPDATE clientdb.notes_file SET used_count = $1, free_count = $2, next_record = $3, "
        "rest = CASE WHEN length(rest) = 62 THEN rest ELSE $6 END, present = true",
        {SqlParam::Int(c.used), SqlParam::Int(c.free), SqlParam::Int(c.next),
         SqlParam::Text(links.written_numbers()), SqlParam::Bytes(links.written_records()),
         SqlParam::Bytes(std::string(62, '\0'))});
    // The statement is only queued at this point, so an error of the database may first show in
    // the caller's next statement. The new link is good only if the caller's transaction commits.
    return written.empty() ? AgencyStatus{} : AgencyStatus::FromSql(written);
  });
  if (status.ok()) new_link = first;
  return status;
}

// Setting a mark twice, or removing one that is not there, succeeds and changes nothing. Only this
// agent's marks are touched.
AgencyStatus AgencyDrive::SetMark(const AgencyFile& file, int record_number, bool marked) {
  SqlResult rows =
      marked ? sql_.Execute(
                   "INSERT INTO clientdb.marks (agent, file_id, record_number) VALUES ($1, $2, $3) "
                   "ON CONFLICT DO NOTHING",
                   {SqlParam::Text(agent_), Id(file.file_id), SqlParam::Int(record_number)})
             : sql_.Execute(
                   "DELETE FROM clientdb.marks WHERE agent = $1 AND file_id = $2 "
                   "AND record_number = $3",
                   {SqlParam::Text(agent_), Id(file.file_id), SqlParam::Int(record_number)});
  if (!rows.ok()) {
    // A mark of an entry that is gone: the foreign key refuses it.
    if (rows.error().sqlstate == "23503") {
      return NotFound("no entry of record " + std::to_string(record_number));
    }
    return AgencyStatus::FromSql(rows.error());
  }
  return {};
}

// Sets and removes this agent's marks in one statement, so if one marked entry is gone, the
// removals are undone as well. PostgreSQL does not fix the order in which the two parts run, so a
// record number belongs in one list only.
AgencyStatus AgencyDrive::SetMarks(const AgencyFile& file, const std::vector<int>& marked,
                                   const std::vector<int>& unmarked) {
  // Gives a PostgreSQL array text such as "{3,7}". An empty list gives "{}", which matches and
  // inserts nothing, so either list may be empty.
  auto array = [](const std::vector<int>& numbers) {
    std::string text = "{";
    for (const int number : numbers) {
      if (text.size() > 1) text += ',';
      text += std::to_string(number);
    }
    return text + "}";
  };
  SqlResult rows = sql_.Execute(
      "WITH gone AS (DELETE FROM clientdb.marks WHERE agent = $1 AND file_id = $2 "
      "AND record_number = ANY ($4::integer[])) "
      "INSERT INTO clientdb.marks (agent, file_id, record_number) "
      "SELECT $1, $2, unnest($3::integer[]) ON CONFLICT DO NOTHING",
      {SqlParam::Text(agent_), Id(file.file_id), SqlParam::Text(array(marked)),
       SqlParam::Text(array(unmarked))});
  if (!rows.ok()) {
    if (rows.error().sqlstate == "23503") return NotFound("a marked entry is gone");
    return AgencyStatus::FromSql(rows.error());
  }
  return {};
}

AgencyStatus AgencyDrive::ClearMarks(const AgencyFile& file) {
  SqlResult rows = sql_.Execute("DELETE FROM clientdb.marks WHERE agent = $1 AND file_id = $2",
                                {SqlParam::Text(agent_), Id(file.file_id)});
  return rows.ok() ? AgencyStatus{} : AgencyStatus::FromSql(rows.error());
}

// The join with the entries puts the marks in key order, which the marks table alone cannot do,
// and leaves out numbers without an entry.
AgencyStatus AgencyDrive::MarkedRecords(const AgencyFile& file, std::vector<int>& record_numbers) {
  SqlResult rows = sql_.Execute(
      "SELECT m.record_number FROM clientdb.marks m JOIN clientdb.entries e "
      "USING (file_id, record_number) WHERE m.agent = $1 AND m.file_id = $2 ORDER BY e.sort_key",
      {SqlParam::Text(agent_), Id(file.file_id)});
  if (!rows.ok()) return AgencyStatus::FromSql(rows.error());
  record_numbers.clear();
  for (int r = 0; r < rows.rows(); ++r) record_numbers.push_back(static_cast<int>(rows.Int(r, 0)));
  return {};
}

// The table has one row for each agent, made at the first call and changed afterwards, so agents
// do not disturb each other's current client.
AgencyStatus AgencyDrive::SetCurrentClient(int client_number) {
  SqlResult rows = sql_.Execute(
      "INSERT INTO clientdb.agent_state (agent, current_client) VALUES ($1, $2) "
      "ON CONFLICT (agent) DO UPDATE SET current_client = EXCLUDED.current_client",
      {SqlParam::Text(agent_), SqlParam::Int(client_number)});
  return rows.ok() ? AgencyStatus{} : AgencyStatus::FromSql(rows.error());
}

AgencyStatus AgencyDrive::ReadCurrentClient(int& client_number) {
  SqlResult rows = sql_.Execute("SELECT current_client FROM clientdb.agent_state WHERE agent = $1",
                                {SqlParam::Text(agent_)});
  if (!rows.ok()) return AgencyStatus::FromSql(rows.error());
  // An agent that has not yet chosen a client has no row, which counts as client 0 and not as an
  // error.
  client_number = rows.rows() > 0 ? static_cast<int>(rows.Int(0, 0)) : 0;
  return {};
}

// The database as text: its name, its oid and when its tables were made.
constexpr char kIdentitySql[] =
    "SELECT current_database() || '/' || d.oid::text || '/' || "
    "(SELECT min(created) FROM clientdb.schema_info)::text%s "
    "FROM pg_catalog.pg_database d WHERE d.datname = current_database()";

// Starts listening and asks for the identity and table version in one batch, so a drive that is
// already set up needs no further statement. A failed read usually means the tables are missing,
// so it leads to EnsureAgencySchema, except when the connection is lost. The identity is then read
// again, as the first answer was of no use.
AgencyStatus AgencyDrive::Attach(std::string& identity) {
  const std::vector<SqlResult> results = sql_.ExecuteBatch(
      {{std::string("LISTEN ") + kEntriesChannel, {}},
       {WithFile(kIdentitySql, ", (SELECT max(version) FROM clientdb.schema_info)"), {}}});
  if (results.size() != 2) return AgencyStatus::Failed(AgencyCode::kFailed, "no answer");
  if (!results[0].ok()) return AgencyStatus::FromSql(results[0].error());
  const SqlResult& found = results[1];
  if (found.ok() && found.rows() == 1 && found.Int(0, 1) == kAgencySchemaVersion) {
    identity = found.Bytes(0, 0);
    return {};
  }
  if (found.error().connection_lost) return AgencyStatus::FromSql(found.error());
  // No tables yet (the read failed), or tables of another version.
  if (AgencyStatus ensured = EnsureAgencySchema(sql_); !ensured.ok()) return ensured;
  return DriveIdentity(identity);
}

// Uses the text that Attach uses but puts nothing in place of %s, so the version column is left
// out and the identity is the only column.
AgencyStatus AgencyDrive::DriveIdentity(std::string& identity) {
  SqlResult rows = sql_.Execute(WithFile(kIdentitySql, ""));
  if (!rows.ok()) return AgencyStatus::FromSql(rows.error());
  identity = rows.Bytes(0, 0);
  return {};
}

// A caller that wants to follow changes should take the snapshot before it reads the data; changes
// made in between are then reported again and not missed.
AgencyStatus AgencyDrive::CurrentSnapshot(std::string& snapshot) {
  SqlResult rows = sql_.Execute("SELECT pg_current_snapshot()::text");
  if (!rows.ok()) return AgencyStatus::FromSql(rows.error());
  snapshot = rows.Bytes(0, 0);
  return {};
}

// Gives the entries written and record numbers deleted since the snapshot, without marks. The
// value returned in now comes from the same statement, so passing it as the next snapshot leaves
// no gap between two calls.
AgencyStatus AgencyDrive::ReadEntryChanges(const AgencyFile& file, std::string_view snapshot,
                                           std::vector<KeyEntry>& written,
                                           std::vector<int>& deleted, std::string& now) {
  SqlResult rows = sql_.Execute(WithFile(kChangesSql, "$1"),
                                {Id(file.file_id), SqlParam::Text(snapshot)});
  if (!rows.ok()) return AgencyStatus::FromSql(rows.error());
  return ChangesFromRows(rows, written, deleted, now);
}

AgencyStatus AgencyDrive::WatchEntries() {
  SqlError error = sql_.Listen(kEntriesChannel);
  return error.empty() ? AgencyStatus{} : AgencyStatus::FromSql(error);
}

// Notifications arrive along with the server's answers, so a statement that does nothing else is
// sent to bring in those already waiting there. ChangedFiles alone makes no such request.
std::vector<std::string> AgencyDrive::ChangedFilesSinceNow() {
  // Whatever the answer, the notifications that came with it are read below.
  [[maybe_unused]] SqlResult answer = sql_.Execute("SELECT 1", {});
  return ChangedFiles();
}

// Leaves out notifications sent by this connection, whose changes this program made itself. The
// set returns each payload once and sorted, so ten changes announced for one file give one name.
std::vector<std::string> AgencyDrive::ChangedFiles() {
  std::set<std::string> changed;
  const int own = sql_.server_pid();
  for (const SqlNotification& note : sql_.PollNotifications()) {
    if (note.channel == kEntriesChannel && note.sender_pid != own) changed.insert(note.payload);
  }
  return {changed.begin(), changed.end()};
}

}  // namespace clientdb
