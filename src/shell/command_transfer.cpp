/*
 * Runs one export or import of the client files from the command line, with no screen to answer
 * questions on. ParseTransferCommand turns the options into a TransferCommand, and
 * RunTransferCommand hands that to a Command object, which lives for one run. Its start-up step
 * must succeed first, because it loads the field tables and opens the master file that the
 * transfers share. Exports then build rows or cards from that file and write them out, while
 * imports pass the input to the batch importers and turn their result into messages. Both end in
 * an exit status of 0 or 1, and problems go to the error stream.
 */
#include "shell/command_transfer.h"

#include <algorithm>
#include <filesystem>

#include "batch/card_identity.h"
#include "batch/csv_transfer.h"
#include "batch/vcard_export.h"
#include "batch/vcard_import.h"
#include "batch/xlsx_transfer.h"
#include "dos/dos.h"
#include "dos/text.h"
#include "journal/restore_plan.h"
#include "platform/headless_terminal.h"
#include "platform/host_files.h"
#include "screens/record_layout.h"
#include "shell/loading.h"
#include "shell/offscreen.h"
#include "shell/shell.h"
#include "shell/startup.h"
#include "store/capacity.h"
#include "store/client_save.h"
#include "store/data_file_open.h"
#include "store/free_space.h"
#include "store/storage_lock.h"
#include "ui/keyboard.h"
#include "ui/screen_buffer.h"
#include "ui/video.h"

namespace clientdb {
namespace {

class Command {
 public:
  Command(const TransferCommand& command, DriveMap& drives, Clock& clock, std::FILE* out,
          std::FILE* err, std::FILE* in)
      : command_(command), off_(drives, clock), out_(out), err_(err), in_(in) {}

  // Start must come first, since the transfers use the tables and the MASTER it sets up.
  // EmergencyExit is caught here, around the whole run, so that a step that would need an answer
  // on the screen ends in a message and status 1 instead of escaping to the caller.
  int Run() {
    try {
      if (!Start()) return 1;
      if (command_.import) return command_.xlsx ? ImportXlsx() : Import();
      if (command_.vcard) return ExportVCard();
      return ExportCsv();
    } catch (const EmergencyExit&) {
      return Fail("the program needed an answer on the screen; start clientdb to see why");
    }
  }

 private:
  // Returns 1 so that a method giving an exit status can write "return Fail(...)". Methods giving
  // a bool call it for the message and then return false themselves.
  int Fail(const std::string& text) {
    std::fprintf(err_, "clientdb: %s\n", text.c_str());
    return 1;
  }

  Shell& shell() { return off_.shell; }

