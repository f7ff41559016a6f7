// The drawing and key context that every screen procedure receives.
#ifndef CLIENTDB_UI_UI_H_
#define CLIENTDB_UI_UI_H_

#include <string>

#include "ui/keyboard.h"
#include "ui/screen_buffer.h"
#include "ui/video.h"

namespace clientdb {

// The one area a pop-up menu (mode >= 100) saves until a later call puts it back.
struct MenuSavedArea {
  bool saved = false;
  int row = 0;
  int col = 0;
  int width = 0;
  std::string cells;
};

struct Ui {
  Video& video;
  ScreenBuffer& sb;
  Keyboard& keyboard;
  MenuSavedArea menu_saved{};
};

}  // namespace clientdb

#endif  // CLIENTDB_UI_UI_H_
