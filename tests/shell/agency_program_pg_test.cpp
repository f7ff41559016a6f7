// The whole program on a headless terminal over a storage drive D: in
// PostgreSQL, made by copy-drive from a sample home: what the screens store
// is read back by queries of the tables, apart from the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "agency_program.h"
#include "dos/text.h"
#include "store/key_list.h"
#include "store/notes_file.h"
#include "support/pg_test_database.h"
#include "support/temp_directory.h"

namespace clientdb {
namespace {

namespace fs = std::filesystem;

constexpr int kSampleClients = 12;

class AgencyProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CLIENTDB_REQUIRE_PG(db_);
    MakeInstallation(sample_.path(), false);
    ASSERT_EQ(RunInstallTool("sample-data " + Quoted(sample_.path()) + " " +
                             std::to_string(kSampleClients)),
              0);
    ASSERT_EQ(RunInstallTool("copy-drive " + Quoted(sample_.path()) + " " + Quoted(db_.conninfo())),
              0);
    MakeInstallation(ann_home_.path());
    MakeInstallation(bob_home_.path());
    sql_ = db_.Connect();
  }

  // The clients' names in key order, as the tables hold them.
  std::vector<std::string> Names() {
    SqlResult rows = sql_->Execute(
        "SELECT rtrim(clientdb.cp437_text(key_text)) FROM clientdb.entries "
        "JOIN clientdb.data_files USING (file_id) WHERE base_name = 'MASTER' ORDER BY sort_key");
    EXPECT_TRUE(rows.ok()) << rows.error().message;
    std::vector<std::string> names;
    for (int r = 0; r < rows.rows(); ++r) names.emplace_back(rows.Bytes(r, 0));
    return names;
  }
  // The note lines stored that hold text.
  int64_t NotesHolding(const std::string& text) {
    SqlResult rows = sql_->Execute(
        "SELECT count(*) FROM clientdb.notes WHERE position(convert_to($1, 'UTF8') IN data) > 0",
        {SqlParam::Text(text)});
    EXPECT_TRUE(rows.ok()) << rows.error().message;
    return rows.Int(0, 0);
  }
  // The names an agent has marked.
  std::vector<std::string> MarkedBy(const std::string& agent) {
    SqlResult rows = sql_->Execute(
        "SELECT rtrim(clientdb.cp437_text(e.key_text)) FROM clientdb.marks m "
        "JOIN clientdb.entries e USING (file_id, record_number) "
        "JOIN clientdb.data_files f USING (file_id) "
        "WHERE f.base_name = 'MASTER' AND m.agent = $1 ORDER BY e.sort_key",
        {SqlParam::Text(agent)});
    EXPECT_TRUE(rows.ok()) << rows.error().message;
    std::vector<std::string> names;
    for (int r = 0; r < rows.rows(); ++r) names.emplace_back(rows.Bytes(r, 0));
    return names;
  }
  // check-data of the database drive finds nothing.
  void ExpectSoundDrive() { EXPECT_EQ(RunInstallTool("check-data " + Quoted(db_.conninfo())), 0); }

  testing::PgTestDatabase db_;
  TempDirectory sample_;
  TempDirectory ann_home_;
  TempDirectory bob_home_;
  std::unique_ptr<SqlConnection> sql_;
};

// Ann opens the first client; while she types, other agents' programs run
// the scripts of others[0], others[1], ... at each {call} of hers (one
// script per call, run to its end; an empty one only takes her screen).
// screens[i] is her screen at call i.
class SaveConflictTest : public AgencyProgramTest {
 protected:
  void SetUp() override {
    AgencyProgramTest::SetUp();
    MakeInstallation(carl_home_.path());
  }
  void RunAnn(const std::string& keys, const std::vector<std::string>& others) {
    Program ann(ann_home_.path(), db_.conninfo(), "ann");
    Program bob(bob_home_.path(), db_.conninfo(), "bob");
    Program carl(carl_home_.path(), db_.conninfo(), "carl");
    size_t call = 0;
    ann.h.terminal.SetCallback([&] {
      screens.push_back(ann.h.Screen());
      if (call < others.size() && !others[call].empty()) {
        // Bob first, then Carl, then Bob again.
        (call % 2 == 0 ? bob : carl).Run(others[call]);
      }
      ++call;
    });
    EXPECT_FALSE(ann.Run(keys));
    last_screen = ann.h.Screen();
  }
  static std::string Question(const std::string& name) {
    return name + " was changed by another agent since you opened it.";
  }

