#pragma once

#include "pictures/PicList.h"

#include <QImage>

#include <memory>

namespace fixtures {

// What the fake decoder (FakeDecoder.cpp) renders for a page.
inline QRgb fakePageColour(int page)
{
    return qRgb(page % 256, page / 256, 77);
}

// Page 0 of a document of `pages` as the fake decoder hands it back, read by the page.
inline std::shared_ptr<PicList> fakeDocument(int pages)
{
    auto list = std::make_shared<PicList>(QStringLiteral("PDF"));
    list->SetPageCount(pages);
    QImage first(8, 6, QImage::Format_RGB32);
    first.fill(fakePageColour(0));
    list->Hold(0, first);
    return list;
}

} // namespace fixtures
