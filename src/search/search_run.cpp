/*
 * Runs a search from the first menu to the result box, and marks the clients that qualify. For
 * each client the fields that conditions name are decoded from the stored record into the shared
 * tables.field_values, the conditions are matched against those values into one result per group,
 * and the qualify mode turns the group results into yes or no. The key word goes its own way: it
 * is looked for in the records and the notes, and enters only as the result of its group. The
 * values stay in the tables between steps, so a client's master fields must be read before its
 * screen-system entries are matched.
 */
#include "search/search_run.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/keys.h"
#include "screens/current_age.h"
#include "screens/one_screen_copy.h"
#include "screens/record_layout.h"
#include "screens/record_screen_setup.h"
#include "screens/screen_loader.h"
#include "search/dialog_support.h"
#include "search/key_word_scan.h"
#include "store/batch_marks.h"
#include "store/data_file_open.h"
#include "store/data_scan.h"
#include "store/notes_file.h"
#include "store/store_transaction.h"
#include "ui/help_window.h"
#include "ui/menu.h"
#include "ui/message_box.h"
#include "ui/message_numbers.h"
#include "ui/window.h"

namespace clientdb {
namespace {

constexpr int kMasterFirstScreen = kTwoScreenFirst;  // MASTER's record holds screens 4 and 5
constexpr int kQualifyRow = 9;
constexpr int kQualifyColumn = 19;
constexpr int kQualifyRows = 8;
constexpr int kQualifyWidth = 38;
constexpr char kEscape = 27;

// A field value read straight from a stored record into the field values:
// the target (screen, field) and where its bytes are.
struct FieldRead {
  int screen = 0;
  int field = 0;
  // In the one-screen layout this is the place of the two-screen field, while screen and field
  // above still name screen 3.
  StoredPlace place;
  StoredPlace birth{};  // an age's date of birth (size 0: not an age)
};

// A stamp's date as MM-DD-YY, written into text.
void PutDashedDate(const Stamp& stamp, std::string& text) {
  text.assign("00-00-00");
  const int parts[] = {stamp.month, stamp.day, stamp.year};
  // Each part gives its last two digits to text positions 0, 3 and 6 and leaves the dashes of the
  // template alone: month 3, day 7, year 2024 becomes "03-07-24".
  for (size_t i = 0; i < 3; ++i) {
    text[i * 3] = static_cast<char>('0' + parts[i] / 10 % 10);
    text[i * 3 + 1] = static_cast<char>('0' + parts[i] % 10);
  }
}

// The reads of the fields that conditions name on the screens of set; a
// screen-3 field of the one-screen layout is read from its two-screen place.
std::vector<FieldRead> ConditionReads(const ScreenTables& tables, const ConditionList& list,
                                      const ScreenSet& set, int first_screen, bool one_screen) {
  std::vector<FieldRead> reads;
  for (const Condition& condition : list.conditions) {
    // The key word names no field to decode, and a condition on a screen outside set belongs to
    // another record file or to none.
    if (condition.is_key_word() || !InScreenSet(set, condition.screen)) continue;
    bool known = false;
    for (const FieldRead& read : reads) {
      known = known || (read.screen == condition.screen && read.field == condition.field);
    }
    // A field named by several conditions is decoded once per record; the conditions share its
    // value in the tables.
    if (known) continue;
    FieldPlace stored{condition.screen, condition.field};
    if (one_screen) stored = OneScreenPlace(condition.field);
    // The target stays the field that the condition names, even when the bytes come from another
    // screen's place; otherwise the value would land under a field that the condition does not
    // mention.
    FieldRead read{condition.screen, condition.field,
                   FieldPlaceInRecord(tables, first_screen, stored.screen, stored.field)};
    if (first_screen == kMasterFirstScreen) {
      // The date of birth is looked up by the stored place, not by the condition's, because only
      // the two-screen fields have places in MASTER's record. Reads of a screen system's record
      // keep a birth size of 0 and so are never recomputed as ages.
      if (const std::optional<FieldPlace> birth = BirthFieldOfAge(stored.screen, stored.field)) {
        read.birth = FieldPlaceInRecord(tables, first_screen, birth->screen, birth->field);
      }
    }
    reads.push_back(read);
  }
  return reads;
}

// The key word's places in MASTER's record: the fields of the master
// screens, or of screen 3 at their two-screen places.
std::vector<StoredPlace> MasterWordPlaces(const ScreenTables& tables, const ScreenSets& sets,
                                          bool one_screen) {
  if (!one_screen) return RecordPlaces(tables, kMasterFirstScreen, sets.master);
  std::vector<StoredPlace> places;
  const int count = std::min(tables.screen_table[kOneScreenClient].field_count, kMaxFields);
  for (int field = 1; field <= count; ++field) {
    const FieldPlace stored = OneScreenPlace(field);
    const StoredPlace place =
        FieldPlaceInRecord(tables, kMasterFirstScreen, stored.screen, stored.field);
    // A field without stored bytes has size 0 and gives the scan nothing to look at.
    if (place.size > 0) places.push_back(place);
  }
  return places;
}

// The value of the field at place in record; empty past its end.
std::string StoredValue(const StoredPlace& place, std::string_view record,
                        const ScreenTables& tables) {
  // The offset must be checked before substr, which throws when it starts past the end. A record
  // that ends inside the field is no error: substr then gives the bytes that are there.
  if (place.size == 0 || static_cast<size_t>(place.offset) >= record.size()) return {};
  return DecodeField(
      place.def, record.substr(static_cast<size_t>(place.offset), static_cast<size_t>(place.size)),
      tables.toggle_lists);
}

// The fields of reads from record; an age is that of today.
void ReadFields(const std::vector<FieldRead>& reads, std::string_view record, const AgeRule& ages,
                ScreenTables& tables) {
  for (const FieldRead& read : reads) {
    std::string& value = tables.field_values[read.screen][read.field];
    value = StoredValue(read.place, record, tables);
    if (read.birth.size > 0) {
      // The stored age is decoded first because it is handed over together with the date of birth;
      // the text that comes back replaces it before any condition is matched.
      value = CurrentAgeText(value, StoredValue(read.birth, record, tables), ages);
    }
  }
}

// The group results of the non-key-word conditions, with the key word's
// group set when it was found.
void MatchGroups(const SearchPass& pass, const ScreenSet& allowed, int word_group, bool word_found,
                 std::string& groups) {
  // The results are bytes 0 and 1, not characters. They are cleared for each call, so nothing
  // carries over from the entry matched before.
  groups.assign(static_cast<size_t>(std::max(pass.list.group_count, 0)), '\0');
  for (const Condition& condition : pass.list.conditions) {
    const size_t group = static_cast<size_t>(condition.group - 1);
    // Conditions of one group are alternatives: once one has matched, the rest of the group is
    // skipped. A group number of 0 becomes a huge index through the unsigned cast and is dropped
    // by the same bounds check as one that is too high. With group_count 2, groups 1 and 2 use
    // indexes 0 and 1.
    if (group >= groups.size() || groups[group] != 0 || condition.is_key_word()) continue;
    if (MatchCondition(condition, allowed, pass.tables, pass.window)) groups[group] = 1;
  }
  if (word_found && word_group >= 1 && static_cast<size_t>(word_group) <= groups.size()) {
    groups[static_cast<size_t>(word_group - 1)] = 1;
  }
}

// The progress window: counters drawn for every client, sent to the
// terminal (and a key looked for) at most every refresh_ms.
class Progress {
 public:
  explicit Progress(const SearchPass& pass) : pass_(pass), clock_(pass.dos.clock()) {
    int key = 0;
    // The message reports where its window was placed in column_ and row_; Put adds the counters'
    // offsets to them, so the window must be shown before a counter is drawn.
    pass.messages.ShowMessage(pass.ui, pass.colors, kMsgSearchProgress, kMsgTypeWindow, column_,
                              row_, key);
  }
  ~Progress() { WinClose(pass_.ui); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Show(int read, int matched) {
    Put(kSearchReadCounter, read);
    Put(kSearchMatchCounter, matched);
  }
  // At most every refresh_ms: shows the counters of the clients read so far
  // (they are drawn only where the page is sent), sends the page and looks
  // for a key. True when [Esc] was pressed since the last look.
  bool EscapePressed(int read, int matched) {
    const int64_t now = clock_.CoarseMonotonicMs();
    // The first call looks at once because looked_ is still false. After that, with refresh_ms 50
    // and a look at 1000, a call at 1049 returns without touching the screen or keyboard, and one
    // at 1050 looks again. An [Esc] pressed in between waits in the keyboard until then.
    if (looked_ && now - last_look_ < pass_.refresh_ms) return false;
    looked_ = true;
    last_look_ = now;
    if (read > 0) Show(read, matched);
    bool escape = false;
    // The loop empties the keyboard, so an [Esc] behind other keys is still seen. The other keys
    // are dropped and do not reach the boxes shown after the pass.
    while (pass_.ui.keyboard.KeyWaiting()) {  // presents the page first
      const KeyPress press = pass_.ui.keyboard.WaitKey(0, 0, 0);
      escape = escape || (press.ascii == kEscape);
    }
    return escape;
  }

 private:
  void Put(const MessageFieldPlace& place, int number) {
    std::string text = std::to_string(number);
    // Blanks fill the counter to its full width, so a number overwrites whatever stood in its
    // place and never runs into the text beside it.
    text.resize(static_cast<size_t>(place.width), ' ');
    pass_.ui.video.Locate(row_ + place.row_offset, column_ + place.column_offset);
    pass_.ui.video.PutText(text, 0, Attr(pass_.colors, 9));
  }

  const SearchPass& pass_;
  Clock& clock_;
  int column_ = 0;
  int row_ = 0;
  bool looked_ = false;
  int64_t last_look_ = 0;
};

// The entries of a screen-system key file, and each client's run of them.
struct SystemEntries {
  std::vector<KeyEntry> entries;                      // entry i is entries[i - 1]
  std::unordered_map<int, std::pair<int, int>> runs;  // client -> first entry, count

