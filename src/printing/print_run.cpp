#include "printing/print_run.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <future>
#include <memory>
#include <optional>

#include "dos/record_file.h"
#include "output/document_text.h"
#include "output/merge_engine.h"
#include "output/merge_fields.h"
#include "output/merge_problems.h"
#include "output/output_port_dialogs.h"
#include "output/quickletter.h"
#include "platform/task_threads.h"
#include "printing/letter_chunk.h"
#include "printing/print_values.h"
#include "printing/sort_build.h"
#include "printing/sort_file.h"
#include "printing/sort_priorities.h"
#include "screens/record_layout.h"
#include "screens/screen_loader.h"
#include "store/data_file_open.h"
#include "store/data_scan.h"
#include "store/notes_file.h"
#include "ui/message_box.h"
#include "ui/message_numbers.h"

namespace clientdb {
namespace {

constexpr int kMasterFirstScreen = 4;
constexpr int kMasterLastScreen = 5;
constexpr char kSoftBreak = '\xFF';
// The keyboard is looked at (and the job buffer sent on) at most this often
// between paragraphs: each look draws the page and asks the terminal. The
// clock is asked after every so many paragraphs only (a paragraph takes
// about a microsecond).
constexpr int64_t kPauseCheckMs = 50;
constexpr int kParagraphsPerClockLook = 8;
// The sorted order visits the client records out of file order: each is
// fetched into the cache this many items ahead.
constexpr int kPrefetchAhead = 8;
// A merge print's letters are merged on up to this many threads beside the
// run's own, at most so many chunks a thread ahead of the port.
constexpr int kMergeThreads = 4;
constexpr int kChunksAheadPerThread = 4;

std::vector<int> Screens(const ScreenSet& set) {
  std::vector<int> screens;
  for (size_t i = 0; i < set.size(); ++i) screens.push_back(ScreenAt(set, i));
  return screens;
}

class Run {
 public:
  Run(PrintRunContext& context, bool merge)
      : c_(context),
        merge_(merge),
        print_{context.edit,
               context.messages,
               context.devices,
               context.shared.printer_codes,
               context.shared.port_devices,
               StoragePath(context),
               context.arrows_text} {}

  PrintRunResult Go() {
    const bool back_to_mode = c_.db_mode == 0 && !c_.systems.empty();
    enum class Step { kDataMode, kPriorities, kPort, kDocument };
    Step step = Step::kDataMode;
    for (;;) {
      switch (step) {
        case Step::kDataMode:
          if (!ChooseDataMode()) return result_;
          step = Step::kPriorities;
          break;
        case Step::kPriorities:
          if (ChoosePriorities()) {
            step = Step::kPort;
          } else if (back_to_mode) {
            step = Step::kDataMode;
          } else {
            return result_;
          }
          break;
        case Step::kPort:
          step = SelectOutputPort(print_, port_) ? Step::kDocument : Step::kPriorities;
          break;
        case Step::kDocument: {
          const std::optional<std::string> document =
              SelectQuickletter(ui(), c_.env.dos, ListMode(), c_.edit.keys, c_.edit.colors);
          if (!document) {
            // Back to the page length, or to the port menu for the screen.
            if (port_.is_screen || !AskPageLength(print_, port_.page_length)) step = Step::kPort;
            break;
          }
          document_ = *document;
          const MergeFieldsResult loaded = LoadMergeFields(c_.env.dos, c_.shared.storage_drive,
                                                           SystemBase(), SystemFirst(), fields_);
          if (loaded.status != MergeFieldsStatus::kLoaded) {
            ShowMergeFieldsProblem(ui(), c_.edit.colors, c_.messages, loaded);
            break;  // the Quickletter again
          }
          if (sets_.data_mode > 0 && !OpenSystem()) {
            if (!back_to_mode) return result_;
            step = Step::kDataMode;
            break;
          }
          Print();
          return result_;
        }
      }
    }
  }

