// Which documents Save writes and why: a document is changed while its lines differ from its
// lines as loaded or saved.

#include "config/DocumentChanges.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using TFileState = TDocumentChanges::TFileState;
using TSaveAction = TDocumentChanges::TSaveAction;

// One act on the watched document: "put N text" (set line N), "add text", "delete N", "saved",
// "typed" (raw text pending) and "taken over" (no longer pending), each with its cause.
void Act(TLineDocument &document, TDocumentChanges &changes, int id, const QString &act)
{
    // Acts split on single spaces, and the words after the line number (or after "add") are joined
    // back with spaces, so a text that holds spaces survives; "put 1 b=2" becomes Put(1, "b=2").
    const QStringList words = act.split(u' ');
    // Checked as a whole string before the first word, because this act is two words and neither
    // word names an act by itself.
    if (act == u"taken over") {
        changes.SetTypedTextPending(id, false);
    } else if (words[0] == u"put") {
        document.Put(words[1].toInt(), words.mid(2).join(u' '));
        // The line is set before Acted is called, so the tracker sees the new lines; Edit is the
        // cause the rows expect for "put".
        changes.Acted(id, TChangeCause::Edit);
    } else if (words[0] == u"reset") {
        // Sets a line exactly as "put" does but reports Reset, so the rows can tell apart causes
        // that reach the same lines.
        document.Put(words[1].toInt(), words.mid(2).join(u' '));
        changes.Acted(id, TChangeCause::Reset);
    } else if (words[0] == u"add") {
        document.Add(words.mid(1).join(u' '));
        changes.Acted(id, TChangeCause::Assignment);
    } else if (words[0] == u"delete") {
        document.Delete(words[1].toInt());
        // A removed line is reported as TypedText, which is the cause the "a line removed" row
        // expects.
        changes.Acted(id, TChangeCause::TypedText);
    } else if (words[0] == u"saved") {
        changes.Saved(id);
    } else if (words[0] == u"typed") {
        changes.SetTypedTextPending(id, true);
    } else {
        // QFAIL marks the test as failed and leaves Act; it does not stop the caller's loop.
        QFAIL(qPrintable(u"unknown act "_s + act));
    }
}

} // namespace

// Both enums must be metatypes for QTest::addColumn and QFETCH to carry them.
Q_DECLARE_METATYPE(TFileState)
Q_DECLARE_METATYPE(TSaveAction)

class TestDocumentChanges : public QObject {
    Q_OBJECT

private slots:
    void changes_data();
    void changes();
    void documentsApart();
};

