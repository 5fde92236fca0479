// The drive, folder and file lists over Qt widgets.
#include "platform/vcl/controls.h"

#include <QMouseEvent>
#include <algorithm>
#include <cerrno>
#include <fstream>
#include <set>

#include "platform/rtl/codepage.h"
#include "platform/rtl/files.h"
#include "platform/rtl/paths.h"
#include "platform/vcl/controls_impl.h"

namespace vd::vcl {

namespace fs = std::filesystem;

using detail::HostToCp1251;

// ---- drives, folders, files ---------------------------------------------------------------

namespace {
// Mount points in /proc/mounts have blanks and the like as octal escapes.
std::string Unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() + 0 &&
            std::isdigit(static_cast<unsigned char>(s[i + 1]))) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 3), nullptr, 8));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool Below(const fs::path& p, const fs::path& base) {
    auto b = base.begin(), pe = p.begin();
    for (; b != base.end(); ++b, ++pe) {
        if (b->empty()) continue;
        if (pe == p.end() || *pe != *b) return false;
    }
    return true;
}

fs::path Normal(const fs::path& p) {
    std::error_code ec;
    fs::path a = fs::absolute(p, ec);
    if (ec) a = p;
    fs::path n = a.lexically_normal();
    const std::string s = n.string();
    if (s.size() > 1 && s.back() == '/') n = fs::path(s.substr(0, s.size() - 1));
    return n;
}
}  // namespace

std::vector<fs::path> TDriveComboBox::ListDrives() {
    std::vector<fs::path> out{fs::path("/")};
    try {
        out.push_back(Normal(rtl::DriveC()));
    } catch (const std::exception&) {
        // no drive C: folder can be made: the list goes on without it
    }
    std::ifstream mounts("/proc/mounts");
    std::string dev, dir, rest;
    std::set<std::string> seen;
    while (mounts >> dev >> dir && std::getline(mounts, rest)) {
        const std::string d = Unescape(dir);
        if ((d.rfind("/media/", 0) == 0 || d.rfind("/mnt/", 0) == 0 ||
             d.rfind("/run/media/", 0) == 0) &&
            seen.insert(d).second)
            out.emplace_back(d);
    }
    return out;
}

fs::path TDriveComboBox::DriveOf(const fs::path& p, const std::vector<fs::path>& drives) {
    const fs::path n = Normal(p);
    fs::path best("/");
    std::size_t bestLen = 0;
    for (const fs::path& d : drives) {
        const std::size_t len = d.string().size();
        if (Below(n, d) && len > bestLen) {
            best = d;
            bestLen = len;
        }
    }
    return best;
}

TDriveComboBox::TDriveComboBox(QWidget* parent, std::string_view name) : TControl(parent, name) {
    setEditable(false);
    Refresh();
    connect(this, &QComboBox::activated, this, [this](int i) {
        if (programmatic_ || i < 0 || i >= static_cast<int>(drives_.size())) return;
        if (DirList) Guard([&] { DirList->SetDrive(drives_[i]); });
        detail::Fire(OnChange);
    });
}

void TDriveComboBox::Refresh() {
    const fs::path current = Drive();
    drives_ = ListDrives();
    programmatic_ = true;
    clear();
    for (const auto& d : drives_) addItem(QString::fromStdString(d.string()));
    programmatic_ = false;
    SetDrive(current.empty() ? fs::path("/") : current);
}

fs::path TDriveComboBox::Drive() const {
    const int i = currentIndex();
    return i >= 0 && i < static_cast<int>(drives_.size()) ? drives_[i] : fs::path();
}

void TDriveComboBox::SetDrive(const fs::path& p) {
    const fs::path d = DriveOf(p, drives_);
    const auto it = std::find(drives_.begin(), drives_.end(), d);
    programmatic_ = true;
    setCurrentIndex(it == drives_.end() ? -1 : static_cast<int>(it - drives_.begin()));
    programmatic_ = false;
    if (DirList && !Below(Normal(DirList->Directory()), d)) DirList->SetDrive(d);
}

TDirectoryListBox::TDirectoryListBox(QWidget* parent, std::string_view name)
    : TControl(parent, name) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::currentRowChanged, this, [this](int) { detail::Fire(OnClick); });
    dir_ = Normal(rtl::CurrentDir());
    drive_ = TDriveComboBox::DriveOf(dir_, TDriveComboBox::ListDrives());
    Update();
}

void TDirectoryListBox::SetDirectory(const fs::path& p) {
    const fs::path n = Normal(p);
    std::error_code ec;
    if (!fs::is_directory(n, ec)) throw rtl::InOutError(n.string(), ENOENT, "chdir");
    const bool changed = n != dir_;
    dir_ = n;
    if (!Below(dir_, drive_)) drive_ = TDriveComboBox::DriveOf(dir_, TDriveComboBox::ListDrives());
    Update();
    if (!changed) return;
    if (FileList) FileList->SetDirectory(dir_);
    detail::Fire(OnChange);
}

void TDirectoryListBox::SetDrive(const fs::path& drive) {
    drive_ = Normal(drive);
    SetDirectory(drive_);
}

