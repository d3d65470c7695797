/*
 * Shows the parameters of firebird.conf and the aliases of databases.conf as two tree lists, each
 * built row by row from a fixed catalogue and the values its page's document holds. Selecting a
 * parameter row copies its name, value and default into FCurItem, which Edit and Reset then change
 * and write back into the document. After each change the page binding is refilled, the row is
 * marked again and the change is noted. Both lists mark rows by setting an icon and tooltip:
 * parameters by the verdict on their value, aliases by their database path and the alias spelling
 * in the file.
 */
#include "app/ktParvex.h"

#include "app/dialogs/ktParvexItemEdit.h"
#include "app/platform/Platform.h"
#include "config/ParamKinds.h"
#include "text/Errors.h"
#include "text/ktStrings.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QPalette>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Where a parameter row keeps why the server will not use its value as written.
constexpr int UnusableReasonRole = Qt::UserRole + 1;

// Returns the first selected row, or null when nothing is selected.
QTreeWidgetItem *SelectedRow(const QTreeWidget *list)
{
    const QList<QTreeWidgetItem *> rows = list->selectedItems();
    return rows.isEmpty() ? nullptr : rows.constFirst();
}

// Gives every column of the row the same tooltip.
void SetRowToolTip(QTreeWidgetItem &row, const QString &tip)
{
    // Every column gets the tooltip, so an empty tip clears any earlier one.
    for (int column = 0; column < row.columnCount(); ++column)
        row.setToolTip(column, tip);
}

} // namespace

// ---- Parameter list ------------------------------------------------------------------------

void TParvexDlg::FillConfigList(const TLineDocument &document)
{
    // The list is indexed with the same row number as the catalogue, so it must hold one value per
    // catalogue entry, in catalogue order.
    const QStringList values = document.ValuesOf(ParamCatalogNames());
    ParvexList->setUpdatesEnabled(false);
    {
        // Blocking the selection model's signals means clearing the list reports no deselection of
        // rows that are being deleted.
        const QSignalBlocker blocker(ParvexList->selectionModel());
        ParvexList->clear();
    }
    // A parameter no current server reads stays selectable and editable, but looks disabled.
    const QColor ignoredText = ParvexList->palette().color(QPalette::Disabled, QPalette::Text);
    for (std::size_t row = 0; row < ParamCatalog.size(); ++row) {
        auto *item = new QTreeWidgetItem(
            ParvexList,
            {QString::fromLatin1(ParamCatalog[row].Name), values[row], QString::fromLatin1(ParamCatalog[row].Default)});
        if (ParamCatalog[row].Use == TServerUse::Ignored) {
            for (int column = 0; column < item->columnCount(); ++column)
                item->setForeground(column, ignoredText);
        }
        // The row is marked only after its value is in column 1, because the verdict is read from
        // the row's own texts.
        MarkConfigRow(*item);
    }
    ParvexList->setUpdatesEnabled(true);
    // Making the first row current, after the blocker is gone, lets the selection handlers show
    // its help and load FCurItem; on an empty catalogue the item is null.
    ParvexList->setCurrentItem(ParvexList->topLevelItem(0));
}

// Each selection holds one index per column, so only column 0 is acted on, which handles each row
// once.
void TParvexDlg::ParvexListSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    // Like a list view's own notification: first the row that lost the selection, then the new one.
    for (const QModelIndex &index : deselected.indexes())
        if (index.column() == 0)
            ParvexListSelectItem(ParvexList->topLevelItem(index.row()), false);
    // Selected rows come after deselected ones, so FCurItem ends on the new row.
    for (const QModelIndex &index : selected.indexes())
        if (index.column() == 0)
            ParvexListSelectItem(ParvexList->topLevelItem(index.row()), true);
}

// The flag is ignored, so the last row passed in wins.
void TParvexDlg::ParvexListSelectItem(QTreeWidgetItem *item, bool /*selected*/)
{
    if (!item)
        return;
    ShowRowHelp(*item);
    FCurItem = {item->text(0), item->text(1), item->text(2)};
    // Reset is offered only while the row has a value.
    ResetBtn->setEnabled(!FCurItem.ConfigValue.isEmpty());
}

