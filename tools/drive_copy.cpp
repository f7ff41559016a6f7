/*
 * Copies a storage drive's client files between a directory and a PostgreSQL database, and runs
 * check-data on a database's files. CopyDrive picks the direction and hands over to
 * FilesToDatabase or DatabaseToFiles. Both load the source into a DriveImage in memory, write it
 * to the other side, read that side back into a second image, compare the two and run check-data
 * on the result. The database side has no checker of its own: CheckImage writes the image out as
 * files in a scratch directory, checks those, and InDatabaseTerms rewords the findings. Errors
 * travel as a false or -1 result with the reason in the error string, and a target that already
 * holds client files is refused before its client data is written.
 */
#include "drive_copy.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "agency/agency_drive.h"
#include "agency/agency_image.h"
#include "agency/agency_schema.h"
#include "agency/card_identity_store.h"
#include "agency/drive_image.h"
#include "agency/master_view.h"
#include "batch/card_identity.h"
#include "data_file_checker.h"
#include "dos/dos.h"
#include "dos/text.h"
#include "journal/journal.h"
#include "platform/drives.h"
#include "platform/host_clock.h"
#include "platform/host_files.h"
#include "platform/sql_connection.h"
#include "store/data_file_screens.h"
#include "store/key_file.h"
#include "store/notes_file.h"
#include "store/storage_lock.h"
#include "tool_files.h"

