#pragma once

#include "app/RawTextBinding.h"
#include "app/stddialogs/StdDialogs.h"
#include "app/windowstate/WindowStateStore.h"
#include "config/DocumentChanges.h"
#include "config/ServerDiscovery.h"
#include "config/ServerProcess.h"
#include "config/ktFBFunc.h"
#include "text/LineDocument.h"
#include "text/SettingsFile.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QSize>
#include <QWidget>
#include <functional>
#include <memory>

class QItemSelection;
class QLabel;
class QPlainTextEdit;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TFindDialog;

// The main window: both configuration documents with their lists and raw text views, and the
// commands on them.
class TParvexDlg : public QWidget {
    Q_OBJECT

public:
    // Looks up the server folder and where it is recorded; false when none is (see
    // FindDefaultInstance).
    using TServerLookup = std::function<bool(QString &folder, TServerSource &source)>;
    // Tells whether a server that reads the saved firebird.conf runs, and how it is restarted (see
    // FindServerRestart).
    using TRestartLookup = std::function<TServerRestart(const QString &configFile)>;

    // The pages of the main tab set, which CurPage counts too, and of each inner tab set.
    static constexpr int AliasPage = 0;
    static constexpr int ConfigPage = 1;
    static constexpr int ListTab = 0;
    static constexpr int FileTab = 1;

    // The layout as designed, at 96 dots per inch.
    static constexpr QSize ClientSize{784, 553};
    static constexpr int HelpBoxWidth = 250;
    static constexpr int ParamColumnWidth = 180;
    static constexpr int AliasKeyColumnWidth = 200;
    static constexpr int AliasDescriptionColumnWidth = 198;

    TParvexDlg(TStdDialogs &dialogs, const QString &settingsPath, TServerLookup findServer, QWidget *parent = nullptr);
    ~TParvexDlg() override;

    int CurPage() const { return FCurPage; }
    void SetCurPage(int page);
    const QString &FirebirdFolder() const { return FFirebirdFolder; }
    void SetFirebirdFolder(const QString &folder);
    const QString &ConfigFileName() const { return FConfigPage.FileName; }
    void SetConfigFileName(const QString &fileName);
    const QString &AliasFileName() const { return FAliasPage.FileName; }
    void SetAliasFileName(const QString &fileName);
    void SetLang(const QString &section);

    // Whether Save has a change of the document to write (FChanges answers).
    bool ConfigChanged() const { return FChanges.Changed(FConfigPage.Changes); }
    bool AliasChanged() const { return FChanges.Changed(FAliasPage.Changes); }
    const TLineDocument &ConfigItems() const { return FConfigPage.Document; }
    const TLineDocument &AliasList() const { return FAliasPage.Document; }
    // How the status line learns about the running server; FindServerRestart unless replaced.
    void SetRestartLookup(TRestartLookup lookup) { FFindRestart = std::move(lookup); }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // One of the two documents with the widgets that show it: the alias page and the parameter
    // page work alike.
    struct TDocumentPage {
        TLineDocument Document{};
        QString FileName{}; // the full path
        int Changes = -1; // the document's index in FChanges
        TFileVersion FileVersion{}; // the file as this window last loaded or saved it
        // The copy of the old text that a save cut short left beside the file, found at Load.
        QString LeftoverCopy{};
        // Saved by this window since the last Load: the status line says when the server reads it.
        bool SavedSinceLoad = false;
        QTabWidget *TabSet = nullptr; // the list page at ListTab, the raw text page at FileTab
        QWidget *ListPanel = nullptr; // above the list: EditBtn's place
        QWidget *SearchPanel = nullptr; // above the raw text: SearchBtn's place
        QPlainTextEdit *Editor = nullptr; // the raw text
        TRawTextBinding *Binding = nullptr; // keeps Editor showing Document; owned by Editor
        void (TParvexDlg::*FillList)(const TLineDocument &document) = nullptr;
    };
    struct TPageNames;

    void CreateControls();
    QStatusBar *CreateStatusBar();
    QWidget *CreateAliasPage();
    QWidget *CreateConfigPage();
    QWidget *CreateDocumentPage(TDocumentPage &page, const TPageNames &names, QWidget *list,
                                const QString &listCaption);
    void ConnectEvents();
    void FormCreate();

    // Runs one command or start-up step; a failure ends it and is shown in the error box.
    void Guarded(const std::function<void()> &command);
    // Connects `signal` to `handler` through Guarded.
    template <class Sender, class Signal, class... Args>
    void ConnectGuarded(Sender *sender, Signal signal, void (TParvexDlg::*handler)(Args...));

    QString Text(const QString &key, const QString &fallback) const;
    void SetFileName(TDocumentPage &page, const QString &fileName);
    void LoadConfigurationFile(TDocumentPage &page);
    void ShowLoadedDocument(TDocumentPage &page);
    void TakeOverEditor(TDocumentPage &page);
    // Tells FChanges that `cause` acted on the page's document, and shows what that left to save.
    void NoteChange(TDocumentPage &page, TChangeCause cause);

    // The status line: what is unsaved, and when the server takes what was saved.
    void UpdateStatus();
    QString StatusText() const;
    QString UnsavedText() const;
    QString SavedNote(const TDocumentPage &page) const;
    QString ServerFoundNote(TServerSource source, const QString &folder) const;

