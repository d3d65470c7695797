/*
 * Provides a modeless Find dialog for search text, whole-word, match-case and direction settings.
 * Find Next is enabled only while there is text, and clicking it calls Find. FindText and Options
 * read back the current choices. SetPosition stores where the outer frame should go, and Execute
 * either opens the dialog at that point or raises it if it is already open.
 */
#include "app/search/FindDialog.h"

#include "app/platform/DialogWindow.h"
#include "app/platform/FramePlacement.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Typed text is cut off at this many characters.
constexpr int MaxFindTextLength = 255;

} // namespace

TFindDialog::TFindDialog(QWidget *owner)
    : QDialog(owner, DialogWindowFlags | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("FindDialog"));
    KeepDialogNormal(*this);
    setWindowTitle(QStringLiteral("Suchen"));

    // Created in tab order.
    auto *findLabel = new QLabel(QStringLiteral("Suchen &nach:"), this);
    edtFindText = new QLineEdit(this);
    edtFindText->setObjectName(QStringLiteral("edtFindText"));
    edtFindText->setMaxLength(MaxFindTextLength);
    findLabel->setBuddy(edtFindText);
    chkWholeWord = new QCheckBox(QStringLiteral("Nur &ganzes Wort"), this);
    chkWholeWord->setObjectName(QStringLiteral("chkWholeWord"));
    chkMatchCase = new QCheckBox(QStringLiteral("Groß-/&Kleinschreibung beachten"), this);
    chkMatchCase->setObjectName(QStringLiteral("chkMatchCase"));
    auto *direction = new QGroupBox(QStringLiteral("Richtung"), this);
    rbUp = new QRadioButton(QStringLiteral("&Aufwärts"), direction);
    rbUp->setObjectName(QStringLiteral("rbUp"));
    auto *down = new QRadioButton(QStringLiteral("A&bwärts"), direction);
    down->setObjectName(QStringLiteral("rbDown"));
    // The search runs downward unless Up is chosen, so Options reports up only when rbUp is
    // checked.
    down->setChecked(true);
    FindNextBtn = new QPushButton(QStringLiteral("&Weitersuchen"), this);
    FindNextBtn->setObjectName(QStringLiteral("FindNextBtn"));
    FindNextBtn->setDefault(true);
    // Disabled until the field holds text, which the textChanged handler below keeps in step.
    FindNextBtn->setEnabled(false);
    auto *closeBtn = new QPushButton(QStringLiteral("S&chließen"), this);
    closeBtn->setObjectName(QStringLiteral("FindCloseBtn"));

    auto *directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(rbUp);
    directionLayout->addWidget(down);

    auto *layout = new QGridLayout(this);
    // The dialog takes the layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(findLabel, 0, 0);
    layout->addWidget(edtFindText, 0, 1, 1, 2);
    layout->addWidget(FindNextBtn, 0, 3);
    layout->addWidget(chkWholeWord, 1, 0, 1, 2);
    layout->addWidget(chkMatchCase, 2, 0, 1, 2);
    layout->addWidget(direction, 1, 2, 2, 1);
    layout->addWidget(closeBtn, 1, 3, Qt::AlignTop);

    connect(edtFindText, &QLineEdit::textChanged, this,
            [this](const QString &text) { FindNextBtn->setEnabled(!text.isEmpty()); });
    connect(FindNextBtn, &QPushButton::clicked, this, &TFindDialog::Find);
    connect(closeBtn, &QPushButton::clicked, this, &QDialog::reject);
}

QString TFindDialog::FindText() const
{
    return edtFindText->text();
}

TSearchOptions TFindDialog::Options() const
{
    // The values follow the order of the options aggregate: match case, whole word, then up.
    return {chkMatchCase->isChecked(), chkWholeWord->isChecked(), rbUp->isChecked()};
}

void TFindDialog::SetPosition(const QPoint &topLeft)
{
    // An open dialog is moved only when the point changes; a closed one just keeps the point for
    // the next Execute.
    if (isVisible() && topLeft != FPosition)
        move(topLeft);
    FPosition = topLeft;
}

void TFindDialog::Execute()
{
    // Placement, selection and focus happen only when the dialog opens; an open dialog is only
    // brought to the front.
    if (!isVisible()) {
        // The point is meant for the outer frame, at the first opening as at every later one.
        PlaceFrame(*this, [position = FPosition](QSize) { return position; });
        // Typing right away replaces the text kept from the last opening.
        edtFindText->selectAll();
        edtFindText->setFocus();
        show();
    }
    raise();
    activateWindow();
}