void TDirectoryListBox::Update() {
    paths_.clear();
    std::vector<std::string> labels;
    // The chain from the drive down to the folder, each step one level further in.
    paths_.push_back(drive_);
    labels.push_back(HostToCp1251(drive_));
    fs::path walk = drive_;
    const fs::path rel = dir_.lexically_relative(drive_);
    if (!rel.empty() && rel != ".") {
        for (const auto& part : rel) {
            if (part.empty() || part == ".") continue;
            walk /= part;
            paths_.push_back(walk);
            labels.push_back(std::string(2 * (paths_.size() - 1), ' ') + HostToCp1251(part));
        }
    }
    const int currentIndex = static_cast<int>(paths_.size()) - 1;
    const std::string indent(2 * paths_.size(), ' ');
    std::vector<std::string> subs;
    try {
        subs = rtl::ListFolder(dir_, "*", false, true);
    } catch (const std::exception&) {
        // an unreadable folder shows no subfolders
    }
    for (const auto& s : subs) {
        if (s.empty() || s[0] == '.') continue;  // hidden folders of the host stay hidden
        paths_.push_back(dir_ / s);
        labels.push_back(indent + HostToCp1251(s));
    }
    const QSignalBlocker block(this);
    clear();
    for (const auto& l : labels) addItem(ToQ(l));
    setCurrentRow(currentIndex);
}

std::vector<std::string> TDirectoryListBox::Items() const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < paths_.size(); ++i)
        out.push_back(HostToCp1251(i == 0 ? paths_[i] : paths_[i].filename()));
    return out;
}

void TDirectoryListBox::SetItemIndex(int i) {
    const QSignalBlocker block(this);
    setCurrentRow(i);
}

fs::path TDirectoryListBox::ItemPath(int i) const {
    return i >= 0 && i < static_cast<int>(paths_.size()) ? paths_[i] : fs::path();
}

void TDirectoryListBox::ClickItem(int i) {
    if (i < 0 || i >= count()) return;
    SetItemIndex(i);
    detail::Fire(OnClick);
}

void TDirectoryListBox::DblClickItem(int i) {
    if (i < 0 || i >= count()) return;
    const fs::path p = paths_[i];
    Guard([&] { SetDirectory(p); });
}

void TDirectoryListBox::mouseDoubleClickEvent(QMouseEvent* e) {
    QListWidget::mouseDoubleClickEvent(e);
    DblClickItem(currentRow());
}

TFileListBox::TFileListBox(QWidget* parent, std::string_view name) : TListBox(parent, name) {
    connect(this, &QListWidget::currentRowChanged, this, [this](int) { detail::Fire(OnChange); });
    dir_ = Normal(rtl::CurrentDir());
    Update();
}

void TFileListBox::SetDirectory(const fs::path& p) {
    dir_ = Normal(p);
    Update();
}

void TFileListBox::SetMask(std::string_view mask) {
    mask_ = std::string(mask);
    Update();
}

void TFileListBox::Update() {
    const std::string keep = currentRow() >= 0 && currentRow() < static_cast<int>(names_.size())
                                 ? names_[currentRow()]
                                 : "";
    std::vector<std::string> names;
    std::size_t start = 0;
    const std::string& masks = mask_;  // cp1251, as ListFolder matches them
    while (start <= masks.size()) {
        std::size_t end = masks.find(';', start);
        if (end == std::string::npos) end = masks.size();
        const std::string m = masks.substr(start, end - start);
        if (!m.empty()) {
            try {
                for (auto& n : rtl::ListFolder(dir_, m, true, false)) names.push_back(n);
            } catch (const std::exception&) {
                // a missing or unreadable folder lists no files
            }
        }
        start = end + 1;
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return rtl::UpperCp1251(rtl::Utf8ToCp1251(a)) < rtl::UpperCp1251(rtl::Utf8ToCp1251(b));
    });
    names.erase(std::unique(names.begin(), names.end()), names.end());
    names_ = names;
    int focus = -1;
    {
        const QSignalBlocker block(this);
        clear();
        for (const auto& n : names_) addItem(QString::fromStdString(n));
        for (std::size_t i = 0; i < names_.size(); ++i)
            if (names_[i] == keep) focus = static_cast<int>(i);
        if (focus >= 0) setCurrentRow(focus, QItemSelectionModel::NoUpdate);
    }
    if (focus < 0 && !keep.empty()) detail::Fire(OnChange);
}

fs::path TFileListBox::FileName() const {
    const int i = currentRow();
    return i >= 0 && i < static_cast<int>(names_.size()) ? dir_ / names_[i] : fs::path();
}

void TFileListBox::SetFileName(const fs::path& p) {
    const std::string name = p.filename().string();
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == name) {
            SetItemIndex(static_cast<int>(i));
            detail::Fire(OnChange);
            return;
        }
}

fs::path TFileListBox::ItemPath(int i) const {
    return i >= 0 && i < static_cast<int>(names_.size()) ? dir_ / names_[i] : fs::path();
}

}  // namespace vd::vcl
