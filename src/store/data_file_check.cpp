/*
 * Checks the key files, record files and notes of one storage place and reports each inconsistency
 * it finds as a line of text; files are opened for reading only. CheckDataFiles runs a Checker
 * once, which takes the key files in turn with MASTER first, then the record files that no key
 * file covers, then the notes. The order matters because the passes share state: MASTER's pass
 * gathers the client numbers and notes links that later passes compare against. A step that cannot
 * go on returns after its report, and the next step still runs.
 */
#include "store/data_file_check.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "dos/dates.h"
#include "journal/journal.h"
#include "dos/record_file.h"
#include "dos/text.h"
#include "screens/record_layout.h"
#include "store/client_delete.h"
#include "store/client_save.h"
#include "store/data_file_health.h"
#include "store/key_file.h"
#include "store/notes_file.h"

namespace clientdb {
namespace {

// Control characters become question marks so that damaged key bytes cannot disturb the report.
// The cast keeps bytes from 128 up from counting as negative and being replaced too.
std::string Shown(std::string_view key_text) {
  std::string text(key_text);
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 32) c = '?';
  }
  TrimBoth(text);
  return "\"" + text + "\"";
}

// A stamp as it is stored: month/day/year hour:minute:second.
std::string StampText(const Stamp& stamp) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d:%02d", stamp.month, stamp.day,
                stamp.year, stamp.hour, stamp.minute, stamp.second);
  return text;
}

// Years are two digits here, so a stored year of 100 fails before the calendar test is asked.
bool IsRealStamp(const Stamp& stamp) {
  return stamp.year <= 99 && IsValidDate(stamp.month, stamp.day, stamp.year) && stamp.hour <= 23 &&
         stamp.minute <= 59 && stamp.second <= 59;
}

// Where one client's notes start, kept from the MASTER pass for CheckNotes. A link of 0 means no
// notes.
struct NotesLink {
  std::string client;  // the client's key text as shown
  int link = 0;
};

// Holds what the passes of one run share. The report, the record lengths and the screens are
// borrowed, so they must outlive the object, and Run is meant for one call, since the gathered
// clients and links are not reset.
class Checker {
 public:
  // An empty set of screens is stored as nullptr, so later code has one condition to test.
  Checker(Dos& dos, std::string_view location, double version,
          const std::map<std::string, int>* record_lengths, const DataFileScreens* screens,
          DataCheckReport& report)
      : dos_(dos),
        location_(location),
        version_(version),
        record_lengths_(record_lengths),
        screens_(screens != nullptr && !screens->empty() ? screens : nullptr),
        report_(report) {}

  void Run() {
    std::vector<FoundFile> keys;
    dos_.FindAll(location_ + "*.KEY", kAttrArchive, keys);
    std::vector<std::string> names;
    for (const FoundFile& found : keys) names.push_back(found.name.substr(0, found.name.find('.')));
    // MASTER first: the other files are checked against its clients.
    std::stable_partition(names.begin(), names.end(),
                          [](const std::string& name) { return name == "MASTER"; });
    have_master_ = !names.empty() && names.front() == "MASTER";
    for (const std::string& name : names) CheckDataFile(name);
    CheckRecordsWithoutKeys(names);
    CheckNotes();
  }

 private:
  void Problem(const std::string& file, const std::string& text) {
    report_.problems.push_back(file + ": " + text);
  }

  // Why a file that did not open cannot be used: what it is on the disk
  // (a link that leads out of the drive...), else missing.
  std::string MissingText(const std::string& name) {
    const std::string what = UnusableFileText(dos_.drives().Inspect(location_ + name).state);
    return what.empty() ? "is missing" : what;
  }