  // Start-up, the screen systems and MASTER, with the storage lock.
  bool Start() {
    Shell& s = shell();
    // A bad line in CONTROL.FIL is reported but does not end the run: start-up goes on with the
    // state as it then stands.
    if (const int line = StartupWithoutScreen(off_.dos, off_.dos.clock(), false, s.shared, s.state);
        line != 0) {
      std::fprintf(err_, "clientdb: CONTROL.FIL could not be read at line %d\n", line);
    }
    if (!LoadMasterSystem(s)) {
      for (const std::string& text : s.exit_report) {
        if (!text.empty()) std::fprintf(err_, "clientdb: %s\n", text.c_str());
      }
      return false;
    }
    // The other screen systems are loaded only when --system named one; a plain client transfer
    // does without them and so cannot fail on them.
    if (!command_.system.empty() && !LoadSubSystems(s)) {
      for (const std::string& text : s.exit_report) Fail(text);
      return false;
    }
    const std::string& drive = s.shared.storage_drive;
    // Only the storage drive's restore plan is ever carried out.
    off_.dos.journals().SetStoragePlace(drive);
    // Taken before MASTER is opened, as an open for writing may create the client files.
    if (!Lock()) return false;
    const bool fixed = off_.dos.DosDriveKind(DriveNumber(drive)).kind == 1;
    const std::string base = DataFileBase(drive, ".", "MASTER", fixed);
    // The record length follows from the loaded screen tables: the fields of the client screens
    // plus the link to the notes. It can be worked out only after LoadMasterSystem.
    const int length =
        RecordSize(kClientFirstScreen, kClientLastScreen, s.tables) + kNotesLinkLength;
    // Only a real import opens MASTER for writing. Exports and --check use read-only access, so
    // they also work on a drive that cannot be written.
    const bool writes = command_.import && !command_.check_only;
    const DataFile::Access access =
        writes ? DataFile::Access::kReadWrite : DataFile::Access::kReadOnly;
    const int error = s.master.Open(off_.dos, base, access, s.shared.file_version, length);
    // Collected straight after the open and before its error is looked at, so refused plans are
    // reported whether or not MASTER opened. Fail's result is dropped on purpose here: a refused
    // plan alone does not stop the run.
    for (const RefusedRestorePlan& plan : off_.dos.journals().TakeRefusedPlans()) {
      Fail(RefusedPlanText(plan.directory, plan.reason));
    }
    // The order of these tests matters. Unfinished changes stop even a check, because that test
    // comes before the check_only one; any other open error lets a check go on without MASTER,
    // skipping the version test below.
    if (error != kDosOk) {
      if (error == kJournalUnfinished) {
        Fail(UnfinishedChangesText(DriveName(),
                                   off_.dos.journals().UnfinishedCause(DosLocationOf(base))));
        return false;
      }
      if (command_.check_only) return true;  // a check needs no client files
      if (error == kDosDiskFull) {
        Fail("drive " + DriveName() + " is full: new client files cannot be created there");
        return false;
      }
      // Tells a read-only drive from one without client files: if the same MASTER opens for
      // reading, only the writing was denied. The file is closed at once, as the second open is
      // just a probe.
      if (error == kDosAccessDenied && writes &&
          s.master.Open(off_.dos, base, DataFile::Access::kReadOnly, s.shared.file_version, 0) ==
              kDosOk) {
        s.master.Close();
        Fail("drive " + DriveName() +
             " is read-only: its client files can be read (list, export, backup) but not changed");
        return false;
      }
      Fail("there are no client files on the Client Storage drive " + DriveName());
      return false;
    }
    if (!VersionMatches(s.master.header().file_version, s.shared.file_version)) {
      Fail("the client files on drive " + DriveName() + " are of version " +
           ExactVersionText(s.master.header().version()) + ", not " +
           ExactVersionText(s.shared.file_version));
      return false;
    }
    return Lock();  // MASTER may only now exist
  }

  std::string DriveName() const { return off_.DriveName(); }

  bool Lock() { return off_.LockStorage(err_); }

  // Built anew at each call from the screen tables and the merge field names found beside MASTER,
  // so Start must have run. Exports and imports both use this list, which gives a column the same
  // name in either direction.
  std::vector<CsvColumn> ClientColumns() {
    return FieldColumns(shell().tables, kClientFirstScreen, kClientLastScreen,
                        MergeFieldNames(off_.dos, shell().master.location(), "", 0));
  }

  // Tests file_path, not file: ParseTransferCommand keeps "-" there only when exactly that was
  // typed. A real file given as "./-" has become an absolute path and does not match.
  bool Standard() const { return command_.file_path == kStandardStream; }

  // Takes the whole text at once, so the exporter has finished before an existing file is
  // truncated. An error while the rows are built therefore leaves the old file alone.
  bool WriteFile(const std::string& text) {
    if (Standard()) {
      // The flush belongs to the test: fwrite may only fill the buffer, and a full disk or closed
      // pipe would otherwise show up after success was reported.
      if (std::fwrite(text.data(), 1, text.size(), out_) != text.size() || std::fflush(out_) != 0) {
        Fail("the standard output cannot be written");
        return false;
      }
      return true;
    }
    HostFile file;
    // The steps run left to right and stop at the first failure, so true means the text was
    // written, synced and closed without an error.
    if (file.Open(command_.file_path, HostFile::Mode::kCreateTruncate) != kDosOk ||
        file.Append(text).error != kDosOk || file.Sync() != kDosOk || file.Close() != kDosOk) {
      Fail(command_.file + " cannot be written");
      return false;
    }
    return true;
  }

