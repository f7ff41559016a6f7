#include "printing/print_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "output/edit_directory.h"
#include "shell/search_command.h"
#include "shell/shell_fixture.h"
#include "store/start_files.h"
#include "ui/message_numbers.h"

namespace clientdb {
namespace {

// A client as the tests store it: the fields of screens 4 and 5 by number.
struct TestClient {
  std::string name;
  std::vector<std::pair<int, std::string>> home;    // screen 4
  std::vector<std::pair<int, std::string>> office;  // screen 5
  std::vector<std::string> notes{};
};

class PrintRunTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // A document of our own as the first category, one line per client.
    AddDocument("Tests", "Test letter", "TESTLIST.MRG",
                "\xAEName\xAF|\xAEMail Street\xAF|\xAEMail City\xAF|\xAEMail State\xAF|"
                "\xAEMail Phone\xAF|\xAE"
                "Birth Date\xAF");
  }

  void AddDocument(const std::string& category, const std::string& description,
                   const std::string& file, const std::string& text) {
    std::ofstream(home_.Path(file), std::ios::binary) << text << "\r\n";
    EditDirectory directory;
    int bad_line = 0;
    ASSERT_EQ(ReadEditDirectory(dos_, directory, bad_line), 0);
    int at = directory.FindCategory(category);
    if (at == 0) {
      directory.categories.insert(directory.categories.begin(), EditDirCategory{category, {}});
      at = 1;
    }
    directory.categories[static_cast<size_t>(at - 1)].entries.push_back({description, file});
    ASSERT_EQ(WriteEditDirectory(dos_, directory), 0);
  }

  // Stores the clients; returns their client numbers.
  std::vector<int> Store(const std::vector<TestClient>& clients) {
    shell_.reset();
    StoreSetup setup(drives_);
    Shell& shell = setup.shell();
    std::vector<int> numbers;
    for (const TestClient& client : clients) {
      ClearClientFields(shell.tables);
      shell.tables.field_values[4][1] = client.name;
      shell.tables.field_values[4][5] = "45";
      shell.tables.field_values[4][23] = "CA";
      for (const auto& [field, value] : client.home) shell.tables.field_values[4][field] = value;
      for (const auto& [field, value] : client.office) shell.tables.field_values[5][field] = value;
      int number = 0;
      SaveRequest request;
      if (!client.notes.empty()) request.notes = &client.notes;
      EXPECT_EQ(SaveClient(shell.store_env, shell.master, shell.tables, request, number),
                SaveResult::kSaved);
      numbers.push_back(number);
    }
    return numbers;
  }
  void AddPolicies(int client, const std::vector<std::string>& names) {
    shell_.reset();
    StoreSetup setup(drives_);
    setup.AddRecords("POLICY", client, names);
  }

  // Marks the entries of a data file whose key text (trimmed) is listed.
  void Mark(std::string_view base, const std::vector<std::string>& names) {
    shell_.reset();
    DataFile file;
    ASSERT_EQ(file.Open(dos_, std::string(kStorage) + std::string(base),
                        DataFile::Access::kExisting, 0, 0),
              kDosOk);
    std::vector<KeyEntry> entries;
    file.ReadEntries(1, file.entry_count(), entries);
    for (size_t i = 0; i < entries.size(); ++i) {
      std::string key = entries[i].key_text;
      if (base != "MASTER") key = key.substr(2);
      key.erase(key.find_last_not_of(' ') + 1);
      for (const std::string& name : names) {
        if (key == name) {
          ASSERT_TRUE(file.WriteBatchFlag(static_cast<int>(i) + 1, 1));
        }
      }
    }
  }

