/*
 * Records every dialog request and answers it from the front of its script, with mrOk or a cancel
 * once that script is empty.
 */
#include "ScriptedDialogs.h"

int TScriptedDialogs::ShowMessageBox(const QString &text, TMsgKind kind, TMsgButtons buttons,
                                     std::optional<TMsgButton> defaultButton)
{
    Messages.append({text, kind, buttons, defaultButton});
    // Runs before the answer is given, as though while the box is open.
    if (!WhileMessageShown.isEmpty())
        WhileMessageShown.takeFirst()();
    return MessageAnswers.isEmpty() ? mrOk : MessageAnswers.takeFirst();
}

void TScriptedDialogs::ShowErrorBox(const QString &text)
{
    Errors.append(text);
}

std::optional<QString> TScriptedDialogs::BrowseForFolder(const QString &title)
{
    FolderTitles.append(title);
    return FolderAnswers.isEmpty() ? std::nullopt : FolderAnswers.takeFirst();
}