    void pcMainChange(int index);
    void pcConfigChange(int index);
    void pcAliasChange(int index);
    void FocusShownTab();
    void CloseBtnClick();
    void LoadBtnClick();
    void SaveBtnClick();
    bool WillSave(const TDocumentPage &page) const;
    void SaveDocument(TDocumentPage &page);
    // The file was written, as of `version`.
    void SavedDocument(TDocumentPage &page, const TFileVersion &version);
    bool ConfirmOverwrite(const QString &fileName);
    void EditBtnClick();
    void ResetBtnClick();
    void ParvexListDblClick();
    void FBAliasListKeyDown(int key);
    void CreateFindDialog();
    void SearchBtnClick();
    void FindDialogFind();
    // F3: the search for the find dialog's text goes on; without one, the dialog opens.
    void FindNextKey();

    // Parameter list
    void FillConfigList(const TLineDocument &document);
    void ParvexListSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void ParvexListSelectItem(QTreeWidgetItem *item, bool selected);
    void ShowItemComment(QPlainTextEdit *box, const QString &name);
    // Marks the row whose value the server will not use as written, with the reason.
    void MarkConfigRow(QTreeWidgetItem &row);
    // The help box for the row: the reason of its mark, if any, above the parameter's help text.
    void ShowRowHelp(const QTreeWidgetItem &row);
    void EditConfigItemCommand();

    // What the server makes of firebird.conf's lines (ktParvexServerChecks.cpp): every active line
    // it reads, catalogue or not, marked in the raw text and named in the status line; Save asks
    // before it writes a file the server would not start with.
    struct TValueVerdict {
        QString Reason; // empty when the server reads the value as written
        bool StopsServer = false;
    };
    struct TServerLine {
        int Line; // from 0
        TValueVerdict Verdict;
    };
    TValueVerdict ConfigValueVerdict(const QString &name, const QString &value);
    void ConnectServerChecks();
    void CheckServerLines();
    void MarkServerLines();
    QString ServerLinesNote() const;
    bool ConfirmServerStarts();
    // Looks `host` up off the window's thread; the marks follow when the answer comes.
    void ResolveHost(const QString &host);
    void HostResolved();
    // Why the server does not find the alias `key` by the suite's spelling; empty when it does.
    QString AliasSpellingReason(const QString &key) const;

    // Alias list
    void FillAliasList(const TLineDocument &document);
    void UpdateAliasesCommand();
    void AssignAliasFolder(const QString &folder, const QString &key, int index);
    void AssignAllAliasFolders(const QString &folder);
    // Marks the row whose database file, or even its folder, does not exist.
    void MarkAliasRow(QTreeWidgetItem &row);

    TStdDialogs &FDialogs;
    TServerLookup FFindServer;
    TRestartLookup FFindRestart = FindServerRestart;
    // What the last Save of firebird.conf found of the running server.
    TServerRestart FRestart;
    // What the last Save has to tell besides having saved: the status line keeps it in view.
    QString FSaveNotice;
    // Which record named the server folder, until another folder is loaded.
    QString FServerFoundNote;
    // The lines of firebird.conf the server will not read as written, as of FCheckedRevision.
    QList<TServerLine> FServerLines;
    std::optional<quint64> FCheckedRevision;
    // Host names of the bind address looked up, and whether they resolved; those being looked up.
    QHash<QString, bool> FResolvedHosts;
    QSet<QString> FResolving;
    bool FServerLinesMarkPending = false;
    QString FSettingsPath;
    QString FSettingsFolder;
    std::unique_ptr<TWindowStateStore> FStore;
    TFolderPicker FFolderPicker;

    TParvexItem FCurItem;
    // The language file: the settings file Tessaro.ini beside the program, whose section FLang
    // holds the interface texts and the parameters' help texts (Text reads it). FComments is the
    // design's name for it.
    std::unique_ptr<TSettingsFile> FComments;
    // The design's names for the parts of a page are these records' fields: FAliasList and
    // FConfigItems are the pages' Document, FConfigChanged their Changed, pcConfig their TabSet,
    // pnlParamsList the parameter page's ListPanel (CONVENTIONS.md has the whole table).
    TDocumentPage FAliasPage{.FillList = &TParvexDlg::FillAliasList}; // databases.conf
    TDocumentPage FConfigPage{.FillList = &TParvexDlg::FillConfigList}; // firebird.conf
    // Which documents Save writes, and why: the status line, the title and Save read it alone.
    TDocumentChanges FChanges;
    QString FFirebirdFolder;
    QString FLang;
    int FCurPage = AliasPage;
    bool FShownOnce = false;

    QWidget *pnlToolbar = nullptr;
    QToolButton *CloseBtn = nullptr;
    QToolButton *LoadBtn = nullptr;
    QToolButton *SaveBtn = nullptr;
    QTabWidget *pcMain = nullptr;
    QTreeWidget *FBAliasList = nullptr;
    QSplitter *ConfigSplitter = nullptr;
    QTreeWidget *ParvexList = nullptr;
    QPlainTextEdit *ItemComment = nullptr;
    QToolButton *EditBtn = nullptr;
    QToolButton *ResetBtn = nullptr;
    QToolButton *SearchBtn = nullptr;
    QStatusBar *StatusBar = nullptr;
    QLabel *lblStatus = nullptr; // what happened: saves, their notices, copies left by a save cut short
    QLabel *lblUnsaved = nullptr; // what Save will write
    // Made at the first Search, not with the window: many runs never search, and its widgets would
    // only add to the window's start and memory. Kept from then on, so the search settings survive
    // closing it.
    TFindDialog *FindDialog = nullptr;
};

// What the window-state store keeps of the main window, on the settings file in `folder`: its
// state, size and location, the help box width and the column sets of both lists.
TWindowStateSettings MainWindowStateSettings(const QString &folder);