  std::string Output() {
    std::ifstream in(home_.Path("OUTPUT.FIL"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> OutputLines() {
    std::vector<std::string> lines;
    const std::string text = Output();
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
      lines.push_back(text.substr(start, end - start));
    }
    return lines;
  }
  bool OnBatchMenu() const { return h_.Row(2) == Centred("BATCH FUNCTIONS MENU"); }

  // A print run called straight on a shell of its own, with spare threads
  // (chunk_letters to a chunk), the keys answering its questions.
  PrintRunResult PrintWith(bool merge, std::string_view keys, int spare, int chunk_letters) {
    shell_.reset();
    std::filesystem::remove(home_.Path("OUTPUT.FIL"));
    HeadlessUi h;
    Dos dos(drives_, h.clock);
    Shell shell(h.ui, dos);
    shell.shared.key_table = DefaultKeyTable();
    shell.shared.color_table = DefaultColorSet(false);
    shell.shared.storage_drive = "C:";
    EXPECT_TRUE(LoadMasterSystem(shell));
    EXPECT_TRUE(OpenMaster(shell));
    EXPECT_TRUE(LoadSubSystems(shell));
    shell.shared.port_devices = {"LPT1:", "LPT2:", "CONS:", "OUTPUT.FIL"};
    h.Keys(keys);
    FieldEditContext edit(shell.ui, shell.keys(), shell.colors(), shell.dos.clock().Now().year);
    const PrintDevices devices{shell.dos.drives(), ProcessEnvironment(),
                               &shell.shared.printer_codes};
    const DataModeContext modes = MakeDataModeContext(shell);
    PrintRunContext context{edit,          shell.store_env, shell.messages,    devices,
                            shell.shared,  shell.master,    shell.tables,      shell.options.sort,
                            modes.db_mode, modes.systems,   modes.arrows_text, {}};
    context.spare_threads = spare;
    context.chunk_letters = chunk_letters;
    return PrintRun(context, merge);
  }
  bool WorkFileLeft() const { return std::filesystem::exists(home_.Path("SORT.$$$")); }

  // [F4], then merge print (true) or list print.
  static std::string Print(bool merge) {
    return std::string("{F4}{Down}{Down}{Down}") + (merge ? "" : "{Down}") + "{Enter}";
  }
  // The disk file with a page length, then the first document of the first category.
  static std::string ToDiskFile(const std::string& page_length) {
    return "{Down}{Down}{Down}{Enter}{BS}{BS}" + page_length + "{Enter}{Enter}{Enter}";
  }
};

const std::vector<TestClient> kClients = {
    {"Ann Adams",
     {{21, "12 Elm Street"},
      {22, "Waco"},
      {23, "TX"},
      {24, "78701"},
      {26, "555"},
      {27, "0123"},
      {29, "Home"},
      {4, "071245"}},
     {}},
    {"Bob Brown",
     {{22, "Boston"}, {23, "MA"}, {25, "617"}, {26, "555"}, {27, "0188"}, {29, "Office"}},
     {{2, "1 Main Street"}, {3, "Albany"}, {4, "NY"}, {6, "518"}, {7, "555"}, {8, "0199"}}},
    {"Cy Cole", {{22, "Chicago"}, {29, "Home"}}, {}},
};

TEST_F(PrintRunTest, ListPrintInTheOrderOfThePrioritiesWithThePrintValues) {
  Store(kClients);
  Mark("MASTER", {"Adams, Ann", "Brown, Bob", "Cole, Cy"});
  // Data mode "Client data"; priority City (the third sort option).
  EXPECT_FALSE(Run(Print(false) + "{Enter}{Down}{Down}{Space}{Enter}" + ToDiskFile("10")));
  EXPECT_TRUE(OnBatchMenu()) << Page();
  const std::vector<std::string> lines = OutputLines();
  ASSERT_EQ(lines.size(), 10u) << Output();  // a list ends its page once
  // Boston, Chicago, Waco: the home cities, whatever the mailing address.
  EXPECT_EQ(lines[0], "Bob Brown|1 Main Street|Albany|New York|(518) 555-0199|");
  EXPECT_EQ(lines[1], "Cy Cole||Chicago|California||");
  EXPECT_EQ(lines[2], "Ann Adams|12 Elm Street|Waco|Texas|555-0123|July 12, 1945");
  for (size_t i = 3; i < lines.size(); ++i) EXPECT_EQ(lines[i], "") << i;
  EXPECT_FALSE(WorkFileLeft());
  ExpectSoundFiles();
}

// Ages are sorted and printed as those of today: stored in 2026, printed
// in 2031. An age without a date of birth prints as stored.
TEST_F(PrintRunTest, AgesAreSortedAndPrintedAsTheAgesOfToday) {
  AddDocument("Tests", "Ages", "AGELIST.MRG",
              "\xAEName\xAF|\xAE"
              "Age\xAF|\xAESpouse Age\xAF");
  Store({{"Ann Adams", {{4, "071245"}, {5, "81"}, {14, "010180"}, {15, "46"}}, {}},
         {"Bob Brown", {{4, "123196"}, {5, "29"}}, {}},
         {"Cy Cole", {{5, "60"}}, {}}});
  Mark("MASTER", {"Adams, Ann", "Brown, Bob", "Cole, Cy"});
  h_.clock.Set(DateTime{2031, 6, 1, 9, 0, 0});
  // Priority Age (the fifth sort option); the second document of "Tests".
  EXPECT_FALSE(Run(Print(false) + "{Enter}{Down}{Down}{Down}{Down}{Space}{Enter}" +
                   "{Down}{Down}{Down}{Enter}{BS}{BS}10{Enter}{Enter}{Down}{Enter}"));
  const std::vector<std::string> lines = OutputLines();
  ASSERT_GE(lines.size(), 3u) << Output();
  EXPECT_EQ(lines[0], "Bob Brown|34|");
  EXPECT_EQ(lines[1], "Cy Cole|60|");
  EXPECT_EQ(lines[2], "Ann Adams|85|51");
}

// The notes of each client where the document names them (twice here),
// without their soft breaks; a client without notes after one with them
// prints none, and a document without the code prints no notes at all.
TEST_F(PrintRunTest, NotesArePrintedWhereTheDocumentNamesThem) {
  AddDocument("Tests", "Notes", "NOTELIST.MRG",
              "\xAEName\xAF:\r\n\xAENotes\xAF\r\n-\r\n\xAENotes\xAF");
  Store({{"Ann Adams", {}, {}, {"Called about the renewal;\xFF", "prefers mornings."}},
         {"Bob Brown", {}, {}, {}},
         {"Cy Cole", {}, {}, {"Moved to Dover."}}});
  Mark("MASTER", {"Adams, Ann", "Brown, Bob", "Cole, Cy"});
  // Priority Client Name; the third document of "Tests".
  EXPECT_FALSE(Run(Print(false) + "{Enter}{Space}{Enter}" +
                   "{Down}{Down}{Down}{Enter}{BS}{BS}66{Enter}{Enter}{Down}{Down}{Enter}"));
  std::vector<std::string> lines = OutputLines();
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Ann Adams:", "Called about the renewal;", "prefers mornings.", "-",
                       "Called about the renewal;", "prefers mornings.", "Bob Brown:", "-",
                       "Cy Cole:", "Moved to Dover.", "-", "Moved to Dover."}));
  // The first document prints the same clients without their notes.
  EXPECT_FALSE(Run(Print(false) + "{Enter}{Space}{Enter}" + ToDiskFile("66")));
  EXPECT_EQ(OutputLines()[0], "Ann Adams|||California||");
}