  explicit SystemEntries(const DataFile& file) {
    file.ReadEntries(1, file.entry_count(), entries);
    for (size_t i = 0; i < entries.size(); ++i) {
      const int client = KeyClientNumber(entries[i].key_text);
      // A new run starts with count 0 and is raised to 1 just below. If client 12 has entries 5, 6
      // and 7, its run grows to first 5, count 3; the next entry to join would have to be 8, so
      // one at 10 is left out.
      auto [it, added] = runs.try_emplace(client, static_cast<int>(i) + 1, 0);
      // Entries of one client follow each other; a later stray entry is not
      // part of the client's run.
      if (added || it->second.first + it->second.second == static_cast<int>(i) + 1) {
        ++it->second.second;
      }
    }
  }
};

int ShowNumbered(const SearchCommand& command, int number) {
  int column = 0;
  int row = 0;
  int key = 0;
  command.dialogs.messages.ShowMessage(command.dialogs.defaults.edit.ui,
                                       command.dialogs.defaults.edit.colors, number,
                                       MessageTypeOf(number), column, row, key);
  return key;
}

// The qualify menu: kQualifyEvery or kQualifyAny, or -1 for [PgUp].
int AskQualifyMode(const SearchCommand& command) {
  const FieldEditContext& edit = command.dialogs.defaults.edit;
  const std::vector<std::string> items = {"EVERY item in the list must match",
                                          "ANY   item in the list must match"};
  DrawFooter(edit.ui, ConditionFooter(), edit.colors);
  // The chosen item and the window's row are kept outside the loop, so that the menu comes back
  // from the help with the values it had.
  int current = 1;
  int window_row = 1;
  int mode = 0;
  for (;;) {
    int result = 0;
    edit.ui.video.Locate(kQualifyRow, kQualifyColumn);
    Menu(edit.ui, items, "Qualify Mode:", edit.keys, edit.colors, 0, kQualifyRows, kQualifyWidth,
         mode, result, current, window_row);
    if (result == kMenuHelp) {
      ShowNumbered(command, kMsgHelpQualifyMode);
      mode = 1;
      continue;
    }
    if (result == kMenuCancelled) return -1;
    return current == 1 ? kQualifyEvery : kQualifyAny;
  }
}

void ShowMarkNotWritten(const SearchCommand& command) {
  int column = 0;
  int row = 0;
  MessageBox(command.dialogs.defaults.edit.ui, column, row,
             {"A mark could not be written to the Client Storage drive.",
              "The search stopped; the client files marked so far stay marked.", "",
              "Press the [Enter] key to continue."},
             command.dialogs.defaults.edit.colors);
}

}  // namespace

std::string MatchingLine(int matched, int clients) {
  return "Matching client files: " + std::to_string(matched) + " out of " +
         std::to_string(clients) + ".";
}

SearchCount SearchClients(const SearchPass& pass) {
  SearchCount count;
  ScreenTables& tables = pass.tables;
  const bool one_screen = pass.db_mode == 1;
  const ScreenSet allowed = pass.sets.allowed();
  // Both are needed: the mode says that a screen system was chosen, and the pointer gives its open
  // file.
  const bool with_system = pass.sets.data_mode > 0 && pass.system != nullptr;

  // The first key word condition supplies the text and the group for the whole pass; MatchGroups
  // skips key word conditions and takes only the found flag.
  const Condition* word = nullptr;
  for (const Condition& condition : pass.list.conditions) {
    if (condition.is_key_word()) {
      word = &condition;
      break;
    }
  }
  const int word_group = word ? word->group : 0;
  const KeyWordScan scan(word ? word->text : std::string_view(), tables.toggle_lists);

  Progress progress(pass);
  InitFieldValues(tables);

  // A record file is read only when a condition looks into its records.
  KeyEntryScan master_entries(pass.master);
  const std::vector<FieldRead> master_reads =
      ConditionReads(tables, pass.list, pass.sets.master, kMasterFirstScreen, one_screen);
  RecordFileImage master_records;
  if (word || !master_reads.empty()) {
    master_records.Load(pass.master);
  }
  KeyWordScan::Plan master_plan;
  // The places are worked out once here, since they are the same for every client of the pass.
  if (word) master_plan = scan.MakePlan(MasterWordPlaces(tables, pass.sets, one_screen));
  std::optional<NotesImage> notes;
  // The notes are needed only for the key word, so a search without one does not open an image of
  // them.
  if (word) notes.emplace(pass.dos, pass.master.location());

  const int system_first = pass.sets.system.empty() ? 0 : ScreenAt(pass.sets.system, 0);
  RecordFileImage system_records;
  std::optional<SystemEntries> system_entries;
  std::vector<FieldRead> system_reads;
  KeyWordScan::Plan system_plan;
  if (with_system) {
    system_entries.emplace(*pass.system);
    system_reads = ConditionReads(tables, pass.list, pass.sets.system, system_first, false);
    if (word || !system_reads.empty()) {
      system_records.Load(*pass.system);
    }
    if (word) system_plan = scan.MakePlan(RecordPlaces(tables, system_first, pass.sets.system));
  }

  std::string groups;
  std::vector<std::string_view> lines;
  // Each mark is written whole; the marks are made durable together at the
  // end, before the count is shown.
  BulkWrites marks(pass.master);
  const int clients = pass.master.entry_count();
  // The key order visits the records out of file order: each record read is
  // fetched into the cache this many clients ahead.
  constexpr int kPrefetchAhead = 8;
  const bool reads_records = word || !master_reads.empty();
  const size_t record_length = static_cast<size_t>(pass.master.record_length());
  // The entry looked up ahead has its own buffer, apart from the one that the loop is matching and
  // may mark.
  KeyEntry ahead;
  auto prefetch = [&](int i) {
    // The number must be at least 1 before the cast, since a negative one would turn into a huge
    // record number. Without a condition on the records there is nothing loaded to fetch.
    if (reads_records && i <= clients && pass.master.ReadEntry(i, ahead) &&
        ahead.record_number >= 1) {
      master_records.Prefetch(static_cast<uint32_t>(ahead.record_number), 0, record_length);
    }
  };
  // Clients 1 to 8 are fetched before the loop; then client 1 asks for 9, client 2 for 10, and so
  // on. Requests past the last client do nothing.
  for (int i = 1; i <= kPrefetchAhead; ++i) prefetch(i);
  for (int i = 1; i <= clients; ++i) {
    prefetch(i + kPrefetchAhead);
    // Client i is not read yet at this point, so the counter shown is i - 1. Stopping here,
    // between clients, leaves no client half matched.
    if (progress.EscapePressed(i - 1, count.matched)) {
      count.stopped = true;
      break;
    }
    KeyEntry* read = master_entries.Read(i);
    if (read == nullptr) break;
    KeyEntry& entry = *read;
    count.read = i;
    // The file date comes from the key entry, not from the record, so a condition on it alone does
    // not need the record file. It uses a slot of screen 0 in the field values.
    PutDashedDate(entry.updated, tables.field_values[0][kFileDateField]);
    const std::string_view record =
        master_records.Record(static_cast<uint32_t>(entry.record_number));
    ReadFields(master_reads, record, pass.ages, tables);
    bool word_found = false;
    if (word) {
      word_found = scan.InRecord(record, master_plan);
      // The notes are followed only when the record itself does not hold the word, which spares
      // reading the chain. The length is checked first because the link is taken from the record's
      // bytes, and a link of 0 means that the client has no notes.
      if (!word_found && record.size() >= kNotesLinkLength) {
        const int link = GetNotesLink(record);
        if (link != 0) {
          notes->ReadChain(link, kMaxNoteLines, lines);
          word_found = scan.InLines(lines);
        }
      }
    }
    if (!with_system) {
      MatchGroups(pass, allowed, word_group, word_found, groups);
      if (!Qualifies(groups, pass.qualify_mode)) continue;
      if (!MarkEntry(pass.master, i, entry)) {
        count.write_failed = true;
        break;
      }
      ++count.matched;
      continue;
    }
    // The runs are keyed by the client's record number in MASTER, not by its place i in key order.
    // A client without entries in the screen system cannot match in this mode, even when its
    // master record holds the key word.
    const auto run = system_entries->runs.find(entry.record_number);
    if (run == system_entries->runs.end()) continue;
    bool client_marked = false;
    for (int j = run->second.first; j < run->second.first + run->second.second; ++j) {
      KeyEntry& system_entry = system_entries->entries[static_cast<size_t>(j - 1)];
      const std::string_view system_record =
          system_records.Record(static_cast<uint32_t>(system_entry.record_number));
      ReadFields(system_reads, system_record, pass.ages, tables);
      // A word found in the client's master record or notes counts for each of its entries;
      // otherwise each entry's own record decides. The master values read above are still in the
      // tables, so conditions on both files are matched together.
      const bool found = word_found || (word && scan.InRecord(system_record, system_plan));
      MatchGroups(pass, allowed, word_group, found, groups);
      if (!Qualifies(groups, pass.qualify_mode)) continue;
      // The entry is marked first and the client only with its first matching entry. A failed
      // entry mark ends the test before the client is touched. A client with three matching
      // entries gets three entry marks, one client mark, and adds 1 to matched.
      if (!MarkEntry(*pass.system, j, system_entry) ||
          (!client_marked && !MarkEntry(pass.master, i, entry))) {
        count.write_failed = true;
        break;
      }
      if (!client_marked) ++count.matched;
      client_marked = true;
    }
    // The break above leaves only the loop over the entries; this one ends the pass.
    if (count.write_failed) break;
  }
  // This also runs after [Esc] or a failed mark, since marks set before that stay set. A failure
  // here is reported like a failed mark, even though the counts are complete.
  if (!marks.Finish()) count.write_failed = true;
  // The counters on the screen can be up to refresh_ms old, so the final numbers are drawn once
  // more.
  progress.Show(count.read, count.matched);
  return count;
}

int RunSearch(const SearchCommand& command) {
  const SearchDialogContext& dialogs = command.dialogs;
  const FieldEditContext& edit = dialogs.defaults.edit;
  // Says whether there is a data mode to go back to: if so, cancelling the conditions returns to
  // that choice, and if not it ends the command.
  const bool may_choose = command.modes.db_mode == 0 && !command.modes.systems.empty();
  for (;;) {
    ScreenSets sets;
    if (SelectDataMode(command.modes, "Client Database", "SEARCH MODE SELECTION", sets) !=
        kDataModeChosen) {
      return -1;
    }
    ConditionList list;
    int qualify = -1;
    // [PgUp] in the qualify menu leaves qualify at -1 and so asks for the conditions again, while
    // cancelling the conditions leaves the loop. With a single group EVERY and ANY mean the same,
    // so the question is skipped.
    while (qualify < 0) {
      if (SelectSearchConditions(dialogs, sets.allowed(), list) != kConditionsGiven) break;
      qualify = list.group_count > 1 ? AskQualifyMode(command) : kQualifyEvery;
    }
    if (qualify < 0) {
      if (may_choose) continue;
      return -1;
    }

    DataFile system;
    int policy_first = 0;
    if (sets.data_mode > 0) {
      // Data mode 0 is MASTER alone and the systems count from 1, so mode 2 is systems[1].
      const DataModeSystem& chosen = command.modes.systems[static_cast<size_t>(sets.data_mode - 1)];
      if (!OpenDataFile(command.store_env, command.storage_drive, ".",
                        std::string(1, kSilentOpen) + chosen.name, command.file_version,
                        chosen.first_screen, chosen.last_screen, command.tables, 0, system)) {
        if (may_choose) continue;
        return -1;
      }
      if (chosen.name == "POLICY") policy_first = chosen.first_screen;
    }
    const DateWindow window = ShippedDateWindow(dialogs.defaults.clock.Now().year, policy_first);
    // The pass holds references to sets, list and window and a pointer to system, all locals of
    // this round, so it must not outlive it.
    const SearchPass pass{edit.ui,
                          edit.colors,
                          dialogs.messages,
                          dialogs.defaults.dos,
                          command.tables,
                          command.master,
                          sets.data_mode > 0 ? &system : nullptr,
                          sets,
                          command.modes.db_mode,
                          list,
                          qualify,
                          window,
                          command.refresh_ms,
                          AgeRule{dialogs.defaults.clock.Now(), command.age_nearest}};
    const SearchCount count = SearchClients(pass);
    system.Close();

    if (count.write_failed) ShowMarkNotWritten(command);
    if (count.stopped) ShowNumbered(command, kMsgSearchStopped);
    // Returning 0 tells the caller that the clients were read without a match, unlike -1 for a
    // command that ended earlier. After a failed write the "no match" message is left out, because
    // the pass did not get to judge all clients.
    if (count.matched == 0) {
      if (!count.write_failed) ShowNumbered(command, kMsgNoMatch);
      return 0;
    }
    command.master.Reopen();
    int column = 0;
    int row = 0;
    MessageBox(edit.ui, column, row,
               {MatchingLine(count.matched, command.master.entry_count()), "",
                "Press the [Enter] key to continue."},
               edit.colors);
    return count.matched;
  }
}

}  // namespace clientdb
