// TForm1 of vdcheck: the table of the installation's files against the manifest.
#include "install/vdcheck/prgrtst.h"

#include <algorithm>

#include "install/vdcheck/manifest.h"
#include "platform/rtl/rtl.h"

namespace vd::check {

TForm1::TForm1() : TForm("Form1", rtl::W("Проверка файлов")) {
    SetClientWidth(kDesignedWidth);
    SetClientHeight(400);
    StringGrid1 = new vcl::TStringGrid(this, "StringGrid1");
    StringGrid1->SetAlign(vcl::alClient);
}

void TForm1::FormCreate() {
    const int widths[6] = {50, 90, 50, 50, 24, 65};
    const char* heads[6] = {"Папка", "Имя файла", "Д.б.,байт", "Есть, байт", "Усл.", "Резюме"};
    StringGrid1->SetColCount(6);
    StringGrid1->SetRowCount(2);
    StringGrid1->SetFixedRows(1);
    StringGrid1->SetFixedCols(0);
    for (int c = 0; c < 6; ++c) {
        StringGrid1->SetColWidth(c, widths[c]);
        Put(c, 0, rtl::W(heads[c]));
    }
    // The rows built before a file error are shown whole as well.
    try {
        FillTable();
    } catch (...) {
        FitWindow();
        throw;
    }
    FitWindow();
    SetCaption(Caption() + (mismatch_ ? rtl::W(": несоответствие.") : rtl::W(": порядок.")));
}

// The designed widths are the least ones: a long folder or file name widens its column, so
// that nothing in the table is cut.
void TForm1::Put(int col, int row, const std::string& text) {
    StringGrid1->SetCell(col, row, text);
    StringGrid1->FitColWidth(col, text);
}

// The window shows the whole table across, up to the width of the original's largest
// screen; a table wider than that scrolls.
void TForm1::FitWindow() {
    SetClientWidth(std::clamp(StringGrid1->ColumnsWidth(), kDesignedWidth, 1024));
}

void TForm1::FillTable() {
    startDir_ = rtl::CurrentDir();
    mismatch_ = false;
    folderName_.clear();
    fileLines_ = 0;
    // The manifest names folders below the start directory; it is current again at the end
    // even when a folder is missing.
    rtl::DirGuard back(startDir_);
    rtl::TextReader in(rtl::Resolve(startDir_ / "vd.dat"));
    while (!in.Eof()) {
        const std::string line = in.ReadLine(kManifestLineChars);
        switch (KindOf(line)) {
            case LineKind::Folder: {
                const std::string rest = line.substr(1);
                std::string sub = rtl::HostPathOf(rest).string();
                std::replace(sub.begin(), sub.end(), '\\', '/');
                fs::path dir = startDir_.string() + "/" + sub;
                rtl::ChDir(rtl::Resolve(dir));
                rtl::ShortString<kFolderNameChars> name(line);
                folderName_ = name.str();
                break;
            }
            case LineKind::File: {
                const FileLine f = ParseFileLine(line);
                ++fileLines_;
                const int row = fileLines_;
                if (StringGrid1->RowCount() < row + 1) StringGrid1->SetRowCount(row + 1);
                Put(0, row, folderName_);
                Put(1, row, f.name);
                Put(2, row, f.sizeText);
                const FileVerdict v = Judge(f, SizeOf(rtl::CurrentDir(), f.name));
                Put(3, row, v.size);
                Put(4, row, v.relation);
                Put(5, row, v.summary);
                if (v.mismatch) mismatch_ = true;
                break;
            }
            case LineKind::Other:
                break;
        }
    }
    StringGrid1->SetRowCount(fileLines_ + 1);
}

}  // namespace vd::check
