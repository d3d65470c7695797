// The search step on a raw text view: where it starts, what counts as an occurrence, what it
// selects; and the miss message's format.

#include "app/search/TextSearch.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>

using namespace Qt::StringLiterals;

namespace {

// One Find Next as the main window runs it: a hit is selected, a miss changes nothing.
int FindNextStep(QPlainTextEdit &view, const QString &pattern, TSearchOptions options)
{
    // FindNext returns the start of the occurrence in the view's document, or a negative value on
    // a miss, so 0 is a hit at the very start and only a negative result leaves the selection as
    // it was.
    const int match = FindNext(view, pattern, options);
    if (match >= 0)
        SelectMatch(view, match, int(pattern.size()));
    return match;
}

} // namespace

// Each slot with a _data twin runs once per row that the twin adds.
class TestTextSearch : public QObject {
    Q_OBJECT

private slots:
    void successiveSteps_data();
    void successiveSteps();
    void hitIsScrolledIntoView_data();
    void hitIsScrolledIntoView();
    void backward_data();
    void backward();
};

// A hit only has to begin before "before": in "ab ab ab" with before 4, the hit at 3 still counts
// though it ends at 5; with before 6, the hit at 6 does not count, so the answer is 3.
void TestTextSearch::backward_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("before");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<int>("found");

    QTest::newRow("from the end: the last one") << u"ab ab ab"_s << u"ab"_s << 8 << false << 6;
    QTest::newRow("before a hit: the one before it") << u"ab ab ab"_s << u"ab"_s << 6 << false << 3;
    QTest::newRow("a hit must begin before, not end") << u"ab ab ab"_s << u"ab"_s << 4 << false << 3;
    QTest::newRow("at the beginning: none") << u"ab ab"_s << u"ab"_s << 0 << false << -1;
    // Backward search takes the latest start even when hits overlap: in "aaa" it finds 1, not 0,
    // unlike the forward step below.
    QTest::newRow("overlapping") << u"aaa"_s << u"aa"_s << 3 << false << 1;
    // With whole word on, the hit at 3 inside "xab" is rejected and the search goes on to 0.
    QTest::newRow("whole word passes over a part") << u"ab xab"_s << u"ab"_s << 6 << true << 0;
    QTest::newRow("letter case ignored") << u"AB ab"_s << u"ab"_s << 3 << false << 0;
}

void TestTextSearch::backward()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(int, before);
    QFETCH(bool, wholeWord);
    QFETCH(int, found);
    // The options are {matchCase, wholeWord} as in the forward test; found is cast because
    // QCOMPARE needs both sides of the same type.
    QCOMPARE(FindBackward(text, pattern, before, {false, wholeWord}), qsizetype(found));
}

void TestTextSearch::successiveSteps_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<int>("anchor"); // the selection before the first step:
    QTest::addColumn<int>("position"); // anchor == position is a bare caret
    QTest::addColumn<QList<int>>("matches"); // of the successive steps; -1 a miss

    // Offsets in this text: "Port" in "# Ports" is at 2, "RemoteServicePort" starts at 8 with its
    // "Port" at 21, and the third line starts at 33, so "RemoteAuxPort" is at 34 and its "Port" at
    // 43.
    const QString ports = u"# Ports\nRemoteServicePort = 3050\n#RemoteAuxPort = 0\n"_s;
    // Nothing wraps around: after the miss the selection stays on 11..16, so the next step misses
    // again.
    QTest::newRow("two occurrences, then a miss keeps the second")
        << u"alpha beta alpha"_s << u"alpha"_s << false << false << 0 << 0 << QList<int>{0, 11, -1, -1};
    // A bare caret does not set the start: with the caret at 8 inside "beta", the first hit is
    // still 0.
    QTest::newRow("caret after the first occurrence starts at 0")
        << u"alpha beta alpha"_s << u"alpha"_s << false << false << 8 << 8 << QList<int>{0, 11};
    // The anchor 9 and position 5 select the second "Port" backwards; the search goes on from its
    // end, 9, and finds 10.
    QTest::newRow("backward selection continues after its end")
        << u"Port Port Port"_s << u"Port"_s << false << false << 9 << 5 << QList<int>{10, -1};
    QTest::newRow("selection reaching the end misses")
        << u"Port Port"_s << u"Port"_s << false << false << 5 << 9 << QList<int>{-1};
    // After the hit at 0 the search continues from its end, 2, so the overlapping start at 1 is
    // never reached.
    QTest::newRow("overlapping occurrences are not found twice")
        << u"aaa"_s << u"aa"_s << false << false << 0 << 0 << QList<int>{0, -1};
    QTest::newRow("match case off: capitals find lower case")
        << ports << u"REMOTESERVICEPORT"_s << false << false << 0 << 0 << QList<int>{8, -1};
    // "Größe " is 6 units and "GRÖSSE " 7, so the hits are at 0, 6 and 13, each 3 units long like
    // the pattern.
    QTest::newRow("match case off: umlauts alike")
        << u"Größe GRÖSSE größe"_s << u"GRÖ"_s << false << false << 0 << 0 << QList<int>{0, 6, 13, -1};
    QTest::newRow("match case on: capitals miss lower case")
        << ports << u"REMOTESERVICEPORT"_s << true << false << 0 << 0 << QList<int>{-1};
    QTest::newRow("match case on: exact case found")
        << ports << u"RemoteAuxPort"_s << true << false << 0 << 0 << QList<int>{34, -1};
    QTest::newRow("whole word off: inside longer words")
        << ports << u"Port"_s << false << false << 0 << 0 << QList<int>{2, 21, 43, -1};
    QTest::newRow("whole word on: not inside RemoteServicePort")
        << ports << u"Port"_s << false << true << 0 << 0 << QList<int>{-1};
    QTest::newRow("whole word on: standalone after a rejected hit on the same line")
        << u"RemoteServicePort Port"_s << u"Port"_s << false << true << 0 << 0 << QList<int>{18, -1};
    // The hit at 1 follows "x" and is rejected; the search resumes one position on rather than
    // after the rejected hit, so the hit at 3, after a "-", is found.
    QTest::newRow("whole word on: next word starts inside the rejected hit")
        << u"xa-a-a"_s << u"a-a"_s << false << true << 0 << 0 << QList<int>{3, -1};
    // Only the last "Port" stands alone: the four before it join "_" or a digit; "(" sits at 26,
    // so the hit is at 27.
    QTest::newRow("whole word on: underscore and digits join words")
        << u"Port_x x_Port Port2 2Port (Port)"_s << u"Port"_s << false << true << 0 << 0 << QList<int>{27, -1};
    QTest::newRow("whole word on: punctuation and line breaks separate words")
        << u"Port=1\n#Port\n-Port-"_s << u"port"_s << false << true << 0 << 0 << QList<int>{0, 8, 14, -1};
    // The first character takes two UTF-16 units, so the joined "x" is at 2 and the standalone one
    // at 4.
    QTest::newRow("whole word on: a letter outside the basic plane joins a word")
        << u"\U0001D400x x"_s << u"x"_s << false << true << 0 << 0 << QList<int>{4, -1};
    // In the raw string "Port" starts at 15, but the view turns CR LF into one break, so the
    // expected 14 shows the search counts positions in the view's document.
    QTest::newRow("each line break is one position, CR LF too")
        << u"one\r\ntwo\rthree\nPort"_s << u"Port"_s << false << false << 0 << 0 << QList<int>{14, -1};
    // "first\n" plus "second\n" is 13 units, and the hit ends exactly at the end of the text.
    QTest::newRow("occurrence at the very end of the last line")
        << u"first\nsecond\nlast"_s << u"last"_s << false << true << 0 << 0 << QList<int>{13, -1};
    // The no-break space at 1 does not match the pattern's space; "a b" is found only at 4.
    QTest::newRow("a no-break space is not a space")
        << u"a\u00A0b a b"_s << u"a b"_s << false << false << 0 << 0 << QList<int>{4, -1};
    QTest::newRow("empty view misses") << QString() << u"Port"_s << false << false << 0 << 0 << QList<int>{-1};
    QTest::newRow("empty search text misses") << u"Port"_s << QString() << false << false << 0 << 0 << QList<int>{-1};
}