  TempDirectory carl_home_;
  std::vector<std::string> screens;
  std::string last_screen;
};

constexpr char kAnnNote[] = "{F7}Ann was here.{Esc}{Enter}";
constexpr char kStore[] = "{PgDn}{PgDn}";
constexpr char kBobNotes[] = "{Enter}{F7}Bob was here.{Esc}{Enter}{PgDn}{PgDn}";
constexpr char kCarlNotes[] = "{Enter}{F7}Carl was here.{Esc}{Enter}{PgDn}{PgDn}";

TEST_F(AgencyProgramTest, TheProgramListsOpensSavesAddsRenamesAndDeletesOnTheDatabase) {
  const std::vector<std::string> names = Names();
  ASSERT_EQ(names.size(), static_cast<size_t>(kSampleClients));
  Program ann(ann_home_.path(), db_.conninfo(), "ann");

  // The list shows the clients of the tables; the first opens and a note
  // typed on it is stored with the client.
  EXPECT_FALSE(ann.Run(""));
  EXPECT_EQ(ann.ListItem(9), names[0]) << ann.h.Screen();
  EXPECT_EQ(ann.ListItem(10), names[1]) << ann.h.Screen();
  EXPECT_FALSE(ann.Run("{Enter}{F7}Call back in May.{Esc}{Enter}{PgDn}{PgDn}"));
  EXPECT_EQ(NotesHolding("Call back in May."), 1);
  // No files of the drive are written in its directory, and no lock.
  EXPECT_FALSE(fs::exists(DatabaseDriveDirectory(ann_home_.path(), kDriveD) + "/MASTER.KEY"));

  // A new client.
  EXPECT_FALSE(ann.Run("{F2}" + std::string(kCreateJohnDoe)));
  std::vector<std::string> now = Names();
  EXPECT_NE(std::find(now.begin(), now.end(), "Doe, John"), now.end());
  EXPECT_EQ(now.size(), names.size() + 1);

  // Renamed: the entry moves, the record stays.
  const auto at = std::find(now.begin(), now.end(), "Doe, John") - now.begin();
  std::string to_doe;
  for (int i = 0; i < at; ++i) to_doe += "{Down}";
  EXPECT_FALSE(ann.Run(to_doe + "{Enter}{Esc}Pat Zorn{PgDn}{PgDn}{PgUp}"));
  now = Names();
  EXPECT_EQ(std::find(now.begin(), now.end(), "Doe, John"), now.end()) << ann.h.Screen();
  EXPECT_NE(std::find(now.begin(), now.end(), "Zorn, Pat"), now.end()) << ann.h.Screen();

  // Deleted after the question: the first client and its notes go.
  EXPECT_FALSE(ann.Run("{F3}{F3}"));
  now = Names();
  EXPECT_EQ(now.size(), names.size()) << ann.h.Screen();
  EXPECT_EQ(std::find(now.begin(), now.end(), names[0]), now.end());
  EXPECT_EQ(now.size(), names.size());
  EXPECT_EQ(NotesHolding("Call back in May."), 0);
  ExpectSoundDrive();
}