 private:
  static std::string StoragePath(const PrintRunContext& context) {
    return context.master.location();
  }
  Ui& ui() { return c_.edit.ui; }
  const DataModeSystem* System() const {
    if (sets_.data_mode < 1 || sets_.data_mode > static_cast<int>(c_.systems.size())) {
      return nullptr;
    }
    return &c_.systems[static_cast<size_t>(sets_.data_mode - 1)];
  }
  std::string SystemBase() const { return System() ? System()->name : std::string(); }
  int SystemFirst() const { return System() ? System()->first_screen : 0; }
  int SystemLast() const { return System() ? System()->last_screen : 0; }
  QuickletterMode ListMode() const {
    QuickletterMode mode;
    mode.mode = sets_.data_mode;
    if (System() != nullptr) {
      mode.title = System()->title;
      mode.base_name = System()->name;
    }
    return mode;
  }

  bool ChooseDataMode() {
    DataModeContext mode{ui(),       c_.edit.keys, c_.edit.colors, c_.messages,
                         c_.db_mode, c_.systems,   c_.arrows_text};
    return SelectDataMode(mode, "Client Database", "PRINT MODE SELECTION", sets_) ==
           kDataModeChosen;
  }

  bool ChoosePriorities() {
    SortPriorityDialog dialog{ui(),      c_.edit.colors,  c_.edit.keys,
                              c_.tables, c_.sort_options, c_.show_map};
    return SelectSortPriorities(dialog, Screens(sets_.allowed()), keys_) == kSortChosen;
  }

  bool OpenSystem() {
    std::string name = SystemBase();
    name.insert(name.begin(), kSilentOpen);
    return OpenDataFile(c_.env, c_.shared.storage_drive, ".", name, c_.shared.file_version,
                        SystemFirst(), SystemLast(), c_.tables, 0, system_);
  }

  DateKeyRule DateRule() const {
    const int policy_first =
        System() != nullptr && System()->name == "POLICY" ? System()->first_screen : 0;
    return DateKeyRule{c_.edit.current_year, BirthDateFields(c_.tables, policy_first),
                       AgeRule{c_.env.dos.clock().Now(), c_.shared.age_nearest != 0}};
  }

  // Steps 7 to 12.
  void Print() {
    InitFieldValues(c_.tables);
    SortSource source{.dos = c_.env.dos, .master = c_.master, .date_rule = DateRule()};
    source.spare_threads = c_.spare_threads;
    source.master_screens = Screens(sets_.master);
    source.system_screens = Screens(sets_.system);
    if (system_.is_open()) {
      source.system = &system_;
      source.system_first_screen = SystemFirst();
    }
    int count = 0;
    const std::string work_name = SortFileName(c_.master);
    const SortBuildResult built =
        BuildSortFile(ui(), c_.edit.colors, c_.messages, source, keys_, c_.tables, count);
    keys_.Clear();
    if (built == SortBuildResult::kEmpty) {
      Show(sets_.data_mode == 0 ? kMsgNothingToPrint : kMsgNoRecordToPrint, kMsgTypeBox);
    } else if (built == SortBuildResult::kFailed) {
      WorkFileFailed(work_name);
    } else {
      PrintItems(work_name, source.date_rule);
    }
    c_.env.dos.DosDelete(work_name);
    system_.Close();
    fields_ = MergeFieldTable{};
  }

