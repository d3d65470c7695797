/*
 * Builds the main window's widgets and wires their signals to the handlers. CreateControls makes
 * the toolbar, the main tab set with the alias and parameter pages, and the status bar. Each page
 * goes through CreateDocumentPage, which fills that page's TDocumentPage fields TabSet, ListPanel,
 * SearchPanel, Editor and Binding. EditBtn, ResetBtn and SearchBtn are placed on the parameter
 * page's panels only after that page exists. ConnectEvents reads the pointers CreateControls set,
 * so it must run after it, and it routes every command through Guarded.
 */
#include "app/ktParvex.h"

#include "app/ElidingTabWidget.h"
#include "app/RowHeightDelegate.h"
#include "app/search/FindDialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Height of each panel above a list or raw text; the buttons put on them (25 high at y 3, 21 high
// at y 5) end at 28 and 26, inside it.
constexpr int PanelHeight = 31;

// Sets the objectName and hands back the same widget, so a widget is made and named in one
// expression; stored properties such as "ItemComment.Width" refer to these names.
template <class T>
T *Named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The button takes no focus; the keyboard reaches it through access keys and the shortcuts made in
// ConnectEvents.
QToolButton *MakeToolButton(QWidget *parent, const char *name, int width, int height)
{
    auto *button = Named(new QToolButton(parent), name);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setFixedSize(width, height);
    return button;
}

QWidget *MakePanel(QWidget *parent, const char *name)
{
    auto *panel = Named(new QWidget(parent), name);
    panel->setFixedHeight(PanelHeight);
    return panel;
}

// Three columns of flat rows, one row selected at a time, no editing in place; clicks on the
// header do nothing and its sections cannot be dragged.
QTreeWidget *MakeReportList(QWidget *parent, const char *name)
{
    auto *list = Named(new QTreeWidget(parent), name);
    list->setColumnCount(3);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setItemDelegate(new TRowHeightDelegate(list));
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->header()->setSectionsClickable(false);
    list->header()->setSectionsMovable(false);
    // The selection stays as visible as with the focus.
    QPalette palette = list->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    list->setPalette(palette);
    return list;
}

// No wrapping and both scroll bars always shown, so each line of the file stays one line on
// screen.
QPlainTextEdit *MakeRawTextEditor(QWidget *parent, const char *name)
{
    auto *editor = Named(new QPlainTextEdit(parent), name);
    editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return editor;
}

// A panel on top and the page's main control below it.
QWidget *MakePage(QWidget *parent, const char *name, QWidget *panel, QWidget *content)
{
    // The panel and the content are reparented here, so callers may make them without a parent;
    // the stretch of 1 gives all spare height to the content while the panel keeps its fixed
    // height.
    auto *page = Named(new QWidget(parent), name);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    panel->setParent(page);
    content->setParent(page);
    layout->addWidget(panel);
    layout->addWidget(content, 1);
    return page;
}

// A main page filled by its inner tab set.
QWidget *MakeMainPage(const char *name, QTabWidget *&tabSet, const char *tabSetName)
{
    // The page has no parent until the main tab set inserts it; the inner tab set goes out through
    // `tabSet`, so the caller's TDocumentPage holds it before the pages are added to it.
    auto *page = Named(new QWidget, name);
    tabSet = Named(new TElidingTabWidget(page), tabSetName);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabSet);
    return page;
}

} // namespace

// The objectNames of a main page's widgets.
struct TParvexDlg::TPageNames {
    // The brace lists in CreateAliasPage and CreateConfigPage fill these fields in this order, so
    // a reordered field silently renames widgets.
    const char *Page;
    const char *TabSet;
    const char *ListPage;
    const char *ListPanel;
    const char *FilePage;
    const char *SearchPanel;
    const char *Editor;
};

// The stored properties name the controls made here.
TWindowStateSettings MainWindowStateSettings(const QString &folder)
{
    TWindowStateSettings settings;
    settings.Folder = folder;
    settings.FileName = QStringLiteral("Tessaro.Ini");
    settings.Options = TFormPlacementOption::fpState | TFormPlacementOption::fpSize | TFormPlacementOption::fpLocation;
    settings.StoredProps = {QStringLiteral("ItemComment.Width"), QStringLiteral("FBAliasList.Columns"),
                            QStringLiteral("ParvexList.Columns")};
    return settings;
}