TEST_F(PrintRunTest, MergePrintEndsAPageAfterEveryLetter) {
  Store(kClients);
  Mark("MASTER", {"Adams, Ann", "Cole, Cy"});
  EXPECT_FALSE(Run(Print(true) + "{Enter}{Space}{Enter}" + ToDiskFile("4")));
  const std::vector<std::string> lines = OutputLines();
  ASSERT_EQ(lines.size(), 8u) << Output();
  EXPECT_EQ(lines[0].substr(0, 10), "Ann Adams|");
  EXPECT_EQ(lines[4].substr(0, 8), "Cy Cole|");
  EXPECT_EQ(lines[1] + lines[2] + lines[3] + lines[5] + lines[6] + lines[7], "");
}

TEST_F(PrintRunTest, EachMarkedPolicyOfAMarkedClientPrintsOnce) {
  const std::vector<int> numbers = Store(kClients);
  AddPolicies(numbers[0], {"P-200", "P-100", "P-300"});
  AddPolicies(numbers[1], {"P-900"});
  Mark("MASTER", {"Adams, Ann", "Brown, Bob"});
  Mark("POLICY", {"P-200", "P-100", "P-900"});
  // Bob's policy is marked but Bob prints only once; Cy is not marked.
  AddDocument("Tests", "Policy test", "TS0001AA.MRG", "\xAEName\xAF/\xAEPolicy Number\xAF");
  // "Client and POLICY data"; priorities Client Name, then Policy Number.
  const std::string keys = Print(false) + "{Down}{Enter}{Space}";
  std::string to_policy_number;
  // The policy's sort options follow the master's nine.
  for (int i = 0; i < 9; ++i) to_policy_number += "{Down}";
  EXPECT_FALSE(Run(keys + to_policy_number + "{Space}{Enter}" +
                   "{Down}{Down}{Down}{Enter}{Enter}{Enter}{Down}{Enter}"));
  EXPECT_TRUE(OnBatchMenu()) << Page();
  std::vector<std::string> lines = OutputLines();
  lines.erase(std::remove(lines.begin(), lines.end(), ""), lines.end());
  EXPECT_EQ(lines,
            (std::vector<std::string>{"Ann Adams/P-100", "Ann Adams/P-200", "Bob Brown/P-900"}))
      << Output();
  EXPECT_FALSE(WorkFileLeft());
}

