#pragma once

#include <QStyledItemDelegate>

// Rows as high as the taller of their text and the list's icons: a list with uniform row heights
// takes every row's height from its first one, and a first row without an icon would clip the
// icons of the rows below.
class TRowHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
