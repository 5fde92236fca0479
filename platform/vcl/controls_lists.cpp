// Combo boxes and list boxes over Qt widgets.
#include "platform/vcl/controls.h"

#include <QMouseEvent>

namespace vd::vcl {

// ---- TComboBox ----------------------------------------------------------------------------

TComboBox::TComboBox(QWidget* parent, std::string_view name, TComboBoxStyle style)
    : TControl(parent, name), style_(style) {
    setInsertPolicy(QComboBox::NoInsert);
    SetStyle(style);
    connect(this, &QComboBox::activated, this, [this](int) {
        if (programmatic_) return;
        detail::Fire(OnClick);
        detail::Fire(OnChange);
    });
}

void TComboBox::SetStyle(TComboBoxStyle s) {
    style_ = s;
    setEditable(s == csDropDown);
    if (QLineEdit* e = lineEdit())
        connect(e, &QLineEdit::textEdited, this, [this] { detail::Fire(OnChange); });
}

std::vector<std::string> TComboBox::Items() const {
    std::vector<std::string> out;
    for (int i = 0; i < count(); ++i) out.push_back(FromQ(itemText(i)));
    return out;
}

void TComboBox::SetItems(const std::vector<std::string>& items) {
    programmatic_ = true;
    const QString text = currentText();
    clear();
    for (const auto& s : items) addItem(ToQ(s));
    setCurrentIndex(-1);
    if (isEditable()) setEditText(text);
    programmatic_ = false;
}

void TComboBox::AddItem(std::string_view cp1251) {
    programmatic_ = true;
    const QString text = currentText();
    const int index = currentIndex();
    addItem(ToQ(cp1251));
    setCurrentIndex(index);
    if (isEditable()) setEditText(text);
    programmatic_ = false;
}

void TComboBox::ClearItems() {
    programmatic_ = true;
    const QString text = currentText();
    clear();
    if (isEditable()) setEditText(text);
    programmatic_ = false;
}

std::string TComboBox::Item(int i) const {
    return i >= 0 && i < count() ? FromQ(itemText(i)) : std::string();
}

void TComboBox::SetItemIndex(int i) {
    programmatic_ = true;
    setCurrentIndex(i >= 0 && i < count() ? i : -1);
    programmatic_ = false;
}

std::string TComboBox::Text() const {
    return FromQ(currentText());
}

void TComboBox::SetText(std::string_view cp1251) {
    programmatic_ = true;
    const QString t = ToQ(cp1251);
    if (isEditable()) {
        const int i = findText(t, Qt::MatchExactly);
        if (i >= 0) setCurrentIndex(i);
        setEditText(t);
    } else {
        setCurrentIndex(findText(t, Qt::MatchFixedString));
    }
    programmatic_ = false;
}

void TComboBox::Choose(int i) {
    SetItemIndex(i);
    detail::Fire(OnClick);
    detail::Fire(OnChange);
}

void TComboBox::showPopup() {
    detail::Fire(OnDropDown);
    QComboBox::showPopup();
}

// ---- list boxes ---------------------------------------------------------------------------

TListBox::TListBox(QWidget* parent, std::string_view name) : TControl(parent, name) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::currentRowChanged, this, [this](int) {
        changedInPress_ = true;
        detail::Fire(OnClick);
    });
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem*) {
        // A click that only toggled the selection of the focused entry.
        if (!changedInPress_) detail::Fire(OnClick);
    });
}

void TListBox::mousePressEvent(QMouseEvent* e) {
    changedInPress_ = false;
    QListWidget::mousePressEvent(e);
}

std::vector<std::string> TListBox::Items() const {
    std::vector<std::string> out;
    for (int i = 0; i < count(); ++i) out.push_back(FromQ(item(i)->text()));
    return out;
}

void TListBox::SetItems(const std::vector<std::string>& items) {
    const QSignalBlocker block(this);
    clear();
    for (const auto& s : items) addItem(ToQ(s));
}

void TListBox::AddItem(std::string_view cp1251) {
    const QSignalBlocker block(this);
    addItem(ToQ(cp1251));
}

std::string TListBox::Item(int i) const {
    return i >= 0 && i < count() ? FromQ(item(i)->text()) : std::string();
}

void TListBox::SetItemIndex(int i) {
    const QSignalBlocker block(this);
    if (i < 0 || i >= count()) {
        setCurrentRow(-1);
        if (!MultiSelect()) clearSelection();
        return;
    }
    // In a multiple selection the focused entry moves without changing what is selected.
    if (MultiSelect())
        setCurrentRow(i, QItemSelectionModel::NoUpdate);
    else
        setCurrentRow(i);
}

bool TListBox::MultiSelect() const {
    return selectionMode() == QAbstractItemView::ExtendedSelection;
}

void TListBox::SetMultiSelect(bool on) {
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection
                        : QAbstractItemView::SingleSelection);
}

bool TListBox::Selected(int i) const {
    return i >= 0 && i < count() && item(i)->isSelected();
}

void TListBox::SetSelected(int i, bool on) {
    if (i < 0 || i >= count()) return;
    const QSignalBlocker block(this);
    item(i)->setSelected(on);
}

int TListBox::SelCount() const {
    if (!MultiSelect()) return -1;  // as the original: no count for a single selection
    return static_cast<int>(selectedItems().size());
}

void TListBox::ClickItem(int i, TShiftState s) {
    if (i < 0 || i >= count()) return;
    {
        const QSignalBlocker block(this);
        if (MultiSelect() && (s & ssCtrl)) {
            setCurrentRow(i, QItemSelectionModel::NoUpdate);
            item(i)->setSelected(!item(i)->isSelected());
        } else {
            setCurrentRow(i, QItemSelectionModel::ClearAndSelect);
        }
    }
    detail::Fire(OnClick);
}

void TListBox::DblClickItem(int i) {
    ClickItem(i);
    detail::Fire(OnDblClick);
}

void TListBox::mouseDoubleClickEvent(QMouseEvent* e) {
    QListWidget::mouseDoubleClickEvent(e);
    detail::Fire(OnDblClick);
}

}  // namespace vd::vcl