  // The summary goes beside what the command wrote: to the standard error
  // when the file was the standard output.
  std::FILE* SummaryStream() const { return Standard() && !command_.import ? err_ : out_; }
  std::string FileName() const { return Standard() ? "the standard input" : command_.file; }

  // The noun arrives already in the right number, as the callers choose between "client" and
  // "clients" by the count.
  int Summary(int count, const std::string& what) {
    std::fprintf(SummaryStream(), "%d %s exported to %s\n", count, what.c_str(),
                 Standard() ? "the standard output" : command_.file.c_str());
    return 0;
  }

  // The text of the file to import; false when it cannot be read.
  bool ReadInput(std::string& text) {
    if (Standard()) {
      char buffer[1 << 16];
      size_t got = 0;
      while ((got = std::fread(buffer, 1, sizeof buffer, in_)) > 0) text.append(buffer, got);
      // fread gives 0 both at the end of the input and on an error; ferror tells them apart, so a
      // broken read is not taken for a short file.
      if (!std::ferror(in_)) return true;
      Fail("the standard input cannot be read");
      return false;
    }
    HostFile file;
    if (file.Open(command_.file_path, HostFile::Mode::kRead) != kDosOk) {
      Fail(command_.file + " cannot be read");
      return false;
    }
    text.assign(static_cast<size_t>(file.Size().value_or(0)), '\0');
    // Cuts the text to the bytes really read. Without it, a read shorter than the file size would
    // leave zero bytes at the end for the parser.
    text.resize(file.ReadAt(0, text.data(), text.size()).count);
    return true;
  }

  // Writes the rows as CSV or as a workbook.
  bool WriteClients(const std::vector<CsvColumn>& columns, int& count) {
    Shell& s = shell();
    if (!command_.xlsx) {
      // The export runs while the argument is evaluated, so count is set before WriteFile starts.
      return WriteFile(CsvClientExport(s.master, s.tables, columns, command_.all, count));
    }
    // A workbook is written by the exporter itself to the path, not through WriteFile, and its
    // reason for failing comes back in error.
    std::string error;
    if (!XlsxClientExport(command_.file_path, s.master, s.tables, columns, command_.all,
                          off_.dos.clock().Now().year, count, error)) {
      Fail(command_.file + " cannot be written: " + error);
      return false;
    }
    return true;
  }
  bool WriteRecords(const DataFile* file, const std::string& name_header,
                    const std::vector<CsvColumn>& columns, int& count) {
    Shell& s = shell();
    // The workbook export takes file as it is, null included. The CSV export needs a reference,
    // hence the null test further down.
    if (command_.xlsx) {
      std::string error;
      if (!XlsxSystemExport(command_.file_path, s.master, file, s.tables, name_header, columns,
                            command_.all, off_.dos.clock().Now().year, count, error)) {
        Fail(command_.file + " cannot be written: " + error);
        return false;
      }
      return true;
    }
    if (file != nullptr) {
      return WriteFile(
          CsvSystemExport(s.master, *file, s.tables, name_header, columns, command_.all, count));
    }
    // With no data file the CSV still gets its header row, the name column followed by the
    // system's fields, and count keeps the caller's 0.
    std::vector<std::string> header{name_header};
    for (const CsvColumn& c : columns) header.push_back(c.name);
    return WriteFile(CsvRow(header));
  }

