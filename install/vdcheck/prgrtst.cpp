// TForm1 of vdcheck: the table of the installation's files against the manifest.
#include "install/vdcheck/prgrtst.h"

#include <algorithm>

#include "install/vdcheck/manifest.h"
#include "platform/rtl/rtl.h"

namespace vd::check {

TForm1::TForm1() : TForm("Form1", rtl::W("Проверка файлов")) {
    SetClientWidth(360);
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
        StringGrid1->SetCell(c, 0, rtl::W(heads[c]));
    }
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
                StringGrid1->SetCell(0, row, folderName_);
                StringGrid1->SetCell(1, row, f.name);
                StringGrid1->SetCell(2, row, f.sizeText);
                const FileVerdict v = Judge(f, SizeOf(rtl::CurrentDir(), f.name));
                StringGrid1->SetCell(3, row, v.size);
                StringGrid1->SetCell(4, row, v.relation);
                StringGrid1->SetCell(5, row, v.summary);
                if (v.mismatch) mismatch_ = true;
                break;
            }
            case LineKind::Other:
                break;
        }
    }
    StringGrid1->SetRowCount(fileLines_ + 1);
    SetCaption(Caption() + (mismatch_ ? rtl::W(": несоответствие.") : rtl::W(": порядок.")));
}

}  // namespace vd::check