  // The key text a save gives the record of entry (see CheckDataFiles).
  void CheckKeyText(const std::string& base_name, const std::string& key_name, const std::string& at,
                    const KeyEntry& entry, std::string_view record, KeyOrder order) {
    if (screens_ == nullptr) return;
    // A file whose screens are not known has no expected key, so its entries pass without this
    // test.
    const auto range = screens_->ranges.find(base_name);
    if (range == screens_->ranges.end()) return;
    // SplitRecord writes into the tables, so a private copy is made for the first record that
    // needs one and then reused.
    if (fields_ == nullptr) fields_ = std::make_unique<ScreenTables>(*screens_->tables);
    if (static_cast<int>(record.size()) < RecordSize(range->second.first, range->second.last,
                                                     *fields_)) {
      return;  // a wrong recordLength, named already
    }
    SplitRecord(range->second.first, range->second.last, record, *fields_);
    const std::string& name = fields_->field_values[range->second.first][kClientNameField];
    // A client-record key starts with the client number, which is taken from the entry itself, so
    // here the comparison tests the name alone. For MASTER the key is derived as a save derives
    // it: "John Smith" must be filed as "Smith, John".
    const std::string expected =
        order == KeyOrder::kClientRecord
            ? ClientRecordKey(KeyClientNumber(entry.key_text), name)
            : ClientKeyText(name);
    if (CompareKeys(entry.key_text, expected, order) == 0) return;
    std::string shown_name = name;
    TrimBoth(shown_name);
    // The first two characters of a client-record key hold the number, not text, so they are left
    // out of the message.
    Problem(key_name, at + " does not match its record, whose name " + Shown(shown_name) +
                          " gives the key " +
                          Shown(order == KeyOrder::kClientRecord ? expected.substr(2) : expected));
  }

  // A record file that holds records needs its key file: one that is
  // missing, empty or unusable leaves the records without entries.
  void CheckRecordsWithoutKeys(const std::vector<std::string>& key_names) {
    std::vector<FoundFile> records;
    dos_.FindAll(location_ + "*.DTA", kAttrArchive, records);
    for (const FoundFile& found : records) {
      const std::string stem = found.name.substr(0, found.name.find('.'));
      // The notes have no key file and are covered by CheckNotes. An empty record file has no
      // records to lose.
      if (stem == "NOTES" || found.size == 0) continue;
      // POLICY2.DTA belongs to POLICY.
      const bool owned = std::any_of(key_names.begin(), key_names.end(), [&](const std::string& k) {
        return stem.starts_with(k) && (stem != k || !empty_keys_.contains(k));
      });
      if (owned) continue;
      const std::string key_name = stem + ".KEY";
      const std::string holds = " holds " + std::to_string(found.size) + " bytes of records";
      if (empty_keys_.contains(stem)) {
        Problem(key_name, "is empty, but " + found.name + holds);
        continue;
      }
      // No usable listing named this key file, so its state on the disk decides the wording. If
      // that gives no text, nothing is reported.
      const HostNameInfo key = dos_.drives().Inspect(location_ + key_name);
      std::string what = UnusableFileText(key.state);
      if (key.state == HostNameState::kMissing) what = "is missing";
      if (!what.empty()) Problem(key_name, what + ", but " + found.name + holds);
    }
  }