  // Serves workbooks too: Run sends every export that is not a vCard here, and WriteClients and
  // WriteRecords choose the format.
  int ExportCsv() {
    Shell& s = shell();
    int count = 0;
    if (command_.system.empty()) {
      if (!WriteClients(ClientColumns(), count)) return 1;
      return Summary(count, count == 1 ? "client" : "clients");
    }
    // Both names are put in upper case before comparing, so "--system policy" finds a system
    // called "Policy". The upper-case form is also what the data file is opened under and what the
    // summary prints.
    std::string upper = command_.system;
    UpperCase(upper);
    for (int i = 0; i < s.state.sub_system_count; ++i) {
      std::string name = s.state.sub_system_name[i];
      UpperCase(name);
      if (name != upper) continue;
      const int first = s.state.sub_system_first_screen[i];
      const int last = s.state.sub_system_last_screen[i];
      DataFile file;
      // A data file that does not open is no error: file stays closed and a null pointer is passed
      // on below. Only a file that opens with another version ends the export.
      if (file.Open(off_.dos, s.master.location() + name, DataFile::Access::kReadOnly, 0, 0) ==
              kDosOk &&
          !VersionMatches(file.header().file_version, s.shared.file_version)) {
        return Fail("the " + name + " data file is of another version");
      }
      const std::vector<CsvColumn> columns = FieldColumns(
          s.tables, first, last, MergeFieldNames(off_.dos, s.master.location(), name, first));
      std::string name_header = "Client";
      // Heads the name column with the client name field's own label. A label starting with "Field
      // " is passed over, which leaves "Client".
      for (const CsvColumn& column : ClientColumns()) {
        if (column.screen == kClientFirstScreen && column.field == kClientNameField &&
            !column.name.starts_with("Field ")) {
          name_header = column.name;
        }
      }
      if (!WriteRecords(file.is_open() ? &file : nullptr, name_header, columns, count)) return 1;
      return Summary(count, name + (count == 1 ? " record" : " records"));
    }
    return Fail("\"" + command_.system + "\" is not a screen system of CLIENT.SUB");
  }

  int ExportVCard() {
    Shell& s = shell();
    std::string error;
    // Settled before anything is written, so a failure here leaves an existing output file
    // untouched.
    const std::optional<CardIdentity> identity =
        StorageCardIdentity(off_.dos, off_.storage.get(), s.master.location(), error);
    if (!identity) return Fail(error);
    int count = 0;
    const std::string text = VCardExport(s.master, s.tables, command_.all,
                                         off_.dos.clock().Now().year, *identity, count);
    if (!WriteFile(text)) return 1;
    return Summary(count, count == 1 ? "client" : "clients");
  }

  // A reader of the file to import, a chunk at a time.
  CsvReader::Source FileSource(HostFile& file) {
    // The offset is the lambda's own and starts at 0, so each source reads the file from its
    // beginning. The file is held by reference and must stay open as long as the source is used.
    return [&file, offset = uint64_t{0}](char* buffer, size_t size) mutable {
      const IoResult read = file.ReadAt(offset, buffer, size);
      if (read.error != kDosOk) return size_t{0};
      offset += read.count;
      return static_cast<size_t>(read.count);
    };
  }

  // A reader of a text in memory (the standard input, read whole).
  static CsvReader::Source TextSource(const std::string& text) {
    return [&text, offset = size_t{0}](char* buffer, size_t size) mutable {
      // Never asks for more than is left: a text of 10 bytes read with a size of 4 gives 4, 4, 2
      // and then 0. The text is captured by reference and must outlive the source.
      const size_t count = std::min(size, text.size() - offset);
      text.copy(buffer, count, offset);
      offset += count;
      return count;
    };
  }

  ImportOptions Options() {
    Shell& s = shell();
    ImportOptions options(off_.dos.clock().Now().year);
    options.mode = command_.mode;
    options.check_only = command_.check_only;
    options.truncate = command_.truncate;
    options.messages = &s.messages;
    return options;
  }

  int Import() {
    if (command_.vcard) return ImportVCard();
    Shell& s = shell();
    HostFile file;
    std::string input;  // the standard input
    // The standard input is read whole because the data is gone through twice, once to sniff it
    // and once to import it, and a pipe cannot be rewound.
    if (Standard()) {
      if (!ReadInput(input)) return 1;
    } else if (file.Open(command_.file_path, HostFile::Mode::kRead) != kDosOk) {
      return Fail(command_.file + " cannot be read");
    }
    // Makes a fresh source at each call. The sniffing uses up the first one, and the reader needs
    // another that starts at the first byte again.
    auto source = [&] { return Standard() ? TextSource(input) : FileSource(file); };
    CsvImportOptions options(off_.dos.clock().Now().year);
    // Assigns only the base part, the options shared with the other formats; cp1252 belongs to CSV
    // alone and is set separately.
    static_cast<ImportOptions&>(options) = Options();
    options.cp1252 = command_.cp1252;
    const CsvFileSniff sniff = SniffCsv(source());
    // Stops before any client is saved, since text in the wrong encoding would otherwise reach the
    // records. With --encoding cp1252 the test is passed over.
    if (!sniff.utf8 && !command_.cp1252) {
      return Fail(FileName() + ":" + std::to_string(sniff.bad_line) +
                  ": the file is not UTF-8; it looks like Windows-1252 (as some spreadsheets "
                  "save CSV): import it with --encoding cp1252");
    }
    // A separator given on the command line wins; 0 means none was given, and the sniffed one is
    // used.
    CsvReader reader(source(), command_.separator != 0 ? command_.separator : sniff.separator);
    const CsvImportResult result =
        CsvClientImport(s.store_env, s.master, s.tables, ClientColumns(), reader, options);
    for (const std::string& warning : result.warnings) {
      std::fprintf(err_, "%s: %s\n", FileName().c_str(), warning.c_str());
    }
    return Report(result, "row");
  }

