// The real terminal: the one on standard input and output, driven through
// ncursesw.
//
// - The 80 x 25 page is drawn at the top left; a smaller terminal shows only
//   "Enlarge the terminal to 80 x 25" until it is large enough. A window-size
//   change redraws everything.
// - Characters are code page 437 bytes shown as their Unicode glyphs (bytes
//   0 and 255 as blanks); the locale's character type is switched to UTF-8
//   when it is not already (LC_CTYPE only: numbers and dates are untouched).
// - Colours: 16 foreground colours where the terminal has 16 or more colours;
//   then blink (attribute bit 7) shows as a bright background when enough
//   colour pairs exist, else it is ignored. On an 8-colour terminal bright
//   foregrounds are bold. Monochrome (display = mono, NO_COLOR set with
//   display = auto, or a terminal without colours) reports 0 colours and shows
//   attributes as a monochrome adapter does: 70h reverse, foreground 1
//   underlined, 00h invisible, intensity bold.
// - Cursor: hidden, or shown as an underline (overwrite) or a block (insert);
//   with the terminal's cursor-style capability (Ss) the shape is set
//   directly, otherwise the "very visible" cursor stands for the block.
// - Keys: raw mode, no flow control, so Ctrl-C, Ctrl-S, Ctrl-Q and every
//   other Ctrl-letter arrive as keys. The bytes are decoded by KeyDecoder
//   from its built-in sequences and the terminal's terminfo key strings.
//   [Esc] alone counts after 50 ms (the ESCDELAY environment variable, in
//   milliseconds, changes this as in other curses programs).
// - SIGTERM, SIGHUP and SIGINT, and a terminal that has gone away, make
//   ReadKey return Alt-F10 from then on (see terminal_guard.h).
#ifndef CLIENTDB_PLATFORM_TERMINAL_NCURSES_H_
#define CLIENTDB_PLATFORM_TERMINAL_NCURSES_H_

#include <memory>
#include <string>

#include "platform/host_settings.h"
#include "platform/terminal.h"

namespace clientdb {

// Takes over the terminal. Returns nullptr and a one-line error (for the
// caller to print) when standard input or output is not a terminal, TERM is
// unset or unknown to terminfo, or the terminal cannot place the cursor.
// Destroying the terminal restores it.
std::unique_ptr<Terminal> OpenTerminal(DisplayMode display, std::string* error);
// The checks OpenTerminal starts with, without taking the screen: standard
// input and output are a terminal and TERM names one that terminfo knows.
// False with the reason in error otherwise.
bool TerminalUsable(std::string* error);

}  // namespace clientdb

#endif  // CLIENTDB_PLATFORM_TERMINAL_NCURSES_H_
