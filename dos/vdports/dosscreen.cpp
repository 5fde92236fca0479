/*
 * Maps a DOS-style text screen and keyboard onto curses. The constructor takes the terminal and
 * prepares one colour pair for each of the sixteen DOS colours; TextColor later picks among them.
 * Written text is converted to the locale's encoding and becomes visible at the next ReadKey,
 * which refreshes the screen before it waits. The class keeps its own cursor position, from which
 * WriteLn finds the next row.
 */
#include "dos/vdports/dosscreen.h"

#include <langinfo.h>
#include <ncurses.h>

#include <cctype>

#include "platform/rtl/rtl.h"

namespace vd::dos {

bool DosKeyOf(int k, Key& key) {
    struct Ext {
        int curses;
        uint8_t code;
    };
    static const Ext ext[] = {
        {KEY_F(1), 59},  {KEY_F(2), 60}, {KEY_F(3), 61},  {KEY_F(4), 62}, {KEY_F(5), 63},
        {KEY_F(6), 64},  {KEY_F(7), 65}, {KEY_F(8), 66},  {KEY_F(9), 67}, {KEY_F(10), 68},
        {KEY_HOME, 71},  {KEY_UP, 72},   {KEY_PPAGE, 73}, {KEY_LEFT, 75}, {KEY_RIGHT, 77},
        {KEY_END, 79},   {KEY_DOWN, 80}, {KEY_NPAGE, 81}, {KEY_IC, 82},   {KEY_DC, 83},
        {KEY_ENTER, 13},
    };
    for (const Ext& e : ext) {
        if (k == e.curses) {
            // The keypad's Enter is in the table only for its curses code; it is reported as an
            // ordinary key 13, like the main one.
            key.extended = e.curses != KEY_ENTER;
            key.code = e.code;
            return true;
        }
    }
    if (k == KEY_BACKSPACE) {
        key = {false, 8};
        return true;
    }
    if (k == '\n') {
        key = {false, 13};
        return true;
    }
    // Curses numbers its special keys above 255, so what is left here is a plain byte.
    if (k >= 0 && k <= 255) {
        key = {false, uint8_t(k)};
        return true;
    }
    return false;
}

std::string ForTerminal(std::string_view cp866) {
    std::string cs = ::nl_langinfo(CODESET);
    for (char& c : cs) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (cs == "CP866" || cs == "IBM866") return std::string(cp866);
    if (cs == "CP1251" || cs == "WINDOWS-1251") return rtl::Cp866ToCp1251(cp866);
    return rtl::Cp866ToUtf8(cp866);  // UTF-8, and the plain C locale
}

TerminalColour TerminalColourOf(uint8_t dosColour, int terminalColours) {
    // DOS numbers blue 1 and red 4 the other way round from the terminal.
    static const short base[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
    const short b = base[dosColour & 7];
    const bool bright = dosColour & 8;
    if (!bright) return {b, false};
    // Light red, 12, has base red, 1 in curses, and becomes 9 here; with eight colours it is 1
    // with bold.
    if (terminalColours >= 16) return {short(b + 8), false};
    return {b, true};
}

DosScreen::DosScreen() {
    ::initscr();
    ::cbreak();
    ::noecho();
    ::keypad(stdscr, TRUE);
    ::set_escdelay(25);
    ::curs_set(0);
    if (::has_colors()) {
        ::start_color();
        // COLORS is set by start_color, so it is read only after that call.
        colours_ = COLORS;
        for (int c = 0; c < 16; ++c) {
            // Pair 0 is reserved by curses, hence DOS colour c uses pair c + 1.
            TerminalColour t = TerminalColourOf(uint8_t(c), colours_);
            ::init_pair(short(c + 1), t.colour, COLOR_BLACK);
        }
    }
    TextColor(7);
}

DosScreen::~DosScreen() {
    ::endwin();
}

void DosScreen::ClrScr() {
    ::erase();
    GotoXY(1, 1);
}

void DosScreen::GotoXY(int column, int row) {
    column_ = column;
    row_ = row;
    ::move(row - 1, column - 1);
}

void DosScreen::TextColor(uint8_t dosColour) {
    dosColour &= 15;
    TerminalColour t = TerminalColourOf(dosColour, colours_);
    attr_t a = t.bold ? A_BOLD : A_NORMAL;
    if (::has_colors()) a |= COLOR_PAIR(dosColour + 1);
    ::attrset(a);
}

void DosScreen::Write(std::string_view cp866) {
    const std::string s = ForTerminal(cp866);
    ::addstr(s.c_str());
    // One cp866 byte fills one cell, while the converted text may have more bytes, so the original
    // length is counted.
    column_ += int(cp866.size());
}

void DosScreen::WriteLn(std::string_view cp866) {
    Write(cp866);
    GotoXY(1, row_ + 1);
}

Key DosScreen::ReadKey() {
    ::refresh();
    for (;;) {
        const int k = ::getch();
        // A keyboard that is gone (the terminal closed) ends the program as Esc would.
        if (k == ERR) return {false, kKeyEsc};
        Key key;
        if (DosKeyOf(k, key)) return key;
    }
}

}  // namespace vd::dos