TEST_F(PrintRunTest, NothingMarkedInTheScreenSystemShowsMessage40) {
  const std::vector<int> numbers = Store(kClients);
  AddPolicies(numbers[0], {"P-1"});
  Mark("MASTER", {"Adams, Ann"});
  AddDocument("Tests", "Policy test", "TS0001AA.MRG", "\xAEPolicy Number\xAF");
  EXPECT_FALSE(Run(Print(false) + "{Down}{Enter}{Space}{Enter}" + ToDiskFile("66")));
  EXPECT_TRUE(Shows(MessageLine(kMsgNoRecordToPrint))) << Page();
  EXPECT_FALSE(Run(Print(false) + "{Down}{Enter}{Space}{Enter}" + ToDiskFile("66") + "{Enter}"));
  EXPECT_TRUE(OnBatchMenu()) << Page();
  EXPECT_FALSE(WorkFileLeft());
}

TEST_F(PrintRunTest, WithoutScreenSystemsTheRunStartsWithThePriorities) {
  std::filesystem::remove(home_.Path("CLIENT.SUB"));
  Store(kClients);
  Mark("MASTER", {"Adams, Ann"});
  EXPECT_FALSE(Run(Print(false)));
  EXPECT_EQ(h_.Row(2), Centred("SORT PRIORITY SELECTION")) << Page();
  EXPECT_FALSE(Run(Print(false) + "{PgUp}"));  // [PgUp] ends the run
  EXPECT_TRUE(OnBatchMenu()) << Page();
}

TEST_F(PrintRunTest, CancelsGoBackOneStep) {
  Store(kClients);
  Mark("MASTER", {"Adams, Ann"});
  // [PgUp] in the port menu: the priorities; there: the data mode; there: the menu.
  EXPECT_FALSE(Run(Print(false) + "{Enter}{Space}{Enter}{PgUp}"));
  EXPECT_EQ(h_.Row(2), Centred("SORT PRIORITY SELECTION")) << Page();
  EXPECT_FALSE(Run(Print(false) + "{Enter}{Space}{Enter}{PgUp}{PgUp}"));
  EXPECT_EQ(h_.Row(2), Centred("PRINT MODE SELECTION")) << Page();
  EXPECT_FALSE(Run(Print(false) + "{Enter}{Space}{Enter}{PgUp}{PgUp}{PgUp}"));
  EXPECT_TRUE(OnBatchMenu()) << Page();
  EXPECT_FALSE(WorkFileLeft());
}

