// A fuzzed message file CLIENT.MSG: opened, every message read (up to the
// first 400 numbers and those around the count), and a few shown as the
// program shows them: a box, a question, a help panel and a window left open.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "ui/message_file.h"
#include "ui/window.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  clientdb::fuzz::TempHome home;
  home.Write("CLIENT.MSG", std::string_view(reinterpret_cast<const char*>(data), size));
  clientdb::fuzz::Rig rig(home.path());
  clientdb::MessageFile messages;
  if (messages.OpenMessageFile(rig.dos, "CLIENT") != 0) return 0;
  for (int number = -1; number <= 400; ++number) {
    messages.ReadMessage(number);
  }
  for (int number : {65535, 32767, 32768, 65536}) messages.ReadMessage(number);
  messages.SetPortDevices({"CONS:", "LPT1:", "LPT2:", "OUTPUT.FIL"});
  // Each box waits for a key: [Enter] answers it, [F1] closes the help panel.
  rig.terminal.PushKeys("{Enter}{Enter}{F1}{Enter}{Enter}{F1}");
  try {
    for (int number : {1, 2, clientdb::kMessagePortHelp}) {
      for (int type = 0; type <= 3; ++type) {
        int column = 0;
        int row = 0;
        int key = 0;
        messages.ShowMessage(rig.ui, rig.colors, number, type, column, row, key);
        if (type == 3) clientdb::WinClose(rig.ui);
      }
    }
  } catch (const clientdb::EmergencyExit&) {
  }
  return 0;
}
