#include "common/MenuBarLink.h"

namespace {
MenuBarLink* installed = nullptr;
} // namespace

MenuBarLink* MenuBarLink::instance()
{
    return installed;
}

void MenuBarLink::install(MenuBarLink* link)
{
    installed = link;
}
