// What one run of the client record screen works with: the services it
// draws, edits and calls through, the settings of the run, and its state
// (the client's notes, whether they changed, the load request, the meaning
// of [F2] on the field being edited).
#ifndef CLIENTDB_SCREENS_RECORD_SCREEN_CONTEXT_H_
#define CLIENTDB_SCREENS_RECORD_SCREEN_CONTEXT_H_

#include <string>
#include <vector>

#include "screens/defaults_list.h"
#include "screens/field_editor.h"
#include "screens/record_screen_actions.h"
#include "screens/record_screen_setup.h"
#include "screens/screen_tables.h"
#include "ui/message_file.h"

namespace clientdb {

inline constexpr int kNotesCapacity = 30;

struct RecordScreenServices {
  RecordScreenServices(FieldEditContext& edit_in, ScreenTables& tables_in,
                       const DefaultsContext& defaults_in, const MessageFile& messages_in,
                       RecordScreenActions& actions_in, int& auto_help_in, int& dialer_state_in)
      : edit(edit_in),
        tables(tables_in),
        defaults(defaults_in),
        messages(messages_in),
        actions(actions_in),
        auto_help(auto_help_in),
        dialer_state(dialer_state_in) {}

  // Drawing, keys, colours, help file and current year. An empty proposal
  // hook gets the proposals of the record screens for the run.
  FieldEditContext& edit;
  ScreenTables& tables;
  const DefaultsContext& defaults;  // the saved defaults of the loaded systems ([F3], [F4])
  const MessageFile& messages;
  RecordScreenActions& actions;
  int& auto_help;     // the automatic-help setting; Alt-F1 changes it
  int& dialer_state;  // the dialer's state word, kept for the whole program run
};

struct RecordScreenSettings {
  std::string current_system = "MASTER";  // or the CLIENT.SUB system's name ("POLICY")
  int db_mode = 0;                        // 1: the master data on one screen
  int first_screen = kTwoScreenFirst;     // S1
  int last_screen = kTwoScreenSecond;     // S2
  int start_screen = 0;  // the screen the walk opens on (0: the first)
  bool entered_from_companion = false;    // allows [F8] Load
  bool upper_case_entry = false;
  int age_nearest = 0;  // the age proposal: 0 at the last birthday, else at the nearest
  bool show_insurer_name = false;
  bool last_update_shown = false;
  std::string last_update_text;  // "MM-DD-YY"
  std::string today_text;        // the first line of a letter, "December 22, 2026"
  // The values already differ from the stored record when the run starts
  // (a run again after a save that did not go through).
  bool changed_before = false;
};

// The state of one run, shared by the walk, the field rules and the keys.
struct RecordScreen {
  RecordScreen(RecordScreenServices& services_in, const RecordScreenSettings& settings_in,
               std::vector<std::string>& notes_in)
      : services(services_in),
        settings(settings_in),
        notes(notes_in),
        layout(RecordLayoutOf(settings_in.current_system, settings_in.db_mode)) {}

  Ui& ui() const { return services.edit.ui; }
  ScreenTables& tables() const { return services.tables; }
  const ColorTable& colors() const { return services.edit.colors; }
  int year() const { return services.edit.current_year; }
  // The value of field of screen.
  std::string& Value(int screen, int field) const {
    return services.tables.field_values[screen][field];
  }
  // Shows message number of the message file as a box waiting for [Enter].
  void Message(int number) const;
  // Asks the question of message number; true for [Enter].
  bool Ask(int number) const;
  // Redraws a field whose value the program changed.
  void Redraw(int screen, int field) const;

  RecordScreenServices& services;
  const RecordScreenSettings& settings;
  std::vector<std::string>& notes;  // the client's notes, at most kNotesCapacity lines
  RecordLayout layout;
  int notes_changed = 0;
  bool load_requested = false;
  int f2_mode = kF2None;
};

}  // namespace clientdb

#endif  // CLIENTDB_SCREENS_RECORD_SCREEN_CONTEXT_H_