  // Works from the outside in: size, header, entries with their records, then the free chain. A
  // fault that later steps depend on, such as counts out of range, ends the check of this file;
  // others are noted and the check goes on.
  void CheckDataFile(const std::string& base_name) {
    const std::string key_name = base_name + ".KEY";
    const std::string record_name = base_name + ".DTA";
    report_.checked.push_back(key_name);
    RecordFile keys;
    if (int error =
            keys.Open(dos_, location_ + key_name, kKeyRecordLength, RecordFile::Mode::kRead)) {
      const std::string what = UnusableFileText(dos_.drives().Inspect(location_ + key_name).state);
      Problem(key_name, what.empty() ? "cannot be opened (" + DosErrorMessage(error) + ")" : what);
      return;
    }
    if (keys.SizeBytes() == 0) {  // gets a fresh header when opened
      // An empty key file is no problem by itself. Its name is kept so that
      // CheckRecordsWithoutKeys can report it when the record file beside it holds data.
      empty_keys_.insert(base_name);
      return;
    }
    if (keys.SizeBytes() > kJournalMapBytes) {  // never read into memory whole
      Problem(key_name, "holds " + std::to_string(keys.SizeBytes()) +
                            " bytes, more than a key file can (" +
                            std::to_string(kJournalMapBytes) + ")");
      return;
    }
    std::string block(keys.SizeBytes(), '\0');
    keys.ReadAt(0, block);
    // The whole records before the cut are still checked: 100 bytes are two records and 28 bytes
    // over, which leaves the header and one entry.
    if (block.size() % kKeyRecordLength != 0) {
      Problem(key_name, "is cut short: " + std::to_string(block.size()) +
                            " bytes are not whole 36-byte records");
    }
    const KeyHeader header = DecodeKeyHeader(block);
    const int n = header.entry_count;
    const int f = header.free_count;
    // Without an expected version MASTER's own serves for the files after it. If there is no
    // MASTER either, version_ stays 0 and versions are not compared.
    if (version_ == 0 && base_name == "MASTER") version_ = header.version();
    if (version_ != 0 && !VersionMatches(header.file_version, version_)) {
      Problem(key_name, "version " + ExactVersionText(header.version()) + ", expected " +
                            ExactVersionText(version_));
    }
    // Entries and freed records share one range of numbers, so their sum is limited too: 20,000
    // and 15,000 pass alone, but 35,000 is over 32,767. The check must stop here because the use
    // table below is sized from this sum.
    if (n > kMaxRecordNumber || f > kMaxRecordNumber || n + f > kMaxRecordNumber) {
      Problem(key_name, "entryCount " + std::to_string(n) + " and freeCount " + std::to_string(f) +
                            " are out of range");
      return;
    }
    // The size of the record file is divided by this length further down, so zero cannot go on.
    if (header.record_length <= 0) {
      Problem(key_name, "recordLength is 0");
      return;
    }
    if (base_name == "MASTER" && header.record_length < kNotesLinkLength) {
      Problem(key_name, "recordLength is " + std::to_string(header.record_length) +
                            ", too short for the notes link");
    }
    // Files that the table of lengths does not name are not compared. A mismatch does not stop the
    // check, which goes on with the length from the header.
    if (record_lengths_ != nullptr) {
      const auto expected = record_lengths_->find(base_name);
      if (expected != record_lengths_->end() && expected->second != header.record_length) {
        Problem(key_name, "recordLength is " + std::to_string(header.record_length) +
                              ", but the screens of " + base_name + " give " +
                              std::to_string(expected->second));
      }
    }
    if (!IsRealStamp(header.created)) {
      Problem(key_name, "createdDate and createdTime " + StampText(header.created) +
                            " are not a real date and time");
    }
    // The first 36 bytes are the header, so 360 bytes hold 9 entries, and entry 3 starts at byte
    // 108. The loop below reads the smaller of this count and entryCount, so a short file is not
    // read past its end.
    const int held = static_cast<int>(block.size() / kKeyRecordLength) - 1;
    if (held < n) {
      Problem(key_name, "entryCount is " + std::to_string(n) + " but the file holds " +
                            std::to_string(held) + " entries");
    }
    std::vector<KeyEntry> entries;
    for (int i = 1; i <= std::min(n, held); ++i) {
      entries.push_back(DecodeKeyEntry(std::string_view(block).substr(
          static_cast<size_t>(i) * kKeyRecordLength, kKeyRecordLength)));
    }

    RecordFile records;
    int record_count = 0;
    // A record file that does not open matters only when the header counts records. It then stays
    // closed, and the entry checks that need record contents are skipped while the others still
    // run.
    if (records.Open(dos_, location_ + record_name, header.record_length,
                     RecordFile::Mode::kRead) == kDosOk) {
      record_count = static_cast<int>(records.RecordCount());
      if (records.SizeBytes() % static_cast<uint64_t>(header.record_length) != 0) {
        Problem(record_name, "its " + std::to_string(records.SizeBytes()) +
                                 " bytes are not whole records of recordLength " +
                                 std::to_string(header.record_length) +
                                 " (cut short, or a wrong recordLength)");
      }
    } else if (n + f > 0) {
      Problem(record_name, MissingText(record_name));
    }

    const KeyOrder order = KeyOrderFor(base_name);
    const bool is_master = base_name == "MASTER";
    // Indexed by record number, with slot 0 unused: 3 entries and 2 freed records use slots 1 to
    // 5. The entries are marked before the free chain is walked, so that a freed record still held
    // by an entry is noticed.
    std::vector<int> use(static_cast<size_t>(n + f) + 2, 0);  // 1 entry, 2 free
    for (size_t i = 0; i < entries.size(); ++i) {
      const KeyEntry& entry = entries[i];
      std::string at = "entry " + std::to_string(i + 1) + " ";
      if (order == KeyOrder::kClientRecord) {
        at += "of client " + std::to_string(KeyClientNumber(entry.key_text)) + " " +
              Shown(std::string_view(entry.key_text).substr(2));
      } else {
        at += Shown(entry.key_text);
      }
      // In a list that rises strictly no key occurs twice, so one comparison with the entry before
      // serves for both duplicates and order.
      if (i > 0) {
        const int compared = CompareKeys(entries[i - 1].key_text, entry.key_text, order);
        if (compared == 0) Problem(key_name, at + " has the same key as the entry before it");
        if (compared > 0) Problem(key_name, at + " is not in key order after the entry before it");
      }
      if (entry.batch_flag != 0 && entry.batch_flag != 1) {
        Problem(key_name, at + " has batchFlag " + std::to_string(entry.batch_flag));
      }
      if (!IsRealStamp(entry.updated)) {
        Problem(key_name, at + " has the stamp " + StampText(entry.updated) +
                              ", not a real date and time");
      }
      const int r = entry.record_number;
      // A number outside this range would index past the use table, so the remaining checks of
      // this entry are skipped. It also does not count as a client of MASTER.
      if (r < 1 || r > n + f) {
        Problem(key_name, at + " has recordNumber " + std::to_string(r) + ", outside 1.." +
                              std::to_string(n + f));
        continue;
      }
      if (use[r] != 0) {
        Problem(key_name, at + " uses record " + std::to_string(r) + " of another entry");
      }
      use[r] = 1;
      if (records.is_open() && r > record_count) {
        Problem(record_name, "record " + std::to_string(r) + " of " + at + " lies past the end");
      }
      if (is_master) {
        // A client's number is its record number in MASTER. It is noted before the record is read,
        // so an unreadable MASTER.DTA does not make the client's other records look ownerless.
        master_clients_.insert(r);
        std::string record;
        if (records.is_open() && records.Get(static_cast<uint32_t>(r), record)) {
          // The link is kept even when the record turns out to be cleared, so its chain still
          // counts in CheckNotes.
          notes_links_.push_back(NotesLink{Shown(entry.key_text), GetNotesLink(record)});
          // A freed MASTER record is zero after its link; a record in use
          // holds at least the blank-padded name.
          // (A record too short for a name and its link holds no fields.)
          const std::string_view fields =
              record.size() > 4 ? std::string_view(record).substr(2, record.size() - 4)
                                : std::string_view();
          if (!fields.empty() && fields.find_first_not_of('\0') == std::string_view::npos) {
            Problem(record_name, "record " + std::to_string(r) + " of " + at +
                                     " is cleared, as a freed record is");
          } else {
            CheckKeyText(base_name, key_name, at, entry, record, order);
          }
        }
      } else {
        // Without MASTER.KEY there are no client numbers to compare with, and each of these
        // entries would be reported, so the test is skipped.
        if (IsScreenSystemDataFile(base_name) && have_master_ &&
            master_clients_.count(KeyClientNumber(entry.key_text)) == 0) {
          Problem(key_name, at + " belongs to no client of MASTER");
        }
        std::string record;
        if (screens_ != nullptr && records.is_open() && r <= record_count &&
            records.Get(static_cast<uint32_t>(r), record)) {
          CheckKeyText(base_name, key_name, at, entry, record, order);
        }
      }
    }
    // The callback reads one link of the chain. Returning false ends the walk without a further
    // message, because the callback has already reported the reason.
    CheckFreeChain(key_name, header.next_record, f, n + f, use, [&](int r, int& link) {
      if (!records.is_open() || r > record_count) {
        Problem(record_name, "freed record " + std::to_string(r) + " lies past the end");
        return false;
      }
      // A freed record keeps the number of the next one in its first two bytes, so only those are
      // read. With a recordLength of 200, record 5 starts at byte 800.
      std::string bytes(2, '\0');
      records.ReadAt(static_cast<uint64_t>(r - 1) * header.record_length, bytes);
      link = GetWord(bytes, 0);
      return true;
    });
  }