void TestTextSearch::successiveSteps()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(bool, matchCase);
    QFETCH(bool, wholeWord);
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(QList<int>, matches);

    QPlainTextEdit view;
    view.setPlainText(text);
    QTextCursor cursor = view.textCursor();
    // Setting the anchor first and then the position with KeepAnchor allows a backward selection,
    // where position is below anchor.
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    view.setTextCursor(cursor);

    for (qsizetype step = 0; step < matches.size(); ++step) {
        const QTextCursor before = view.textCursor();
        QCOMPARE(FindNextStep(view, pattern, {matchCase, wholeWord}), matches[step]);
        const QTextCursor after = view.textCursor();
        if (matches[step] < 0) {
            QCOMPARE(after.anchor(), before.anchor());
            QCOMPARE(after.position(), before.position());
            continue;
        }
        // After a hit the selection always runs forwards, from the anchor at the start to the
        // position at the end, even when the first selection ran backwards.
        QCOMPARE(after.anchor(), matches[step]);
        QCOMPARE(after.position(), matches[step] + pattern.size());
        // The positions line up with the view's own: the selection holds the occurrence.
        QVERIFY2(after.selectedText().compare(pattern, Qt::CaseInsensitive) == 0, qPrintable(after.selectedText()));
    }
}

void TestTextSearch::hitIsScrolledIntoView_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");

    // The only "2048" is on the last of 301 lines, out of view in a 200-pixel window.
    QStringList lines(300, u"#RemoteServicePort = 3050"_s);
    lines << u"DefaultDbCachePages = 2048"_s;
    QTest::newRow("last of many lines") << lines.join(u'\n') << u"2048"_s;
    // The only "Port" lies past 3000 characters on one line, which with NoWrap needs horizontal
    // scrolling.
    QTest::newRow("end of a long line") << QString(u"x"_s.repeated(3000) + u" Port"_s) << u"Port"_s;
}

void TestTextSearch::hitIsScrolledIntoView()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);

    QPlainTextEdit view;
    view.setLineWrapMode(QPlainTextEdit::NoWrap);
    view.setPlainText(text);
    view.resize(300, 200);
    // The window is shown and exposed so that the scroll bars and cursorRect hold real layout
    // values.
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    const int match = FindNextStep(view, pattern, {});
    // Both rows put the only occurrence at the end of the text, which gives this start.
    QCOMPARE(match, int(text.size() - pattern.size()));
    QVERIFY(view.verticalScrollBar()->value() > 0 || view.horizontalScrollBar()->value() > 0);
    // cursorRect is in viewport coordinates, so this checks that the caret after the hit is inside
    // the visible area.
    QVERIFY(view.viewport()->rect().contains(view.cursorRect()));
}

QTEST_MAIN(TestTextSearch)
#include "tst_TextSearch.moc"