  void PrintItems(const std::string& work_name, const DateKeyRule& rule) {
    RecordFile work;
    std::string header(kSortHeaderMinLength, '\0');
    int n = 0;
    int length = 0;
    if (work.Open(c_.env.dos, work_name, 1, RecordFile::Mode::kRead) != kDosOk ||
        !work.ReadAt(0, header) || !ReadSortHeader(header, n, length)) {
      WorkFileFailed(work_name);
      return;
    }
    work.SetRecordLength(length);
    // The document is read once for the whole run.
    std::vector<std::string> document;
    if (ReadTextLines(c_.env.dos, document_, document) != kDosOk) {
      ShowMergeProblem(ui(), c_.edit.colors, MergeStatus::kDocumentMissing, document_);
      return;
    }
    if (!OpenOutput(print_, port_)) return;
    result_.printed = true;
    // The files are looked up once for the run; the record files are read
    // through mappings, so the sorted order costs no read per client.
    const ReadMapping work_bytes = work.MapForReading();
    master_records_.Load(c_.master);
    if (system_.is_open()) system_records_.Load(system_);
    notes_.emplace(c_.env.dos, c_.master.location());
    Clock& clock = c_.env.dos.clock();
    bool looked = false;
    int64_t last_look = 0;
    int paragraphs = 0;
    const DateTime now = clock.Now();
    // The keyboard at most every kPauseCheckMs.
    const std::function<void(OutputPort&, int&)> look = [&](OutputPort& port, int& abort) {
      const int64_t ms = clock.CoarseMonotonicMs();
      if (looked && !port.aborted && ms - last_look < kPauseCheckMs) return;
      looked = true;
      last_look = ms;
      CheckPause(print_, port, abort);
    };
    MergeRun run{fields_,
                 c_.shared.printer_codes,
                 c_.shared.today_text,
                 now.hour,
                 now.minute,
                 [&](OutputPort& port, int& abort) {
                   if (looked && !port.aborted && ++paragraphs < kParagraphsPerClockLook) return;
                   paragraphs = 0;
                   look(port, abort);
                 }};
    run.document = &document;  // read once, the same for every item
    StoredPrintValues values(c_.tables, rule, kMasterFirstScreen, kMasterLastScreen,
                             system_.is_open() ? SystemFirst() : 0, SystemLast());
    int abort = 0;
    std::string record;
    const size_t record_bytes = static_cast<size_t>(length);
    int first = 1;  // the first item merged here, one by one
    if (merge_ && !port_.is_screen) {
      const LetterJob job{document,
                          fields_,
                          c_.shared.printer_codes,
                          c_.tables,
                          rule,
                          run.today_text,
                          run.hour,
                          run.minute,
                          kMasterFirstScreen,
                          kMasterLastScreen,
                          system_.is_open() ? SystemFirst() : 0,
                          SystemLast(),
                          port_.port_index,
                          port_.page_length};
      first = MergeOnThreads(job, work_bytes.bytes(), n, record_bytes, look, abort);
    }
    const size_t master_length = static_cast<size_t>(c_.master.record_length());
    // The MASTER entries read ahead for the prefetch, kept for their items.
    std::array<KeyEntry, 2 * kPrefetchAhead> ahead;
    std::array<int, 2 * kPrefetchAhead> ahead_index{};
    auto prefetch = [&](int k) {
      const uint64_t at = static_cast<uint64_t>(k) * record_bytes;
      if (k > n || !work_bytes.mapped() || at + record_bytes > work_bytes.bytes().size()) return;
      const std::string_view item = work_bytes.bytes().substr(static_cast<size_t>(at), record_bytes);
      const size_t slot = static_cast<size_t>(k) % ahead.size();
      const int index = SortMasterIndex(item);
      ahead_index[slot] = 0;
      if (c_.master.ReadEntry(index, ahead[slot])) {
        ahead_index[slot] = index;
        if (ahead[slot].record_number >= 1) {
          master_records_.Prefetch(static_cast<uint32_t>(ahead[slot].record_number), 0,
                                   master_length);
        }
      }
    };
    std::vector<std::string> notes;
    // The item's notes, read when its merge prints them.
    const std::function<void()> read_notes = [&] { ReadItemNotes(notes); };
    for (int k = first; k < first + kPrefetchAhead; ++k) prefetch(k);
    for (int k = first; k <= n && abort == 0; ++k) {
      prefetch(k + kPrefetchAhead);
      const uint64_t at = static_cast<uint64_t>(k) * record_bytes;  // record k + 1
      std::string_view item;
      if (work_bytes.mapped() && at + record_bytes <= work_bytes.bytes().size()) {
        item = work_bytes.bytes().substr(static_cast<size_t>(at), record_bytes);
      } else if (work.Get(static_cast<uint32_t>(k + 1), record)) {
        item = record;
      } else {
        break;
      }
      const size_t slot = static_cast<size_t>(k) % ahead.size();
      const bool read_ahead = ahead_index[slot] != 0 && ahead_index[slot] == SortMasterIndex(item);
      if (!LoadItem(item, read_ahead ? &ahead[slot] : nullptr, values, notes)) continue;
      MergeLines(document, port_, run, MergeClient{values, notes, &read_notes}, abort);
      ++result_.items;
      // The page ends after each letter, an aborted one too: on the screen
      // the text printed so far is shown before it is cleared.
      if (merge_) EndPage(port_, c_.shared.printer_codes);
    }
    result_.aborted = abort != 0;
    if (!merge_) EndPage(port_, c_.shared.printer_codes);
    CloseOutput(print_, port_);
    notes_.reset();
  }