  // Walks free_count links from next; the records must be unused and
  // distinct, and the chain must end at total + 1, the lowest never used.
  template <typename ReadLink>
  void CheckFreeChain(const std::string& file, int next, int free_count, int total,
                      std::vector<int>& use, ReadLink read_link) {
    // With 3 entries and 2 freed records the total is 5. A next of 4 whose record links to 2,
    // which links to 6, is a whole chain, since 6 is total + 1.
    int r = next;
    for (int k = 0; k < free_count; ++k) {
      if (r < 1 || r > total) {
        Problem(file, "the free chain reaches record " + std::to_string(r) + ", outside 1.." +
                          std::to_string(total) + ", after " + std::to_string(k) + " of " +
                          std::to_string(free_count) + " freed records");
        return;
      }
      // A mark of 1 was set by the caller for a record in use. A mark of 2 can only come from this
      // walk, so meeting it means the chain has come back to itself.
      if (use[r] == 1) {
        Problem(file, "freed record " + std::to_string(r) + " is in use");
        return;
      }
      if (use[r] == 2) {
        Problem(file, "the free chain runs in a circle at record " + std::to_string(r));
        return;
      }
      use[r] = 2;
      int link = 0;
      if (!read_link(r, link)) return;
      r = link;
    }
    // With nothing freed the loop does not run and next itself is tested: after 5 entries it must
    // be 6.
    if (r != total + 1) {
      Problem(file, (free_count == 0 ? "nextRecord is " : "the free chain ends at ") +
                        std::to_string(r) + ", not at the lowest record never used (" +
                        std::to_string(total + 1) + ")");
    }
  }