// A list print sorted on the city reads the records of the database drive:
// it prints exactly what the same run prints on the files the drive was
// copied from, every client marked so that the order tells.
TEST_F(AgencyProgramTest, AListPrintSortedOnTheCityPrintsWhatItsFilesPrint) {
  std::string keys;
  for (int i = 0; i < kSampleClients; ++i) keys += "{Space}{Down}";
  keys += "{F4}{Down}{Down}{Down}{Down}{Enter}";                       // list print
  keys += "{Enter}{Down}{Down}{Space}{Enter}";                         // client data, on the city
  keys += "{Down}{Down}{Down}{Enter}{BS}{BS}60{Enter}{Enter}{Enter}";  // the disk file
  auto output = [](const std::string& home) {
    std::ifstream in(fs::path(home) / "OUTPUT.FIL", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  Program files(sample_.path(), "", "ann");
  EXPECT_FALSE(files.Run(keys));
  const std::string printed = output(sample_.path());
  ASSERT_GT(printed.size(), 100u) << files.h.Screen();
  Program ann(ann_home_.path(), db_.conninfo(), "ann");
  EXPECT_FALSE(ann.Run(keys));
  // The disk file goes where the storage drive's other files go: for a
  // drive in a database, its directory in the home.
  EXPECT_EQ(output(DatabaseDriveDirectory(ann_home_.path(), kDriveD)), printed) << ann.h.Screen();
}

TEST_F(AgencyProgramTest, ASearchMarksClientsForItsAgentOnly) {
  const std::vector<std::string> names = Names();
  Program ann(ann_home_.path(), db_.conninfo(), "ann");
  Program bob(bob_home_.path(), db_.conninfo(), "bob");
  EXPECT_FALSE(bob.Run("{Down}{Enter}{F7}Zebrafish tank.{Esc}{Enter}{PgDn}{PgDn}"));
  ASSERT_EQ(NotesHolding("Zebrafish tank."), 1);
  // [F5], client data, the key-word search: the note's word marks its client.
  EXPECT_FALSE(ann.Run("{F5}{Enter}{End}{Up}{Space}{Enter}ZEBRAFISH{Enter}{wait 100}"));
  EXPECT_TRUE(ann.Shows("Matching client files: 1 out of " + std::to_string(names.size()) + "."))
      << ann.h.Screen();
  EXPECT_EQ(MarkedBy("ann"), std::vector<std::string>{names[1]});
  EXPECT_TRUE(MarkedBy("bob").empty());
}

TEST_F(AgencyProgramTest, TwoAgentsSaveDifferentClientsAtOnceAndSeeEachOthersNewClients) {
  Program ann(ann_home_.path(), db_.conninfo(), "ann");
  Program bob(bob_home_.path(), db_.conninfo(), "bob");
  bool ann_ran = true;
  bool bob_ran = true;
  std::thread first(
      [&] { ann_ran = ann.Run("{wait 10}{Enter}{F7}Ann was here.{Esc}{Enter}{PgDn}{PgDn}"); });
  std::thread second(
      [&] { bob_ran = bob.Run("{Down}{Enter}{F7}Bob was here.{Esc}{Enter}{PgDn}{PgDn}"); });
  first.join();
  second.join();
  EXPECT_FALSE(ann_ran);
  EXPECT_FALSE(bob_ran);
  EXPECT_EQ(NotesHolding("Ann was here."), 1) << ann.h.Screen();
  EXPECT_EQ(NotesHolding("Bob was here."), 1) << bob.h.Screen();

  // A client bob creates shows in ann's list, which she had open before.
  EXPECT_FALSE(bob.Run("{F2}" + std::string(kCreateJohnDoe)));
  const std::vector<std::string> names = Names();
  const auto at = std::find(names.begin(), names.end(), "Doe, John") - names.begin();
  ASSERT_LT(static_cast<size_t>(at), names.size());
  std::string to_doe;
  for (int i = 0; i < at; ++i) to_doe += "{Down}";
  EXPECT_FALSE(ann.Run(to_doe));
  EXPECT_TRUE(ann.Shows("Doe, John")) << ann.h.Screen();
  ExpectSoundDrive();
}

// [Enter] on the question stores Ann's record and notes over Bob's.
TEST_F(SaveConflictTest, EnterStoresThisAgentsClientOverTheOtherAgentsChange) {
  const std::vector<std::string> names = Names();
  RunAnn(std::string("{Enter}{call}") + kAnnNote + kStore + "{call}{Enter}", {kBobNotes, ""});
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_NE(screens[1].find(Question(names[0])), std::string::npos) << screens[1];
  EXPECT_EQ(NotesHolding("Ann was here."), 1) << last_screen;
  EXPECT_EQ(NotesHolding("Bob was here."), 0);
  EXPECT_EQ(Names(), names);
  ExpectSoundDrive();
}

// [Esc] goes back to the record showing Bob's version (here renamed); nothing
// of Ann's is stored, and her next save stores what she sees.
TEST_F(SaveConflictTest, EscShowsTheOtherAgentsVersionAndStoresNothing) {
  const std::vector<std::string> names = Names();
  RunAnn(std::string("{Enter}{call}") + kAnnNote + kStore + "{call}{Esc}{call}",
         {"{Enter}{Esc}Pat Zorn{PgDn}{PgDn}", "", ""});
  ASSERT_EQ(screens.size(), 3u);
  EXPECT_NE(screens[1].find(Question("Zorn, Pat")), std::string::npos) << screens[1];
  EXPECT_NE(screens[2].find("Pat Zorn"), std::string::npos) << screens[2];
  EXPECT_EQ(NotesHolding("Ann was here."), 0);
  std::vector<std::string> now = Names();
  EXPECT_NE(std::find(now.begin(), now.end(), "Zorn, Pat"), now.end());
  EXPECT_EQ(std::find(now.begin(), now.end(), names[0]), now.end());
  ExpectSoundDrive();
}

// Carl saves while Ann's question is up: her [Enter] is refused again and
// she is asked again; her second [Enter] stores hers over both.
TEST_F(SaveConflictTest, AThirdAgentsChangeDuringTheQuestionIsAskedAboutAgain) {
  const std::vector<std::string> names = Names();
  RunAnn(std::string("{Enter}{call}") + kAnnNote + kStore + "{call}{Enter}{call}{Enter}",
         {kBobNotes, kCarlNotes, ""});
  ASSERT_EQ(screens.size(), 3u);
  EXPECT_NE(screens[1].find(Question(names[0])), std::string::npos) << screens[1];
  EXPECT_NE(screens[2].find(Question(names[0])), std::string::npos) << screens[2];
  EXPECT_EQ(NotesHolding("Carl was here."), 0) << last_screen;
  EXPECT_EQ(NotesHolding("Bob was here."), 0);
  EXPECT_EQ(NotesHolding("Ann was here."), 1);
  ExpectSoundDrive();
}

// Bob deletes the client Ann has open: her save names it and stores nothing;
// what she typed stays, and her next save adds it as a new client.
TEST_F(SaveConflictTest, AClientDeletedMeanwhileIsNamedAndStoredAsNewOnTheNextSave) {
  const std::vector<std::string> names = Names();
  RunAnn(std::string("{Enter}{call}") + kAnnNote + kStore + "{call}{Enter}{call}" + kStore,
         {"{F3}{F3}", "", ""});
  ASSERT_EQ(screens.size(), 3u);
  EXPECT_NE(screens[1].find(names[0] + " was deleted by another agent since you opened it."),
            std::string::npos)
      << screens[1];
  std::vector<std::string> now = Names();
  EXPECT_EQ(now, names) << last_screen;
  EXPECT_EQ(NotesHolding("Ann was here."), 1);
  ExpectSoundDrive();
}

// The same for a screen-system record: Bob stores Ann's client's first
// policy while she has it open; her save asks, naming the policy as the
// record list shows it, and [Enter] stores hers.
TEST_F(SaveConflictTest, APolicyChangedByAnotherAgentIsAskedAbout) {
  auto changes = [&] {
    SqlResult rows = sql_->Execute(
        "SELECT r.change_count FROM clientdb.records r JOIN clientdb.entries e "
        "USING (file_id, record_number) JOIN clientdb.data_files f USING (file_id) "
        "WHERE f.base_name = 'POLICY' AND e.key_text = $1",
        {SqlParam::Bytes(ClientRecordKey(1, "L1729366"))});
    EXPECT_TRUE(rows.ok() && rows.rows() == 1) << rows.error().message;
    return rows.rows() == 1 ? rows.Int(0, 0) : -1;
  };
  const int64_t before = changes();
  const std::string to_policy = "{Enter}{PgDn}{PgDn}{Enter}{Enter}";
  RunAnn(to_policy + "{call}" + kStore + "{call}{Enter}{call}", {to_policy + kStore, "", ""});
  ASSERT_EQ(screens.size(), 3u);
  EXPECT_NE(screens[1].find(Question("L1729366")), std::string::npos) << screens[1];
  EXPECT_NE(screens[2].find("POLICY FILE SELECTION"), std::string::npos) << screens[2];
  EXPECT_EQ(changes(), before + 2);  // bob's save, then ann's over it
  ExpectSoundDrive();
}

// A server of the test's own, to be stopped and started under a running
// program: the sample's clients copied in, the connection string given to
// the program with a password (which the server does not ask for) that must
// never be shown.
class ServerGoneTest : public ::testing::Test {
 protected:
  static constexpr char kPassword[] = "Sesame-4711";

  void SetUp() override {
    if (const char* given = std::getenv("CLIENTDB_TEST_PG"); given != nullptr && *given) {
      GTEST_SKIP() << "needs a server of its own to stop (CLIENTDB_TEST_PG names another)";
    }
    ASSERT_EQ(Server("start"), 0);
    std::ifstream in(fs::path(server_.path()) / "conninfo");
    if (!std::getline(in, conninfo_) || conninfo_.empty()) {
      std::ifstream why(fs::path(server_.path()) / "unavailable");
      std::string reason;
      std::getline(why, reason);
      if (testing::RunningInCi()) FAIL() << reason;
      GTEST_SKIP() << reason;
    }
    MakeInstallation(sample_.path(), false);
    ASSERT_EQ(RunInstallTool("sample-data " + Quoted(sample_.path()) + " 3"), 0);
    ASSERT_EQ(RunInstallTool("copy-drive " + Quoted(sample_.path()) + " " + Quoted(conninfo_)), 0);
    MakeInstallation(home_.path());
  }
  void TearDown() override {
    if (!conninfo_.empty()) (void)Server("stop");
  }
  int Server(const std::string& action) {
    const std::string command = "bash " + Quoted(std::string(CLIENTDB_SOURCE_DIR)) +
                                "/tools/pg_test_server.sh " + action + " " +
                                Quoted(server_.path()) + " >/dev/null 2>&1";
    return std::system(command.c_str());
  }
  int64_t NotesHolding(const std::string& text) {
    SqlError error;
    std::unique_ptr<SqlConnection> sql = ConnectSql(conninfo_, error);
    if (sql == nullptr) {
      ADD_FAILURE() << error.message;
      return -1;
    }
    SqlResult rows = sql->Execute(
        "SELECT count(*) FROM clientdb.notes WHERE position(convert_to($1, 'UTF8') IN data) > 0",
        {SqlParam::Text(text)});
    EXPECT_TRUE(rows.ok()) << rows.error().message;
    return rows.Int(0, 0);
  }
  std::string ProgramConninfo() const { return conninfo_ + " password=" + kPassword; }

  TempDirectory server_;
  TempDirectory sample_;
  TempDirectory home_;
  std::string conninfo_;
};

// The server stops while a client is on screen: the save is refused with a
// box that names the drive and what failed, nothing of it is stored, and
// once the server is back the same program stores what was typed.
TEST_F(ServerGoneTest, ASaveWhileTheServerIsDownKeepsWhatWasTypedForTheNextSave) {
  Program ann(home_.path(), ProgramConninfo(), "ann");
  std::vector<std::string> screens;
  int64_t stored_while_down = -1;
  int call = 0;
  ann.h.terminal.SetCallback([&] {
    screens.push_back(ann.h.Screen());
    if (call == 0) {
      EXPECT_EQ(Server("pause"), 0);
    } else if (call == 1) {
      EXPECT_EQ(Server("resume"), 0);
      stored_while_down = NotesHolding("Ann was here.");
    }
    ++call;
  });
  EXPECT_FALSE(
      ann.Run(std::string("{Enter}") + kAnnNote + "{call}" + kStore + "{call}{Enter}" + kStore));
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_NE(screens[1].find("The record could not be stored on drive D:, a database:"),
            std::string::npos)
      << screens[1];
  EXPECT_EQ(stored_while_down, 0);
  EXPECT_EQ(NotesHolding("Ann was here."), 1) << ann.h.Screen();
  for (const std::string& screen : screens) EXPECT_EQ(screen.find(kPassword), std::string::npos);
}

// The server stops while the list is on screen (the list keeps looking for
// other agents' changes): the list stays, opening a client names the server
// (and is no damage of the files), and once the server is back the same key
// opens it.
TEST_F(ServerGoneTest, TheListOutlivesTheServerAndOpensTheClientOnceItIsBack) {
  Program ann(home_.path(), ProgramConninfo(), "ann");
  std::vector<std::string> screens;
  ann.h.terminal.SetCallback([&] {
    screens.push_back(ann.h.Screen());
    if (screens.size() == 1) {
      EXPECT_EQ(Server("pause"), 0);
    } else if (screens.size() == 3) {
      EXPECT_EQ(Server("resume"), 0);
    }
  });
  EXPECT_FALSE(ann.Run("{call}{wait 2000}{call}{Enter}{call}{Enter}{Enter}{call}"));
  ASSERT_EQ(screens.size(), 4u);
  EXPECT_EQ(screens[1], screens[0]);  // the list as it was
  EXPECT_NE(screens[2].find("Drive D: is a database, and its server cannot be reached:"),
            std::string::npos)
      << screens[2];
  EXPECT_NE(screens[3].find("Page 1 of 2"), std::string::npos) << screens[3];
}

// The program started while the server is down names the server's answer,
// then offers the retry of a drive that is not ready: once the server is
// back, the retry opens the clients.
TEST_F(ServerGoneTest, AProgramStartedWithoutTheServerSaysSoAndRetriesOnceItIsBack) {
  ASSERT_EQ(Server("pause"), 0);
  Program ann(home_.path(), ProgramConninfo(), "ann");
  std::vector<std::string> screens;
  ann.h.terminal.SetCallback([&] {
    screens.push_back(ann.h.Screen());
    if (screens.size() == 2) {
      EXPECT_EQ(Server("resume"), 0);
    }
  });
  EXPECT_FALSE(ann.Run("{call}{Enter}{call}{Enter}"));
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_NE(screens[0].find("Drive D: is a database, and its server cannot be reached:"),
            std::string::npos)
      << screens[0];
  EXPECT_NE(screens[1].find("Press the [Enter] key to continue (retry)."), std::string::npos)
      << screens[1];
  EXPECT_FALSE(ann.ListItem(9).empty()) << ann.h.Screen();
  for (const std::string& screen : screens) EXPECT_EQ(screen.find(kPassword), std::string::npos);
}

// The list on ann's screen while bob's program adds, renames and deletes
// clients: it shows each change without a key from ann, its highlight on
// the same client, or on the next one when bob deleted hers.
TEST_F(AgencyProgramTest, TheListShowsAnotherAgentsChangesWhileItIsOnTheScreen) {
  const std::vector<std::string> names = Names();
  Program ann(ann_home_.path(), db_.conninfo(), "ann");
  Program bob(bob_home_.path(), db_.conninfo(), "bob");
  auto listed = [&] {
    std::vector<std::string> rows;
    for (int row = 9; row < 9 + 12; ++row) rows.push_back(ann.ListItem(row));
    return rows;
  };
  auto highlighted = [&] {
    std::string text = ann.shell->client_list.position_text;
    text.erase(text.find_last_not_of(std::string(" \0", 2)) + 1);
    return text;
  };
  auto upper = [](std::string text) {
    UpperCase(text);
    return text;
  };
  // Keys for bob's list that reach the client named.
  auto to = [&](const std::string& name) {
    const std::vector<std::string> now = Names();
    std::string keys;
    for (auto at = std::find(now.begin(), now.end(), name); at != now.begin(); --at) {
      keys += "{Down}";
    }
    return keys;
  };
  struct Step {
    std::string what;
    std::function<void()> change;            // bob's program, run while ann waits
    std::string shown;                       // a name ann's list then shows ("" none)
    std::string gone;                        // a name it no longer shows
    std::function<std::string()> highlight;  // the client highlighted then
  };
  std::string after_hers;  // the client after ann's in key order
  const std::vector<Step> steps = {
      {"bob adds a client", [&] { bob.Run("{F2}" + std::string(kCreateJohnDoe)); }, "Doe, John", "",
       [&] { return names[2]; }},
      {"bob renames the first client",
       [&] { bob.Run(to(names[0]) + "{Enter}{Esc}Pat Aaron{PgDn}{PgDn}{PgUp}"); }, "Aaron, Pat",
       names[0], [&] { return names[2]; }},
      {"bob deletes ann's client",
       [&] {
         const std::vector<std::string> now = Names();
         after_hers = *(std::find(now.begin(), now.end(), names[2]) + 1);
         bob.Run(to(names[2]) + "{F3}{F3}");
       },
       "", names[2], [&] { return after_hers; }},
  };
  std::vector<std::string> failures;
  ann.RunScript([&] {
    ann.h.Keys("{Down}{Down}");
    for (const Step& step : steps) {
      ann.h.terminal.PushAction(step.change);
      // ann waits; the server's notification reaches her program in its own
      // time, so each wait of hers gives it a few real milliseconds.
      for (int i = 0; i < 50; ++i) {
        ann.h.terminal.PushAction(
            [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); });
        ann.h.Keys("{wait " + std::to_string(kKeyListPollMs) + "}");
      }
      ann.h.terminal.PushAction([&, step] {
        const std::vector<std::string> rows = listed();
        auto shows = [&](const std::string& name) {
          return std::find(rows.begin(), rows.end(), name) != rows.end();
        };
        if (!step.shown.empty() && !shows(step.shown))
          failures.push_back(step.what + ": not shown");
        if (!step.gone.empty() && shows(step.gone)) failures.push_back(step.what + ": still shown");
        if (highlighted() != upper(step.highlight())) {
          failures.push_back(step.what + ": highlight on " + highlighted());
        }
        if (!failures.empty()) failures.back() += "\n" + ann.h.Screen();
      });
    }
  });
  EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
  ExpectSoundDrive();
}

// A client added before the view of ann's list leaves its rows as they were
// (her highlight stays in its row), but the scroll line must now say that
// entries precede the view.
TEST_F(AgencyProgramTest, TheScrollLineFollowsAnotherAgentsChangeOutsideTheView) {
  const std::vector<std::string> names = Names();
  ASSERT_EQ(names.size(), 12u);  // a full view; bob's client makes it scroll
  Program ann(ann_home_.path(), db_.conninfo(), "ann");
  Program bob(bob_home_.path(), db_.conninfo(), "bob");
  std::string scroll_before;
  std::string scroll_after;
  std::string first_row;
  ann.RunScript([&] {
    ann.h.terminal.PushAction([&] { scroll_before = ann.h.RowBytes(22).substr(22, 14); });
    ann.h.terminal.PushAction(
        [&] { bob.Run("{F2}Al Aaa{PgDn}{Enter}45{PgDn}{Enter}CA{PgDn}{PgDn}"); });
    for (int i = 0; i < 50; ++i) {
      ann.h.terminal.PushAction([] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); });
      ann.h.Keys("{wait " + std::to_string(kKeyListPollMs) + "}");
    }
    ann.h.terminal.PushAction([&] {
      scroll_after = ann.h.RowBytes(22).substr(22, 14);
      first_row = ann.ListItem(9);
    });
  });
  EXPECT_EQ(scroll_before, std::string(14, ' '));
  EXPECT_EQ(first_row, names[0]) << ann.h.Screen();
  EXPECT_EQ(scroll_after, "Scroll     [\x18]") << ann.h.Screen();
  ExpectSoundDrive();
}