  // A merge print's letters merged on other threads in chunks, which are
  // sent on to the port in their order here, the keyboard looked at between
  // them. Returns the first item left to merge one by one: n + 1 when all
  // are done (or the run was stopped: abort set), else the first item of a
  // chunk that needs what only this thread reads (the notes), or where the
  // work file ends early.
  int MergeOnThreads(const LetterJob& job, std::string_view work_bytes, int n, size_t record_bytes,
                     const std::function<void(OutputPort&, int&)>& look, int& abort) {
    const int spare =
        c_.spare_threads < 0 ? TaskThreads::Spare(kMergeThreads) : c_.spare_threads;
    const int chunk_letters = std::max(c_.chunk_letters, 1);
    if (spare <= 0 || n < 2 * chunk_letters) return 1;
    std::atomic<bool> stop = false;
    std::deque<LetterChunk> chunks;
    std::deque<std::future<void>> done;
    // Whoever takes a chunk first merges it: a thread, or this one when the
    // chunk is due and no thread has begun it (a busy machine gives the
    // threads no processor), so the run never waits on a thread that waits.
    std::deque<std::shared_ptr<std::atomic<bool>>> taken;
    int next = 1;     // the first item not yet in a chunk
    int end = n + 1;  // the first item past the work file's records
    // Declared last: its threads end before the chunks they merge go.
    TaskThreads threads(spare);
    auto add_chunk = [&] {
      LetterChunk& chunk = chunks.emplace_back();
      chunk.first = next;
      chunk.last = std::min(n, next + chunk_letters - 1);
      chunk.items.reserve(static_cast<size_t>(chunk.last - chunk.first + 1));
      for (int k = chunk.first; k <= chunk.last; ++k) {
        const uint64_t at = static_cast<uint64_t>(k) * record_bytes;  // record k + 1
        if (at + record_bytes > work_bytes.size()) {
          chunk.last = k - 1;
          end = k;
          break;
        }
        LetterItem item;
        if (FindItem(work_bytes.substr(static_cast<size_t>(at), record_bytes), nullptr, item,
                     false)) {
          KeepLasting(item, chunk.copies);
          chunk.items.push_back(item);
        }
      }
      next = chunk.last + 1;
      auto chunk_taken = taken.emplace_back(std::make_shared<std::atomic<bool>>(false));
      done.push_back(threads.Run([&job, &chunk, &stop, chunk_taken] {
        if (!chunk_taken->exchange(true)) MergeLetterChunk(job, chunk, stop);
      }));
    };
    const size_t ahead = static_cast<size_t>(kChunksAheadPerThread * spare);
    while (chunks.size() < ahead && next < end) add_chunk();
    while (!chunks.empty()) {
      if (!taken.front()->exchange(true)) {
        MergeLetterChunk(job, chunks.front(), stop);
      } else {
        done.front().get();
      }
      LetterChunk& chunk = chunks.front();
      if (chunk.needs_notes) {
        stop = true;
        return chunk.first;
      }
      PortWriteTaking(port_, chunk.bytes);
      result_.items += chunk.letters;
      if (port_.failed) {
        abort = 1;
        stop = true;
        return n + 1;
      }
      look(port_, abort);
      if (abort != 0 || port_.aborted) {
        abort = 1;
        stop = true;
        return n + 1;
      }
      chunks.pop_front();
      taken.pop_front();
      done.pop_front();
      if (next < end) add_chunk();
    }
    return next;
  }