// Splits the looked-up help at each two-character backslash-n sequence, not at a real line break.
// For "a\nb" the box shows "a" and "b" on two lines.
void TParvexDlg::ShowItemComment(QPlainTextEdit *box, const QString &name)
{
    static const QString LineBreak = QStringLiteral("\\n");
    QString rest = Text(name, QString());
    QStringList lines;
    for (qsizetype at = rest.indexOf(LineBreak); at >= 0; at = rest.indexOf(LineBreak)) {
        lines << rest.left(at);
        rest.remove(0, at + LineBreak.size());
    }
    // A trailing sequence adds no empty last line: "a\n" gives just "a". Help that is wholly empty
    // still yields one empty line.
    if (!rest.isEmpty() || lines.isEmpty())
        lines << rest;
    box->setPlainText(lines.join(u'\n'));
}

// Needs both a current key and a selected row. The dialog edits FCurItem, and its value is written
// only when the dialog reports success.
void TParvexDlg::EditConfigItemCommand()
{
    QTreeWidgetItem *row = SelectedRow(ParvexList);
    if (FCurItem.ConfigKey.isEmpty() || !row)
        return;
    if (!EditConfigItem(FCurItem, *FComments, FLang, this, FDialogs, FSettingsFolder))
        return;
    // The document is changed first; the binding refill then brings the editor text in line before
    // the row is updated.
    SetConfigValue(FConfigPage.Document, FCurItem.ConfigKey, FCurItem.ConfigValue);
    FConfigPage.Binding->Refill();
    row->setText(1, FCurItem.ConfigValue);
    // The row is marked again before its help is shown, so the help includes the new reason.
    MarkConfigRow(*row);
    ShowRowHelp(*row);
    NoteChange(FConfigPage, TChangeCause::Edit);
}

void TParvexDlg::ResetBtnClick()
{
    QTreeWidgetItem *row = SelectedRow(ParvexList);
    // Nothing to reset when the row has no value, matching the disabled Reset button.
    if (FCurItem.ConfigValue.isEmpty() || !row)
        return;
    FCurItem.ConfigValue = FCurItem.DefaultValue;
    FConfigPage.Document.SetValues(FCurItem.ConfigKey, FCurItem.DefaultValue);
    row->setText(1, FCurItem.DefaultValue);
    MarkConfigRow(*row);
    ShowRowHelp(*row);
    FConfigPage.Binding->Refill();
    NoteChange(FConfigPage, TChangeCause::Reset);
}

void TParvexDlg::ShowRowHelp(const QTreeWidgetItem &row)
{
    // The box is cleared first so a row without help leaves no text from the previous row.
    ItemComment->clear();
    ShowItemComment(ItemComment, row.text(0));
    // Why the server will not use the value comes before the parameter's help.
    if (const QString reason = row.data(1, UnusableReasonRole).toString(); !reason.isEmpty())
        ItemComment->setPlainText(reason + u'\n' + ItemComment->toPlainText());
}

void TParvexDlg::MarkConfigRow(QTreeWidgetItem &row)
{
    // An empty reason means the value is usable; storing it clears the icon and tooltip as well.
    const QString reason = ConfigValueVerdict(row.text(0), row.text(1)).Reason;
    row.setData(1, UnusableReasonRole, reason);
    row.setIcon(1, reason.isEmpty() ? QIcon() : style()->standardIcon(QStyle::SP_MessageBoxWarning));
    SetRowToolTip(row, reason);
}

// ---- Alias list ----------------------------------------------------------------------------

void TParvexDlg::FillAliasList(const TLineDocument &document)
{
    // Each path matches the catalogue key with the same index.
    const QStringList paths = AliasPaths(document, AliasCatalogKeys());
    FBAliasList->setUpdatesEnabled(false);
    FBAliasList->clear();
    for (std::size_t row = 0; row < AliasCatalog.size(); ++row) {
        auto *item = new QTreeWidgetItem(
            FBAliasList,
            {QString::fromLatin1(AliasCatalog[row].Key), QString::fromUtf8(AliasCatalog[row].Description), paths[row]});
        MarkAliasRow(*item);
    }
    FBAliasList->setUpdatesEnabled(true);
    FBAliasList->setCurrentItem(FBAliasList->topLevelItem(0));
}