  // Must run after MASTER's pass, which collects the links. It follows each client's chain and
  // marks the records, compares their number with the header, and then walks the free chain
  // against those marks. A missing or empty notes file is a problem only when a client links to
  // it.
  void CheckNotes() {
    const bool linked = std::any_of(notes_links_.begin(), notes_links_.end(),
                                    [](const NotesLink& l) { return l.link != 0; });
    RecordFile notes;
    if (notes.Open(dos_, location_ + kNotesFileName, kNotesRecordLength, RecordFile::Mode::kRead) !=
        kDosOk) {
      if (linked) Problem(kNotesFileName, MissingText(kNotesFileName) + ", but clients link to notes");
      return;
    }
    report_.checked.push_back(kNotesFileName);
    if (notes.SizeBytes() == 0) {
      if (linked) Problem(kNotesFileName, "is empty, but clients link to notes");
      return;
    }
    std::string record;
    // The header is record 1 of the file, so note record r is file record r + 1. A file of 11
    // records therefore holds 10 note records.
    notes.Get(1, record);
    const NotesHeader header = DecodeNotesHeader(record);
    const int total = header.used_count + header.free_count;
    const int held = static_cast<int>(notes.RecordCount()) - 1;
    if (total > kMaxRecordNumber) {
      Problem(kNotesFileName, "usedCount and freeCount are out of range");
      return;
    }
    std::vector<int> use(static_cast<size_t>(total) + 2, 0);  // 1 chained, 2 free
    // Serves both the client chains and the free chain. The buffer is shared with the code around
    // it and overwritten by each call, so only link carries a result out.
    auto read_link = [&](int r, int& link) {
      if (r > held) {
        Problem(kNotesFileName, "record " + std::to_string(r) + " lies past the end");
        return false;
      }
      notes.Get(static_cast<uint32_t>(r) + 1, record);
      link = GetWord(record, 0);
      return true;
    };
    // The chains first, so that the free chain walk sees what is in use.
    int chained = 0;
    for (const NotesLink& client : notes_links_) {
      CheckClearedStart(notes, client);
      int steps = 0;
      // The marks last across clients, so two chains that meet are noticed at the first shared
      // record. They also stop a chain that turns back on itself, so no walk takes more than total
      // steps.
      for (int r = client.link; r != 0; ++steps) {
        const std::string at = "the notes of " + client.client;
        if (r < 1 || r > total) {
          Problem(kNotesFileName, at + " reach record " + std::to_string(r) + ", outside 1.." +
                                      std::to_string(total));
          break;
        }
        if (use[r] == 1) {
          Problem(kNotesFileName, at + (steps == 0 ? " start in record " : " run into record ") +
                                      std::to_string(r) + ", which another chain holds");
          break;
        }
        use[r] = 1;
        // Counted before the link is read, so a record that the header allows but the file no
        // longer holds is still part of the sum.
        ++chained;
        int link = 0;
        if (!read_link(r, link)) break;
        r = link;
      }
    }
    // Records that no client reaches show up here: a usedCount of 12 with chains of 5 and 4
    // records leaves 3 unaccounted for. A walk broken off above also lowers the sum, so this
    // report can follow from one already made.
    if (chained != header.used_count) {
      Problem(kNotesFileName, "usedCount is " + std::to_string(header.used_count) +
                                  " but the clients' chains hold " + std::to_string(chained) +
                                  " records");
    }
    // The free chain walk writes its own marks, so it gets a copy that holds just the marks of the
    // client chains.
    std::vector<int> free_use(use.size(), 0);
    for (size_t i = 0; i < use.size(); ++i) free_use[i] = use[i] == 1 ? 1 : 0;
    CheckFreeChain(kNotesFileName, header.next_record, header.free_count, total, free_use,
                   read_link);
  }

