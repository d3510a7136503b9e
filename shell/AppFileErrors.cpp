#include "shell/App.h"

bool App::AfficheFileError(const platform::FileItem& file)
{
    return AfficheFileError(file, 0);
}

bool App::AfficheFileError(const platform::FileItem& file, int acceptedCode)
{
    const int code = file.lastErrorCode();
    if (code == 0 || code == acceptedCode)
        return false;
    TrouveFileErreur(file, code);
    return true;
}

void App::TrouveFileErreur(const platform::FileItem& file, int code)
{
    Q_UNUSED(file);
    Q_UNUSED(code);
}

void App::ReadThisFile(const platform::FileItem& file)
{
    Q_UNUSED(file);
}