TEST_F(PrintRunTest, CancellingTheQuickletterAsksThePageLengthAgain) {
  Store(kClients);
  Mark("MASTER", {"Adams, Ann"});
  const std::string to_port = Print(false) + "{Enter}{Space}{Enter}";
  EXPECT_FALSE(Run(to_port + "{Down}{Down}{Down}{Enter}{Enter}{PgUp}"));
  EXPECT_TRUE(Shows("Enter the page length")) << Page();
  // [PgUp] there: the port menu; on the screen port straight back to it.
  EXPECT_FALSE(Run(to_port + "{Down}{Down}{Down}{Enter}{Enter}{PgUp}{PgUp}"));
  EXPECT_TRUE(Shows("Ports Available:")) << Page();
  EXPECT_FALSE(Shows("Enter the page length")) << Page();
  EXPECT_FALSE(Run(to_port + "{Down}{Down}{Enter}{PgUp}"));
  EXPECT_TRUE(Shows("Ports Available:")) << Page();
  EXPECT_FALSE(Shows("Enter the page length")) << Page();
  // A page length typed anew holds for the run.
  EXPECT_FALSE(
      Run(to_port + "{Down}{Down}{Down}{Enter}{Enter}{PgUp}{BS}{BS}5{Enter}{Enter}{Enter}"));
  EXPECT_EQ(OutputLines().size(), 5u) << Output();
}

TEST_F(PrintRunTest, EscWhilePrintingStopsAfterTheCurrentClient) {
  Store(kClients);
  Mark("MASTER", {"Adams, Ann", "Brown, Bob", "Cole, Cy"});
  EXPECT_FALSE(Run(Print(true) + "{Enter}{Space}{Enter}" + ToDiskFile("66") + "{Esc}"));
  EXPECT_TRUE(OnBatchMenu()) << Page();
  EXPECT_EQ(Output().find("Cole"), std::string::npos) << Output();
  EXPECT_FALSE(WorkFileLeft());
}

// On the screen an [Esc] while printing still ends the page: what was
// printed stays on the screen with its MORE prompt until a key is pressed.
TEST_F(PrintRunTest, EscOnTheScreenShowsThePrintedTextBeforeItIsCleared) {
  Store(kClients);
  Mark("MASTER", {"Adams, Ann", "Brown, Bob", "Cole, Cy"});
  // List print, City; the screen port, the first document; [Esc] while the
  // first client prints.
  const std::string keys =
      Print(false) + "{Enter}{Down}{Down}{Space}{Enter}{Down}{Down}{Enter}{Enter}{Enter}{Esc}";
  EXPECT_FALSE(Run(keys));
  EXPECT_TRUE(Shows("MORE:  Press any key")) << Page();
  EXPECT_TRUE(Shows("Bob Brown")) << Page();
  EXPECT_FALSE(Shows("Cy Cole")) << Page();
  // A key then clears it and the batch menu comes back.
  EXPECT_FALSE(Run(keys + "{wait 10}{Enter}"));
  EXPECT_TRUE(OnBatchMenu()) << Page();
}

TEST_F(PrintRunTest, AWorkFileThatCannotBeCreatedIsNamed) {
  Store(kClients);
  Mark("MASTER", {"Adams, Ann"});
  std::filesystem::create_directory(home_.Path("SORT.$$$"));
  EXPECT_FALSE(Run(Print(false) + "{Enter}{Space}{Enter}" + ToDiskFile("66")));
  EXPECT_TRUE(Shows("SORT.$$$")) << Page();
  EXPECT_FALSE(std::filesystem::exists(home_.Path("OUTPUT.FIL")));
}