namespace clientdb {
namespace {

namespace fs = std::filesystem;

// The base names of the directory's key files, and the first .DTA file that
// belongs to no key file and is not NOTES.DTA (empty when none).
std::vector<std::string> KeyFileBases(const fs::path& directory, std::string& stray) {
  // Names are upper-cased before they are compared, so master.key and MASTER.DTA pair up under the
  // base MASTER. The function gathers key files and record files in one pass and pairs them
  // afterwards, because the directory may list a .DTA before its .KEY.
  std::vector<std::string> bases;
  std::vector<std::string> records;
  std::error_code failed;
  for (const auto& entry : fs::directory_iterator(directory, failed)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = UpperAscii(entry.path().filename().string());
    const std::string extension = UpperAscii(entry.path().extension().string());
    const std::string stem = UpperAscii(entry.path().stem().string());
    if (extension == ".KEY") bases.push_back(stem);
    if (extension == ".DTA" && name != kNotesFileName) records.push_back(stem);
  }
  // The binary_search below needs this order, and callers get the bases sorted too.
  std::sort(bases.begin(), bases.end());
  stray.clear();
  for (const std::string& stem : records) {
    if (!std::binary_search(bases.begin(), bases.end(), stem)) stray = stem + ".DTA";
  }
  return bases;
}

bool HoldsClientFiles(const fs::path& directory) {
  // A lone .DTA without its key file counts as client files as well, so a half-present data file
  // is enough to make DatabaseToFiles refuse the directory.
  std::string stray;
  return !KeyFileBases(directory, stray).empty() || !stray.empty() ||
         fs::exists(directory / kNotesFileName);
}

bool ReadWhole(const JournalHandle& file, std::string& bytes) {
  // The buffer must have its full size before ReadAt, which fills it from offset 0. A file of
  // length zero succeeds without a read.
  bytes.assign(static_cast<size_t>(file.Size()), '\0');
  return bytes.empty() || file.ReadAt(0, bytes);
}

// Reads the drive's files through the store (DataFile, NOTES.DTA through the
// journal of the place) under the storage lock.
bool ReadFilesDrive(Dos& dos, const fs::path& directory, DriveImage& image, std::string& error) {
  // The dos passed in must map C: to this same directory: names are listed from the directory
  // itself but opened as C: names through dos.
  std::string stray;
  const std::vector<std::string> bases = KeyFileBases(directory, stray);
  // Stops before reading anything, since a record file without its key file would otherwise be
  // left out of the copy silently.
  if (!stray.empty()) {
    error = stray + " belongs to no key file; copy-drive copies data files (KEY and DTA) and " +
            kNotesFileName + " only";
    return false;
  }
  for (const std::string& base : bases) {
    DataFile file;
    // A nonzero result is the DOS error code, which goes into the message; zero means the file is
    // open.
    if (int failed = file.Open(dos, "C:" + base, DataFile::Access::kReadOnly, 0, 0)) {
      error = base + ": cannot be opened (DOS error " + std::to_string(failed) + ")";
      return false;
    }
    DataFileImage& bytes = image.files[base];
    if (!ReadWhole(file.key_file(), bytes.key_file) ||
        !ReadWhole(file.record_file(), bytes.record_file)) {
      error = base + ": cannot be read";
      return false;
    }
  }
  if (fs::exists(directory / kNotesFileName)) {
    JournalHandle notes;
    if (dos.journals().OpenFile(std::string("C:") + kNotesFileName, JournalHold::kOnDisk,
                                HostFile::Mode::kRead, notes) != kDosOk ||
        !ReadWhole(notes, image.notes)) {
      error = std::string(kNotesFileName) + ": cannot be read";
      return false;
    }
    // Kept apart from the bytes so that an empty NOTES.DTA is told from none at all; SameImages
    // and the writing side both rely on the difference.
    image.has_notes = true;
  }
  return true;
}

std::unique_ptr<SqlConnection> Connect(const std::string& target, std::string& error) {
  SqlError failed;
  std::unique_ptr<SqlConnection> sql = ConnectSql(target, failed);
  if (sql == nullptr) error = "cannot connect to the database: " + failed.message;
  return sql;
}

bool SchemaPresent(SqlConnection& sql, bool& present, std::string& error) {
  // Asks the catalog rather than the schema's own tables, so the paths that read a database can
  // refuse one without the schema before they query tables that are not there. The return value
  // says whether the query worked; the answer itself is in present.
  SqlResult rows =
      sql.Execute("SELECT count(*) FROM pg_catalog.pg_namespace WHERE nspname = 'clientdb'");
  if (!rows.ok()) {
    error = rows.error().message;
    return false;
  }
  present = rows.Int(0, 0) > 0;
  return true;
}

bool WriteDatabase(SqlConnection& sql, Dos& dos, const DriveImage& image,
                   const std::string& card_identity, std::FILE* out, std::string& error) {
  // The status is carried from step to step and each later step runs only while it is ok, so the
  // message reports the first failure. This preparation and the check for existing files come
  // before the transaction begins.
  AgencyStatus status = EnsureAgencySchema(sql);
  std::vector<std::string> present;
  AgencyDrive drive(sql, "");
  if (status.ok()) status = drive.ListDataFiles(present);
  std::string notes;
  bool has_notes = false;
  if (status.ok()) status = LoadNotesImage(sql, notes, has_notes);
  if (!status.ok()) {
    error = "the database cannot be used: " + status.message;
    return false;
  }
  // Notes alone are enough to refuse. The message names the first data file listed, or the notes
  // file when there are no data files.
  if (!present.empty() || has_notes) {
    error = "the database already holds client files (" +
            (present.empty() ? std::string(kNotesFileName) : present.front()) +
            "); copy-drive never replaces them";
    return false;
  }
  // Data files, notes, card identity and the report view are all written between here and the one
  // Commit. A step that fails skips the steps after it and the Commit, which is what the message
  // "nothing was stored" depends on. A new write belonging to the copy must go before the Commit.
  AgencyTransaction copy(sql);
  status = copy.begun();
  for (auto it = image.files.begin(); it != image.files.end() && status.ok(); ++it) {
    status = StoreDataFileImage(sql, it->first, it->second);
  }
  if (status.ok() && image.has_notes) status = StoreNotesImage(sql, image.notes);
  // The vCards' identity goes with the clients, so that their UIDs stay.
  if (std::string kept; status.ok() && !card_identity.empty()) {
    status = DriveCardIdentity(sql, card_identity, kept);
  }
  // The report view, when the drive is a home with the master screens.
  const DataFileScreens screens = LoadDataFileScreens(dos);
  // The view needs the field range of the MASTER screens, which come from the drive dos is mapped
  // to. A directory with client files but no screens still copies; it just gets no view.
  const auto master = screens.ranges.find("MASTER");
  const bool view = status.ok() && !screens.empty() && master != screens.ranges.end();
  if (view) {
    status = CreateMasterFieldsView(
        sql, MasterViewFields(master->second.first, master->second.last, *screens.tables));
  }
  if (status.ok()) status = copy.Commit();
  if (!status.ok()) {
    error = "copying into the database failed, nothing was stored: " + status.message;
    return false;
  }
  // Printed after the commit, as a missing view is a notice and not a failure.
  if (!view) std::fprintf(out, "no master screens here: clientdb.master_fields not built\n");
  // The planner's statistics of the tables just filled, so that the client
  // list reads along the key order's index from the first start.
  sql.Execute("ANALYZE clientdb.data_files, clientdb.entries, clientdb.records, clientdb.notes");
  // The result of ANALYZE is not looked at: the copy is already committed, and statistics affect
  // query plans, not the stored data.
  return true;
}

// The same files on both sides, or error naming the first that differs.
bool SameImages(const DriveImage& a, const DriveImage& b, std::string& error) {
  // Walks the files of a, so it finds what b lacks or holds differently, but not what b has in
  // addition.
  for (const auto& [base, bytes] : a.files) {
    auto other = b.files.find(base);
    if (other == b.files.end()) {
      error = base + " is missing after the copy";
      return false;
    }
    if (other->second.key_file != bytes.key_file ||
        other->second.record_file != bytes.record_file) {
      error = base + " differs after the copy";
      return false;
    }
  }
  // Every file of a was found in b by now, so equal counts mean equal sets of names. With MASTER
  // in a, and MASTER and LETTERS in b, the loop passes and 1 against 2 is caught here.
  if (a.files.size() != b.files.size()) {
    error = "the copy holds other data files";
    return false;
  }
  if (a.has_notes != b.has_notes || a.notes != b.notes) {
    error = std::string(kNotesFileName) + " differs after the copy";
    return false;
  }
  return true;
}

void Report(const DriveImage& image, std::FILE* out) {
  for (const auto& [base, bytes] : image.files) {
    // The entry count is decoded from the first record of the key file. A key file shorter than
    // one record has no whole header to decode and is reported with 0 entries.
    const int entries =
        bytes.key_file.size() >= static_cast<size_t>(kKeyRecordLength)
            ? DecodeKeyHeader(bytes.key_file.substr(0, kKeyRecordLength)).entry_count
            : 0;
    std::fprintf(out, "copied %s: %d entries, %zu + %zu bytes\n", base.c_str(), entries,
                 bytes.key_file.size(), bytes.record_file.size());
  }
  if (image.has_notes) {
    std::fprintf(out, "copied %s: %zu bytes\n", kNotesFileName, image.notes.size());
  }
}

// A scratch directory of this run's own, removed when it ends.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::error_code failed;
    // mkdtemp replaces the six X in place, hence the writable string, and creates the directory
    // for its owner alone, which matters because client data is written there. On failure path_
    // stays empty, and users of the class must test for that.
    std::string pattern = (fs::temp_directory_path(failed) / "clientdb-check-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchDirectory() {
    // The error_code form reports a failed removal instead of throwing out of a destructor.
    std::error_code failed;
    if (!path_.empty()) fs::remove_all(path_, failed);
  }
  // A copy would remove the directory while the other object still uses it.
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A line of check-data on a database's files said in the database's terms:
// its tables and columns in place of the files and fields they copy out to,
// the database in place of the scratch directory.
std::string InDatabaseTerms(std::string line, const std::string& shown,
                            const std::string& scratch) {
  // The summary line is rebuilt whole. "checked:" takes 8 characters and a space, so names start
  // at 9. "checked: MASTER.KEY MASTER.DTA NOTES.DTA" becomes "checked the database X: the data
  // files MASTER, and the notes", where X is shown. MASTER.DTA adds nothing, since its .KEY
  // already names the data file.
  if (line.starts_with("checked:")) {
    std::string names;
    bool notes = false;
    for (size_t at = 9; at < line.size();) {
      size_t end = line.find(' ', at);
      if (end == std::string::npos) end = line.size();
      const std::string file = line.substr(at, end - at);
      if (file == kNotesFileName) {
        notes = true;
      } else if (file.ends_with(".KEY")) {
        names += (names.empty() ? "" : " ") + file.substr(0, file.size() - 4);
      }
      at = end + 1;
    }
    return "checked the database " + shown + ": " +
           (names.empty() ? "no data files" : "the data files " + names) +
           (notes ? ", and the notes" : "");
  }
  // What stands before the first colon and space is taken as a file name, and the rest of the line
  // is kept. "MASTER.KEY: usedCount" becomes "MASTER (clientdb.data_files, clientdb.entries):
  // usedCount", and the column step below then turns usedCount into used_count. A prefix that is
  // no known kind of file leaves the line as it is.
  const size_t colon = line.find(": ");
  if (colon != std::string::npos) {
    const std::string file = line.substr(0, colon);
    std::string tables;
    if (file == kNotesFileName) {
      tables = "the notes (clientdb.notes_file, clientdb.notes)";
    } else if (file.ends_with(".KEY")) {
      tables = file.substr(0, file.size() - 4) + " (clientdb.data_files, clientdb.entries)";
    } else if (file.ends_with(".DTA")) {
      tables = file.substr(0, file.size() - 4) + " (clientdb.records)";
    }
    if (!tables.empty()) line = tables + line.substr(colon);
  }
  // The two creation fields map to a single column, so they are replaced as one phrase.
  static const std::pair<const char*, const char*> kColumns[] = {
      {"createdDate and createdTime", "created"}, {"nextRecord", "next_record"},
      {"freeCount", "free_count"},               {"usedCount", "used_count"},
      {"recordLength", "record_length"},         {"recordNumber", "record_number"},
      {"batchFlag", "batch_flag"}};
  for (const auto& [field, column] : kColumns) {
    for (size_t at = line.find(field); at != std::string::npos; at = line.find(field, at)) {
      line.replace(at, std::string_view(field).size(), column);
      // Moves past the inserted column name, so replaced text is not searched again.
      at += std::string_view(column).size();
    }
  }
  // The test for an empty scratch path is needed because an empty string is found at every
  // position, and the loop would not end.
  for (size_t at = line.find(scratch); !scratch.empty() && at != std::string::npos;
       at = line.find(scratch, at)) {
    line.replace(at, scratch.size(), "the database");
  }
  return line;
}

// check-data of the files the image makes, written into a scratch directory,
// its lines said in terms of the database named shown.
int CheckImage(const DriveImage& image, const std::string& version, const std::string& shown,
               std::FILE* out, std::string& error) {
  ScratchDirectory scratch;
  if (scratch.path().empty()) {
    error = "no scratch directory for the check";
    return -1;
  }
  {
    // This Dos lives in an inner scope so that it is gone before check-data opens the same
    // directory by its path.
    DriveMap drives(scratch.path(), HostSettings{});
    SystemClock clock;
    Dos dos(drives, clock);
    if (!WriteImageFiles(dos, image, error)) return -1;
  }
  std::vector<std::string> lines;
  const int problems = CheckDataLines(scratch.path(), version, lines, error);
  // The error text may name scratch files too, so it is reworded like the lines.
  error = InDatabaseTerms(error, shown, scratch.path());
  for (const std::string& line : lines) {
    std::fprintf(out, "%s\n", InDatabaseTerms(line, shown, scratch.path()).c_str());
  }
  // Zero is no problems, a positive number counts them, and a negative one means the check itself
  // failed; callers must test for the negative case first.
  return problems;
}

// The vCards' identity of a files drive (CLIENTDB.UID), empty when it has
// none that can be read.
std::string FilesCardIdentity(const fs::path& directory) {
  std::string text;
  // A missing, unreadable or unparsable identity gives an empty string, which WriteDatabase takes
  // as nothing to store, so it does not stop the copy.
  if (ReadWholeFile((directory / kCardIdentityFile).string(), text) != kDosOk) return {};
  const std::optional<CardIdentity> identity = ParseCardIdentity(text);
  if (!identity) return {};
  // The identity is written out again from its parsed form and cut at the first carriage return.
  // The database thus holds the line without its ending, and WriteCardIdentity puts CR LF back.
  text = CardIdentityText(*identity);
  return text.substr(0, text.find('\r'));
}

// The database's vCard identity, when it has one, as CLIENTDB.UID of the
// directory.
bool WriteCardIdentity(SqlConnection& sql, const fs::path& directory, std::string& error) {
  std::string text;
  bool present = false;
  if (const AgencyStatus status = ReadDriveCardIdentity(sql, text, present); !status.ok()) {
    error = "reading the database failed: " + status.message;
    return false;
  }
  // A database without an identity is no error; the directory simply gets no identity file.
  if (!present) return true;
  const std::string path = (directory / kCardIdentityFile).string();
  HostFile file;
  // The chain stops at the first failure. Sync and Close are part of it because a write error may
  // show up only there.
  if (file.Open(path, HostFile::Mode::kCreateNew) != kDosOk ||
      file.Append(text + "\r\n").error != kDosOk || file.Sync() != kDosOk ||
      file.Close() != kDosOk) {
    error = path + ": cannot be written";
    return false;
  }
  return true;
}

bool FilesToDatabase(const fs::path& directory, const std::string& target, std::FILE* out,
                     std::string& error) {
  // The source is checked before the database is even connected to, so damaged files are refused
  // without touching the target.
  const int problems = CheckDataDirectory(directory, "", out, error);
  if (problems < 0) return false;
  if (problems > 0) {
    error = "check-data finds " + std::to_string(problems) + " problem(s) in " +
            directory.string() + "; nothing was copied";
    return false;
  }
  DriveMap drives(fs::absolute(directory).string(), HostSettings{});
  SystemClock clock;
  Dos dos(drives, clock);
  // Held until the function returns, so the source stays locked through reading, writing and
  // comparing. It is declared after dos and therefore destroyed before it.
  StorageLock lock;
  if (lock.Acquire(dos, "C:") == StorageLock::Result::kInUse) {
    error = "the client files in " + directory.string() + " are in use by another program";
    return false;
  }
  DriveImage image;
  if (!ReadFilesDrive(dos, directory, image, error)) return false;
  std::unique_ptr<SqlConnection> sql = Connect(target, error);
  if (sql == nullptr || !WriteDatabase(*sql, dos, image, FilesCardIdentity(directory), out, error)) {
    return false;
  }
  // Read back from the database into a fresh image, so the comparison covers what was stored and
  // not what was meant to be stored.
  DriveImage back;
  if (!ReadDatabaseImage(*sql, back, error) || !SameImages(image, back, error)) return false;
  // check-data on the database's side too, on the files it gives back.
  const int found = CheckImage(back, "", ShownConnection(target), out, error);
  if (found < 0) return false;
  if (found > 0) {
    error = "check-data finds " + std::to_string(found) + " problem(s) in the database's files";
    return false;
  }
  Report(image, out);
  return true;
}

bool DatabaseToFiles(const std::string& source, const fs::path& directory, std::FILE* out,
                     std::string& error) {
  std::error_code failed;
  if (!fs::is_directory(directory, failed)) {
    error = directory.string() + ": not a directory";
    return false;
  }
  // Checked before connecting and before the lock is taken, since taking the lock can itself
  // create MASTER.KEY, which would then count as a client file.
  if (HoldsClientFiles(directory)) {
    error = directory.string() + " already holds client files; copy-drive never replaces them";
    return false;
  }
  std::unique_ptr<SqlConnection> sql = Connect(source, error);
  if (sql == nullptr) return false;
  bool present = false;
  if (!SchemaPresent(*sql, present, error)) return false;
  if (!present) {
    error = "the database holds no client files";
    return false;
  }
  DriveImage image;
  if (!ReadDatabaseImage(*sql, image, error)) return false;
  {
    // The writing Dos and its lock end with this block; the comparison further down opens the
    // files anew through another Dos.
    DriveMap drives(fs::absolute(directory).string(), HostSettings{});
    SystemClock clock;
    Dos dos(drives, clock);
    StorageLock lock;
    if (lock.AcquireCreating(dos, "C:") == StorageLock::Result::kInUse) {
      error = "the client files in " + directory.string() + " are in use by another program";
      return false;
    }
    if (!WriteImageFiles(dos, image, error)) return false;
    if (!WriteCardIdentity(*sql, directory, error)) return false;
    // Let go before the removal below, because MASTER.KEY is the file the lock uses.
    lock.Release();
    // The lock's empty MASTER.KEY when the database had no MASTER.
    if (image.files.count("MASTER") == 0) fs::remove(directory / "MASTER.KEY", failed);
  }
  DriveImage back;
  {
    DriveMap drives(fs::absolute(directory).string(), HostSettings{});
    SystemClock clock;
    Dos dos(drives, clock);
    if (!ReadFilesDrive(dos, directory, back, error) || !SameImages(image, back, error)) {
      return false;
    }
  }
  const int problems = CheckDataDirectory(directory, "", out, error);
  if (problems < 0) return false;
  // Comes before the test for problems, as the files are in place and equal to the source by now;
  // the user sees what was written as well as the complaint.
  Report(image, out);
  if (problems > 0) {
    error = "check-data finds " + std::to_string(problems) + " problem(s) in the copy at " +
            directory.string();
    return false;
  }
  return true;
}

}  // namespace

bool IsDatabaseTarget(std::string_view argument) {
  std::error_code failed;
  // The directory test comes first, so an existing directory named "old=2" is treated as files.
  // The same name with no such directory is taken as a connection string.
  if (fs::is_directory(fs::path(argument), failed)) return false;
  return argument.find("://") != std::string_view::npos ||
         argument.find('=') != std::string_view::npos;
}

int CheckDatabaseDrive(const std::string& target, const std::string& version, std::FILE* out,
                       std::string& error) {
  std::unique_ptr<SqlConnection> sql = Connect(target, error);
  if (sql == nullptr) return -1;
  bool present = false;
  if (!SchemaPresent(*sql, present, error)) return -1;
  // Without this test a database that never held a drive would fail on its missing tables instead
  // of giving a clear reason.
  if (!present) {
    error = "the database holds no client files";
    return -1;
  }
  DriveImage image;
  if (!ReadDatabaseImage(*sql, image, error)) return -1;
  return CheckImage(image, version, ShownConnection(target), out, error);
}

bool CopyDrive(const std::string& from, const std::string& to, std::FILE* out, std::string& error) {
  const bool from_database = IsDatabaseTarget(from);
  const bool to_database = IsDatabaseTarget(to);
  // Equal answers mean two databases or two directories, and both are refused. With "/srv/clients"
  // and "service=agency" the answers are false and true, so the copy runs from files to the
  // database.
  if (from_database == to_database) {
    error = from_database ? "copy-drive copies between files and a database, not two databases"
                          : "copy-drive copies between files and a database: one of FROM and TO "
                            "names a database (postgresql://... or service=NAME)";
    return false;
  }
  return from_database ? DatabaseToFiles(from, to, out, error)
                       : FilesToDatabase(from, to, out, error);
}

bool CopyDriveCommand(const std::vector<std::string>& arguments, std::string& error) {
  // Exactly two arguments are taken, FROM then TO; the report goes to standard output, while a
  // failure is handed back in error.
  if (arguments.size() != 2) {
    error = "usage: clientdb-install copy-drive FROM TO";
    return false;
  }
  return CopyDrive(arguments[0], arguments[1], stdout, error);
}

}  // namespace clientdb
