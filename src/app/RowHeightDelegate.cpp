#include "app/RowHeightDelegate.h"

#include <QAbstractItemView>
#include <QStyle>

QSize TRowHeightDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const auto *view = qobject_cast<const QAbstractItemView *>(parent());
    const QWidget *widget = option.widget ? option.widget : view;
    if (!widget)
        return size;
    QSize icon = view ? view->iconSize() : QSize();
    if (!icon.isValid()) {
        const int extent = widget->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, widget);
        icon = QSize(extent, extent);
    }
    // The frame a row draws around its content, as the style gives it for a row with an icon.
    const int margin = 2 * (widget->style()->pixelMetric(QStyle::PM_FocusFrameVMargin, nullptr, widget) + 1);
    size.setHeight(qMax(size.height(), icon.height() + margin));
    return size;
}
