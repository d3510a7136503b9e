#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <optional>

// The front half of adding a picture: the player chooses a picture file, the file is read with
// the loading window shown, a page is chosen when it holds several pictures, and the folder is
// remembered. The loading window shows from the choice of the file to the return, whatever ends it.

// The open dialog's settings; the test hook below gets them.
struct PictureOpenRequest {
    QString prompt;
    QString title;
    QString folder;
    QString nameFilter;
};

// Answers instead of the open dialog when set (tests): the chosen path, or an empty text for a
// cancel.
inline std::function<QString(const PictureOpenRequest&)> PictureOpenDialogHook;

// Hands done the chosen picture, or nothing when the dialog or the page chooser was cancelled
// or the file gave no picture (those two are reported with a message box). The file is read
// while the event loop runs on, so done comes from the event loop once the reading is over (at
// once when the dialog was cancelled or the file was read in the game); it comes exactly once,
// unless an error leaves the choice first. The loading window blocks the game's other windows
// meanwhile.
using ChosenPicture = std::function<void(const std::optional<QImage>&)>;
void ChooseAPicture(ChosenPicture done);
// Whether a choice is under way, from the open dialog to the call of its done: another choice
// must wait for it.
bool ChoosingAPicture();

// Whether a file-name extension (without the dot) names a format that carries no transparency.
bool IsOpaqueExtension(const QString& ext);
// Whether the picture has a fully transparent pixel; shows the mask line in the loading window.
bool HasTransparentPixel(const QImage& picture);