  int ImportXlsx() {
    Shell& s = shell();
    // A missing or unreadable file is named as such, not as a damaged workbook.
    if (HostFile file; file.Open(command_.file_path, HostFile::Mode::kRead) != kDosOk) {
      return Fail(command_.file + " cannot be read");
    }
    const XlsxImportResult result = XlsxClientImport(
        s.store_env, s.master, s.tables, ClientColumns(), command_.file_path, Options());
    for (const std::string& warning : result.warnings) {
      std::fprintf(err_, "%s: %s\n", FileName().c_str(), warning.c_str());
    }
    // An error before any row was read is the whole story, so a summary of 0 clients is left out.
    if (!result.error.empty() && result.rows == 0) {
      return Fail(command_.file + ": " + result.error);
    }
    // Here some rows were handled before the error. The report comes first, to show what was
    // saved, and the error then makes the status 1 even if Report gave 0.
    const int status = Report(result, "row");
    if (!result.error.empty()) return Fail(command_.file + ": " + result.error);
    return status;
  }

  int ImportVCard() {
    Shell& s = shell();
    std::string text;
    // Read whole from either a file or the standard input, as the card importer takes a single
    // text and not a source.
    if (!ReadInput(text)) return 1;
    const ImportResult result =
        VCardClientImport(s.store_env, s.master, s.tables, ImportFields(), text, Options(),
                          off_.dos.clock().Now(), s.shared.age_nearest);
    return Report(result, "card");
  }

  // Reduces the CSV columns to name, screen and field, so the card import addresses the same
  // fields as the other two.
  std::vector<ImportField> ImportFields() {
    std::vector<ImportField> fields;
    for (const CsvColumn& column : ClientColumns()) {
      fields.push_back(ImportField{column.name, column.screen, column.field});
    }
    return fields;
  }