void TParvexDlg::CreateControls()
{
    // 29 holds the 25-high buttons with the layout's margins of 2 above and 2 below.
    pnlToolbar = Named(new QWidget(this), "pnlToolbar");
    pnlToolbar->setFixedHeight(29);
    auto *toolbarLayout = new QHBoxLayout(pnlToolbar);
    toolbarLayout->setContentsMargins(1, 2, 1, 2);
    toolbarLayout->setSpacing(2);
    CloseBtn = MakeToolButton(pnlToolbar, "CloseBtn", 75, 25);
    LoadBtn = MakeToolButton(pnlToolbar, "LoadBtn", 150, 25);
    SaveBtn = MakeToolButton(pnlToolbar, "SaveBtn", 150, 25);
    toolbarLayout->addWidget(CloseBtn);
    toolbarLayout->addWidget(LoadBtn);
    toolbarLayout->addWidget(SaveBtn);
    toolbarLayout->addStretch(1);

    // Tabs go in at AliasPage and ConfigPage so their indices match the constants; the window
    // starts on the parameter page.
    pcMain = Named(new QTabWidget(this), "pcMain");
    pcMain->insertTab(AliasPage, CreateAliasPage(), QStringLiteral("Databases.conf"));
    pcMain->insertTab(ConfigPage, CreateConfigPage(), QStringLiteral("Firebird.conf"));
    pcMain->setCurrentIndex(ConfigPage);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(3);
    layout->addWidget(pnlToolbar);
    layout->addWidget(pcMain, 1);
    layout->addWidget(CreateStatusBar());

    // EditBtn and ResetBtn sit at fixed places on the panel, which has no layout: x 5 and x 90,
    // leaving 10 between the 75-wide buttons. This needs FConfigPage.ListPanel, set by
    // CreateConfigPage above. Both start disabled.
    EditBtn = MakeToolButton(FConfigPage.ListPanel, "EditBtn", 75, 25);
    EditBtn->move(5, 3);
    EditBtn->setEnabled(false);
    ResetBtn = MakeToolButton(FConfigPage.ListPanel, "ResetBtn", 75, 25);
    ResetBtn->move(90, 3);
    ResetBtn->setEnabled(false);
    SearchBtn = MakeToolButton(FConfigPage.SearchPanel, "SearchBtn", 75, 21);
    SearchBtn->move(5, 5);
}

QStatusBar *TParvexDlg::CreateStatusBar()
{
    StatusBar = Named(new QStatusBar(this), "StatusBar");
    StatusBar->setSizeGripEnabled(false);
    lblStatus = Named(new QLabel(StatusBar), "lblStatus");
    lblStatus->setTextFormat(Qt::PlainText);
    // A long line (a restart command) wraps instead of being cut at the window's edge, and can be
    // selected and copied.
    lblStatus->setWordWrap(true);
    lblStatus->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The Ignored width lets the label shrink below its text, so the text wraps instead of
    // widening the bar.
    lblStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lblUnsaved = Named(new QLabel(StatusBar), "lblUnsaved");
    lblUnsaved->setTextFormat(Qt::PlainText);
    // At most half the bar; two files with all their acts wrap rather than being cut.
    lblUnsaved->setWordWrap(true);
    // Half the designed width: 784 / 2 = 392.
    lblUnsaved->setMaximumWidth(ClientSize.width() / 2);
    // Hidden until there is something unsaved to name.
    lblUnsaved->hide();
    // lblStatus takes the bar's spare width; lblUnsaved stays at the right as a permanent widget.
    StatusBar->addWidget(lblStatus, 1);
    StatusBar->addPermanentWidget(lblUnsaved);
    return StatusBar;
}

QWidget *TParvexDlg::CreateAliasPage()
{
    // Made without a parent; MakePage in CreateDocumentPage gives it the list page.
    FBAliasList = MakeReportList(nullptr, "FBAliasList");
    FBAliasList->setColumnWidth(0, AliasKeyColumnWidth);
    FBAliasList->setColumnWidth(1, AliasDescriptionColumnWidth);
    // The last column, the file path, takes the width left after the key and description columns.
    FBAliasList->header()->setStretchLastSection(true);
    return CreateDocumentPage(
        FAliasPage,
        {"tsAliasConf", "pcAlias", "tsAliasList", "pnlAliasList", "tsAliasFile", "pnlAliasSearch", "edtAliasFile"},
        FBAliasList, QStringLiteral("Halvora Datenbanken"));
}

QWidget *TParvexDlg::CreateConfigPage()
{
    ConfigSplitter = Named(new QSplitter(Qt::Horizontal), "ConfigSplitter");
    ParvexList = MakeReportList(ConfigSplitter, "ParvexList");
    // Three columns of 180, 540 in all; the last one does not stretch.
    for (int column = 0; column < 3; ++column)
        ParvexList->setColumnWidth(column, ParamColumnWidth);
    ParvexList->header()->setStretchLastSection(false);
    ItemComment = Named(new QPlainTextEdit(ConfigSplitter), "ItemComment");
    ItemComment->setReadOnly(true);
    ItemComment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The help box takes the tooltip colours of the palette, setting it apart from the list.
    QPalette tooltipColours = ItemComment->palette();
    tooltipColours.setColor(QPalette::Base, tooltipColours.color(QPalette::ToolTipBase));
    tooltipColours.setColor(QPalette::Text, tooltipColours.color(QPalette::ToolTipText));
    ItemComment->setPalette(tooltipColours);
    ConfigSplitter->addWidget(ParvexList);
    ConfigSplitter->addWidget(ItemComment);
    // When the window is resized only the list grows or shrinks; the help box keeps its width,
    // which starts at 250, leaving 784 - 250 = 534 for the list.
    ConfigSplitter->setStretchFactor(0, 1);
    ConfigSplitter->setStretchFactor(1, 0);
    ConfigSplitter->setSizes({ClientSize.width() - HelpBoxWidth, HelpBoxWidth});
    return CreateDocumentPage(FConfigPage,
                              {"tsFirebirdConf", "pcConfig", "tsConfigList", "pnlParamsList", "tsConfigFile",
                               "pnlConfigSearch", "edtConfigFile"},
                              ConfigSplitter, QStringLiteral("Parameterliste"));
}

