/*
 * Runs PickRecord with scripted keys on a headless screen and checks its result, the chosen text
 * and the page it leaves behind. Pick queues the keys, opens the list on the named data file and
 * takes the text in picked_, which lasts from call to call within a test. When the queue runs dry,
 * EmergencyExit leaves the open box on the page, where PageShows and BoxRow can read it.
 */
#include "store/pick_record.h"

#include <gtest/gtest.h>

#include <string>

#include "store/client_list_fixture.h"
#include "ui/keyboard.h"

namespace clientdb {
namespace {

class PickRecordTest : public ClientListTest {
 protected:
  int Pick(std::string_view keys, std::string_view name = "AGENT") {
    h_.Keys(keys);
    return PickRecord(h_.ui, dos_, "", name, h_.keys, h_.colors, picked_);
  }
  // A row of 80 cells is three alphabets and two letters, so each row starts two letters after the
  // one above, and a row put back in the wrong place would differ.
  void FillScreen() {
    for (int i = 0; i < 25 * 80; ++i) {
      h_.video.PutCell(i, Cell{static_cast<uint8_t>('a' + i % 26), 0x17});
    }
  }
  bool PageShows(std::string_view text) const {
    for (int row = 1; row <= 25; ++row) {
      if (h_.Row(row).find(text) != std::string::npos) return true;
    }
    return false;
  }

  // A marker text, so that a call which chooses nothing can be seen to leave it alone.
  std::string picked_ = "unchanged";
};

TEST_F(PickRecordTest, NoKeyFileOrNoEntryShowsTheMessage) {
  // While the box waits, it shows the three lines; [Enter] closes it.
  h_.Keys("");
  EXPECT_THROW(PickRecord(h_.ui, dos_, "", "AGENT", h_.keys, h_.colors, picked_), EmergencyExit);
  EXPECT_TRUE(PageShows("No data files are available."));
  EXPECT_TRUE(PageShows("Press the [Enter] key to continue."));

  FillScreen();
  const CellPage before = h_.video.page();
  EXPECT_EQ(Pick("{Esc}{PgUp}{Enter}"), kPickNothing);  // only [Enter] closes the box
  EXPECT_EQ(h_.video.page(), before);
  EXPECT_EQ(picked_, "unchanged");
  EXPECT_FALSE(home_.Exists("AGENT.KEY"));  // looking creates nothing

  {
    DataFile empty;
    MakeDataFile(empty, "AGENT", {});
  }
  EXPECT_EQ(Pick("{Enter}"), kPickNothing);
  // Files of zero length, without even a header, get the same answer as a missing file or one with
  // no entries.
  home_.Write("EMPTY.KEY", "");
  home_.Write("EMPTY.DTA", "");
  EXPECT_EQ(Pick("{Enter}", "EMPTY"), kPickNothing);
  EXPECT_EQ(h_.terminal.keys_left(), 0u);
}

TEST_F(PickRecordTest, PicksTheHighlightedKeyTextAndRestoresTheScreen) {
  {
    DataFile agents;
    MakeDataFile(agents, "AGENT", {"  Doe, John", "Baker, Tom", "Adams, Joe"});
  }
  FillScreen();
  const CellPage before = h_.video.page();
  // [End] reaches Doe and, below, one [Down] reaches Baker, so the list runs Adams, Baker, Doe:
  // sorted, with Doe's leading blanks not counted.
  EXPECT_EQ(Pick("{End}{Enter}"), kPickChosen);
  EXPECT_EQ(picked_, "Doe, John");  // blanks removed at both ends
  EXPECT_EQ(h_.video.page(), before);

  EXPECT_EQ(Pick("{Down}{PgDn}"), kPickChosen);
  EXPECT_EQ(picked_, "Baker, Tom");

  picked_ = "unchanged";
  EXPECT_EQ(Pick("{Down}{PgUp}"), kPickCancelled);
  EXPECT_EQ(picked_, "unchanged");
  EXPECT_EQ(h_.video.page(), before);
}

TEST_F(PickRecordTest, TheListIsAPopupHeadedFilesAvailable) {
  {
    DataFile agents;
    MakeDataFile(agents, "AGENT", {"Adams, Joe", "Baker, Tom"});
  }
  h_.Keys("{Down}");
  EXPECT_THROW(PickRecord(h_.ui, dos_, "", "AGENT", h_.keys, h_.colors, picked_), EmergencyExit);
  EXPECT_EQ(BoxRow(7), Line("         Files Available:"));
  EXPECT_EQ(BoxRow(10), Line("Baker, Tom"));
  EXPECT_EQ(h_.Attr(10, 23), Attr(h_.colors, 14));
}

TEST_F(PickRecordTest, HelpPanelThenTheListGoesOn) {
  {
    DataFile agents;
    MakeDataFile(agents, "AGENT", {"Adams, Joe", "Baker, Tom", "Cole, Ida"});
  }
  h_.Keys("{Down}{F1}{Enter}");  // [Enter] does not close the panel
  EXPECT_THROW(PickRecord(h_.ui, dos_, "", "AGENT", h_.keys, h_.colors, picked_), EmergencyExit);
  EXPECT_TRUE(PageShows("MENU: Use the arrow keys to select an option."));
  EXPECT_TRUE(PageShows("Select an option from the database and press the [Enter] key to load."));
  EXPECT_TRUE(PageShows("Press the [PgUp] key to abort this menu."));
  EXPECT_TRUE(PageShows("Press the [PgDn] key to load."));

  FillScreen();
  const CellPage before = h_.video.page();
  // After the panel the list continues where it was.
  EXPECT_EQ(Pick("{Down}{F1}{F1}{Down}{F1}{F1}{Enter}"), kPickChosen);
  // Had a closed panel sent the list back to its top, the second [Down] would have ended on Baker.
  EXPECT_EQ(picked_, "Cole, Ida");
  EXPECT_EQ(h_.video.page(), before);
}

}  // namespace
}  // namespace clientdb