void TParvexDlg::UpdateAliasesCommand()
{
    FFolderPicker.Title =
        Text(QStringLiteral("DbFolderDialogDescr"), QStringLiteral("Choice Folder of Firebird Databases"));
    if (!FFolderPicker.Execute())
        return;
    // A trailing separator is added so that key names can follow directly; on Windows "C:/db"
    // becomes "C:\db\".
    QString folder = QDir::toNativeSeparators(FFolderPicker.Directory);
    if (!folder.endsWith(FolderSeparator()))
        folder += FolderSeparator();
    // The question names what it is about: the folder picked and the alias selected.
    QTreeWidgetItem *selected = SelectedRow(FBAliasList);
    QString question = Text(QStringLiteral("MsgAliasChoice"), QStringLiteral("Set selected or all Aliases"))
        + QStringLiteral("\n\n")
        + FormatWithOneString(Text(QStringLiteral("AliasChoiceFolder"), QStringLiteral("Ordner: %s")), folder);
    if (selected)
        question += u'\n'
            + FormatWithOneString(Text(QStringLiteral("AliasChoiceAlias"), QStringLiteral("Markierter Alias: %s")),
                                  selected->text(0));
    const int answer =
        FDialogs.ShowMessageBox(question, TMsgKind::Confirmation, TMsgButton::Yes | TMsgButton::No | TMsgButton::All);
    // Yes changes only the selected alias and does nothing if none is selected. All changes every
    // row, and No changes none.
    if (answer == mrYes) {
        if (selected)
            AssignAliasFolder(folder, selected->text(0), FBAliasList->indexOfTopLevelItem(selected));
    } else if (answer == mrAll) {
        AssignAllAliasFolders(folder);
    }
    FAliasPage.Binding->Refill();
    NoteChange(FAliasPage, TChangeCause::Assignment);
}

void TParvexDlg::AssignAliasFolder(const QString &folder, const QString &key, int index)
{
    // The free function changes the document and returns the path now written, which the row then
    // shows.
    const QString path = ::AssignAliasFolder(FAliasPage.Document, folder, FolderSeparator(), key, index);
    QTreeWidgetItem *row = FBAliasList->topLevelItem(index);
    row->setText(2, path);
    MarkAliasRow(*row);
}

// Only the names are looked at: a database is never opened here. A path that is no absolute path
// of this machine (relative to the server's own folder, or on another host, "host:path") is left
// as it is, as is an alias without a path.
void TParvexDlg::MarkAliasRow(QTreeWidgetItem &row)
{
    const QString path = row.text(2);
    const QFileInfo file(path);
    QString tip;
    QIcon icon;
    // A missing file in an existing folder gets the information icon; a missing folder gets the
    // warning icon and names the folder instead of the file.
    if (!path.isEmpty() && QDir::isAbsolutePath(path) && !file.exists()) {
        if (file.dir().exists()) {
            icon = style()->standardIcon(QStyle::SP_MessageBoxInformation);
            tip = FormatWithOneString(
                Text(QStringLiteral("AliasFileMissing"), QStringLiteral("Die Datenbankdatei „%s“ gibt es noch nicht.")),
                MessagePath(path));
        } else {
            icon = style()->standardIcon(QStyle::SP_MessageBoxWarning);
            tip = FormatWithOneString(
                Text(QStringLiteral("AliasFolderMissing"),
                     QStringLiteral("Der Ordner „%s“ der Datenbankdatei fehlt, und damit auch die Datei.")),
                MessagePath(QDir::toNativeSeparators(file.absolutePath())));
        }
    }
    // A spelling that differs from the catalogue replaces any path message, since the server would
    // not find the alias at all.
    if (const QString spelling = AliasSpellingReason(row.text(0)); !spelling.isEmpty()) {
        icon = style()->standardIcon(QStyle::SP_MessageBoxWarning);
        tip = spelling;
    }
    // An empty icon and tip clear marks left from before.
    row.setIcon(2, icon);
    SetRowToolTip(row, tip);
}

void TParvexDlg::AssignAllAliasFolders(const QString &folder)
{
    // Each row is assigned by its own index, with its key taken from column 0.
    for (int index = 0; index < FBAliasList->topLevelItemCount(); ++index)
        AssignAliasFolder(folder, FBAliasList->topLevelItem(index)->text(0), index);
}
