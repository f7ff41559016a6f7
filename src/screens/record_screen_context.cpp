/*
 * Helpers through which a run of the record screen shows messages, asks questions and redraws
 * fields, using the run's own terminal, colours and tables.
 */
#include "screens/record_screen_context.h"

#include "platform/keys.h"
#include "screens/screen_painter.h"
#include "ui/message_numbers.h"

namespace clientdb {

void RecordScreen::Message(int number) const {
  int column = 0;
  int row = 0;
  int key = 0;
  services.messages.ShowMessage(ui(), colors(), number, kMsgTypeBox, column, row, key);
}

bool RecordScreen::Ask(int number) const {
  int column = 0;
  int row = 0;
  int key = 0;
  services.messages.ShowMessage(ui(), colors(), number, kMsgTypeQuestion, column, row, key);
  // Any key other than [Enter] counts as a no.
  return key == keys::kEnter;
}

void RecordScreen::Redraw(int screen, int field) const {
  DrawField(ui(), screen, field, tables(), colors(), year());
}

}  // namespace clientdb