// A merge print's letters merged on other threads in chunks are the bytes
// the run merges one by one: with headings and kept paragraphs (the
// shipped birthday letter), short pages, notes (merged on the run's own
// thread), policies of a screen system, and an [Esc] that stops the job.
TEST_F(PrintRunTest, LettersMergedOnThreadsAreTheLettersMergedOneByOne) {
  AddDocument("Tests", "Notes", "NOTELIST.MRG", "\xAEName\xAF:\r\n\xAENotes\xAF");
  AddDocument("Tests", "Policy test", "TS0001AA.MRG", "\xAEName\xAF/\xAEPolicy Number\xAF");
  std::vector<TestClient> clients;
  const std::vector<std::string> cities = {"Waco", "Boston", "Albany", "Dover", "Reno"};
  for (int i = 0; i < 23; ++i) {
    TestClient client{"Client " + std::to_string(100 + i * 37 % 23), {{22, cities[i % 5]}}, {}};
    if (i % 4 == 0) client.notes = {"Note of " + client.name, "second line\xFF"};
    clients.push_back(client);
  }
  const std::vector<int> numbers = Store(clients);
  std::vector<std::string> names;
  for (const TestClient& client : clients) names.push_back(client.name.substr(7) + ", Client");
  for (size_t i = 0; i < numbers.size(); i += 3) {
    AddPolicies(numbers[i], {"P-" + std::to_string(i), "P-" + std::to_string(i + 50)});
  }
  const std::string policy_numbers = "{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}";
  struct Case {
    const char* what;
    std::string keys;
    std::string printed;  // found in the output
    bool policies = false;
  };
  const std::vector<Case> cases = {
      {"test letter, city", "{Enter}{Down}{Down}{Space}{Enter}" + ToDiskFile("66"),
       "Client 122||"},
      {"pages of 4 lines", "{Enter}{Space}{Enter}" + ToDiskFile("4"), "Client 100|"},
      {"birthday letter",
       "{Enter}{Space}{Enter}{Down}{Down}{Down}{Enter}{Enter}{Down}{Enter}{Enter}", "Client 117"},
      {"notes", "{Enter}{Space}{Enter}{Down}{Down}{Down}{Enter}{Enter}{Enter}{Down}{Enter}",
       "Note of Client 104"},
      {"policies",
       "{Down}{Enter}{Space}" + policy_numbers + "{Space}{Enter}" +
           "{Down}{Down}{Down}{Enter}{Enter}{Enter}{Down}{Down}{Enter}",
       "/P-56", true},
      {"[Esc]", "{Enter}{Space}{Enter}" + ToDiskFile("66") + "{Esc}", ""},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    Mark("MASTER", names);
    if (test.policies) Mark("POLICY", {"P-0", "P-6", "P-56", "P-12"});
    const PrintRunResult alone = PrintWith(true, test.keys, 0, 2);
    const bool written = std::filesystem::exists(home_.Path("OUTPUT.FIL"));
    const std::string expected = Output();
    Mark("MASTER", names);
    if (test.policies) Mark("POLICY", {"P-0", "P-6", "P-56", "P-12"});
    const PrintRunResult threaded = PrintWith(true, test.keys, 3, 2);
    EXPECT_TRUE(alone.printed);
    EXPECT_EQ(threaded.aborted, alone.aborted);
    EXPECT_EQ(std::filesystem::exists(home_.Path("OUTPUT.FIL")), written);
    if (alone.aborted) continue;
    EXPECT_EQ(threaded.items, alone.items);
    EXPECT_NE(expected.find(test.printed), std::string::npos) << expected;
    EXPECT_EQ(Output(), expected);
    EXPECT_FALSE(WorkFileLeft());
  }
}

}  // namespace
}  // namespace clientdb
