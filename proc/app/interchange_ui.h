// "Импорт AIA" and "Экспорт AIA" of the menu "Файл": interchange files in and out.
#pragma once

namespace vd::proc {

class TForm1;

// Asks for an interchange file, writes it as a new chromatogram of the section the chooser
// shows, and opens that as if it had been chosen; a refused file gets a box saying why.
void ImportInterchangeFile(TForm1& form);
// Asks where the open chromatogram goes as an interchange file (with the peak table once
// processed) and writes it there.
void ExportInterchangeFile(TForm1& form);

}  // namespace vd::proc