// A main page filled by its tab set: the list page, a panel above `list`, and the raw text page,
// a search panel above the editor.
QWidget *TParvexDlg::CreateDocumentPage(TDocumentPage &page, const TPageNames &names, QWidget *list,
                                        const QString &listCaption)
{
    QWidget *mainPage = MakeMainPage(names.Page, page.TabSet, names.TabSet);
    page.ListPanel = MakePanel(nullptr, names.ListPanel);
    QWidget *listPage = MakePage(page.TabSet, names.ListPage, page.ListPanel, list);
    page.SearchPanel = MakePanel(nullptr, names.SearchPanel);
    page.Editor = MakeRawTextEditor(nullptr, names.Editor);
    // The binding refers to page.Document, which lives in the window's TDocumentPage, and to the
    // editor, which owns it.
    page.Binding = new TRawTextBinding(*page.Editor, page.Document);
    QWidget *filePage = MakePage(page.TabSet, names.FilePage, page.SearchPanel, page.Editor);
    page.TabSet->insertTab(ListTab, listPage, listCaption);
    // The raw text tab gets no caption here.
    page.TabSet->insertTab(FileTab, filePage, QString());
    return mainPage;
}

template <class Sender, class Signal, class... Args>
void TParvexDlg::ConnectGuarded(Sender *sender, Signal signal, void (TParvexDlg::*handler)(Args...))
{
    // The lambda accepts the handler's own parameters, Args, and Qt drops any further signal
    // arguments. So pcMainChange(int) gets currentChanged's index, and CloseBtnClick() takes
    // clicked(bool) with its flag left out. Each call runs inside Guarded.
    connect(sender, signal, this, [this, handler](Args... args) { Guarded([&] { (this->*handler)(args...); }); });
}

void TParvexDlg::ConnectEvents()
{
    ConnectGuarded(pcMain, &QTabWidget::currentChanged, &TParvexDlg::pcMainChange);
    ConnectGuarded(FConfigPage.TabSet, &QTabWidget::currentChanged, &TParvexDlg::pcConfigChange);
    ConnectGuarded(FAliasPage.TabSet, &QTabWidget::currentChanged, &TParvexDlg::pcAliasChange);
    ConnectGuarded(CloseBtn, &QToolButton::clicked, &TParvexDlg::CloseBtnClick);
    ConnectGuarded(LoadBtn, &QToolButton::clicked, &TParvexDlg::LoadBtnClick);
    ConnectGuarded(SaveBtn, &QToolButton::clicked, &TParvexDlg::SaveBtnClick);
    ConnectGuarded(EditBtn, &QToolButton::clicked, &TParvexDlg::EditBtnClick);
    ConnectGuarded(ResetBtn, &QToolButton::clicked, &TParvexDlg::ResetBtnClick);
    ConnectGuarded(SearchBtn, &QToolButton::clicked, &TParvexDlg::SearchBtnClick);
    // The selection model exists once ParvexList is made, which CreateControls did.
    ConnectGuarded(ParvexList->selectionModel(), &QItemSelectionModel::selectionChanged,
                   &TParvexDlg::ParvexListSelectionChanged);
    // Each list and its viewport get the filter: mouse events reach the viewport, key events the
    // list itself.
    ParvexList->viewport()->installEventFilter(this);
    ParvexList->installEventFilter(this);
    FBAliasList->viewport()->installEventFilter(this);
    FBAliasList->installEventFilter(this);
    // The buttons take no focus: their captions' access keys and Ctrl+S reach them by keyboard.
    auto *save = new QShortcut(QKeySequence::Save, this);
    ConnectGuarded(save, &QShortcut::activated, &TParvexDlg::SaveBtnClick);
    // The keys every editor has for searching.
    ConnectGuarded(new QShortcut(QKeySequence::Find, this), &QShortcut::activated, &TParvexDlg::SearchBtnClick);
    ConnectGuarded(new QShortcut(QKeySequence::FindNext, this), &QShortcut::activated, &TParvexDlg::FindNextKey);
    // Typed raw text is unsaved before it is taken over.
    for (TDocumentPage *page : {&FConfigPage, &FAliasPage})
        connect(page->Editor->document(), &QTextDocument::modificationChanged, this, &TParvexDlg::UpdateStatus);
    // Runs after the other connections, once both editors and lists exist.
    ConnectServerChecks();
}

void TParvexDlg::CreateFindDialog()
{
    // The window is the dialog's parent, so the dialog is destroyed with it; the pointer is kept,
    // and later searches reuse the same dialog.
    FindDialog = new TFindDialog(this);
    ConnectGuarded(FindDialog, &TFindDialog::Find, &TParvexDlg::FindDialogFind);
}