  // The problems on the standard error, the summary on the standard output;
  // what the file holds one client a piece: "row" or "card".
  int Report(const ImportResult& result, const std::string& what) {
    Shell& s = shell();
    // The place reads "list.csv:12:3" when the column is known and "list.csv:12" when it is 0.
    for (const ImportProblem& problem : result.problems) {
      std::string place = FileName() + ":" + std::to_string(problem.line);
      if (problem.column > 0) place += ":" + std::to_string(problem.column);
      std::fprintf(err_, "%s: %s\n", place.c_str(), problem.text.c_str());
    }
    // These clients are saved, or would be, in spite of the gaps. They are listed for the user but
    // do not change the exit status, which looks at refused rows.
    for (const IncompleteClient& client : result.incomplete) {
      std::string text = FileName() + ":" + std::to_string(client.line) + ": " + client.name +
                         (command_.check_only ? ": would be saved without " : ": saved without ") +
                         Listed(client.lacks);
      if (!client.why.empty()) text += " (" + client.why + ")";
      std::fprintf(err_, "%s\n", text.c_str());
    }
    const int bad = result.refused;
    std::string cut;
    // Adds, for instance, ", 1 row with a text cut to the field's width" or ", 3 rows with texts
    // cut to the field's width"; empty when nothing was cut.
    if (result.truncated > 0) {
      cut = ", " + std::to_string(result.truncated) + " " + what +
            (result.truncated == 1 ? " with a text" : "s with texts") + " cut to the field's width";
    }
    if (command_.check_only) {
      std::fprintf(out_, "%d %s%s of %s %s good, %d refused%s%s; nothing was changed\n",
                   result.good, what.c_str(), result.good == 1 ? "" : "s", FileName().c_str(),
                   result.good == 1 ? "is" : "are", bad, cut.c_str(),
                   IncompleteText(result, true).c_str());
      // The new clients must fit in MASTER's 32,767 entries.
      const int room = std::max(0, kMaxRecordNumber - s.master.entry_count());
      // With 32,760 entries in MASTER the room is 7, so 8 new clients bring the warning and status
      // 1 even when no row was refused. Clients that are already there take no new entry and are
      // not counted.
      if (result.new_clients > room) {
        std::fprintf(err_,
                     "clientdb: warning: %d of the good %ss are new clients, but MASTER holds "
                     "%d clients and takes only %d more (%s); the import would stop there\n",
                     result.new_clients, what.c_str(), s.master.entry_count(), room,
                     FileFullText("MASTER").c_str());
        return 1;
      }
      return bad == 0 ? 0 : 1;
    }
    // Printed even when the import stopped half-way, because the clients counted in saved are in
    // the files by then; the reason for the stop follows on the error stream.
    std::string line = std::to_string(result.saved) + (result.saved == 1 ? " client" : " clients") +
                       " imported from " + FileName();
    if (result.kept > 0) line += ", " + std::to_string(result.kept) + " kept as they were";
    if (bad > 0)
      line += ", " + std::to_string(bad) + " " + what + (bad == 1 ? "" : "s") + " refused";
    line += cut;
    line += IncompleteText(result, false);
    std::fprintf(out_, "%s\n", line.c_str());
    // Unfinished changes come before the general stop message, as they have their own cause and
    // advice.
    if (result.failed && !result.unfinished.ok()) {
      return Fail(UnfinishedChangesText(DriveName(), result.unfinished));
    }
    if (result.failed) {
      std::string stop = "the import stopped";
      if (result.stopped_line > 0) {
        stop += " at " + command_.file + ":" + std::to_string(result.stopped_line);
      }
      const std::string full = FullFileOn(s.dos, s.master.location());
      // The most exact reason wins: a named full file, then a full drive, then the general text.
      stop += !full.empty()      ? ": " + full
              : result.disk_full ? ": the Client Storage drive is full"
                                 : ": a client could not be saved";
      stop += "; " + std::to_string(result.unsaved) +
              (result.unsaved == 1 ? " row was not saved" : " rows were not saved");
      return Fail(stop);
    }
    // Refused rows give status 1 although the others were saved, so a script can notice a partial
    // import.
    return bad == 0 ? 0 : 1;
  }

  // "Sex, Age and State".
  static std::string Listed(const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
      // The first name is tested first, so a single name gets neither a comma nor "and".
      text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    }
    return text;
  }

  // "; 2 clients lack Sex, Age or Home State: they are marked (complete
  // them on the record screen)", or nothing.
  static std::string IncompleteText(const ImportResult& result, bool check_only) {
    const size_t count = result.incomplete.size();
    if (count == 0) return {};
    std::vector<std::string> names;
    // Gathers each lacking field once, in order of first appearance, however many clients lack it.
    for (const IncompleteClient& client : result.incomplete) {
      for (const std::string& name : client.lacks) {
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
      }
    }
    std::string listed = Listed(names);
    // If one client lacks Sex and another Age, "Sex and Age" would say that both lack both, so the
    // last " and " (5 characters) becomes " or ". At least two names are required: with one, rfind
    // would find nothing and replace would throw.
    if (count > 1 && names.size() > 1) listed.replace(listed.rfind(" and "), 5, " or ");
    const std::string it = count == 1 ? "it" : "they";
    return "; " + std::to_string(count) + (count == 1 ? " client lacks " : " clients lack ") +
           listed + ": " + it + (check_only ? " would be" : count == 1 ? " is" : " are") +
           " marked (complete " + (count == 1 ? "it" : "them") + " on the record screen)";
  }

  // Held by reference, so the caller's command must outlive this object. The three streams are
  // borrowed as well and are not closed here.
  const TransferCommand& command_;
  Offscreen off_;
  std::FILE* out_;
  std::FILE* err_;
  std::FILE* in_;
};

}  // namespace