void TestDocumentChanges::changes_data()
{
    QTest::addColumn<TFileState>("state");
    QTest::addColumn<QStringList>("acts");
    QTest::addColumn<bool>("changed");
    // Causes are a flag set, so they are kept and compared as their int value; an empty set is 0.
    QTest::addColumn<int>("causes");
    QTest::addColumn<TSaveAction>("action");

    const auto row = [](const char *name, TFileState state, const QStringList &acts, bool changed, TChangeCauses causes,
                        TSaveAction action) {
        QTest::newRow(name) << state << acts << changed << int(causes.toInt()) << action;
    };
    const TChangeCauses none;
    row("merely loaded", TFileState::Read, {}, false, none, TSaveAction::Keep);
    row("a line set", TFileState::Read, {u"put 1 b=2"_s}, true, TChangeCause::Edit, TSaveAction::Write);
    // Putting back the same text is no change, because changes are judged by the lines against the
    // lines as loaded, not by the acts.
    row("a line set to what it was", TFileState::Read, {u"put 1 b=1"_s}, false, none, TSaveAction::Keep);
    // Once the lines match the loaded ones again, the recorded causes are cleared as well.
    row("set and set back", TFileState::Read, {u"put 1 b=2"_s, u"reset 1 b=1"_s}, false, none, TSaveAction::Keep);
    // After the set-back, only the cause of the later add remains; the earlier Edit is not kept.
    row("set back, then set anew", TFileState::Read, {u"put 1 b=2"_s, u"reset 1 b=1"_s, u"add c=3"_s}, true,
        TChangeCause::Assignment, TSaveAction::Write);
    row("two causes", TFileState::Read, {u"put 1 b=2"_s, u"add c=3"_s}, true,
        TChangeCause::Edit | TChangeCause::Assignment, TSaveAction::Write);
    row("a line removed", TFileState::Read, {u"delete 0"_s}, true, TChangeCause::TypedText, TSaveAction::Write);
    // Saving makes the current lines the new base, so b=2 no longer counts as a change.
    row("saved", TFileState::Read, {u"put 1 b=2"_s, u"saved"_s}, false, none, TSaveAction::Keep);
    // Resetting to the loaded text b=1 is now a change, because the base is the saved b=2.
    row("saved, then changed", TFileState::Read, {u"put 1 b=2"_s, u"saved"_s, u"reset 1 b=1"_s}, true,
        TChangeCause::Reset, TSaveAction::Write);
    // Save takes typed text over first; until then the document is as loaded.
    row("typed text pending", TFileState::Read, {u"typed"_s}, true, TChangeCause::TypedText, TSaveAction::Keep);
    row("typed text taken over unchanged", TFileState::Read, {u"typed"_s, u"taken over"_s}, false, none,
        TSaveAction::Keep);
    row("a missing file, edited", TFileState::Missing, {u"add c=3"_s}, true, TChangeCause::Assignment,
        TSaveAction::Write);
    // An unreadable file counts as changed, yet Save must refuse to write it.
    row("an unreadable file, edited", TFileState::Unreadable, {u"add c=3"_s}, true, TChangeCause::Assignment,
        TSaveAction::Refuse);
    // With no folder loaded, edits are not tracked at all.
    row("no folder loaded, edited", TFileState::None, {u"add c=3"_s}, false, none, TSaveAction::Keep);
}

void TestDocumentChanges::changes()
{
    QFETCH(TFileState, state);
    QFETCH(QStringList, acts);
    QFETCH(bool, changed);
    QFETCH(int, causes);
    QFETCH(TSaveAction, action);

    TLineDocument document;
    TDocumentChanges changes;
    const int id = changes.Watch(document);
    // A missing or unreadable file leaves the document empty; the other states start from two
    // lines.
    if (state != TFileState::Missing && state != TFileState::Unreadable)
        document.AddStrings({u"# a"_s, u"b=1"_s});
    // Loaded comes after the lines are filled in, so those lines become the base and are not
    // counted as a change.
    changes.Loaded(id, state);
    for (const QString &act : acts)
        Act(document, changes, id, act);

    QCOMPARE(changes.Changed(id), changed);
    // Only one document is watched, so AnyChanged must equal Changed.
    QCOMPARE(changes.AnyChanged(), changed);
    QCOMPARE(int(changes.Causes(id).toInt()), causes);
    QCOMPARE(changes.SaveAction(id), action);
}

// Two documents are answered for each on its own, and a new load forgets the old changes.
void TestDocumentChanges::documentsApart()
{
    TLineDocument config, aliases;
    TDocumentChanges changes;
    const int configId = changes.Watch(config);
    const int aliasId = changes.Watch(aliases);
    config.Add(u"a=1"_s);
    aliases.Add(u"hv=/x"_s);
    // Each document is marked as loaded after its first line is added, so that line is its base.
    changes.Loaded(configId, TFileState::Read);
    changes.Loaded(aliasId, TFileState::Read);

    config.Put(0, u"a=2"_s);
    changes.Acted(configId, TChangeCause::Edit);
    QVERIFY(changes.Changed(configId));
    QVERIFY(!changes.Changed(aliasId));
    // An untouched document stays Keep even while another one is changed.
    QCOMPARE(changes.SaveAction(aliasId), TSaveAction::Keep);

    config.Clear();
    config.Add(u"a=9"_s);
    // A second Loaded takes a=9 as the new base and drops the Edit recorded against a=1.
    changes.Loaded(configId, TFileState::Read);
    QVERIFY(!changes.Changed(configId));
    QCOMPARE(changes.Causes(configId), TChangeCauses());
    QVERIFY(!changes.AnyChanged());
}

// No widgets are used, so no full QApplication is needed.
QTEST_GUILESS_MAIN(TestDocumentChanges)
#include "tst_DocumentChanges.moc"