  // A chain whose first records are cleared but which goes on with text:
  // the deletion of these notes (which clears them from the first) was cut
  // short, and the client's notes are shortened.
  void CheckClearedStart(const RecordFile& notes, const NotesLink& client) {
    int cleared = 0;
    std::string record;
    const int held = static_cast<int>(notes.RecordCount()) - 1;
    // A link outside the file ends this walk silently, since CheckNotes reports it in its own
    // walk. The step limit ends a chain that runs in a circle.
    for (int r = client.link, steps = 0; r >= 1 && r <= held && steps < kMaxNoteLines; ++steps) {
      if (!notes.Get(static_cast<uint32_t>(r) + 1, record)) return;
      // The search starts at byte 2 because a cleared record keeps its link. If records 7 and 8
      // are cleared and 9 still has text, the chain 7, 8, 9 is reported with 2 cleared records. A
      // chain cleared to its end is not reported here.
      if (record.find_first_not_of('\0', 2) != std::string::npos) {
        if (cleared > 0) {
          Problem(kNotesFileName, "the notes of " + client.client + " begin with " +
                                      std::to_string(cleared) +
                                      (cleared == 1 ? " cleared record" : " cleared records") +
                                      ": a deletion of them was cut short");
        }
        return;
      }
      ++cleared;
      r = GetWord(record, 0);
    }
  }

  Dos& dos_;
  std::string location_;
  // The version the key files must have; 0 while none is known.
  double version_;
  const std::map<std::string, int>* record_lengths_;
  const DataFileScreens* screens_;
  std::unique_ptr<ScreenTables> fields_;  // the screens' tables, records split into them
  // Base names of the key files found with a size of 0.
  std::set<std::string> empty_keys_;
  DataCheckReport& report_;
  // Tells a place without MASTER.KEY from one whose MASTER has no clients, which an empty
  // master_clients_ alone would not.
  bool have_master_ = false;
  std::set<int> master_clients_;
  // In the order of MASTER's entries, which decides which of two meeting chains is named: the
  // later one.
  std::vector<NotesLink> notes_links_;
};

}  // namespace

DataCheckReport CheckDataFiles(Dos& dos, std::string_view location, double expected_version,
                               const std::map<std::string, int>* record_lengths,
                               const DataFileScreens* screens) {
  DataCheckReport report;
  // Declared outside the branch because the Checker keeps only a pointer to it and needs it until
  // Run returns. Lengths given by the caller take precedence over those from the screens; with
  // neither, recordLength is not compared.
  std::map<std::string, int> lengths;
  if (record_lengths == nullptr && screens != nullptr && !screens->empty()) {
    lengths = screens->RecordLengths();
    record_lengths = &lengths;
  }
  Checker(dos, location, expected_version, record_lengths, screens, report).Run();
  return report;
}

}  // namespace clientdb