// Stops at the first mistake found, with its text in error. Options that are absent keep the
// defaults of TransferCommand.
std::optional<TransferCommand> ParseTransferCommand(const CommandLine& line, std::string& error) {
  TransferCommand command;
  command.import = line.command == "import";
  int files = 0;
  // Goes through all three kinds even after a match, so that files can show that more than one was
  // given. The kind is compared as a string_view because comparing the bare pointers would compare
  // addresses.
  for (const char* kind : {"csv", "xlsx", "vcard"}) {
    if (const std::optional<std::string> file = line.Value(kind)) {
      ++files;
      command.file = *file;
      command.xlsx = std::string_view(kind) == "xlsx";
      command.vcard = std::string_view(kind) == "vcard";
      if (file->empty()) {
        error = std::string("--") + kind + " needs a file name";
        return std::nullopt;
      }
    }
  }
  if (files == 0) {
    error = "a file is needed: --csv FILE, --xlsx FILE or --vcard FILE";
    return std::nullopt;
  }
  if (files > 1) {
    error = "--csv, --xlsx and --vcard go one at a time";
    return std::nullopt;
  }
  const bool csv = !command.xlsx && !command.vcard;
  if (command.xlsx && command.file == kStandardStream) {
    // The workbook library reads and writes named files only.
    error =
        "a workbook cannot be " + std::string(command.import ? "read from the standard input"
                                                             : "written to the standard output");
    return std::nullopt;
  }
  command.all = line.Has("all");
  if (const std::optional<std::string> system = line.Value("system")) {
    if (command.vcard) {
      error = "--system goes with --csv or --xlsx";
      return std::nullopt;
    }
    command.system = *system;
  }
  if (const std::optional<std::string> mode = line.Value("write-over")) {
    if (*mode == "always") {
      command.mode = WriteMode::kAlways;
    } else if (*mode == "never") {
      command.mode = WriteMode::kNever;
    } else {
      error = "--write-over takes always or never, not '" + *mode + "'";
      return std::nullopt;
    }
  }
  command.check_only = line.Has("check");
  command.truncate = line.Has("truncate");
  // Without the option the separator stays 0, which Import reads as "use the sniffed one".
  if (const std::optional<std::string> separator = line.Value("separator")) {
    if (*separator == "," || *separator == ";") {
      command.separator = (*separator)[0];
    } else if (*separator == "tab" || *separator == "\t") {
      command.separator = '\t';
    } else {
      error = "--separator takes , or ; or tab, not '" + *separator + "'";
      return std::nullopt;
    }
  }
  if (const std::optional<std::string> given = line.Value("encoding")) {
    std::string encoding = *given;
    UpperCase(encoding);
    if (encoding == "CP1252" || encoding == "WINDOWS-1252") {
      command.cp1252 = true;
    } else if (encoding == "UTF-8" || encoding == "UTF8") {
      command.cp1252 = false;
    } else {
      // Quotes the value as typed, not the upper-case copy used for the comparison.
      error = "--encoding takes utf-8 or cp1252, not '" + *given + "'";
      return std::nullopt;
    }
  }
  if (line.Has("from") || line.Has("days")) {
    error = "--from and --days go with --ical";
    return std::nullopt;
  }
  // Workbooks and cards are refused these two options instead of having them silently ignored.
  if (!csv && (line.Has("separator") || line.Has("encoding"))) {
    error = "--separator and --encoding go with --csv";
    return std::nullopt;
  }
  if (command.file == kStandardStream) {
    command.file_path = kStandardStream;
  } else {
    std::error_code ignored;
    // Resolved now, while the working directory is still the user's; later a relative name would
    // point into the home. The error_code form keeps a failure from being thrown as a filesystem
    // error.
    command.file_path = std::filesystem::absolute(command.file, ignored).string();
  }
  return command;
}

int RunTransferCommand(const TransferCommand& command, DriveMap& drives, Clock& clock,
                       std::FILE* out, std::FILE* err, std::FILE* in) {
  Command run(command, drives, clock, out, err, in);
  return run.Run();
}

}  // namespace clientdb