// Another agent stores the same new name between this agent's last key on
// the record and the key that stores it: the server refuses the second
// entry, and this agent gets the same-name question, not a write failure;
// [Esc] keeps what was typed, and the name is stored once.
TEST_F(AgencyProgramTest, ANameAnotherAgentStoredMeanwhileGetsTheSameNameQuestion) {
  Program ann(ann_home_.path(), db_.conninfo(), "ann");
  Program bob(bob_home_.path(), db_.conninfo(), "bob");
  bool asked = false;
  bool kept = false;
  bob.RunScript([&] {
    bob.h.Keys("{F2}John Doe{PgDn}{Enter}45{PgDn}{Enter}CA{PgDn}");
    bob.h.terminal.PushAction([&] { ann.Run("{F2}" + std::string(kCreateJohnDoe)); });
    bob.h.Keys("{PgDn}");
    bob.h.terminal.PushAction([&] { asked = bob.Shows("Doe, John is already a client."); });
    bob.h.Keys("{Esc}{wait 100}");
    bob.h.terminal.PushAction([&] { kept = bob.Shows("Name: John Doe"); });
  });
  EXPECT_TRUE(asked) << bob.h.Screen();
  EXPECT_TRUE(kept) << bob.h.Screen();
  const std::vector<std::string> names = Names();
  EXPECT_EQ(std::count(names.begin(), names.end(), "Doe, John"), 1);
  EXPECT_EQ(names.size(), static_cast<size_t>(kSampleClients) + 1);
  ExpectSoundDrive();
}

}  // namespace
}  // namespace clientdb