  // A record view of the item that would not outlast the next read is
  // copied into copies.
  void KeepLasting(LetterItem& item, std::deque<std::string>& copies) const {
    if (!master_records_.Lasting(item.master)) item.master = copies.emplace_back(item.master);
    if (!item.system.empty() && !system_records_.Lasting(item.system)) {
      item.system = copies.emplace_back(item.system);
    }
  }

  // The records of one sort record: the client's MASTER record (and where
  // its notes begin), and with a screen system the record of its entry.
  // master_entry: the item's MASTER entry when it is read already. The
  // views last until the next FindItem. A merge on other threads, which
  // reads no notes, leaves the notes link and the record's first touch to
  // them (notes_link false).
  bool FindItem(std::string_view record, const KeyEntry* master_entry, LetterItem& item,
                bool notes_link = true) {
    if (master_entry == nullptr) {
      if (!c_.master.ReadEntry(SortMasterIndex(record), entry_)) return false;
      master_entry = &entry_;
    }
    const KeyEntry& entry = *master_entry;
    if (entry.record_number < 1) return false;
    item.master = master_records_.Record(static_cast<uint32_t>(entry.record_number));
    item.master_updated = entry.updated;
    if (item.master.empty()) return false;
    if (notes_link) notes_link_ = GetNotesLink(item.master);
    item.system = {};
    item.system_updated = Stamp{};
    if (!system_.is_open()) return true;
    KeyEntry& system_entry = system_entry_;
    if (!system_.ReadEntry(SortSystemIndex(record), system_entry) ||
        system_entry.record_number < 1) {
      return false;
    }
    item.system = system_records_.Record(static_cast<uint32_t>(system_entry.record_number));
    item.system_updated = system_entry.updated;
    return !item.system.empty();
  }

  // The print values of one sort record (FindItem).
  bool LoadItem(std::string_view record, const KeyEntry* master_entry, StoredPrintValues& values,
                std::vector<std::string>& notes) {
    notes.clear();
    LetterItem item;
    if (!FindItem(record, master_entry, item)) return false;
    values.Set(item.master, item.master_updated, item.system, item.system_updated);
    return true;
  }

  // The notes of the item LoadItem took, without their soft breaks.
  void ReadItemNotes(std::vector<std::string>& notes) {
    notes.clear();
    if (notes_link_ == 0) return;
    notes_->Read(notes_link_, kMaxNoteLines, notes);
    for (std::string& line : notes) {
      if (!line.empty() && line.back() == kSoftBreak) line.pop_back();
    }
  }

  void WorkFileFailed(const std::string& name) {
    int column = 0;
    int row = 0;
    MessageBox(ui(), column, row,
               {"The print file " + name + " could not be written", "on the Client Storage drive.",
                "Nothing was printed.", "", "Press the [Enter] key to continue."},
               c_.edit.colors);
  }

  int Show(int number, int type) {
    int column = 0;
    int row = 0;
    int key = 0;
    c_.messages.ShowMessage(ui(), c_.edit.colors, number, type, column, row, key);
    return key;
  }

  PrintRunContext& c_;
  bool merge_;
  PrintContext print_;
  PrintRunResult result_;
  ScreenSets sets_;
  SortKeys keys_;
  OutputPort port_;
  std::string document_;
  MergeFieldTable fields_;
  DataFile system_;
  RecordFileImage master_records_;
  RecordFileImage system_records_;
  std::optional<NotesReader> notes_;
  int notes_link_ = 0;  // the first notes record of the item
  KeyEntry entry_;      // room for the entries of an item
  KeyEntry system_entry_;
};

}  // namespace

PrintRunResult PrintRun(PrintRunContext& context, bool merge) { return Run(context, merge).Go(); }

}  // namespace clientdb
