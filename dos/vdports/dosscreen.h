// The DOS text screen and keyboard over the terminal: 80 x 25 cells addressed from (1, 1),
// the sixteen text colours, texts in the DOS Cyrillic code page shown in the terminal's
// encoding, keys with their extended codes.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vd::dos {

// What the keyboard gives: an ordinary key's character code, or an extended key's second
// code (F1..F10 59..68, PgUp 73, PgDn 81, Home 71, End 79, arrows 72/75/77/80, Ins 82, Del
// 83).
struct Key {
    bool extended = false;
    uint8_t code = 0;
};
constexpr uint8_t kKeyEsc = 27;
constexpr uint8_t kExtF2 = 60;
constexpr uint8_t kExtPgUp = 73;

// Translates a curses key to the DOS key; false for what is no key (a resize of the
// terminal, a key DOS had no code for).
bool DosKeyOf(int cursesKey, Key& key);

// A cp866 text in the encoding of the current locale (UTF-8, cp1251, or cp866 itself).
std::string ForTerminal(std::string_view cp866);

// The terminal's colour for DOS colour c (0..15): its curses colour number and whether the
// bright half is made by the bold attribute (terminals of eight colours).
struct TerminalColour {
    short colour = 7;
    bool bold = false;
};
TerminalColour TerminalColourOf(uint8_t dosColour, int terminalColours);

// One screen per program: opening it takes the terminal, the destructor gives it back.
class DosScreen {
public:
    DosScreen();
    ~DosScreen();
    DosScreen(const DosScreen&) = delete;
    DosScreen& operator=(const DosScreen&) = delete;

    void ClrScr();
    void GotoXY(int column, int row);  // 1-based
    void TextColor(uint8_t dosColour);
    void Write(std::string_view cp866);    // at the cursor, which moves on
    void WriteLn(std::string_view cp866);  // and to column 1 of the next row
    // Shows what was written and waits for a key.
    Key ReadKey();

private:
    int column_ = 1, row_ = 1;
    int colours_ = 8;
};

}  // namespace vd::dos
